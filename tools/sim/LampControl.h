// What an operator lights on purpose: the lamp test, locating LEDs, walking the LEDs one by
// one. Each works through an LED set, never by writing hardware LEDs, so the agent's own
// arbitration shows it and taking it away shows again what was there.
//
//   LampControl lamps(chassis);
//   lamps.lampTestOn(10000);              // every LED lit for ten seconds of the host's clock
//   lamps.locate({"Ethernet3/*"}, {});    // those LEDs flash blue until locate off
//   lamps.locateOff({});
//
// Contract:
// - The lamp test is the LED set "lamptest" at priority 0, holding every LED of the inventory
//   with lampTestSetting(); ending it removes the set. A walk is the set "walk" at priority 0.
//   Neither starts while the other is on, nor while a set of its name exists otherwise.
// - Locating writes locateSetting() into the "beacon" set for each LED, remembering the entry
//   the LED had there; ending restores that entry (or removes the LED's) unless the beacon
//   entry was changed by someone else meanwhile, which is then left alone.
// - A duration ends the lamp test or the locate on a timer of the host's activity; a timer
//   that a later command made moot (the test ended and began again) does nothing. Timers that
//   outlive the LampControl do nothing.
// - Patterns are shell patterns (fnmatch) matched against the inventory's names; one that
//   matches nothing is an error naming it. Errors are ScriptErrors and change nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/Chassis.h"

namespace Lumivar::Sim {

class LampControl {
 public:
  explicit LampControl(Chassis& chassis) : chassis_(chassis) {}
  LampControl(LampControl const&) = delete;
  LampControl& operator=(LampControl const&) = delete;

  static Led::LightSetting lampTestSetting();
  static Led::LightSetting locateSetting();

  // `millis`: end after that long on the host's clock; none: until lampTestOff.
  void lampTestOn(std::optional<std::int64_t> millis);
  void lampTestOff();
  bool lampTestIsOn() const { return lampTest_; }

  void locate(std::vector<std::string> const& patterns, std::optional<std::int64_t> millis);
  // No patterns: every located LED.
  void locateOff(std::vector<std::string> const& patterns);

  // Lights `leds` one at a time, each alone, calling `each(name)` while it is lit; stops when
  // `each` returns false. Every LED shows again what it showed before.
  void walk(std::vector<std::string> const& leds,
            std::function<bool(std::string const&)> const& each);

  // The inventory's names that `pattern` matches, in natural order.
  std::vector<std::string> matching(std::string const& pattern) const;

 private:
  void endLocate(std::vector<std::string> const& leds, std::uint64_t generation);
  void after(std::int64_t millis, std::function<void(LampControl&)> task);

  Chassis& chassis_;
  bool lampTest_ = false;
  std::uint64_t lampTestGeneration_ = 0;
  struct Located {
    std::optional<Led::LightSetting> before;  // the beacon entry before locating
    std::uint64_t generation;
  };
  std::map<std::string, Located> located_;
  std::uint64_t locateGeneration_ = 0;
  // Timers hold it weakly: once this object is gone they do nothing.
  std::shared_ptr<LampControl*> self_ = std::make_shared<LampControl*>(this);
};

}  // namespace Lumivar::Sim
