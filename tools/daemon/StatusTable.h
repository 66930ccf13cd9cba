// The operator's view of the published LED state: `lumivard --status [LED]`.
//
//   std::cout << statusTable(redis, "");          // every LED_STATUS hash, sorted by LED
//   std::cout << statusTable(redis, "Status1");   // one LED
//
// Contract: the first line gives the daemon's state (LUMIVARD|status); then one aligned row per
// LED with the fields of its LED_STATUS hash in their published order. An LED that is named
// and has no hash raises std::runtime_error ("no LED_STATUS|Fan9").
#pragma once

#include <string>

#include "tools/daemon/Redis.h"

namespace Lumivar::Daemon {

std::string statusTable(Redis& redis, std::string const& led);

}  // namespace Lumivar::Daemon
