#include "tools/sim/Arbitration.h"

#include "policy/Palette.h"

namespace Lumivar::Sim {

Arbitration arbitrate(Led::Config const& config, std::string const& led) {
  Arbitration a;
  Qor::String8 const key(led);
  std::uint32_t best = 0xffffffffu;
  for (auto const& slot : config.ledSetMap()) {
    Led::Set const* set = slot.value().ptr();
    if (!set) continue;
    Led::LightSetting const* entry = set->led(key);
    if (!entry) continue;
    a.holdings.push_back({set->name().stringValue(), set->priority(), *entry});
    if (set->priority() < best) {
      best = set->priority();
      a.winner = a.holdings.size() - 1;
    }
  }
  if (a.winner) {
    for (std::size_t i = 0; i < a.holdings.size(); ++i)
      if (i != *a.winner && a.holdings[i].priority == best) a.tie = true;
  }
  a.result = a.winner ? a.holdings[*a.winner].setting : *paletteValue("offLight");
  return a;
}

}  // namespace Lumivar::Sim
