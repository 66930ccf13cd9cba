// SysfsLed::Settings: where the sysfs LED driver finds the LED-class devices and how often it
// reads them back, from the environment.
//
//   auto settings = SysfsLed::settingsFromEnvironment();   // raises std::invalid_argument
//
//   LUMIVAR_SYSFS_LED_ROOT      the LED-class directory (default /sys/class/leds)
//   LUMIVAR_SYSFS_LED_MAP       a mapping file (see LedMap.h); none by default: the devices
//                               are found by the kernel naming convention
//   LUMIVAR_SYSFS_LED_READBACK  seconds between readbacks, a decimal number (default 10; 0
//                               switches readback off; at most 86400)
// A variable set to the empty text counts as unset. A value that is wrong, and a mapping file
// that cannot be read or is not a valid mapping, raise std::invalid_argument with a message
// that names the variable.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/plugins/sysfs/LedMap.h"

namespace SysfsLed {

struct Settings {
  std::string root = "/sys/class/leds";
  std::optional<LedMap> map;                   // none: the kernel naming convention
  std::chrono::milliseconds readback{10'000};  // 0: off
  // How soon a failed write is tried again, doubling up to the longest.
  std::chrono::milliseconds retryFirst{250};
  std::chrono::milliseconds retryLongest{10'000};
  // One fault line per LED and error kind in this time.
  std::chrono::milliseconds faultLogEvery{60'000};
};

using Environment = std::function<char const*(char const* name)>;

Settings settingsFromEnvironment(Environment const& env = &::getenv);

}  // namespace SysfsLed
