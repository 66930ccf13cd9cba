// The words an operator writes for the platform values a host sets: `link=up`, `state=failed`,
// `redundancy active`. One table for every host (the simulator's scripts, the daemon's hashes),
// so a word means the same number everywhere.
//
//   ValueNames::valueOf(ValueNames::Kind::linkStatus, "up");      // 2 (Interface::linkUp)
//   ValueNames::nameOf(ValueNames::Kind::supplyState, 2);         // "failed"
//   ValueNames::wordList(ValueNames::Kind::cardType);             // "unknown, linecard, fabric"
//
// Contract: words are lower case and matched exactly; each kind lists its values in numeric
// order, and every value the platform names has one word. A number is no word here: a host
// that also takes numbers (every one does) tries the words first, then reads a number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ValueNames {

enum class Kind {
  linkStatus,        // Interface::LinkStatus
  fanHwStatus,       // Environment::Cooling::HwStatus
  supplyState,       // Environment::Power::SupplyState
  cardState,         // Hardware::Card::CardStateValue
  cardType,          // Hardware::Card::CardType
  hwMode,            // Redundancy::HwMode
  diagsMode,         // Hardware::Phy::DiagsMode
  temperatureAlarm,  // Environment::Thermostat::TemperatureAlarmLevel
  coolingAlarm,      // Environment::Thermostat::CoolingAlarmLevel
};

struct Word {
  std::string_view word;
  std::int64_t value;
};

// The words of `kind`, in numeric order.
std::span<Word const> words(Kind kind);

// The value of `word`, or nullopt when `kind` has no such word.
std::optional<std::int64_t> valueOf(Kind kind, std::string_view word);

// The word for `value`, or "" for a value without one.
std::string_view nameOf(Kind kind, std::int64_t value);

// What a value of `kind` is, in words: "a link status".
std::string_view kindName(Kind kind);

// The words of `kind` joined by ", ".
std::string wordList(Kind kind);

}  // namespace ValueNames
