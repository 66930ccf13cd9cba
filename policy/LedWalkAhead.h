// Lumivar::LedWalkAhead: runs a few LEDs ahead of a walk over every LED of a chassis and asks the
// cache for what the LED handlers will read once the walk gets there.
//
//   LedWalkAhead ahead(sm, inventory->ledsMap());
//   for (auto it = inventory->ledsMap().begin(); it; ++it) {
//     ahead.step();                      // once per LED, before its handlers run
//     handleLedHwConfig(it->fwkKey());
//   }
//
// Why: the inventory, the "system" set and the interface collections are all ordered by the
// hash of the LED's name, so a walk over one of them visits the others in the same order, but
// their entries and objects lie wherever they were allocated. Without hints a port LED's
// handlers wait for memory once per entry and once per object, one wait after the other, and on
// a chassis larger than the cache that waiting is most of what a walk over every LED costs.
//
// What is asked for, by the hash that the walked entry carries (no name is read):
// - kEntriesAhead LEDs ahead: the first entries of the chains that the look-ups of the LED's
//   inventory entry, interface config and interface status search;
// - kObjectsAhead LEDs ahead: the objects those entries hold, whose addresses have arrived by
//   then;
// - kBucketsAhead buckets ahead of the cursor: the walked collection's own entries, so that
//   running ahead does not wait for them either.
// A walk over fewer than kFromLeds entries runs without hints: a chassis that small mostly stays
// in the cache between walks (measured against a 16 MiB last-level cache), and the hints, about
// 280 instructions per LED and walk, would cost more than they save.
//
// Contract: hints only. They read entries to find addresses, but decide nothing and change
// nothing, so the walk visits exactly what it would visit without them, in the same order. The
// cursor is the collection's own iterator, which survives handlers adding and deleting entries; it
// keeps the entry it stands on alive until its next step, as the walk's own iterator does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lumivar {

class PolicyStateMachine;

namespace walkahead {
constexpr std::size_t kFromLeds = 8192;
constexpr int kEntriesAhead = 8;
constexpr int kObjectsAhead = 4;
constexpr std::size_t kBucketsAhead = 32;

// The two kinds of hint for the LED whose name has the bit-reversed hash `rh`.
void warmEntries(PolicyStateMachine const& sm, std::uint32_t rh);
void warmObjects(PolicyStateMachine const& sm, std::uint32_t rh);
}  // namespace walkahead

template <class Map>
class LedWalkAhead {
 public:
  LedWalkAhead(PolicyStateMachine const& sm, Map const& walked) : sm_(sm) {
    if (walked.size() < walkahead::kFromLeds) return;
    ahead_ = walked.begin();
    while (queued_ < kQueue && ahead_) queueAhead();
    for (int i = 0; i < walkahead::kObjectsAhead && i < queued_; ++i) warmObjectsAt(i);
  }

  // The walk reaches the first queued LED: it leaves the queue, and the cursor's LED joins it.
  void step() {
    if (queued_ == 0) return;
    first_ = (first_ + 1) % kQueue;
    --queued_;
    if (ahead_) queueAhead();
    // The first kObjectsAhead queued LEDs have their objects asked for: the one that has just
    // moved into that window gets them now.
    if (queued_ >= walkahead::kObjectsAhead) warmObjectsAt(walkahead::kObjectsAhead - 1);
  }

 private:
  static constexpr int kQueue = walkahead::kEntriesAhead;

  void queueAhead() {
    std::uint32_t const rh = ahead_->reversedHash();
    ahead_.prefetchAhead(walkahead::kBucketsAhead);
    walkahead::warmEntries(sm_, rh);
    queue_[(first_ + queued_) % kQueue] = rh;
    ++queued_;
    ++ahead_;
  }
  void warmObjectsAt(int i) { walkahead::warmObjects(sm_, queue_[(first_ + i) % kQueue]); }

  PolicyStateMachine const& sm_;
  typename Map::ConstIterator ahead_;  // the next LED to queue
  // The hashes of the queued LEDs, from the one the walk reaches next on: the entries of each
  // were asked for, the objects of the first kObjectsAhead.
  std::uint32_t queue_[kQueue] = {};
  int first_ = 0;
  int queued_ = 0;
};

}  // namespace Lumivar
