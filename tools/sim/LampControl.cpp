/*
 * Puts an operator's lights on the chassis as LED sets and takes them off again, by command or by
 * timer. The lamp test and the walk each fill a set that ownSet creates and that is deleted at
 * their end; locating borrows entries of the existing beacon set and keeps what it displaced in
 * located_. Timers go through after() and carry the generation that was current when they were
 * armed, so a later command outdates them without having to cancel them.
 */
#include "tools/sim/LampControl.h"

#include <fnmatch.h>

#include <algorithm>
#include <set>

#include "platform/qor/Activity.h"
#include "policy/Palette.h"
#include "tools/sim/NaturalOrder.h"
#include "tools/sim/Script.h"

namespace Lumivar::Sim {
namespace {

constexpr char kLampTestSet[] = "lamptest";
constexpr char kWalkSet[] = "walk";
constexpr char kBeaconSet[] = "beacon";

std::vector<std::string> inventoryNames(Chassis const& chassis) {
  std::vector<std::string> names;
  for (auto const& lamp : chassis.lamps()) names.push_back(lamp.name);
  std::sort(names.begin(), names.end(),
            [](auto const& a, auto const& b) { return naturalLess(a, b); });
  return names;
}

// An LED set of its own at priority 0 holding `leds`, each with `setting`.
void ownSet(Chassis& chassis, std::string const& command, char const* set,
            std::vector<std::string> const& leds, Led::LightSetting const& setting) {
  // Checked before anything is created, so a set that someone else made under this name is neither
  // filled here nor deleted when the command ends.
  if (chassis.ledSet(set))
    throw ScriptError(command + ": an LED set named " + set + " exists already");
  chassis.ledSetIs(set, 0);
  for (auto const& led : leds) chassis.ledEntryIs(set, led, setting);
}

}  // namespace

Led::LightSetting LampControl::lampTestSetting() {
  // Starting from the palette's offLight gives the fields not set below their unlit values; only
  // the colour flags are changed.
  Led::LightSetting s = *paletteValue("offLight");
  s.color0 = s.color1 = s.color2 = s.color3 = 1;
  return s;
}

Led::LightSetting LampControl::locateSetting() {
  Led::LightSetting s = *paletteValue("offLight");
  s.color0 = 1;
  s.flashRate = 2.0;
  return s;
}

void LampControl::after(std::int64_t millis, std::function<void(LampControl&)> task) {
  std::weak_ptr<LampControl*> self = self_;
  Qor::Activity::main().postAfter(std::chrono::milliseconds(millis),
                                  [self, task = std::move(task)] {
                                    if (auto alive = self.lock()) task(**alive);
                                  });
}

void LampControl::lampTestOn(std::optional<std::int64_t> millis) {
  if (lampTest_) throw ScriptError("lamptest: the lamp test is on already");
  ownSet(chassis_, "lamptest", kLampTestSet, inventoryNames(chassis_), lampTestSetting());
  lampTest_ = true;
  // A test begun with a timer holds generation 1. If it is ended by hand and a second begins, the
  // first timer finds generation 2 and leaves the second test on.
  std::uint64_t const generation = ++lampTestGeneration_;
  if (millis)
    after(*millis, [generation](LampControl& c) {
      if (c.lampTest_ && c.lampTestGeneration_ == generation) c.lampTestOff();
    });
}

void LampControl::lampTestOff() {
  if (!lampTest_) throw ScriptError("lamptest: the lamp test is not on");
  lampTest_ = false;
  // Someone may have removed the set by hand; then there is nothing left to take away.
  if (chassis_.ledSet(kLampTestSet)) chassis_.ledSetDel(kLampTestSet);
}

std::vector<std::string> LampControl::matching(std::string const& pattern) const {
  std::vector<std::string> out;
  for (auto const& name : inventoryNames(chassis_))
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) out.push_back(name);
  return out;
}

