// Kelm::MountStatus: the outcome of a mount group, as reported to its mounter.
//
//   void doMountsComplete(Kelm::MountStatus status, ...) override {
//     if (status != Kelm::mountSuccess_) { ... }   // e.g. mountPathMissing_
//   }
//
// mountSuccess_ (4) means every requested path held an entity of the requested type name.
// mountPending_ and mountInProgress_ describe a group that has not completed yet and are never
// reported; every other value names the first reason the group failed. A plain 32-bit value.
#pragma once

#include <cstdint>
#include <ostream>

namespace Kelm {

enum MountStatus : std::int32_t {
  mountUnknown_ = 0,
  mountPending_ = 1,     // open: mounts are being queued
  mountInProgress_ = 2,  // closed: the completion is on its way
  mountCancelled_ = 3,   // closed with the cancel flag: nothing was mounted
  mountSuccess_ = 4,
  mountPathMissing_ = 5,   // no entity at a requested path
  mountPathInvalid_ = 6,   // a requested path is not a slash-separated list of names
  mountTypeMismatch_ = 7,  // the entity at a path is not of the requested type
  mountTypeUnknown_ = 8,   // the requested type name names no entity type
  mountModeInvalid_ = 9,   // the mode is none of "r", "w", "ri"
  mountClosedTwice_ = 10,  // doClose was called again before the completion
  mountAfterClose_ = 11,   // doMount was called after doClose
};

// The value's name ("mountSuccess_"), or its number for a value without one.
std::ostream& operator<<(std::ostream& os, MountStatus status);

}  // namespace Kelm
