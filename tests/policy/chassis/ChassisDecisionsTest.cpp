/*
 * Feeds hand-made inputs to the chassis decisions and checks what comes back, without a state
 * machine. Single states go through the two light tables, lists of units through the folds that
 * sum them up, and alarm levels with a redundancy mode through the status decision. Lights are
 * compared by the palette name of the returned pointer, so two entries that share one value are
 * still told apart. States and levels are plain integers cast to their enums, which lets a case go
 * outside the listed values.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "policy/chassis/ChassisDecisions.h"
#include "tests/policy/chassis/ChassisChecks.h"

namespace Lumivar::Test {
namespace {

using Environment::Power::SupplyState;
using Hardware::Card::CardStateValue;
using Hardware::Card::CardType;

// States 0 and 1 both give offLight and only 0 to 3 have a light. Any other tested state, negative
// ones included, gives a null pointer, which stands for "no decision" and not for "dark".
TEST(ChassisDecisions, PowerLightTable) {
  struct Case {
    std::int32_t state;
    char const* expected;
  };
  Case const cases[] = {
      {0, "offLight"}, {1, "offLight"}, {2, "powerFaultLight"}, {3, "powerOkLight"}, {4, "null"},
      {5, "null"},     {-1, "null"},    {INT_MIN, "null"},      {INT_MAX, "null"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.state);
    // nameOf turns a null result into the text "null", so a state without a light is checked in
    // the same way as the others.
    EXPECT_EQ(nameOf(powerLight(static_cast<SupplyState>(k.state))), k.expected);
  }
}

// Two pairs of states share a light here: 0 and 1 are off, 3 and 4 are in transition. The values
// with the top bit set must fall outside the table; a signed upper-bound check alone would let
// them through as negative numbers.
TEST(ChassisDecisions, CardLightTableTakesTheStateAsUnsigned) {
  struct Case {
    std::uint32_t state;
    char const* expected;
  };
  Case const cases[] = {
      {0, "offLight"},
      {1, "offLight"},
      {2, "cardFaultLight"},
      {3, "cardTransitionLight"},
      {4, "cardTransitionLight"},
      {5, "cardOkLight"},
      {6, "null"},
      {0x80000000u, "null"},  // negative as a signed value, far above 5 as unsigned
      {0xffffffffu, "null"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.state);
    EXPECT_EQ(nameOf(cardLight(static_cast<CardStateValue>(k.state))), k.expected);
  }
}

// Returns a new status object on each call. All carry the same name, which does no harm here
// because they are handed to the fold one by one and not filed in a collection.
Qor::Ptr<Environment::Power::SupplyStatus> supply(std::int32_t state) {
  Qor::Ptr<Environment::Power::SupplyStatus> s = new Environment::Power::SupplyStatus("psu");
  s->stateIs(static_cast<SupplyState>(state));
  return s;
}

// States 0 and 1 are passed over, and the smallest of the rest is the summary, or 0 if none is
// left. The first state taking part has to start the summary, since a minimum begun at 0 would
// stay 0 for positive states. For {1, 7, 5}: 1 is skipped, 7 starts, 5 is smaller and replaces it.
TEST(ChassisDecisions, PowerSummaryIsTheSmallestStateTakingPart) {
  struct Case {
    char const* name;
    std::vector<std::int32_t> states;
    std::int32_t expected;
  };
  Case const cases[] = {
      {"failed, working and off", {2, 3, 1}, 2},
      {"no supplies", {}, 0},
      {"only unknown and off", {0, 1, 1, 0}, 0},
      {"only working", {3, 3}, 3},
      {"a lone state 4", {4}, 4},
      {"a negative state takes part and is smallest", {3, -1, 2}, -1},
      {"the first taking part starts the summary", {1, 7, 5}, 5},
      {"ties change nothing", {3, 2, 2}, 2},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PowerSummary summary;
    // The temporary pointer keeps the supply alive until take returns, so the summary must not
    // hold on to the object.
    for (auto s : k.states) summary.take(*supply(s));
    EXPECT_EQ(summary.value(), k.expected);
  }
}

// Type 1 feeds the line summary and type 2 the fabric summary. In "worst of each kind" the fabric
// cards go 5, then 4, while the line cards start at 2 and the later 5 changes nothing, which gives
// 2 and 4.
TEST(ChassisDecisions, CardSummariesFoldEachKindOnItsOwn) {
  struct CardCase {
    std::uint32_t state;
    std::uint32_t type;
  };
  struct Case {
    char const* name;
    std::vector<CardCase> cards;
    std::uint32_t line;
    std::uint32_t fabric;
  };
  Case const cases[] = {
      {"line cards 5 and 3, a fabric card 1", {{5, 1}, {3, 1}, {1, 2}}, 3, 0},
      {"no cards", {}, 0, 0},
      {"cards at 0 and 1 are passed over", {{0, 1}, {1, 2}, {0, 2}}, 0, 0},
      {"worst of each kind", {{5, 2}, {4, 2}, {2, 1}, {5, 1}}, 2, 4},
      {"a type of neither kind joins neither", {{2, 0}, {2, 3}, {5, 1}}, 5, 0},
      {"the first of its kind starts its summary", {{6, 2}, {5, 1}, {7, 2}}, 5, 6},
      {"signed compare: 0x80000000 is the smallest", {{5, 1}, {0x80000000u, 1}}, 0x80000000u, 0},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    CardSummaries summaries;
    for (auto const& cc : k.cards) {
      Qor::Ptr<Hardware::Card::CardStatus> card = new Hardware::Card::CardStatus("card");
      card->stateIs(static_cast<CardStateValue>(cc.state));
      card->cardTypeIs(static_cast<CardType>(cc.type));
      summaries.take(*card);
    }
    // The cast lets a summary be compared by its bits. 0x80000000 wins over 5 because it is
    // negative when the fold compares, yet the table lists it as unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(summaries.line()), k.line);
    EXPECT_EQ(static_cast<std::uint32_t>(summaries.fabric()), k.fabric);
  }
}

// Case names such as "fixed 3/0" give temperature first, then cooling. That case also fixes the
// precedence: temperature 3 alone means alarm, but cooling 0 makes the status flash.
TEST(ChassisDecisions, StatusDecisionOutcomes) {
  using T = Environment::Thermostat::TemperatureAlarmLevel;
  using C = Environment::Thermostat::CoolingAlarmLevel;
  struct Case {
    char const* name;
    bool supervisor;
    // Empty means that there is no redundancy status, which is different from mode 0: a supervisor
    // then follows the alarm levels, while mode 0 makes its status flash.
    std::optional<std::int32_t> hwMode;
    std::optional<std::pair<std::int32_t, std::int32_t>> levels;  // temperature, cooling
    // The fan setting chosen earlier. On the alarm path it survives when the cooling level is
    // unlisted or missing, and "null" then ends as offLight. In the supervisor modes other than 2
    // it is dropped: mode 0 turns fanOkLight into offLight.
    char const* multiFanBefore;
    char const* status;
    char const* local;
    char const* multiFan;
    // Whether the decision went by way of the alarm levels. It stays true without a thermostat, so
    // it tells which path was taken and not that levels were read.
    bool alarmPath;
  };
  std::optional<std::int32_t> const none;
  auto lv = [](std::int32_t t, std::int32_t c) { return std::make_pair(t, c); };
  Case const cases[] = {
      // Any cell but a supervisor: the alarm levels decide, the local LED is dark.
      {"fixed 1/1", false, none, lv(1, 1), "null", "statusOkLight", "supeOffLight", "fanOkLight",
       true},
      {"fixed 3/0", false, none, lv(3, 0), "null", "statusFlashingLight", "supeOffLight",
       "offLight", true},
      {"fixed 0/4", false, none, lv(0, 4), "null", "statusFlashingLight", "supeOffLight",
       "fanFaultLight", true},
      {"fixed 2/3", false, none, lv(2, 3), "null", "statusOkLight", "supeOffLight",
       "fanWarningLight", true},
      {"fixed 4/1", false, none, lv(4, 1), "null", "statusAlarmLight", "supeOffLight", "fanOkLight",
       true},
      {"fixed 1/5", false, none, lv(1, 5), "null", "statusAlarmLight", "supeOffLight",
       "fanFaultLight", true},
      {"fixed 1/0", false, none, lv(1, 0), "null", "statusFlashingLight", "supeOffLight",
       "offLight", true},
      {"fixed ignores the redundancy mode", false, 3, lv(1, 1), "null", "statusOkLight",
       "supeOffLight", "fanOkLight", true},
      // A supervisor in mode 2 follows the alarm levels with its local LED lit.
      {"supervisor mode 2, 1/1", true, 2, lv(1, 1), "null", "statusOkLight", "localSupeOnLight",
       "fanOkLight", true},
      {"supervisor mode 2, 3/3", true, 2, lv(3, 3), "null", "statusAlarmLight", "localSupeOnLight",
       "fanWarningLight", true},
      // Any other mode: the alarm levels are not read.
      {"supervisor mode 0", true, 0, lv(1, 1), "fanOkLight", "statusFlashingLight", "supeOffLight",
       "offLight", false},
      {"supervisor mode 3 reads no alarm", true, 3, lv(0, 0), "null", "statusAlarmLight",
       "supeOffLight", "offLight", false},
      {"supervisor mode 1", true, 1, lv(3, 4), "null", "statusOkLight", "supeOffLight", "offLight",
       false},
      {"supervisor mode 7", true, 7, lv(1, 1), "null", "statusOkLight", "supeOffLight", "offLight",
       false},
      {"supervisor mode -1", true, -1, lv(1, 1), "null", "statusOkLight", "supeOffLight",
       "offLight", false},
      {"supervisor mode 3 without a thermostat", true, 3, std::nullopt, "null", "statusAlarmLight",
       "supeOffLight", "offLight", false},
      // A supervisor without a redundancy status is treated as any other cell.
      {"supervisor without redundancy 1/1", true, none, lv(1, 1), "null", "statusOkLight",
       "supeOffLight", "fanOkLight", true},
      {"supervisor without redundancy 3/1", true, none, lv(3, 1), "null", "statusAlarmLight",
       "supeOffLight", "fanOkLight", true},
      // Levels outside the tables leave the decision they feed unchanged.
      {"temperature 5 raises no flag", false, none, lv(5, 1), "null", "statusOkLight",
       "supeOffLight", "fanOkLight", true},
      {"temperature -1 raises no flag", false, none, lv(-1, 1), "null", "statusOkLight",
       "supeOffLight", "fanOkLight", true},
      {"cooling 2 keeps the fan setting", false, none, lv(1, 2), "fanFaultLight", "statusOkLight",
       "supeOffLight", "fanFaultLight", true},
      {"cooling 6 keeps the fan setting", false, none, lv(3, 6), "fanWarningLight",
       "statusAlarmLight", "supeOffLight", "fanWarningLight", true},
      {"cooling 2 before any choice", false, none, lv(1, 2), "null", "statusOkLight",
       "supeOffLight", "offLight", true},
      {"temperature 5, cooling 0", false, none, lv(5, 0), "null", "statusFlashingLight",
       "supeOffLight", "offLight", true},
      // No thermostat status: the alarm reading is skipped.
      {"no thermostat", false, none, std::nullopt, "fanOkLight", "statusOkLight", "supeOffLight",
       "fanOkLight", true},
      {"no thermostat before any choice", true, 2, std::nullopt, "null", "statusOkLight",
       "localSupeOnLight", "offLight", true},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    StatusInputs in;
    in.supervisor = k.supervisor;
    if (k.hwMode) in.hwMode = static_cast<Redundancy::HwMode>(*k.hwMode);
    if (k.levels) {
      in.temperature = static_cast<T>(k.levels->first);
      in.cooling = static_cast<C>(k.levels->second);
    }
    // The comparison goes through string_view because two char pointers would be compared by
    // address. "null" is passed as a real null pointer, since entryNamed fails the test on a name
    // that the palette lacks.
    in.multiFanBefore =
        std::string_view(k.multiFanBefore) == "null" ? nullptr : entryNamed(k.multiFanBefore);
    StatusDecision const d = statusDecision(in);
    EXPECT_EQ(nameOf(d.status), k.status);
    EXPECT_EQ(nameOf(d.localSupe), k.local);
    // The remote LED is off in every case of the table, so it has no column of its own.
    EXPECT_EQ(nameOf(d.remoteSupe), "supeOffLight");
    EXPECT_EQ(nameOf(d.multiFan), k.multiFan);
    EXPECT_EQ(d.alarmPath, k.alarmPath);
  }
}

// Every pair of listed levels: flashing when either is 0, otherwise alarm when the
// temperature is 3 or 4 or the cooling 4 or 5, otherwise ok.
TEST(ChassisDecisions, StatusFromEveryPairOfListedLevels) {
  using T = Environment::Thermostat::TemperatureAlarmLevel;
  using C = Environment::Thermostat::CoolingAlarmLevel;
  for (std::int32_t t : {0, 1, 2, 3, 4}) {
    // Cooling 2 is left out because it is not a listed level: it leaves the fan setting as it was.
    for (std::int32_t c : {0, 1, 3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << t << "/" << c);
      StatusInputs in;
      in.temperature = static_cast<T>(t);
      in.cooling = static_cast<C>(c);
      // The zero test comes first, so 4/0 flashes and is no alarm. The >= comparisons fit only the
      // levels of these loops; temperature 5, for one, raises no flag.
      char const* expected = (t == 0 || c == 0)   ? "statusFlashingLight"
                             : (t >= 3 || c >= 4) ? "statusAlarmLight"
                                                  : "statusOkLight";
      EXPECT_EQ(nameOf(statusDecision(in).status), expected);
    }
  }
}

}  // namespace
}  // namespace Lumivar::Test
