/*
 * Checks one port's view against rules in falling priority and returns at the first match, pairing
 * a palette entry with its rule.
 */
#include "policy/port/PortDecision.h"

#include "policy/Palette.h"

namespace Lumivar {

PortDecision portDecision(PortView const& port) {
  if (port.diagsMode != Hardware::Phy::diagsModeNone)
    return {&portDiagsLight, PortRule::diagnostics};
  if (!port.hasConfig || !port.hasStatus) return {&offLight, PortRule::noInterface};
  if (!port.enabled) return {&portDisabledLight, PortRule::disabled};
  switch (port.linkStatus) {
    case Interface::linkDown:
      // Any non-zero linkDownDark counts as set: 0 gives portLinkDownLight, 1 or 200 gives
      // portOffLight.
      return port.linkDownDark ? PortDecision{&portOffLight, PortRule::linkDownDark}
                               : PortDecision{&portLinkDownLight, PortRule::linkDown};
    case Interface::linkUp:
      return {&portLinkUpLight, PortRule::linkUp};
    // Same light as a dark link down, so only the rule tells them apart.
    case Interface::linkUnknown:
      return {&portOffLight, PortRule::linkUnknown};
    default:
      // a link status the decision does not know leaves the LED alone
      return {nullptr, PortRule::unlisted};
  }
}

}  // namespace Lumivar
