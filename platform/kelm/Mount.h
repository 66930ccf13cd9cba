// Kelm::Mount: one mount request (path, type name, mode), and Kelm::MountRecord, its outcome.
//
//   group->doMount(Kelm::Mount("led/config", "Led::Config", "w"));
//
// Modes: "r" reads, "w" reads and writes, "ri" reads a directory whose entries other agents
// add and remove over time. A write through a read-only mount is not prevented; the mode is
// recorded so that hosts and tests can see what each mounter asked for.
#pragma once

#include <ostream>

#include "platform/kelm/MountStatus.h"
#include "platform/qor/String8.h"

namespace Kelm {

class Mount {
 public:
  Mount(Qor::String8 path, Qor::String8 typeName, Qor::String8 mode)
      : path_(std::move(path)), typeName_(std::move(typeName)), mode_(std::move(mode)) {}

  Qor::String8 const& path() const { return path_; }
  Qor::String8 const& typeName() const { return typeName_; }
  Qor::String8 const& mode() const { return mode_; }

  // Whether the mode is one of "r", "w", "ri".
  bool isValidMode() const { return mode_ == "r" || mode_ == "w" || mode_ == "ri"; }
  bool isWritable() const { return mode_ == "w"; }

  friend bool operator==(Mount const&, Mount const&) = default;
  // "led/config (Led::Config, w)"
  friend std::ostream& operator<<(std::ostream& os, Mount const& m) {
    return os << m.path_ << " (" << m.typeName_ << ", " << m.mode_ << ')';
  }

 private:
  Qor::String8 path_;
  Qor::String8 typeName_;
  Qor::String8 mode_;
};

// A completed mount: the request, its status (mountSuccess_ or the reason it failed), the
// error text of a failure (empty on success) and the label of the group it belonged to.
struct MountRecord {
  Mount mount;
  MountStatus status;
  Qor::String8 error;
  Qor::String8 group;
};

}  // namespace Kelm
