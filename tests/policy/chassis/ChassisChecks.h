// Helpers for the chassis LED tests: this cell's identity for the length of a test, palette
// entries by name, what an LED's "system" entry holds compared by value, and the traces of
// the facility "Lumivar" kept or counted by text.
//
//   CellIdentity cell(1, "supervisor");        // restored when the test ends
//   Chassis c; c.led("PowerSupply1"); c.psu("PowerSupply1", supplyStateOk); c.start();
//   EXPECT_TRUE(entryIs(c, "PowerSupply1", "powerOkLight"));
//
// Several palette entries share one value (offLight and supeOffLight, powerOkLight and
// cardOkLight...), so an LED's setting is checked against the value of the named entry; the
// decisions themselves are checked by identity.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Cell.h"
#include "platform/qor/Trace.h"
#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace Lumivar::Test {

using Names = std::vector<std::string>;

// Sets this cell's identifier and type, and gives the previous ones back at the end.
class CellIdentity {
 public:
  CellIdentity(std::uint16_t id, char const* type) : id_(Cell::cellId()), type_(Cell::cellType()) {
    Cell::cellIdIs(id);
    Cell::cellTypeIs(type);
  }
  ~CellIdentity() {
    Cell::cellIdIs(id_);
    Cell::cellTypeIs(type_);
  }
  CellIdentity(CellIdentity const&) = delete;
  CellIdentity& operator=(CellIdentity const&) = delete;

 private:
  std::uint16_t id_;
  Qor::String8 type_;
};

// The process-wide palette entry named `name` (the test fails on an unknown name).
inline Led::LightSetting const* entryNamed(std::string_view name) {
  Led::LightSetting const* e = paletteEntry(name);
  EXPECT_NE(e, nullptr) << "no palette entry " << name;
  return e;
}

// The palette name of an entry by identity; "null" for none.
inline std::string nameOf(Led::LightSetting const* e) {
  if (!e) return "null";
  for (auto const& p : kPalette)
    if (p.entry == e) return std::string(p.name);
  return "?";
}

// Whether the LED's "system" entry holds the final value of the entry named `expected`
// ("absent": it has no entry).
inline testing::AssertionResult entryIs(Chassis const& c, std::string const& led,
                                        std::string_view expected) {
  auto entry = c.entry(led);
  if (expected == "absent") {
    if (!entry) return testing::AssertionSuccess();
    return testing::AssertionFailure() << led << " has an entry: " << paletteName(*entry);
  }
  auto value = paletteValue(expected);
  if (!value) return testing::AssertionFailure() << "no palette entry " << expected;
  if (!entry) return testing::AssertionFailure() << led << " has no entry";
  if (*entry == *value) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << led << " holds " << paletteName(*entry) << ", not " << expected;
}

// Whether the LED's hardware configuration shows the value of the entry named `expected`.
inline testing::AssertionResult showsIs(Chassis const& c, std::string const& led,
                                        std::string_view expected) {
  auto shown = c.shows(led);
  auto value = paletteValue(expected);
  if (!value) return testing::AssertionFailure() << "no palette entry " << expected;
  if (!shown) return testing::AssertionFailure() << led << " is not in the inventory";
  if (*shown == *value) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << led << " shows " << paletteName(*shown) << ", not " << expected;
}

// Puts a value no decision writes into the LED's entry, so that a test can tell "left alone".
inline void markEntry(Chassis& c, std::string const& led) {
  Led::LightSetting mark = offLight;
  mark.stateCode = 99;
  c.system->ledIs(led, mark);
}
inline bool isMarked(Chassis const& c, std::string const& led) {
  auto e = c.entry(led);
  return e && e->stateCode == 99;
}

// The texts of the facility "Lumivar" that begin with one of `prefixes`, in order.
inline Names tracesStartingWith(Qor::TraceCapture const& trace,
                                std::vector<std::string> const& prefixes) {
  Names out;
  for (auto const& r : trace.records()) {
    if (r.facility != "Lumivar") continue;
    for (auto const& p : prefixes) {
      if (r.text.starts_with(p)) {
        out.push_back(r.text);
        break;
      }
    }
  }
  return out;
}

// One kind of event of a random event sequence, drawn with a chance of weight / total weight.
struct RandomEvent {
  char const* name;
  int weight;
  std::function<void()> apply;
};

template <class Rng>
RandomEvent const& pickEvent(std::vector<RandomEvent> const& events, Rng& rng) {
  int total = 0;
  for (auto const& e : events) total += e.weight;
  int w = static_cast<int>(rng() % static_cast<unsigned>(total));
  for (auto const& e : events)
    if ((w -= e.weight) < 0) return e;
  return events.back();
}

// The event "alarm switched": the thermostat's temperature between ok and alarm, which
// recomputes the chassis-wide settings and both aggregates.
inline RandomEvent alarmSwitched(Chassis& c, int weight) {
  return {"alarm switched", weight, [&c] {
            auto const level = c.thermostat->temperatureAlarmLevel();
            c.thermostat->temperatureAlarmLevelIs(level == Environment::Thermostat::temperatureOk
                                                      ? Environment::Thermostat::temperatureAlarm
                                                      : Environment::Thermostat::temperatureOk);
          }};
}

