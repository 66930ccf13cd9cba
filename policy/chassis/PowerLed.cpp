#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "policy/chassis/ChassisDecisions.h"

namespace Lumivar {

// Without a power status input there is nothing to tell the LED: it keeps its setting. A
// supply entry that holds no object counts as no supply.
void PolicyStateMachine::handlePowerLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handlePowerLed " << led);
  Led::Set* set = ledSet_.ptr();
  auto const* entry = set ? set->ledEntry(led) : nullptr;
  if (!entry) return;
  Environment::Power::Status const* supplies = powerStatusDir_.notifierPtr();
  if (!supplies) return;
  auto slot = supplies->powerSupplyMap().find(led);
  Led::LightSetting const* setting =
      slot && slot->value() ? powerLight(slot->value()->state()) : &offLight;
  if (setting) set->ledIs(led, *entry, *setting);
}

void PolicyStateMachine::handlePowerSupply(Qor::Name const& led) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handlePowerSupply");
  handlePowerLed(led);
}

void PolicyStateMachine::qor_handlePowerStatus(Qor::Ptr<QorPowerStatus> const& reactor) {
  reactor->doCleanup();
}

// Counted first, so that the recomputation the handlers run already sees the change.
void PolicyStateMachine::QorPowerStatus::onState() {
  PolicyStateMachine* sm = policyStateMachine();
  Watched const* supply = notifierPtr();
  if (sm && supply) sm->supplySummary_.change(supplyShare_, powerPart(*supply));
  UnitReactor::onState();
}

void PolicyStateMachine::QorPowerStatus::handleState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  // Held while the LED is written: the write notifies, and a notifiee may replace the supply.
  Qor::Ptr<Watched> supply = watched();
  if (!supply) return;
  LUMIVAR_TRACE(9, "handleState " << supply->name());
  sm->handlePowerLed(supply->name());
}

void PolicyStateMachine::QorPowerStatus::handleMultiState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleMultiState " << name());
  sm->handleMultiPowerLed();
}

}  // namespace Lumivar
