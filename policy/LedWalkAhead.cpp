/*
 * Turns one hash into cache hints across up to three collections: warmEntries asks for the chain
 * entries, and a later warmObjects reads them to reach their objects.
 */
#include "policy/LedWalkAhead.h"

#include "platform/qor/Prefetch.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar::walkahead {

namespace {

// Calls `fn(map)` for each collection a LED's handlers look the LED up in.
template <class Fn>
void forEachLookedUp(PolicyStateMachine const& sm, Fn&& fn) {
  // A null reactor or notifier skips only its own collection.
  if (auto const* r = sm.reactorOfLedHwConfigs(); r && r->notifierPtr())
    fn(r->notifierPtr()->ledsMap());
  if (auto const* r = sm.reactorOfPortConfigDir(); r && r->watched())
    fn(r->watched()->intfConfigMap());
  if (auto const* r = sm.reactorOfPortStatusDir(); r && r->watched())
    fn(r->watched()->intfStatusMap());
}

}  // namespace

void warmEntries(PolicyStateMachine const& sm, std::uint32_t rh) {
  forEachLookedUp(sm, [rh](auto const& map) { map.prefetch(rh); });
}

void warmObjects(PolicyStateMachine const& sm, std::uint32_t rh) {
  forEachLookedUp(sm, [rh](auto const& map) {
    // Dereferences the entries, so without an earlier warmEntries for the same hash this walk
    // itself waits on memory.
    map.forEachWithHash(rh, [](auto const& entry) {
      // An entry may hold null; the size covers the object itself, not anything it points to.
      if (auto const* object = entry.value().ptr()) Qor::prefetch(object, sizeof(*object));
    });
  });
}

}  // namespace Lumivar::walkahead
