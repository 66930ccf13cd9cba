#include "policy/LumivarTrace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "policy/chassis/ChassisDecisions.h"

namespace Lumivar {

namespace {

// The change itself, out of line: the rescan it sets off may replace the wrapper.
[[gnu::noinline]] void change(Led::LightSettingWrapper* wrapper, Led::LightSetting const& setting) {
  Qor::Ptr<Led::LightSettingWrapper> keep = wrapper;
  keep->lightSettingIs(setting);
}

// Stores `setting` into the wrapper; a change notifies the wrapper's reactor, which rescans
// the LEDs of its class. No wrapper (before initialisation) or no setting: nothing. An equal
// setting notifies nothing: most recomputations end at the comparison, inline.
inline void store(Led::LightSettingWrapper* wrapper, Led::LightSetting const* setting) {
  if (wrapper && setting && !(wrapper->lightSetting() == *setting)) change(wrapper, *setting);
}

// Whether reactor `r` hears every change of what it watches, for `owner`, before any other
// code runs: alive, notification on, registered, and its notifier's only notifiee (one
// registered before it could set off a recomputation before the change is counted).
template <class R>
bool hearsFirst(R const& r, PolicyStateMachine const* owner) {
  auto const* watched = r.notifierPtr();
  return watched && !r.isZombie() && r.hasNotificationActive() && r.isRegisteredNotifiee() &&
         r.policyStateMachine() == owner && watched->notifieeCount() == 1;
}

// Copies the wrapper's setting into an aggregate LED that has an entry (`entry`, or looked up
// when null).
void show(Led::Set* set, Qor::Name const& led, Led::Set::LedMap::EntryType const* entry,
          Led::LightSettingWrapper const* wrapper) {
  if (!set || !wrapper) return;
  if (!entry) entry = set->ledEntry(led);
  if (!entry) return;
  Led::LightSetting const setting = wrapper->lightSetting();
  set->ledIs(led, *entry, setting);
}

}  // namespace

// The summaries never write LEDs: the wrappers' reactors do, through the rescans. Each
// recomputation runs its setter handlers inlined (flatten; their traces keep their own names):
// every chassis-wide event recomputes, and most end at the comparison.
[[gnu::flatten]] void PolicyStateMachine::handleMultiPowerLed() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::handleMultiPowerLed()");
  Environment::Power::SupplyState state = Environment::Power::supplyStateUnknown;
  if (Environment::Power::Status const* supplies = powerStatusDir_.notifierPtr()) {
    auto const& map = supplies->powerSupplyMap();
    std::uint64_t const reactorsVersion = powerStatus_.map().version();
    if (supplySummary_.exactFor(map, reactorsVersion)) {
      state = supplySummary_.value();
    } else {
      // The walk, which also recounts when every supply has its one hearing reactor; out of
      // line, so that the recomputation that uses the counts carries none of it.
      state = [&]() __attribute__((noinline, cold)) {
        auto shareOf =
            [this](Environment::Power::SupplyStatus const& supply) -> SupplySummary::Share* {
          QorPowerStatus* r = powerStatus_.find(supply.name());
          return r && r->watched() == &supply && hearsFirst(*r, this) ? &r->supplyShare() : nullptr;
        };
        return supplySummary_
            .walk(map, reactorsVersion, powerStatus_.size(),
                  hearsFirst(*powerStatusDir_.reactor(), this), shareOf)
            .value();
      }
      ();
    }
  }
  multiPowerSupplyStateIs(state);
  LUMIVAR_TRACE(1, "multiPowerSupplyState is: " << multiPowerSupplyState_);
  setMultiPowerSupplyLed();
}

[[gnu::flatten]] void PolicyStateMachine::handleMultiCardLed() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::handleMultiCardLed()");
  Hardware::Card::CardStateValue line = Hardware::Card::cardStateUnknown;
  Hardware::Card::CardStateValue fabric = Hardware::Card::cardStateUnknown;
  if (Hardware::Card::Status const* cards = cardStatusDir_.notifierPtr()) {
    auto const& map = cards->cardStatusMap();
    std::uint64_t const reactorsVersion = cardStatus_.map().version();
    if (cardSummary_.exactFor(map, reactorsVersion)) {
      line = cardSummary_.line();
      fabric = cardSummary_.fabric();
    } else {
      // The walk, which also recounts when every card has its one hearing reactor; out of
      // line, as for the supplies.
      CardSummaries const walked = [&]() __attribute__((noinline, cold)) {
        auto shareOf = [this](Hardware::Card::CardStatus const& card) -> CardSummary::Share* {
          QorCardStatus* r = cardStatus_.find(card.name());
          return r && r->watched() == &card && hearsFirst(*r, this) ? &r->cardShare() : nullptr;
        };
        return cardSummary_.walk(map, reactorsVersion, cardStatus_.size(),
                                 hearsFirst(*cardStatusDir_.reactor(), this), shareOf);
      }
      ();
      line = walked.line();
      fabric = walked.fabric();
    }
  }
  multiLineCardStateIs(line);
  multiFabricCardStateIs(fabric);
  LUMIVAR_TRACE(1, "multiLineCardState is: " << multiLineCardState_);
  LUMIVAR_TRACE(1, "multiFabricCardState is: " << multiFabricCardState_);
  setMultiFabricCardLed();
  setMultiLineCardLed();
}

void PolicyStateMachine::setMultiPowerSupplyLed() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::setMultiPowerSupplyLed()");
  store(multiPowerSupplyLed_.notifierPtr(), powerLight(multiPowerSupplyState_));
}

void PolicyStateMachine::setMultiLineCardLed() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::setMultiLineCardLed()");
  store(multiLineCardLed_.notifierPtr(), cardLight(multiLineCardState_));
}

void PolicyStateMachine::setMultiFabricCardLed() {
  LUMIVAR_TRACE(9, "void Lumivar::PolicyStateMachine::setMultiFabricCardLed()");
  store(multiFabricCardLed_.notifierPtr(), cardLight(multiFabricCardState_));
}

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

void PolicyStateMachine::handleMultiPowerSupplyLed(Qor::Name const& led) {
  handleMultiPowerSupplyLed(led, nullptr);
}
void PolicyStateMachine::handleMultiPowerSupplyLed(Qor::Name const& led, LedEntry const* entry) {
  show(ledSet_.ptr(), led, entry, multiPowerSupplyLed_.notifierPtr());
}

void PolicyStateMachine::handleMultiLineCardLed(Qor::Name const& led) {
  handleMultiLineCardLed(led, nullptr);
}
void PolicyStateMachine::handleMultiLineCardLed(Qor::Name const& led, LedEntry const* entry) {
  show(ledSet_.ptr(), led, entry, multiLineCardLed_.notifierPtr());
}

void PolicyStateMachine::handleMultiFabricCardLed(Qor::Name const& led) {
  handleMultiFabricCardLed(led, nullptr);
}
void PolicyStateMachine::handleMultiFabricCardLed(Qor::Name const& led, LedEntry const* entry) {
  show(ledSet_.ptr(), led, entry, multiFabricCardLed_.notifierPtr());
}

}  // namespace Lumivar
