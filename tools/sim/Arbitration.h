// Which LED set an LED's lamp follows, with every set that holds the LED: what show and
// explain tell.
//
//   Arbitration a = arbitrate(*chassis.ledConfig(), "Ethernet1/1");
//   if (a.winner) a.holdings[*a.winner].set;   // "beacon"
//
// The winner is the one the agent's display rule picks (Lumivar::winningSetting): the smallest
// priority number, the first in the configuration's order among equals, never 0xffffffff;
// with no winner the lamp is offLight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/Led.h"

namespace Lumivar::Sim {

struct Holding {
  std::string set;
  std::uint32_t priority;
  Led::LightSetting setting;
};

struct Arbitration {
  std::vector<Holding> holdings;      // in the configuration's collection order
  std::optional<std::size_t> winner;  // index into holdings
  // Another holding has the winner's priority: collection order decided.
  bool tie = false;
  // What the rule puts on the lamp: the winner's setting, else offLight's value.
  Led::LightSetting result;
};

Arbitration arbitrate(Led::Config const& config, std::string const& led);

}  // namespace Lumivar::Sim
