// The reference model's own decisions, against the examples the rules give, so that a
// disagreement in the model test points at the agent rather than at the model.
#include "tests/reliability/ReferenceModel.h"

#include <gtest/gtest.h>

namespace Lumivar::Model {
namespace {

// The class comes from the start of the name and is case-sensitive, so ethernet1 gets 0. The Multi
// names have classes of their own: MultiFan is not a kFan. For the Active names the cell matters
// too: Active2 is remote on cell 1 but local on cell 2, and Active without a number is remote on
// cell 1.
TEST(ReferenceModel, DeviceClassesByName) {
  struct Case {
    char const* name;
    std::uint16_t cellId;
    std::uint16_t expected;
  };
  Case const cases[] = {
      {"Ethernet7", 1, kEthernet},
      {"ethernet1", 1, 0},
      {"Fan", 1, kFan},
      {"FanTray1", 1, kFan},
      {"PowerSupply2", 1, kPowerSupply},
      {"Status", 1, kStatus},
      {"Active1", 1, kActiveLocal},
      {"Active2", 1, kActiveRemote},
      {"Active", 1, kActiveRemote},
      {"Active2", 2, kActiveLocal},
      {"Fabric3", 1, kCard},
      {"Linecard4", 1, kCard},
      {"MultiFan", 1, kMultiFan},
      {"MultiLineCard1", 1, kMultiLineCard},
      {"MultiFabricCard", 1, kMultiFabricCard},
      {"MultiPowerSupply1", 1, kMultiPowerSupply},
      {"Beacon", 1, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deviceClass(c.name, c.cellId), c.expected);
  }
}

TEST(ReferenceModel, PaletteValuesAreDistinctWhereTheRulesSaySo) {
  // A default value differs from offLight only in the ramp rate.
  Led::LightSetting d;
  // With this ramp rate set, the default value must compare equal to the off light, which shows
  // that no other field differs.
  d.rampRate = 0.0104;
  EXPECT_EQ(d, lightValue(Light::off));
  EXPECT_EQ(lightValue(Light::cardTransition).stateCode, 5u);
  EXPECT_EQ(lightValue(Light::statusAlarm).stateCode, 2u);
  EXPECT_NE(lightValue(Light::cardTransition), lightValue(Light::statusAlarm));
  EXPECT_EQ(lightValue(Light::statusFlashing).flashRate, 1.0);
  // Two lights share this value, so the description joins both names with a bar instead of
  // choosing one.
  EXPECT_EQ(describe(lightValue(Light::portLinkDown)), "portDisabledLight|portLinkDownLight");
}

// The rows fix the order of the checks: a diagnostics mode wins even without an interface, then a
// missing status gives off, then disabled wins over a link that is up, and the link is looked at
// last. Link 3 has no decision, so the LED keeps its entry.
TEST(ReferenceModel, PortDecision) {
  struct Case {
    char const* name;
    PortFacts facts;
    std::optional<Light> expected;
  };
  // The facts are positional: diagsMode, hasConfig, hasStatus, enabled, linkStatus, linkDownDark.
  // A new field in the middle of PortFacts would silently shift these values.
  Case const cases[] = {
      {"diagnostics over a missing interface",
       {3, false, false, false, 0, false},
       Light::portDiags},
      {"config without status", {0, true, false, true, 2, false}, Light::off},
      {"disabled whatever the link", {0, true, true, false, 2, false}, Light::portDisabled},
      {"down", {0, true, true, true, 1, false}, Light::portLinkDown},
      {"down and dark", {0, true, true, true, 1, true}, Light::portOff},
      {"up", {0, true, true, true, 2, true}, Light::portLinkUp},
      {"unknown link", {0, true, true, true, 0, false}, Light::portOff},
      {"link 3 leaves it", {0, true, true, true, 3, false}, std::nullopt},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(portDecision(c.facts), c.expected);
  }
}

// The first 0 or 2 in iteration order decides: {1, 2, 0} stops at 2 and gives fanFault, {1, 0, 1}
// stops at 0 and gives off. Without either, one fan at 1 is enough for fanOk, and a tray with no
// such fan is off.
TEST(ReferenceModel, FanTrayDecision) {
  struct Case {
    char const* name;
    std::optional<std::vector<std::int32_t>> fans;
    Light expected;
  };
  Case const cases[] = {
      {"no tray", std::nullopt, Light::off},
      {"empty tray", std::vector<std::int32_t>{}, Light::off},
      {"ok and unknown value", std::vector<std::int32_t>{1, 5}, Light::fanOk},
      {"only an unknown value", std::vector<std::int32_t>{5}, Light::off},
      {"one 0 among oks", std::vector<std::int32_t>{1, 0, 1}, Light::off},
      {"first of 2 and 0 decides", std::vector<std::int32_t>{1, 2, 0}, Light::fanFault},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fanTrayDecision(c.fans), c.expected);
  }
}

// Temperature 3 flashes with cooling 0 but only alarms with cooling 6, because a cooling level
// outside the table raises no flag. Supervisor modes 0, 1 and 3 switch the fan aggregate off
// instead of keeping its last setting.
TEST(ReferenceModel, ChassisDecision) {
  struct Case {
    char const* name;
    ChassisFacts facts;
    Light status, local, multiFan;
    bool recompute;
  };
  Case const cases[] = {
      {"fixed cell, 3 and 0",
       {"fixed", 0, 3, 0},
       Light::statusFlashing,
       Light::supeOff,
       Light::off,
       true},
      {"fixed cell, 1 and 1",
       {"fixed", 0, 1, 1},
       Light::statusOk,
       Light::supeOff,
       Light::fanOk,
       true},
      {"0 and 4",
       {"linecard", 0, 0, 4},
       Light::statusFlashing,
       Light::supeOff,
       Light::fanFault,
       true},
      {"2 and 3", {"fixed", 0, 2, 3}, Light::statusOk, Light::supeOff, Light::fanWarning, true},
      {"supervisor mode 2",
       {"supervisor", 2, 4, 1},
       Light::statusAlarm,
       Light::localSupeOn,
       Light::fanOk,
       true},
      {"supervisor mode 0",
       {"supervisor", 0, 1, 1},
       Light::statusFlashing,
       Light::supeOff,
       Light::off,
       false},
      {"supervisor mode 3",
       {"supervisor", 3, 1, 1},
       Light::statusAlarm,
       Light::supeOff,
       Light::off,
       false},
      {"supervisor mode 1",
       {"supervisor", 1, 0, 0},
       Light::statusOk,
       Light::supeOff,
       Light::off,
       false},
      {"levels outside the tables keep the fan setting",
       {"fixed", 0, 5, 2},
       Light::statusOk,
       Light::supeOff,
       Light::fanWarning,
       true},
      {"cooling 6 raises no flag",
       {"fixed", 0, 3, 6},
       Light::statusAlarm,
       Light::supeOff,
       Light::fanWarning,
       true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument plays the fan setting chosen earlier. Cooling 2 and 6 must hand it back,
    // while cooling 0 must replace it with off.
    ChassisSettings const s = chassisDecision(c.facts, Light::fanWarning);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.local, c.local);
    EXPECT_EQ(s.remote, Light::supeOff);
    EXPECT_EQ(s.multiFan, c.multiFan);
    EXPECT_EQ(s.recomputeAggregates, c.recompute);
  }
}

// State 1 counts as idle: supplies 2, 3 and 1 summarise to 2, and a lone fabric card at 1 leaves
// the summary at 0 and the wrapper off.
TEST(ReferenceModel, SummariesSkipIdleUnitsAndTakeTheSmallestState) {
  ReferenceModel m;
  m.supplies = {{"PowerSupply1", 2}, {"PowerSupply2", 3}, {"PowerSupply3", 1}};
  m.cards = {{"Linecard3", {5, 1}}, {"Linecard4", {3, 1}}, {"Fabric1", {1, 2}}};
  // A fixed cell makes start() recompute the aggregates, without which the summaries below would
  // stay 0.
  m.chassis = {"fixed", 0, 1, 1};
  m.start({});
  EXPECT_EQ(m.supplySummary, 2);
  EXPECT_EQ(m.supplyWrapper, Light::powerFault);
  EXPECT_EQ(m.lineCardSummary, 3u);
  EXPECT_EQ(m.lineCardWrapper, Light::cardTransition);
  EXPECT_EQ(m.fabricCardSummary, 0u);
  EXPECT_EQ(m.fabricCardWrapper, Light::off);

  // A summary outside the table leaves its wrapper; a state of all ones is the smallest.
  m.supplies = {{"PowerSupply1", 4}};
  m.supplyChanged();
  EXPECT_EQ(m.supplySummary, 4);
  EXPECT_EQ(m.supplyWrapper, Light::powerFault);
  // Linecard3 still has state 5, so an unsigned minimum would give 5 here; the states compare as
  // signed numbers.
  m.cards["Linecard4"] = {0xffffffffu, 1};
  m.cardChanged();
  EXPECT_EQ(m.lineCardSummary, 0xffffffffu);
  EXPECT_EQ(m.lineCardWrapper, Light::cardTransition);
}

TEST(ReferenceModel, FansKeepTheirFormerTrays) {
  ReferenceModel m;
  // The model and the test share this record, so the tray change below reaches m.fans and the
  // trays without a new assignment.
  auto fan = std::make_shared<FanRecord>(FanRecord{1, "FanTray1", nullptr});
  m.fans["Fan1/1"] = fan;
  m.start({"FanTray1", "FanTray2"});
  fan->tray = "FanTray2";
  m.fanChanged("Fan1/1");
  EXPECT_EQ(m.trays["FanTray1"].count("Fan1/1"), 1u);
  EXPECT_EQ(m.trays["FanTray2"].count("Fan1/1"), 1u);
  // The trays hold their own references, so the record outlives its removal from the fan list. The
  // departed name must then be passed in, since the list can no longer supply it.
  m.fans.clear();
  EXPECT_EQ(m.fanListChanged({"Fan1/1"}), std::vector<std::string>{"FanTray2"});
  EXPECT_EQ(m.trays["FanTray1"].count("Fan1/1"), 1u) << "taken out of its last tray only";
  EXPECT_EQ(m.trays["FanTray2"].count("Fan1/1"), 0u);
  EXPECT_EQ(m.fanToFanTray.at("Fan1/1"), "FanTray2");
  // FanTray1 still holds the record with status 1, so it stays lit although no fan is listed;
  // FanTray2 is now empty and goes off.
  EXPECT_EQ(m.expectedEntry("FanTray1"), Light::fanOk);
  EXPECT_EQ(m.expectedEntry("FanTray2"), Light::off);
}

}  // namespace
}  // namespace Lumivar::Model
