// Lumivar::UnitCounts: the summaries of one kind of unit (cards, supplies) kept exact unit by
// unit, so that a recomputation does not walk every unit.
//
// A summary is the smallest state among the units of its kind that take part, so counts of
// units per kind and state (Traits::kLowest to kHighest) give it. Each unit reactor holds a
// Share: what it has counted. A reactor that hears its unit change in a way the summaries see
// calls change() before any handler runs; a recomputation uses the counts when they are exact
// and walks otherwise:
//
//   counts.change(reactor.share(), Traits::partOf(unit));       // in the reactor, first
//
//   if (counts.exactFor(map, reactorsVersion)) {
//     use(counts.summary(0));
//   } else {
//     use(counts.walk(map, reactorsVersion, reactorCount, dirHears, shareOf));
//   }
//
// Traits give: Map (the platform collection), Unit (its element), Part (what a unit brings:
// `kind`, 0 for none or 1 to kKinds, and `state`), partOf(unit), State (a summary's type, 0
// when no unit takes part), kKinds, kLowest and kHighest, and Fold, the plain fold (take(part)
// in the collection's order) that walk() returns.
//
// Contract:
// - walk() is the reference: it folds every present unit of `map` in the map's order and
//   returns exactly what a plain fold returns. It also rebuilds the counts when `heard` (the
//   collection's reactor hears every change of the collection before any other code runs) and
//   `shareOf(unit)` gives, for every present unit, the share of the reactor that hears every
//   change of that very unit first, a distinct share for each unit, and those are all
//   `reactorCount` reactors there are.
// - exactFor() is true only when the last walk rebuilt the counts over that very map, neither
//   the map's version() nor `reactorsVersion` (the reactor collection's version()) has moved
//   since, invalidate() was not called since, and no counted unit is in a state outside
//   kLowest to kHighest (taken as unsigned). Then summary(k) equals what walk() would give.
// - invalidate() is for anything that may stop a reactor hearing its unit, or the collection's
//   reactor hearing the collection, and for every change of the collection that reactor
//   hears: a reactor created, re-pointed, switched off or on, made a zombie. A change the
//   platform makes without notifying, or a registration changed from outside the reactor's
//   own operations, is not seen.
// - change() counts only for a share counted by the last rebuild, while exact.
// - Pure bookkeeping: never notifies, never traces, allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lumivar {

template <class Traits>
class UnitCounts {
 public:
  using Map = typename Traits::Map;
  using Part = typename Traits::Part;
  using State = typename Traits::State;

  // What one unit reactor has counted, and in which rebuild.
  class Share {
   private:
    friend class UnitCounts;
    std::uint64_t round_ = 0;  // 0: never counted
    Part part_;
  };

  bool exactFor(Map const& map, std::uint64_t reactorsVersion) const {
    return outside_ == 0 && countsHold(map, reactorsVersion);
  }
  // The summary of kind k + 1 (0 to kKinds - 1), from the counts: found again only after the
  // counts changed, since most recomputations follow a change of something else.
  State summary(std::size_t k) const {
    if (!summariesHold_) findSummaries();
    return summaries_[k];
  }

  void invalidate() {
    exact_ = false;
    ++round_;
  }

  // The unit of `share` now brings `now`.
  void change(Share& share, Part const& now) {
    if (!exact_ || share.round_ != round_) return;
    count(share.part_, -1);
    count(now, +1);
    share.part_ = now;
  }

  template <class ShareOf>
  typename Traits::Fold walk(Map const& map, std::uint64_t reactorsVersion,
                             std::size_t reactorCount, bool heard, ShareOf&& shareOf);

 private:
  static constexpr std::uint32_t kLowest = Traits::kLowest;
  static constexpr std::uint32_t kHighest = Traits::kHighest;
  using Counts = std::uint32_t[kHighest - kLowest + 1];

  // Whether the last rebuild counted `map` and nothing has changed unheard since.
  bool countsHold(Map const& map, std::uint64_t reactorsVersion) const {
    return exact_ && map_ == &map && version_ == map.version() &&
           reactorsVersion_ == reactorsVersion;
  }
  void findSummaries() const {
    for (std::size_t k = 0; k < Traits::kKinds; ++k) {
      summaries_[k] = static_cast<State>(0);
      for (std::uint32_t s = kLowest; s <= kHighest; ++s) {
        if (counts_[k][s - kLowest]) {
          summaries_[k] = static_cast<State>(s);
          break;
        }
      }
    }
    summariesHold_ = true;
  }
  void count(Part const& part, int delta) {
    summariesHold_ = false;
    if (part.kind == 0) return;
    auto const state = static_cast<std::uint32_t>(part.state);
    if (state < kLowest || state > kHighest) {
      outside_ += static_cast<std::uint32_t>(delta);
      return;
    }
    counts_[part.kind - 1][state - kLowest] += static_cast<std::uint32_t>(delta);
  }
  void restart() {
    invalidate();
    for (auto& kind : counts_)
      for (auto& n : kind) n = 0;
    outside_ = 0;
    summariesHold_ = false;
  }

  Counts counts_[Traits::kKinds] = {};
  std::uint32_t outside_ = 0;  // counted units taking part in a state outside the counts
  // What summary(k) gives for the counts as they are, while summariesHold_.
  mutable State summaries_[Traits::kKinds] = {};
  mutable bool summariesHold_ = false;
  std::uint64_t round_ = 1;
  Map const* map_ = nullptr;
  std::uint64_t version_ = 0;
  std::uint64_t reactorsVersion_ = 0;
  bool exact_ = false;
};

template <class Traits>
template <class ShareOf>
typename Traits::Fold UnitCounts<Traits>::walk(Map const& map, std::uint64_t reactorsVersion,
                                               std::size_t reactorCount, bool heard,
                                               ShareOf&& shareOf) {
  // Counts that still hold, and only cannot give the summary because a unit is in a state
  // outside kLowest to kHighest, need no rebuild: the walk only folds.
  bool const rebuild = !countsHold(map, reactorsVersion);
  if (rebuild) restart();
  bool complete = rebuild && heard;
  std::size_t counted = 0;
  typename Traits::Fold fold;
  for (auto it = map.begin(); it; ++it) {
    typename Traits::Unit const* unit = it->value();
    if (!unit) continue;
    Part const part = Traits::partOf(*unit);
    fold.take(part);
    if (!complete) continue;
    Share* share = shareOf(*unit);
    if (!share || share->round_ == round_) {
      complete = false;  // a unit nobody hears, or one reactor for two entries
      continue;
    }
    share->round_ = round_;
    share->part_ = part;
    count(part, +1);
    ++counted;
  }
  if (complete && counted == reactorCount) {
    exact_ = true;
    map_ = &map;
    version_ = map.version();
    reactorsVersion_ = reactorsVersion;
  }
  return fold;
}

}  // namespace Lumivar
