// What `show` prints: one line, or one JSON object, per hardware LED.
//
//   std::cout << showText(chassis.lamps());
//   // Ethernet1  cardOkLight,...,portLinkUpLight  {0 1 0 0 flash=0 ramp=0.0104 ...}
//   std::cout << showJson(chassis.lamps());
//   // {"led":"Ethernet1","names":["cardOkLight",...],"color0":false,...}
//
// A lamp's names are the palette names whose value it shows, in palette order; "default" for
// the default setting; none ("-" in text) for any other value. Text columns are aligned; the
// lines keep the order of the lamps given (Chassis::lamps() sorts them by name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/Chassis.h"

namespace Lumivar::Sim {

// The lamps whose name starts with `prefix`.
std::vector<Chassis::Lamp> lampsWithPrefix(std::vector<Chassis::Lamp> lamps,
                                           std::string_view prefix);

std::string showText(std::vector<Chassis::Lamp> const& lamps);
std::string showJson(std::vector<Chassis::Lamp> const& lamps);

}  // namespace Lumivar::Sim
