#include "policy/cooling/FanTrayDecision.h"

#include "policy/Palette.h"

namespace Lumivar {

Led::LightSetting const& fanTrayLight(std::span<Environment::Cooling::HwStatus const> fans) {
  using namespace Environment::Cooling;
  Led::LightSetting const* working = &offLight;
  for (HwStatus hw : fans) {
    switch (hw) {
      case hwStatusOk:
        working = &fanOkLight;
        break;
      case hwStatusFailed:
        return fanFaultLight;
      case hwStatusUnknown:
        return offLight;
      default:
        break;  // a status the decision does not know does not count
    }
  }
  return *working;
}

}  // namespace Lumivar
