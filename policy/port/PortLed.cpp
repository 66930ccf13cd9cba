#include <cassert>
#include <type_traits>

#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "policy/port/PortDecision.h"

namespace Lumivar {

namespace {
namespace port {

// The object of a collection entry, or null for no entry or an entry holding none.
template <class Entry>
auto const* valueOf(Entry const& entry) {
  return entry ? entry->value() : nullptr;
}

// The object `map` holds under `led`. When the caller has an interface in hand (`held`, whose
// identifier is `led`), the entry that takes its key from that very object (the key's address is
// the object's name) is recognised without comparing names, and is that object: a keyed
// entry keeps its key in an object of its own, so no keyed entry matches and the entry's form
// need not be read (it sits on a line of the object the look-up has no other use for). The walk
// ends there: a further link is another object, on a line the event has no other use for.
// Otherwise, and for an entry with a key of its own, the plain look-up.
template <class Map>
[[gnu::always_inline]] inline auto const* heldOrFound(Map const& map, Qor::String8 const& led,
                                                      Interface::Intf const* held) {
  using Elem = std::remove_pointer_t<decltype(valueOf(map.find(led)))>;
  if (held) {
    assert(held->intfId() == led && "heldOrFound: the object in hand is not the LED's interface");
    Elem const* filed = nullptr;
    map.forEachWithHash(led.reversedHash(), [&](auto const& entry) {
      if (&entry.fwkKey() != &held->name()) return false;
      filed = static_cast<Elem const*>(held);
      return true;
    });
    if (filed) return filed;
  }
  return static_cast<Elem const*>(valueOf(map.find(led)));
}

// What the handler that runs the evaluation knows already, read before it calls: the interface
// object it heard, whose identifier is the LED's name (the evaluation still reads the
// directory's object, which is this one only when the directory files it under its own
// identifier), and the diagnostics mode it has just recorded for the LED. Only the evaluation's
// trace runs in between, whose sink may change the modes: the mode comes only with the trace off.
struct Held {
  Interface::Intf const* config = nullptr;
  Interface::Intf const* status = nullptr;
  Hardware::Phy::DiagsMode const* diagsMode = nullptr;
};

// The port LED evaluation. The interface collections are searched by the LED's name, which is
// the interface's, so neither an event nor a rescan builds an identifier for it.
[[gnu::always_inline]] inline void handlePortLed(PolicyStateMachine& sm, Qor::String8 const& led,
                                                 Held const& held = {}) {
  LUMIVAR_TRACE(9, "handlePortLed " << led);
  Led::Set* set = sm.ledSet().ptr();
  // Found once: the write goes through the entry (nothing runs between the two).
  auto const* entry = set ? set->ledEntry(led) : nullptr;
  if (!entry) return;

  PortView view;
  if (held.diagsMode) {
    view.diagsMode = *held.diagsMode;
  } else if (sm.diagsModeMayBeSet()) {
    if (auto const* mode = sm.diagsMode(led)) view.diagsMode = *mode;
  }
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

// The handlers and the evaluation are flattened: every call on an event's path is inlined into
// them, so that what GCC inlines does not depend on how much other code the headers bring into
// this unit (a larger unit made it call the look-ups and the counts out of line).
[[gnu::flatten]] void PolicyStateMachine::handlePortLed(Qor::Name const& led) {
  port::handlePortLed(*this, led);
}

[[gnu::flatten]] void PolicyStateMachine::QorPortStatus::handleLinkStatus() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  // Alive while its LED is written, though a notifiee may replace it: a notification's notifier
  // holds itself while it notifies, and reaction() holds what it reacts to.
  Watched const* status = watched();
  if (!status) return;
  LUMIVAR_TRACE(9, "handleLinkStatus " << status->intfId());
  port::handlePortLed(*sm, status->name(), {.status = status});
}

[[gnu::flatten]] void PolicyStateMachine::QorPortConfig::handlePortEnabled() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  Watched const* config = watched();  // alive while its LED is written, as in handleLinkStatus
  if (!config) return;
  LUMIVAR_TRACE(9, "handlePortEnabled " << config->intfId() << " " << config->enabled());
  port::handlePortLed(*sm, config->name(), {.config = config});
}

// A PHY is matched to its port only through the interface it refers to, never by its own
// name; a PHY status that refers to no interface has no port to show.
[[gnu::flatten]] void PolicyStateMachine::QorPhyStatus::handleDiagsMode() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  Watched const* phy = watched();  // alive while its LED is written, as in handleLinkStatus
  if (!phy) return;
  // What the last event wrote, taken before the trace: its sink may let this reactor go, so with
  // the trace on the reactor is not touched after it. The entry is held while the LED is
  // written, as its key is the LED's name that the write notifies.
  Qor::Ptr<QorDiagsMode> entry = diagsModeEntry_;
  Interface::Intf const* const writtenFor = diagsModeIntf_.ptr();
  bool const traced = trace.isActive(9);
  LUMIVAR_TRACE(9, "handleDiagsMode " << phy->name() << " " << phy->diagsMode());
  // Read only before the LED is written: a notifiee of the write may point the PHY at another
  // interface and release this one.
  Interface::Intf const* intf = phy->intf().ptr();
  if (!intf) return;
  Hardware::Phy::DiagsMode const mode = phy->diagsMode();
  // That entry is this interface's while the PHY still names the interface it was written for
  // (held, so no other object takes its place) and it is still linked: only this state
  // machine's collection holds its entries, each under its own key. A sink that let the reactor
  // go may have let that interface go too: with the trace on, the mode is found by name.
  if (!traced && entry && entry->isInHashMap() && intf == writtenFor) {
    sm->diagsMode_.is(*entry, mode);
  } else {
    entry = sm->diagsModeIs(intf->name(), mode);
    assert(entry && "handleDiagsMode: the mode just written has no entry");
    if (!traced) {
      diagsModeEntry_ = entry;
      diagsModeIntf_ = intf;
    }
  }
  Qor::String8 const& key = entry->fwkKey();
  // With the trace on, the evaluation's trace runs before it reads the mode, and its sink may
  // change the modes: the evaluation then finds everything itself, as a rescan's does.
  if (trace.isActive(9)) [[unlikely]] {
    sm->handlePortLed(Qor::Name(key));
    return;
  }
  // A PHY most often refers to its interface's config.
  port::handlePortLed(*sm, key, {.config = intf, .diagsMode = &mode});
}

}  // namespace Lumivar