// The events "machine notification off" and "on" (weights 1 and 3), with `on` telling which;
// coming back, the LEDs of `aggregates` are rescanned, having missed their wrappers' changes.
inline RandomEvent machineNotificationOff(Chassis& c, bool& on) {
  return {"machine notification off", 1, [&c, &on] {
            on = false;
            c.sm->hasNotificationActiveIs(false);
          }};
}
inline RandomEvent machineNotificationOn(Chassis& c, bool& on, std::uint16_t aggregates) {
  return {"machine notification on", 3, [&c, &on, aggregates] {
            if (on) return;
            on = true;
            c.sm->hasNotificationActiveIs(true);
            c.sm->doRescanLeds(aggregates);
          }};
}

// The events "machine made a zombie" and "brought back" (weights 1 and 3), with `zombie`
// telling which; coming back, the LEDs of `aggregates` are rescanned.
inline std::vector<RandomEvent> machineZombieEvents(Chassis& c, bool& zombie,
                                                    std::uint16_t aggregates) {
  return {{"machine made a zombie", 1,
           [&c, &zombie] {
             zombie = true;
             c.sm->qorDoZombieReactors(true);
           }},
          {"machine brought back", 3, [&c, &zombie, aggregates] {
             if (!zombie) return;
             zombie = false;
             c.sm->qorDoZombieReactors(false);
             c.sm->doRescanLeds(aggregates);
           }}};
}

// The events of one unit reactor switched off and on, made a zombie and brought back
// (weights 1, 3, 1, 3): `reactors()` is the reactor collection, `someName()` names the one
// switched off or made a zombie; the first one that fits is switched on or brought back.
template <class Reactors>
std::vector<RandomEvent> unitReactorEvents(Reactors reactors,
                                           std::function<std::string()> someName) {
  auto first = [reactors](auto pred) -> decltype(reactors().find(Qor::Name())) {
    for (auto it = reactors().map().begin(); it; ++it)
      if (pred(*it)) return reactors().find(it->fwkKey());
    return nullptr;
  };
  return {{"one reactor's notification off", 1,
           [reactors, someName] {
             if (auto* r = reactors().find(Qor::Name(someName())))
               r->hasNotificationActiveIs(false);
           }},
          {"one reactor's notification on", 3,
           [first] {
             if (auto* r = first([](auto& x) { return !x.hasNotificationActive(); }))
               r->hasNotificationActiveIs(true);
           }},
          {"one reactor made a zombie", 1,
           [reactors, someName] {
             if (auto* r = reactors().find(Qor::Name(someName()))) r->qorDoZombieReactors(true);
           }},
          {"one reactor brought back", 3, [first] {
             if (auto* r = first([](auto& x) { return x.isZombie(); }))
               r->qorDoZombieReactors(false);
           }}};
}

// Two events: one unit reactor pointed by hand at another object of its unit's name, which the
// platform does not file; then the platform's unit of the reactor that strayed changed unheard,
// and the reactor pointed back at it. A reactor is keyed by its unit's name, so it is never
// pointed at another name. `reactors()` and `someName()` as above; `unitNamed(name)` is the
// platform's unit (null for none), `strayNamed(name)` a new object of that name,
// `changeUnit(name)` changes the state of the platform's unit of that name.
template <class Reactors>
std::vector<RandomEvent> unitRepointEvents(
    Reactors reactors, std::function<std::string()> someName,
    std::function<Qor::Ptr<Qor::PtrInterface const>(Qor::Name const&)> unitNamed,
    std::function<Qor::Ptr<Qor::PtrInterface const>(Qor::Name const&)> strayNamed,
    std::function<void(Qor::Name const&)> changeUnit) {
  return {{"one reactor pointed at a stray object of its name", 1,
           [reactors, someName, strayNamed] {
             if (auto* r = reactors().find(Qor::Name(someName())))
               r->notifierIs(strayNamed(r->name()));
           }},
          {"the strayed reactor's unit changed unheard, the reactor pointed back", 1,
           [reactors, unitNamed, changeUnit] {
             for (auto it = reactors().map().begin(); it; ++it) {
               auto* r = reactors().find(it->fwkKey());
               auto const unit = unitNamed(it->fwkKey());
               if (r && unit && r->watched() != unit.ptr()) {
                 changeUnit(it->fwkKey());
                 r->notifierIs(unit);
                 return;
               }
             }
           }}};
}

inline constexpr char const* kMultiPower =
    "void Lumivar::PolicyStateMachine::handleMultiPowerLed()";
inline constexpr char const* kMultiCard = "void Lumivar::PolicyStateMachine::handleMultiCardLed()";
inline constexpr char const* kRemoteTrace = "doCalculateStatus remote supe status ";

}  // namespace Lumivar::Test
