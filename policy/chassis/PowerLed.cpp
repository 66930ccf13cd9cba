#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: the power LED decision comes with its own change.
void PolicyStateMachine::handlePowerLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handlePowerLed " << led);
}

void PolicyStateMachine::handlePowerSupply(Qor::Name const& led) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handlePowerSupply");
  handlePowerLed(led);
}

void PolicyStateMachine::qor_handlePowerStatus(Qor::Ptr<QorPowerStatus> const& reactor) {
  reactor->doCleanup();
}

void PolicyStateMachine::QorPowerStatus::handleInitialized() {
  if (initialized_) return;
  LUMIVAR_TRACE(9, "handleInitialized " << name());
  handleState();
  handleMultiState();
  initializedIs(true);
}

void PolicyStateMachine::QorPowerStatus::handleState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleState " << name());
  sm->handlePowerLed(name());
}

void PolicyStateMachine::QorPowerStatus::handleMultiState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleMultiState " << name());
  sm->handleMultiPowerLed();
}

void PolicyStateMachine::QorPowerStatus::doCleanup() {
  LUMIVAR_TRACE(9, "doCleanup " << name());
  handleState();
  handleMultiState();
}

}  // namespace Lumivar
