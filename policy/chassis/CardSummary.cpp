/*
 * Tallies cards by kind and state, so the smallest state present is the first nonzero count.
 */
#include "policy/chassis/CardSummary.h"

namespace Lumivar {

Hardware::Card::CardStateValue CardSummary::smallest(Counts const& counts) {
  // Ascending order matters: with cards in states 3 and 5, the scan stops at 3.
  for (std::uint32_t s = kLowest; s <= kHighest; ++s)
    if (counts[s - kLowest]) return static_cast<Hardware::Card::CardStateValue>(s);
  return Hardware::Card::cardStateUnknown;
}

void CardSummary::count(CardPart const& part, int delta) {
  if (part.kind == CardPart::none) return;
  std::uint32_t const state = part.state;
  if (state < kLowest || state > kHighest) {
    // A delta of -1 casts to 4294967295, which takes one off a 32-bit count by wrapping.
    outside_ += static_cast<std::uint32_t>(delta);
    return;
  }
  counts_[part.kind == CardPart::line ? 0 : 1][state - kLowest] +=
      static_cast<std::uint32_t>(delta);
}

void CardSummary::restart() {
  invalidate();
  for (auto& kind : counts_)
    for (auto& n : kind) n = 0;
  outside_ = 0;
}

}  // namespace Lumivar
