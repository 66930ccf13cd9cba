// The port LED decision: which palette entry a front-panel port LED shows, or none.
//
//   Lumivar::PortView v;
//   v.hasConfig = v.hasStatus = v.enabled = true;
//   v.linkStatus = Interface::linkUp;
//   if (auto const* s = Lumivar::portLight(v)) ledSet->ledIs(led, *s);   // portLinkUpLight
//
// Contract, highest priority first: a non-zero diagnostics mode gives portDiagsLight; a port
// without interface config or without interface status gives offLight; a port not enabled
// gives portDisabledLight; then the link status decides: 1 gives portLinkDownLight, or
// portOffLight when linkDownDark is set; 2 gives portLinkUpLight; 0 gives portOffLight. Any
// other link status gives null: the LED keeps the setting it has. Fields a higher rule makes
// irrelevant are not read. The result is the process-wide palette entry itself (compare by
// identity), valid whether or not the palette is filled yet. Pure: reads nothing else.
#pragma once

#include <cstdint>

#include "platform/model/Enums.h"
#include "platform/model/LightSetting.h"
#include "policy/Palette.h"

namespace Lumivar {

// What the decision looks at of one port, as read from the platform.
struct PortView {
  Hardware::Phy::DiagsMode diagsMode = Hardware::Phy::diagsModeNone;  // none recorded: 0
  bool hasConfig = false;
  bool hasStatus = false;
  bool enabled = false;  // of the interface config
  Interface::LinkStatus linkStatus = Interface::linkUnknown;
  std::uint8_t linkDownDark = 0;
};

// Which rule of the decision fired, highest priority first.
enum class PortRule : std::uint8_t {
  diagnostics,   // a non-zero diagnostics mode
  noInterface,   // no interface config, or no interface status
  disabled,      // the interface is not enabled
  linkDownDark,  // link down, shown dark
  linkDown,      // link down
  linkUp,        // link up
  linkUnknown,   // link status 0
  unlisted,      // any other link status: the LED keeps its setting
};

struct PortDecision {
  Led::LightSetting const* setting;  // null for PortRule::unlisted
  PortRule rule;
};

// The decision with the rule that gave it: what the agent's port LED handler writes, and what
// a host tells an operator who asks why. Inline, for the handler runs it on every port event.
inline PortDecision portDecision(PortView const& port) {
  if (port.diagsMode != Hardware::Phy::diagsModeNone)
    return {&portDiagsLight, PortRule::diagnostics};
  if (!port.hasConfig || !port.hasStatus) return {&offLight, PortRule::noInterface};
  if (!port.enabled) return {&portDisabledLight, PortRule::disabled};
  switch (port.linkStatus) {
    case Interface::linkDown:
      return port.linkDownDark ? PortDecision{&portOffLight, PortRule::linkDownDark}
                               : PortDecision{&portLinkDownLight, PortRule::linkDown};
    case Interface::linkUp:
      return {&portLinkUpLight, PortRule::linkUp};
    case Interface::linkUnknown:
      return {&portOffLight, PortRule::linkUnknown};
    default:
      // a link status the decision does not know leaves the LED alone
      return {nullptr, PortRule::unlisted};
  }
}

// The entry the port LED shows, or null for "leave the LED as it is".
inline Led::LightSetting const* portLight(PortView const& port) {
  return portDecision(port).setting;
}

}  // namespace Lumivar
