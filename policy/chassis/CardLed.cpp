#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: the card LED decision comes with its own change.
void PolicyStateMachine::handleCardLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handleCardLed " << led);
}

void PolicyStateMachine::handleCardStatus(Qor::Name const& led) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleCardStatus");
  handleCardLed(led);
}

void PolicyStateMachine::qor_handleCardStatus(Qor::Ptr<QorCardStatus> const& reactor) {
  reactor->doCleanup();
}

void PolicyStateMachine::QorCardStatus::handleInitialized() {
  if (initialized_) return;
  LUMIVAR_TRACE(9, "handleInitialized " << name());
  handleState();
  handleMultiState();
  initializedIs(true);
}

void PolicyStateMachine::QorCardStatus::handleState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleState " << name());
  sm->handleCardLed(name());
}

void PolicyStateMachine::QorCardStatus::handleMultiState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleMultiState " << name());
  sm->handleMultiCardLed();
}

void PolicyStateMachine::QorCardStatus::doCleanup() {
  LUMIVAR_TRACE(9, "doCleanup " << name());
  handleState();
  handleMultiState();
}

}  // namespace Lumivar
