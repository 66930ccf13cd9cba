#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: fan tracking and the fan-tray LED come with their own change.
void PolicyStateMachine::handleFanStatus(Qor::Name const&) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleFanStatus");
}

void PolicyStateMachine::handleFanStatus() {
  if (!initialised_) return;
}

void PolicyStateMachine::handleFanTrayLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handleFanTrayLed " << led);
}

void PolicyStateMachine::QorFanStatus::handleHwStatus() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleHwStatus " << name());
  sm->handleFanStatus(name());
}

}  // namespace Lumivar
