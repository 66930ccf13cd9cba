#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "policy/chassis/ChassisDecisions.h"

namespace Lumivar {

// Without a card status input there is nothing to tell the LED: it keeps its setting. A
// card entry that holds no object counts as no card.
void PolicyStateMachine::handleCardLed(Qor::Name const& led) {
  LUMIVAR_TRACE(9, "handleCardLed " << led);
  Led::Set* set = ledSet_.ptr();
  auto const* entry = set ? set->ledEntry(led) : nullptr;
  if (!entry) return;
  Hardware::Card::Status const* cards = cardStatusDir_.notifierPtr();
  if (!cards) return;
  auto slot = cards->cardStatusMap().find(led);
  Led::LightSetting const* setting =
      slot && slot->value() ? cardLight(slot->value()->state()) : &offLight;
  if (setting) set->ledIs(led, *entry, *setting);
}

void PolicyStateMachine::handleCardStatus(Qor::Name const& led) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleCardStatus");
  handleCardLed(led);
}

void PolicyStateMachine::qor_handleCardStatus(Qor::Ptr<QorCardStatus> const& reactor) {
  reactor->doCleanup();
}

// Counted first, so that the recomputation the handlers run already sees the change.
void PolicyStateMachine::QorCardStatus::onState() {
  recount();
  UnitReactor::onState();
}

// The type only matters to the summaries; the next recomputation reads it.
void PolicyStateMachine::QorCardStatus::onCardType() { recount(); }

void PolicyStateMachine::QorCardStatus::recount() {
  PolicyStateMachine* sm = policyStateMachine();
  Watched const* card = notifierPtr();
  if (sm && card) sm->cardSummary_.change(cardShare_, cardPart(*card));
}

void PolicyStateMachine::QorCardStatus::handleState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  // Held while the LED is written: the write notifies, and a notifiee may replace the card.
  Qor::Ptr<Watched> card = watched();
  if (!card) return;
  LUMIVAR_TRACE(9, "handleState " << card->name());
  sm->handleCardLed(card->name());
}

void PolicyStateMachine::QorCardStatus::handleMultiState() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  LUMIVAR_TRACE(9, "handleMultiState " << name());
  sm->handleMultiCardLed();
}

}  // namespace Lumivar
