#include "policy/cooling/FanTrayDecision.h"

#include "policy/Palette.h"

namespace Lumivar {

FanTrayDecision fanTrayDecision(std::span<Environment::Cooling::HwStatus const> fans) {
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

}  // namespace Lumivar
