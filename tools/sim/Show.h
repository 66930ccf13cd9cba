// What `show` prints: one line, or one JSON object, per hardware LED.
//
//   auto lamps = lampViews(chassis, "Ethernet3/");       // or a class word: "port"
//   std::cout << showText(lamps, /*allNames=*/false);
//   // LED          LAMP                   SET     PRIORITY  SYSTEM
//   // Ethernet3/1  green                  system  10
//   // Ethernet3/2  blue flashing (rate 2)  beacon  5         green
//   std::cout << showJson(lamps);
//   // {"name":"Ethernet3/1","class":"ethernet","color":"green","flashing":false,...}
//
// The lamp is named by the one colour table (Led::colourName), with "flashing (rate R)" when
// it flashes. The set and priority are those of the LED set the lamp follows (Arbitration.h);
// when the lamp shows something else (before start, or a set not yet displayed) they are "-"
// (JSON null). The system column shows what the "system" set holds when another set won.
// A lamp's names are the palette names whose value it shows, in palette order; "default" for
// the default setting; none ("-" in text) for any other value. Columns are padded by display
// width (UTF-8 characters); lamps come in natural order (NaturalOrder.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/Chassis.h"

namespace Lumivar::Sim {

struct LampView {
  std::string name;
  std::uint16_t deviceClass = 0;
  Led::LightSetting setting;                // what the hardware LED shows
  std::optional<std::string> set;           // the set it follows, when it shows that set's entry
  std::uint32_t priority = 0;               // of `set`
  std::optional<Led::LightSetting> system;  // the "system" set's entry, if it holds one
};

// The lamps whose name starts with `prefix`, or whose class group `prefix` names.
std::vector<LampView> lampViews(Chassis const& chassis, std::string_view prefix);

// "green", "green flashing (rate 1)".
std::string lampText(Led::LightSetting const& s);
// Columns padded to the widest cell by display width, trailing blanks dropped.
std::string table(std::vector<std::vector<std::string>> const& rows);

std::string showText(std::vector<LampView> const& lamps, bool allNames);
std::string showJson(std::vector<LampView> const& lamps);

}  // namespace Lumivar::Sim
