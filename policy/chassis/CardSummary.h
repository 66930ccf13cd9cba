// Lumivar::CardSummary: the line-card and fabric-card summaries kept exact card by card, so
// that a recomputation does not walk every card.
//
// The summary of a kind is the smallest state among the cards of that kind that take part, so
// counts of cards per kind and state (2 to 5) give it. Each card reactor holds a Share: what it
// has counted. A reactor that hears its card's state or type change calls change() before any
// handler runs; a recomputation uses the counts when they are exact and walks otherwise:
//
//   summary.change(reactor.cardShare(), Lumivar::cardPart(card));   // in onState, onCardType
//
//   if (summary.exactFor(map, reactorsVersion)) {
//     use(summary.line(), summary.fabric());
//   } else {
//     use(summary.walk(map, reactorsVersion, reactorCount, dirHears, shareOf));
//   }
//
// Contract:
// - walk() is the reference: it folds every present card of `map` in the map's order and
//   returns exactly what a plain fold returns. It also rebuilds the counts when `heard` (the
//   collection's reactor hears every change of the collection before any other code runs) and
//   `shareOf(card)` gives, for every present card, the share of the reactor that hears every
//   change of that very card first, a distinct share for each card, and those are all
//   `reactorCount` reactors there are.
// - exactFor() is true only when the last walk rebuilt the counts over that very map, neither
//   the map's version() nor `reactorsVersion` (the reactor collection's version()) has moved
//   since, invalidate() was not called since, and no counted card is in a state outside 2 to 5.
//   Then line() and fabric() equal what walk() would return.
// - invalidate() is for anything that may stop a reactor hearing its card, or the collection's
//   reactor hearing the collection, and for every change of the collection that reactor
//   hears: a reactor created, re-pointed, switched off or on, made a zombie. A change the
//   platform makes without notifying, or a registration changed from outside the reactor's
//   own operations, is not seen.
// - change() counts only for a share counted by the last rebuild, while exact.
// - Pure bookkeeping: never notifies, never traces, allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/model/Card.h"
#include "policy/chassis/ChassisDecisions.h"

namespace Lumivar {

class CardSummary {
 public:
  using CardMap = Hardware::Card::Status::CardStatusMap;

  // What one card reactor has counted, and in which rebuild.
  class Share {
   private:
    friend class CardSummary;
    std::uint64_t round_ = 0;  // 0: never counted
    CardPart part_;
  };

  bool exactFor(CardMap const& map, std::uint64_t reactorsVersion) const {
    return outside_ == 0 && countsHold(map, reactorsVersion);
  }
  Hardware::Card::CardStateValue line() const { return smallest(counts_[0]); }
  Hardware::Card::CardStateValue fabric() const { return smallest(counts_[1]); }

  void invalidate() {
    exact_ = false;
    ++round_;
  }

  // The card of `share` now brings `now`.
  void change(Share& share, CardPart const& now) {
    if (!exact_ || share.round_ != round_) return;
    count(share.part_, -1);
    count(now, +1);
    share.part_ = now;
  }

  template <class ShareOf>
  CardSummaries walk(CardMap const& map, std::uint64_t reactorsVersion, std::size_t reactorCount,
                     bool heard, ShareOf&& shareOf);

 private:
  static constexpr std::uint32_t kLowest = Hardware::Card::cardStateFailed;
  static constexpr std::uint32_t kHighest = Hardware::Card::cardStateOk;
  using Counts = std::uint32_t[kHighest - kLowest + 1];

  // Whether the last rebuild counted `map` and nothing has changed unheard since.
  bool countsHold(CardMap const& map, std::uint64_t reactorsVersion) const {
    return exact_ && map_ == &map && version_ == map.version() &&
           reactorsVersion_ == reactorsVersion;
  }
  static Hardware::Card::CardStateValue smallest(Counts const& counts);
  void count(CardPart const& part, int delta);
  void restart();

  Counts counts_[2] = {};      // line cards, fabric cards
  std::uint32_t outside_ = 0;  // counted cards taking part in a state outside the counts
  std::uint64_t round_ = 1;
  CardMap const* map_ = nullptr;
  std::uint64_t version_ = 0;
  std::uint64_t reactorsVersion_ = 0;
  bool exact_ = false;
};

template <class ShareOf>
CardSummaries CardSummary::walk(CardMap const& map, std::uint64_t reactorsVersion,
                                std::size_t reactorCount, bool heard, ShareOf&& shareOf) {
  // Exact counts that only cannot say a state outside 2 to 5 need no rebuild.
  bool const rebuild = !countsHold(map, reactorsVersion);
  if (rebuild) restart();
  bool complete = rebuild && heard;
  std::size_t counted = 0;
  CardSummaries summaries;
  for (auto it = map.begin(); it; ++it) {
    Hardware::Card::CardStatus const* card = it->value().ptr();
    if (!card) continue;
    CardPart const part = cardPart(*card);
    summaries.take(part);
    if (!complete) continue;
    Share* share = shareOf(*card);
    if (!share || share->round_ == round_) {
      complete = false;  // a card nobody hears, or one reactor for two entries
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
  return summaries;
}

}  // namespace Lumivar
