#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "policy/port/PortDecision.h"

namespace Lumivar {

namespace {
namespace port {

// The object of a collection entry, or null for no entry or an entry holding none.
template <class Entry>
auto const* valueOf(Entry const* entry) {
  return entry ? entry->value().ptr() : nullptr;
}

// The port LED evaluation. The interface collections are searched by the LED's name, which is
// the interface's, so neither an event nor a rescan builds an identifier for it.
void handlePortLed(PolicyStateMachine& sm, Qor::String8 const& led) {
  LUMIVAR_TRACE(9, "handlePortLed " << led);
  Led::Set* set = sm.ledSet().ptr();
  // Found once: the write goes through the entry (nothing runs between the two).
  auto const* entry = set ? set->ledEntry(led) : nullptr;
  if (!entry) return;

  PortView view;
  if (auto const* mode = sm.diagsMode(led)) view.diagsMode = *mode;
  if (view.diagsMode == Hardware::Phy::diagsModeNone) {
    // A missing directory counts as a missing interface: the port shows offLight.
    auto const* configs = sm.reactorOfPortConfigDir();
    auto const* statuses = sm.reactorOfPortStatusDir();
    // Read in place, without taking references: nothing runs before the view is complete, and
    // an object's count sits apart from what is read, so a reference would cost a cache line.
    auto const* config = configs ? valueOf(configs->watched()->intfConfigMap().find(led)) : nullptr;
    auto const* status =
        config && statuses ? valueOf(statuses->watched()->intfStatusMap().find(led)) : nullptr;
    view.hasConfig = config != nullptr;
    view.hasStatus = status != nullptr;
    if (config) view.enabled = config->enabled();
    if (status) {
      view.linkStatus = status->linkStatus();
      view.linkDownDark = status->linkDownDark();
    }
  }
  if (Led::LightSetting const* setting = portLight(view)) set->ledIs(led, *entry, *setting);
}

}  // namespace port
}  // namespace

void PolicyStateMachine::handlePortLed(Qor::Name const& led) { port::handlePortLed(*this, led); }

void PolicyStateMachine::QorPortStatus::handleLinkStatus() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  // Alive while its LED is written, though a notifiee may replace it: a notification's notifier
  // holds itself while it notifies, and reaction() holds what it reacts to.
  Watched const* status = watched();
  if (!status) return;
  LUMIVAR_TRACE(9, "handleLinkStatus " << status->intfId());
  port::handlePortLed(*sm, status->intfId().stringValue());
}

void PolicyStateMachine::QorPortConfig::handlePortEnabled() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  Watched const* config = watched();  // alive while its LED is written, as in handleLinkStatus
  if (!config) return;
  LUMIVAR_TRACE(9, "handlePortEnabled " << config->intfId() << " " << config->enabled());
  port::handlePortLed(*sm, config->intfId().stringValue());
}

// A PHY is matched to its port only through the interface it refers to, never by its own
// name; a PHY status that refers to no interface has no port to show.
void PolicyStateMachine::QorPhyStatus::handleDiagsMode() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  Qor::Ptr<Watched> phy = watched();
  if (!phy) return;
  LUMIVAR_TRACE(9, "handleDiagsMode " << phy->name() << " " << phy->diagsMode());
  Qor::Ptr<Interface::Intf const> intf = phy->intf();
  if (!intf) return;
  Qor::String8 const& key = intf->intfId().stringValue();
  sm->diagsModeIs(key, phy->diagsMode());
  port::handlePortLed(*sm, key);
}

}  // namespace Lumivar
