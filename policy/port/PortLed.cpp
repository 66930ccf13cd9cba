#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: the port LED decision comes with its own change.
void PolicyStateMachine::handlePortLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handlePortLed " << led);
}

void PolicyStateMachine::QorPortStatus::handleLinkStatus() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleLinkStatus " << watched()->intfId());
}

void PolicyStateMachine::QorPortConfig::handlePortEnabled() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handlePortEnabled " << watched()->intfId() << " " << watched()->enabled());
}

void PolicyStateMachine::QorPhyStatus::handleDiagsMode() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleDiagsMode " << name() << " " << watched()->diagsMode());
}

}  // namespace Lumivar
