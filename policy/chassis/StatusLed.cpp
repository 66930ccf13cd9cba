#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: the status and supervisor LEDs come with their own change.
void PolicyStateMachine::doCalculateStatus() {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "doCalculateStatus");
}

void PolicyStateMachine::handleStatusLed(Qor::Name const&) {}
void PolicyStateMachine::handleLocalSupeLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handleLocalSupeLed " << led);
}
void PolicyStateMachine::handleRemoteSupeLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handleRemoteSupeLed " << led);
}
void PolicyStateMachine::handleMultiFanLed(Qor::Name const&) {}

}  // namespace Lumivar
