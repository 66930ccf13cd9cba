/*
 * Translates between operator words and platform numbers through one constant word list per kind.
 * The public functions pick a list through table() and scan it from the front, which is enough for
 * lists of at most six words. Everything here is constant, so there is no shared state to guard
 * and no order of calls to keep.
 */
#include "platform/model/ValueNames.h"

#include <array>

#include "platform/model/Enums.h"

namespace ValueNames {
namespace {

struct Table {
  Kind kind;
  // A phrase with its article, ready to be put into a sentence.
  std::string_view what;
  // Points at one of the static arrays below, so a span or word handed to a caller stays valid for
  // the whole run.
  std::span<Word const> words;
};

// The order within a list is the order that words() and wordList() give to callers, so a new word
// goes at its numeric place.
constexpr Word kLink[] = {
    {"unknown", Interface::linkUnknown}, {"down", Interface::linkDown}, {"up", Interface::linkUp}};
constexpr Word kFan[] = {{"unknown", Environment::Cooling::hwStatusUnknown},
                         {"ok", Environment::Cooling::hwStatusOk},
                         {"failed", Environment::Cooling::hwStatusFailed}};
constexpr Word kSupply[] = {{"unknown", Environment::Power::supplyStateUnknown},
                            {"off", Environment::Power::supplyStateOff},
                            {"failed", Environment::Power::supplyStateFailed},
                            {"ok", Environment::Power::supplyStateOk}};
constexpr Word kCardState[] = {{"unknown", Hardware::Card::cardStateUnknown},
                               {"absent", Hardware::Card::cardStateAbsent},
                               {"failed", Hardware::Card::cardStateFailed},
                               {"booting", Hardware::Card::cardStateBooting},
                               {"upgrading", Hardware::Card::cardStateUpgrading},
                               {"ok", Hardware::Card::cardStateOk}};
constexpr Word kCardType[] = {{"unknown", Hardware::Card::cardTypeUnknown},
                              {"linecard", Hardware::Card::cardTypeLinecard},
                              {"fabric", Hardware::Card::cardTypeFabric}};
constexpr Word kHwMode[] = {{"unknown", Redundancy::hwModeUnknown},
                            {"standby", Redundancy::hwModeStandby},
                            {"active", Redundancy::hwModeActive},
                            {"failed", Redundancy::hwModeFailed}};
constexpr Word kDiags[] = {{"none", Hardware::Phy::diagsModeNone},
                           {"loopback", Hardware::Phy::diagsModeLoopback},
                           {"prbs", Hardware::Phy::diagsModePrbs},
                           {"locate", Hardware::Phy::diagsModeLocate}};
constexpr Word kTemperature[] = {{"unknown", Environment::Thermostat::temperatureUnknown},
                                 {"ok", Environment::Thermostat::temperatureOk},
                                 {"warm", Environment::Thermostat::temperatureWarm},
                                 {"alarm", Environment::Thermostat::temperatureAlarm},
                                 {"critical", Environment::Thermostat::temperatureCritical}};
constexpr Word kCooling[] = {{"unknown", Environment::Thermostat::coolingUnknown},
                             {"ok", Environment::Thermostat::coolingOk},
                             {"degraded", Environment::Thermostat::coolingDegraded},
                             {"warning", Environment::Thermostat::coolingWarning},
                             {"alarm", Environment::Thermostat::coolingAlarm},
                             {"critical", Environment::Thermostat::coolingCritical}};

// Rows are found by their kind, not by position, so their order is free except that the first row
// is also the fallback in table(). A new Kind needs a word list above and a row here.
constexpr Table kTables[] = {
    {Kind::linkStatus, "a link status", kLink},
    {Kind::fanHwStatus, "a fan hardware status", kFan},
    {Kind::supplyState, "a power-supply state", kSupply},
    {Kind::cardState, "a card state", kCardState},
    {Kind::cardType, "a card type", kCardType},
    {Kind::hwMode, "a redundancy mode", kHwMode},
    {Kind::diagsMode, "a diagnostics mode", kDiags},
    {Kind::temperatureAlarm, "a temperature alarm level", kTemperature},
    {Kind::coolingAlarm, "a cooling alarm level", kCooling},
};

Table const& table(Kind kind) {
  for (auto const& t : kTables)
    if (t.kind == kind) return t;
  return kTables[0];  // every kind has a table
}

}  // namespace

std::span<Word const> words(Kind kind) { return table(kind).words; }

// The comparison is exact, so "Up" and "2" both give nullopt for a link status.
std::optional<std::int64_t> valueOf(Kind kind, std::string_view word) {
  for (auto const& w : words(kind))
    if (w.word == word) return w.value;
  return std::nullopt;
}

// The empty view marks a value without a word; a caller that prints values has to handle it, for
// example by showing the number.
std::string_view nameOf(Kind kind, std::int64_t value) {
  for (auto const& w : words(kind))
    if (w.value == value) return w.word;
  return {};
}

std::string_view kindName(Kind kind) { return table(kind).what; }

std::string wordList(Kind kind) {
  std::string s;
  // The separator is left out only while the result is still empty, so there is no leading or
  // trailing comma.
  for (auto const& w : words(kind)) s += (s.empty() ? "" : ", ") + std::string(w.word);
  return s;
}

}  // namespace ValueNames