void LampControl::locate(std::vector<std::string> const& patterns,
                         std::optional<std::int64_t> millis) {
  auto beacon = chassis_.ledSet(kBeaconSet);
  if (!beacon) throw ScriptError("locate: there is no LED set beacon");
  // Every pattern is resolved before the first write, so a late pattern without a match leaves the
  // beacon set untouched. An LED matched by two patterns is taken once.
  std::vector<std::string> leds;
  std::set<std::string> seen;
  for (auto const& pattern : patterns) {
    auto names = matching(pattern);
    if (names.empty()) throw ScriptError("locate: no hardware LED matches " + pattern);
    for (auto& n : names)
      if (seen.insert(n).second) leds.push_back(std::move(n));
  }
  std::uint64_t const generation = ++locateGeneration_;
  Led::LightSetting const setting = locateSetting();
  for (auto const& led : leds) {
    // An LED that is located already keeps its record: the beacon entry now holds the locate
    // setting, and saving that as `before` would lose the real one. Only the generation moves on,
    // which disarms the earlier timer for this LED.
    auto [it, fresh] = located_.try_emplace(led, Located{std::nullopt, generation});
    it->second.generation = generation;
    if (fresh)
      if (auto const* entry = beacon->led(Qor::String8(led))) it->second.before = *entry;
    chassis_.ledEntryIs(kBeaconSet, led, setting);
  }
  if (millis) after(*millis, [leds, generation](LampControl& c) { c.endLocate(leds, generation); });
}

void LampControl::locateOff(std::vector<std::string> const& patterns) {
  std::vector<std::string> leds;
  if (patterns.empty()) {
    // The names are copied out first because endLocate erases from located_ as it goes.
    for (auto const& [led, l] : located_) leds.push_back(led);
  } else {
    for (auto const& pattern : patterns) {
      bool any = false;
      for (auto const& [led, l] : located_)
        if (fnmatch(pattern.c_str(), led.c_str(), 0) == 0) {
          leds.push_back(led);
          any = true;
        }
      if (!any) throw ScriptError("locate: no located LED matches " + pattern);
    }
  }
  // Generation 0 stands for any: locate() increments before use, so real generations start at 1.
  endLocate(leds, 0);
}

// Ends the locate of `leds`; with a generation, only of those still located by it.
void LampControl::endLocate(std::vector<std::string> const& leds, std::uint64_t generation) {
  auto beacon = chassis_.ledSet(kBeaconSet);
  Led::LightSetting const setting = locateSetting();
  for (auto const& led : leds) {
    auto it = located_.find(led);
    if (it == located_.end() || (generation && it->second.generation != generation)) continue;
    // Copied because the erase destroys the record, and `before` is still needed below.
    Located const l = it->second;
    located_.erase(it);
    // The beacon set may be gone by now; the LED's record is dropped all the same.
    auto const* entry = beacon ? beacon->led(Qor::String8(led)) : nullptr;
    if (!entry || *entry != setting) continue;  // written by someone else since: theirs now
    if (l.before)
      chassis_.ledEntryIs(kBeaconSet, led, *l.before);
    else
      chassis_.ledEntryDel(kBeaconSet, led);
  }
}

void LampControl::walk(std::vector<std::string> const& leds,
                       std::function<bool(std::string const&)> const& each) {
  if (lampTest_) throw ScriptError("walk: the lamp test is on (lamptest off first)");
  auto const all = inventoryNames(chassis_);
  Led::LightSetting const dark = *paletteValue("offLight");
  Led::LightSetting const lit = lampTestSetting();
  // The set covers the whole inventory in dark, so nothing but the LED being walked is lit.
  ownSet(chassis_, "walk", kWalkSet, all, dark);
  std::string previous;
  for (auto const& led : leds) {
    if (!previous.empty()) chassis_.ledEntryIs(kWalkSet, previous, dark);
    chassis_.ledEntryIs(kWalkSet, led, lit);
    previous = led;
    // Lets the activity's pending work run, so that `each` is called after the reactions to the
    // two writes above.
    Qor::Activity::main().runUntilIdle();
    if (!each(led)) break;
  }
  chassis_.ledSetDel(kWalkSet);
}

}  // namespace Lumivar::Sim
