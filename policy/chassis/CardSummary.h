// Lumivar::CardSummary: the line-card and fabric-card summaries kept exact card by card, so
// that a recomputation does not walk every card: the unit counts (UnitCounts.h) over the card
// collection, kinds line (1) and fabric (2), states 2 to 5.
//
//   summary.change(reactor.cardShare(), Lumivar::cardPart(card));   // in onState, onCardType
//
//   if (summary.exactFor(map, reactorsVersion)) {
//     use(summary.line(), summary.fabric());
//   } else {
//     use(summary.walk(map, reactorsVersion, reactorCount, dirHears, shareOf));
//   }
//
// Contract: UnitCounts' own; line() and fabric() are summary(0) and summary(1).
#pragma once

#include "platform/model/Card.h"
#include "policy/chassis/ChassisDecisions.h"
#include "policy/chassis/UnitCounts.h"

namespace Lumivar {

struct CardCountsTraits {
  using Map = Hardware::Card::Status::CardStatusMap;
  using Unit = Hardware::Card::CardStatus;
  using Part = CardPart;
  using State = Hardware::Card::CardStateValue;
  using Fold = CardSummaries;
  static constexpr std::size_t kKinds = 2;
  static constexpr std::uint32_t kLowest = Hardware::Card::cardStateFailed;
  static constexpr std::uint32_t kHighest = Hardware::Card::cardStateOk;
  static Part partOf(Unit const& card) { return cardPart(card); }
};

class CardSummary : public UnitCounts<CardCountsTraits> {
 public:
  Hardware::Card::CardStateValue line() const { return summary(0); }
  Hardware::Card::CardStateValue fabric() const { return summary(1); }
};

}  // namespace Lumivar
