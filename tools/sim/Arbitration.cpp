/*
 * Gathers every entry the sets hold for one LED, marks the one winningSetting chose, and derives
 * the tie flag and resulting light from that.
 */
#include "tools/sim/Arbitration.h"

#include "policy/LedArbitration.h"
#include "policy/Palette.h"

namespace Lumivar::Sim {

Arbitration arbitrate(Led::Config const& config, std::string const& led) {
  Arbitration a;
  Qor::String8 const key(led);
  Led::LightSetting const* won = winningSetting(config, key);
  for (auto const& slot : config.ledSetMap()) {
    Led::Set const* set = slot.value();
    if (!set) continue;
    Led::LightSetting const* entry = set->led(key);
    if (!entry) continue;
    // Matching is by address, so equal settings in two sets stay distinct; the size before the
    // push is this entry's index.
    if (entry == won) a.winner = a.holdings.size();
    a.holdings.push_back({set->name().stringValue(), set->priority(), *entry});
  }
  if (a.winner) {
    for (std::size_t i = 0; i < a.holdings.size(); ++i)
      if (i != *a.winner && a.holdings[i].priority == a.holdings[*a.winner].priority) a.tie = true;
  }
  a.result = a.winner ? a.holdings[*a.winner].setting : *paletteValue("offLight");
  return a;
}

}  // namespace Lumivar::Sim
