// Lumivar::winningSetting: which LED set an LED shows, the arbitration between all LED sets.
//
//   Led::LightSetting const* s = Lumivar::winningSetting(*ledConfig, "Status1");
//   hw->lightSettingIs(s ? *s : Lumivar::offLight);
//   Led::Set const* won = Lumivar::winningSet(*ledConfig, "Status1");   // the same arbitration
//
// Contract:
// - Among the sets of `config` that hold an entry named `led`, the one with the smallest
//   priority number wins; among equal priorities the first in the collection's order wins.
// - The bound starts at 0xffffffff and a set must be strictly below it, so a set of that
//   priority never wins, even alone.
// - Null when no set wins: the caller shows offLight.
// - Reads the configuration's own collection of sets only: a set removed from it no longer
//   counts, whoever still holds it. Pure: no write, no notification, no allocation.
#pragma once

#include <cstdint>

#include "platform/model/Led.h"

namespace Lumivar {

// The winning set and its entry for `led`; both null when no set wins.
struct LedWinner {
  Led::Set const* set = nullptr;
  Led::LightSetting const* setting = nullptr;
};

inline LedWinner ledWinner(Led::Config const& config, Qor::String8 const& led) {
  LedWinner result;
  std::uint32_t best = 0xffffffffu;
  config.ledSetMap().forEach([&](auto const& entry) {
    Led::Set const* set = entry.value();
    if (!set || set->priority() >= best) return;
    if (Led::LightSetting const* s = set->led(led)) {
      result = {set, s};
      best = set->priority();
    }
  });
  return result;
}

inline Led::LightSetting const* winningSetting(Led::Config const& config, Qor::String8 const& led) {
  return ledWinner(config, led).setting;
}

// The set that wins `led` (which a host reports beside the setting), or null.
inline Led::Set const* winningSet(Led::Config const& config, Qor::String8 const& led) {
  return ledWinner(config, led).set;
}

}  // namespace Lumivar
