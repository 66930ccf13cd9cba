#include "policy/port/PortDecision.h"

#include "policy/Palette.h"

namespace Lumivar {

Led::LightSetting const* portLight(PortView const& port) {
  if (port.diagsMode != Hardware::Phy::diagsModeNone) return &portDiagsLight;
  if (!port.hasConfig || !port.hasStatus) return &offLight;
  if (!port.enabled) return &portDisabledLight;
  switch (port.linkStatus) {
    case Interface::linkDown:
      return port.linkDownDark ? &portOffLight : &portLinkDownLight;
    case Interface::linkUp:
      return &portLinkUpLight;
    case Interface::linkUnknown:
      return &portOffLight;
    default:
      return nullptr;  // a link status the decision does not know leaves the LED alone
  }
}

}  // namespace Lumivar
