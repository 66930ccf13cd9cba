#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: the display comes with its own change.
void PolicyStateMachine::doDisplayLed(Qor::Name const&) {}
void PolicyStateMachine::doDisplayAllLeds() {}

void PolicyStateMachine::handleLedSet(Qor::Name const& set) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleLedSet" << " " << set);
}

void PolicyStateMachine::QorLedSet2::handlePriority() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handlePriority");
}

void PolicyStateMachine::QorLedSet2::handleLed(Qor::String8 const& led) {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleLed" << " " << led);
}

void PolicyStateMachine::QorLedSet2::handleLed() {}

}  // namespace Lumivar
