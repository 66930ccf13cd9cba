#include "policy/LumivarTrace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: the aggregate LEDs come with their own change.
void PolicyStateMachine::handleMultiPowerLed() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::handleMultiPowerLed()");
}
void PolicyStateMachine::handleMultiCardLed() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::handleMultiCardLed()");
}
void PolicyStateMachine::setMultiPowerSupplyLed() {}
void PolicyStateMachine::setMultiLineCardLed() {}
void PolicyStateMachine::setMultiFabricCardLed() {}

void PolicyStateMachine::multiPowerSupplyLedReactor() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::multiPowerSupplyLedReactor()");
  doRescanLeds(devMultiPowerSupply);
}
void PolicyStateMachine::multiLineCardLedReactor() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::multiLineCardLedReactor()");
  doRescanLeds(devMultiLineCard);
}
void PolicyStateMachine::multiFabricCardLedReactor() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::multiFabricCardLedReactor()");
  doRescanLeds(devMultiFabricCard);
}

void PolicyStateMachine::handleMultiPowerSupplyLed(Qor::Name const&) {}
void PolicyStateMachine::handleMultiLineCardLed(Qor::Name const&) {}
void PolicyStateMachine::handleMultiFabricCardLed(Qor::Name const&) {}

}  // namespace Lumivar
