#include "policy/LedArbitration.h"
#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

namespace {

// doDisplayLed for a name in either form: a set's notification brings a String8, which is
// looked up as it is rather than copied into a Name.
// Inlined into its two callers: the set's notification is the hot one.
[[gnu::always_inline]] inline void displayLed(PolicyStateMachine const& sm,
                                              Qor::String8 const& led) {
  auto const* inventoryReactor = sm.reactorOfLedHwConfigs();
  Hardware::Led::LedSystemConfigDir const* inventory =
      inventoryReactor ? inventoryReactor->notifierPtr() : nullptr;
  if (!inventory) return;
  auto slot = inventory->ledsMap().find(led);
  if (!slot || !slot->value()) return;
  auto const* configReactor = sm.reactorOfLedConfig();
  // Not held: the inventory holds it up to the write, and the write's notification, where the
  // LED's drivers may change the inventory, holds its notifier itself; nothing reads it after.
  Hardware::Led::LedConfig* hw = slot->value();
  Led::Config const* config = configReactor ? configReactor->notifierPtr() : nullptr;
  Led::LightSetting const* winner = config ? winningSetting(*config, led) : nullptr;
  hw->lightSettingIs(winner ? *winner : offLight);
}

}  // namespace

// Writes on every call, changed or not; an LED outside the inventory is not written.
void PolicyStateMachine::doDisplayLed(Qor::Name const& led) { displayLed(*this, led); }

void PolicyStateMachine::doDisplayAllLeds() {
  Hardware::Led::LedSystemConfigDir const* inventory = ledHwConfigs_.notifierPtr();
  if (!inventory) return;
  // Keeps the walked collection alive should the input be replaced during a write.
  Qor::Ptr<Hardware::Led::LedSystemConfigDir const> keep = inventory;
  for (auto it = inventory->ledsMap().begin(); it; ++it) doDisplayLed(it->fwkKey());
}

void PolicyStateMachine::handleLedSet(Qor::Name const& set) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleLedSet " << set);
  // Runs before ledSet2 follows the change: a set still present was added or replaced, and
  // an added set shows nothing until its entries or its priority change.
  Led::Config const* config = ledConfig_.notifierPtr();
  if (config && config->ledSet(set)) return;
  doDisplayAllLeds();
}

void PolicyStateMachine::QorLedSet2::handlePriority() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handlePriority");
  sm->doDisplayAllLeds();
}

// Flattened, as the port handlers are: the display's look-ups and arbitration stay inline
// whatever else the unit holds.
[[gnu::flatten]] void PolicyStateMachine::QorLedSet2::handleLed(Qor::String8 const& led) {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleLed " << led);
  displayLed(*sm, led);
}

void PolicyStateMachine::QorLedSet2::handleLed() {}

}  // namespace Lumivar
