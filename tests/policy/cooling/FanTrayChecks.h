// Readers for the fan-tray tests: what a tray LED shows, which fans a tray holds, and the
// traces of the fan handlers.
//
//   Lumivar::Test::Chassis c;
//   c.led("FanTray1");
//   c.fan("Fan1", "FanTray1", Environment::Cooling::hwStatusOk);
//   c.start();
//   EXPECT_EQ(trayEntry(c, "FanTray1"), "fanOkLight");
//   EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});
//
// Several palette entries share a value (fanOkLight has the value of cardOkLight), so the
// settings are named by value among the three a tray LED can show, once the palette is filled.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qor/Trace.h"
#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace Lumivar::Test {

using Names = std::vector<std::string>;

inline Environment::Cooling::HwStatus hw(int v) {
  return static_cast<Environment::Cooling::HwStatus>(v);
}

// "fanOkLight", "fanFaultLight", "offLight", "absent" (no setting) or "-" (another value).
inline std::string fanLightName(Led::LightSetting const* s) {
  if (!s) return "absent";
  if (*s == fanOkLight) return "fanOkLight";
  if (*s == fanFaultLight) return "fanFaultLight";
  if (*s == offLight) return "offLight";
  return "-";
}

// The LED's entry in the "system" set.
inline std::string trayEntry(Chassis const& c, std::string const& led) {
  return fanLightName(c.system->led(led));
}

// What the LED's hardware configuration shows.
inline std::string trayShows(Chassis const& c, std::string const& led) {
  auto s = c.shows(led);
  return s ? fanLightName(&*s) : "absent";
}

// A setting no tray LED shows, written over an entry to see whether it is written again.
inline void markEntry(Chassis& c, std::string const& led) { c.system->ledIs(led, portDiagsLight); }

// The fans of the tray, sorted; {"no tray"} when the directory has no such tray.
inline Names trayMembers(Chassis const& c, std::string const& tray) {
  auto t = c.fanTrayDir->fanTray(tray);
  if (!t) return {"no tray"};
  Names names;
  for (auto it = t->fanStatusMap().begin(); it; ++it) names.push_back(it->fwkKey().stringValue());
  std::sort(names.begin(), names.end());
  return names;
}

// The tray names of the directory, sorted.
inline Names trayNames(Chassis const& c) {
  Names names;
  for (auto it = c.fanTrayDir->fanTrayMap().begin(); it; ++it)
    names.push_back(it->name().stringValue());
  std::sort(names.begin(), names.end());
  return names;
}

// The tray last recorded for the fan, or "none".
inline std::string recordedTray(Chassis const& c, std::string const& fan) {
  auto const* tray = c.sm->fanToFanTray(Qor::Name(fan));
  return tray ? tray->stringValue() : "none";
}

// The texts of the fan handlers' traces, in order.
inline Names fanTraces(Qor::TraceCapture const& capture) {
  Names texts;
  for (auto const& r : capture.records()) {
    if (r.facility != "Lumivar") continue;
    if (r.text.starts_with("handleFan") || r.text.starts_with("handleHwStatus"))
      texts.push_back(r.text);
  }
  return texts;
}

}  // namespace Lumivar::Test
