// The fan-tray LED decision: which palette entry a tray LED shows for the hardware statuses
// of the tray's fans.
//
//   HwStatus fans[] = {hwStatusOk, hwStatusOk};
//   ledSet->ledIs(tray, Lumivar::fanTrayLight(fans));   // fanOkLight
//
// Contract: the fans are given in the tray's iteration order. The working setting starts as
// offLight; 1 makes it fanOkLight and the visit goes on, 2 makes it fanFaultLight and 0 makes
// it offLight and either ends the visit; any other value changes nothing. So the first fan at
// 0 or 2 decides, and otherwise one fan at 1 is enough for fanOkLight; no fans, offLight.
// The result is the process-wide palette entry itself (compare by identity), valid whether or
// not the palette is filled yet. Pure: reads nothing else and writes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "platform/model/Enums.h"
#include "platform/model/LightSetting.h"
#include "policy/Palette.h"

namespace Lumivar {

struct FanTrayDecision {
  Led::LightSetting const* setting;  // never null
  // The fan (its index in the span) whose status ended the visit; none when every fan was
  // visited.
  std::optional<std::size_t> decidedBy;
};

// The decision with the fan that ended it: what the agent's tray LED handler writes, and what
// a host tells an operator who asks why.
namespace detail {

// The decision itself, inline for the agent's fan events; fanTrayDecision gives it to hosts.
inline FanTrayDecision decideFanTray(std::span<Environment::Cooling::HwStatus const> fans) {
  using namespace Environment::Cooling;
  Led::LightSetting const* working = &offLight;
  for (std::size_t i = 0; i < fans.size(); ++i) {
    switch (fans[i]) {
      case hwStatusOk:
        working = &fanOkLight;
        break;
      case hwStatusFailed:
        return {&fanFaultLight, i};
      case hwStatusUnknown:
        return {&offLight, i};
      default:
        break;  // a status the decision does not know does not count
    }
  }
  return {working, std::nullopt};
}

}  // namespace detail

FanTrayDecision fanTrayDecision(std::span<Environment::Cooling::HwStatus const> fans);

inline Led::LightSetting const& fanTrayLight(std::span<Environment::Cooling::HwStatus const> fans) {
  return *detail::decideFanTray(fans).setting;
}

}  // namespace Lumivar
