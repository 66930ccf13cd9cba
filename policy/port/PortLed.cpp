#include <cassert>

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

// The object `map` holds under `led`. When the caller has one in hand (`held`, whose identifier
// is `led`), an entry filed under that object's own identifier and holding it is recognised by
// address, without comparing names; any other case is the plain look-up.
template <class Map, class Object>
Object const* heldOrFound(Map const& map, Qor::String8 const& led, Object const* held) {
  if (held) {
    assert(held->intfId() == led && "heldOrFound: the object in hand is not the LED's interface");
    bool holds = false;
    map.forEachWithHash(led.reversedHash(), [&](auto const& entry) {
      holds |= entry.value().ptr() == held && &entry.fwkKey() == &held->intfId();
    });
    if (holds) return held;
  }
  return valueOf(map.find(led));
}

// What the handler that runs the evaluation holds already: the interface object it heard, whose
// identifier is the LED's name. The evaluation still reads the directory's object, which is
// this one only when the directory files it under its own identifier.
struct Held {
  Interface::EthPhyIntfConfig const* config = nullptr;
  Interface::EthPhyIntfStatus const* status = nullptr;
};

// The port LED evaluation. The interface collections are searched by the LED's name, which is
// the interface's, so neither an event nor a rescan builds an identifier for it.
void handlePortLed(PolicyStateMachine& sm, Qor::String8 const& led, Held const& held = {}) {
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
    auto const* config =
        configs ? heldOrFound(configs->watched()->intfConfigMap(), led, held.config) : nullptr;
    auto const* status = config && statuses
                             ? heldOrFound(statuses->watched()->intfStatusMap(), led, held.status)
                             : nullptr;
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
  port::handlePortLed(*sm, status->intfId().stringValue(), {.status = status});
}

void PolicyStateMachine::QorPortConfig::handlePortEnabled() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  Watched const* config = watched();  // alive while its LED is written, as in handleLinkStatus
  if (!config) return;
  LUMIVAR_TRACE(9, "handlePortEnabled " << config->intfId() << " " << config->enabled());
  port::handlePortLed(*sm, config->intfId().stringValue(), {.config = config});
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
