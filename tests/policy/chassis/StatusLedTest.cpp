// The chassis-wide status, supervisor and aggregate fan settings through the state machine.
//
// The current settings are process-wide: every test sets the cell identity it relies on and
// starts its own chassis (whose initialisation computes them), and a test that needs them
// empty empties them for its own length only.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "policy/chassis/CurrentSettings.h"
#include "tests/policy/chassis/ChassisChecks.h"

namespace Lumivar::Test {
namespace {

using Environment::Thermostat::CoolingAlarmLevel;
using Environment::Thermostat::TemperatureAlarmLevel;

char const* const kChassisLeds[] = {"Status1",          "Status2",          "Active1",
                                    "Active2",          "MultiFan1",        "MultiLineCard1",
                                    "MultiFabricCard1", "MultiPowerSupply1"};

// A chassis with the four chassis-wide classes and the three aggregates, a working supply, a
// working line card and a failed fabric card.
void populate(Chassis& c, std::int32_t temperature, std::int32_t cooling) {
  for (auto const* led : kChassisLeds) c.led(led);
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.card("Fabric1", Hardware::Card::cardStateFailed, Hardware::Card::cardTypeFabric);
  c.thermostat->temperatureAlarmLevelIs(static_cast<TemperatureAlarmLevel>(temperature));
  c.thermostat->coolingAlarmLevelIs(static_cast<CoolingAlarmLevel>(cooling));
}

struct Expected {
  char const* status;
  char const* local;
  char const* multiFan;
  bool aggregatesLit;  // the aggregates show their units, or are all dark
};

void expectChassis(Chassis const& c, Expected const& e) {
  EXPECT_EQ(nameOf(currentStatusSetting), e.status);
  EXPECT_EQ(nameOf(currentLocalSupeSetting), e.local);
  EXPECT_EQ(nameOf(currentRemoteSupeSetting), "supeOffLight");
  EXPECT_EQ(nameOf(currentMultiFanSetting), e.multiFan);
  EXPECT_TRUE(entryIs(c, "Status1", e.status));
  EXPECT_TRUE(entryIs(c, "Status2", e.status));
  EXPECT_TRUE(showsIs(c, "Status1", e.status));
  EXPECT_TRUE(entryIs(c, "Active1", e.local));  // this cell is 1
  EXPECT_TRUE(entryIs(c, "Active2", "supeOffLight"));
  EXPECT_TRUE(entryIs(c, "MultiFan1", e.multiFan));
  EXPECT_TRUE(entryIs(c, "MultiLineCard1", e.aggregatesLit ? "cardOkLight" : "offLight"));
  EXPECT_TRUE(entryIs(c, "MultiFabricCard1", e.aggregatesLit ? "cardFaultLight" : "offLight"));
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", e.aggregatesLit ? "powerOkLight" : "offLight"));
}

TEST(StatusLed, OutcomesByCellAndRedundancyMode) {
  struct Case {
    char const* name;
    char const* cellType;
    std::int32_t hwMode;
    std::int32_t temperature;
    std::int32_t cooling;
    Expected expected;
  };
  Case const cases[] = {
      {"fixed 1/1", "fixed", 0, 1, 1, {"statusOkLight", "supeOffLight", "fanOkLight", true}},
      {"fixed 3/0", "fixed", 2, 3, 0, {"statusFlashingLight", "supeOffLight", "offLight", true}},
      {"fixed 1/1 again", "fixed", 3, 1, 1, {"statusOkLight", "supeOffLight", "fanOkLight", true}},
      {"fixed 0/4",
       "fixed",
       0,
       0,
       4,
       {"statusFlashingLight", "supeOffLight", "fanFaultLight", true}},
      {"fixed 2/3", "fixed", 0, 2, 3, {"statusOkLight", "supeOffLight", "fanWarningLight", true}},
      {"linecard 4/5",
       "linecard",
       0,
       4,
       5,
       {"statusAlarmLight", "supeOffLight", "fanFaultLight", true}},
      {"supervisor mode 2, 1/1",
       "supervisor",
       2,
       1,
       1,
       {"statusOkLight", "localSupeOnLight", "fanOkLight", true}},
      {"supervisor mode 2, 3/3",
       "supervisor",
       2,
       3,
       3,
       {"statusAlarmLight", "localSupeOnLight", "fanWarningLight", true}},
      {"supervisor mode 0",
       "supervisor",
       0,
       1,
       1,
       {"statusFlashingLight", "supeOffLight", "offLight", false}},
      {"supervisor mode 3",
       "supervisor",
       3,
       0,
       0,
       {"statusAlarmLight", "supeOffLight", "offLight", false}},
      {"supervisor mode 1",
       "supervisor",
       1,
       3,
       4,
       {"statusOkLight", "supeOffLight", "offLight", false}},
      {"supervisor mode 9",
       "supervisor",
       9,
       1,
       1,
       {"statusOkLight", "supeOffLight", "offLight", false}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    CellIdentity cell(1, k.cellType);
    Chassis c;
    populate(c, k.temperature, k.cooling);
    c.redundancy->hwModeIs(static_cast<Redundancy::HwMode>(k.hwMode));
    c.start();
    expectChassis(c, k.expected);
  }
}

// A supervisor without a redundancy status is lit as any other cell, its local LED dark.
TEST(StatusLed, SupervisorWithoutRedundancyFollowsTheAlarms) {
  CellIdentity cell(1, "supervisor");
  Chassis c;
  populate(c, 3, 1);
  c.redundancy = nullptr;
  c.start();
  expectChassis(c, {"statusAlarmLight", "supeOffLight", "fanOkLight", true});
  c.thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureOk);
  expectChassis(c, {"statusOkLight", "supeOffLight", "fanOkLight", true});
}

TEST(StatusLed, LevelsOutsideTheTablesLeaveTheirDecision) {
  CellIdentity cell(1, "fixed");
  Chassis c;
  populate(c, 3, 4);
  c.start();
  expectChassis(c, {"statusAlarmLight", "supeOffLight", "fanFaultLight", true});

  Qor::TraceCapture trace("Lumivar");
  c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingDegraded);  // 2
  expectChassis(c, {"statusAlarmLight", "supeOffLight", "fanFaultLight", true});
  c.thermostat->temperatureAlarmLevelIs(static_cast<TemperatureAlarmLevel>(5));
  expectChassis(c, {"statusOkLight", "supeOffLight", "fanFaultLight", true});
  c.thermostat->coolingAlarmLevelIs(static_cast<CoolingAlarmLevel>(6));
  expectChassis(c, {"statusOkLight", "supeOffLight", "fanFaultLight", true});
  c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingOk);
  expectChassis(c, {"statusOkLight", "supeOffLight", "fanOkLight", true});
  EXPECT_EQ(trace.count("doCalculateStatus"), 4u);
}

// Without a thermostat status the alarm reading is skipped: no flag, and the aggregate fan
// setting stays what it was (offLight when this process has chosen none yet).
TEST(StatusLed, MissingThermostatSkipsTheAlarmReading) {
  CellIdentity cell(1, "fixed");
  Chassis c;
  populate(c, 0, 0);
  c.thermostat = nullptr;
  Led::LightSetting const* before = currentMultiFanSetting;
  c.start();
  EXPECT_EQ(currentStatusSetting, &statusOkLight);
  EXPECT_EQ(currentMultiFanSetting, before ? before : &offLight);
  EXPECT_TRUE(entryIs(c, "Status1", "statusOkLight"));
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", "powerOkLight")) << "the aggregates still count";
}

TEST(StatusLed, SupervisorLeavingModeTwoGoesDarkAndStopsReadingAlarms) {
  CellIdentity cell(1, "supervisor");
  Chassis c;
  populate(c, 1, 1);
  c.redundancy->hwModeIs(Redundancy::hwModeActive);
  c.start();
  expectChassis(c, {"statusOkLight", "localSupeOnLight", "fanOkLight", true});

  Qor::TraceCapture trace("Lumivar");
  c.redundancy->hwModeIs(Redundancy::hwModeFailed);
  expectChassis(c, {"statusAlarmLight", "supeOffLight", "offLight", false});
  EXPECT_EQ(tracesStartingWith(trace, {"doRescanLeds"}),
            (Names{"doRescanLeds 128", "doRescanLeds 256", "doRescanLeds 512", "doRescanLeds 16",
                   "doRescanLeds 8", "doRescanLeds 32"}));
  EXPECT_EQ(trace.count(kMultiCard), 0u);

  c.thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureUnknown);
  c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingAlarm);
  expectChassis(c, {"statusAlarmLight", "supeOffLight", "offLight", false});

  // A unit event recomputes its own kind's wrapper all the same.
  c.psu("PowerSupply1", Environment::Power::supplyStateFailed);
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", "powerFaultLight"));
  EXPECT_TRUE(entryIs(c, "MultiLineCard1", "offLight"));

  c.redundancy->hwModeIs(Redundancy::hwModeActive);
  EXPECT_EQ(currentStatusSetting, &statusFlashingLight);
  EXPECT_EQ(currentLocalSupeSetting, &localSupeOnLight);
  EXPECT_EQ(currentMultiFanSetting, &fanFaultLight);
  EXPECT_TRUE(entryIs(c, "Active1", "localSupeOnLight"));
  EXPECT_TRUE(entryIs(c, "MultiLineCard1", "cardOkLight"));
  EXPECT_TRUE(entryIs(c, "MultiFabricCard1", "cardFaultLight"));
}

TEST(StatusLed, SameFourSettingsRescanNothingButStillRecomputeTheAggregates) {
  CellIdentity cell(1, "fixed");
  Chassis c;
  populate(c, 1, 1);
  c.start();
  Qor::TraceCapture trace("Lumivar");
  c.thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureWarm);
  EXPECT_EQ(
      tracesStartingWith(trace, {"doCalculateStatus", "doRescanLeds", kMultiCard, kMultiPower}),
      (Names{"doCalculateStatus", kMultiCard, kMultiPower}));
  expectChassis(c, {"statusOkLight", "supeOffLight", "fanOkLight", true});
}

// Each chassis-wide reaction computes once: a thermostat level, a redundancy mode, a new
// thermostat object. Before initialisation, nothing.
TEST(StatusLed, ReactionsComputeOnceAndOnlyOnceInitialised) {
  CellIdentity cell(1, "supervisor");
  Chassis c;
  populate(c, 1, 1);
  c.build();
  Qor::TraceCapture trace("Lumivar");
  c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingAlarm);
  c.sm->doCalculateStatus();
  EXPECT_EQ(trace.count("doCalculateStatus"), 0u);

  c.start();
  struct Case {
    char const* name;
    std::function<void()> change;
  };
  Qor::Ptr<Environment::Thermostat::Status> other = new Environment::Thermostat::Status("status");
  Case const cases[] = {
      {"temperature",
       [&] { c.thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureAlarm); }},
      {"cooling", [&] { c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingOk); }},
      {"redundancy mode", [&] { c.redundancy->hwModeIs(Redundancy::hwModeActive); }},
      {"another thermostat", [&] { c.sm->thermostatStatusIs(other); }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    trace.clear();
    k.change();
    EXPECT_EQ(trace.count("doCalculateStatus"), 1u);
  }
  EXPECT_EQ(currentStatusSetting, &statusFlashingLight) << "the new thermostat reads 0/0";
}

TEST(StatusLed, PerLedHandlersCopyTheCurrentSetting) {
  CellIdentity cell(2, "supervisor");  // "Active2" is local here, "Active1" remote
  Chassis c;
  populate(c, 1, 3);
  c.led("MultiFan2");
  c.redundancy->hwModeIs(Redundancy::hwModeActive);
  c.start();
  EXPECT_TRUE(entryIs(c, "Active2", "localSupeOnLight"));
  EXPECT_TRUE(entryIs(c, "Active1", "supeOffLight"));
  EXPECT_TRUE(entryIs(c, "MultiFan1", "fanWarningLight"));
  EXPECT_TRUE(entryIs(c, "MultiFan2", "fanWarningLight"));

  for (auto const* led : {"Status1", "Active1", "Active2", "MultiFan1"}) markEntry(c, led);
  Qor::TraceCapture trace("Lumivar");
  c.sm->handleStatusLed("Status1");
  c.sm->handleLocalSupeLed("Active2");
  c.sm->handleRemoteSupeLed("Active1");
  c.sm->handleMultiFanLed("MultiFan1");
  c.sm->handleMultiFanLed("MultiFan9");  // no entry: nothing
  EXPECT_EQ(
      tracesStartingWith(trace, {"handleStatus", "handleLocal", "handleRemote", "handleMultiFan"}),
      (Names{"handleLocalSupeLed Active2", "handleRemoteSupeLed Active1"}));
  EXPECT_TRUE(entryIs(c, "Status1", "statusOkLight"));
  EXPECT_TRUE(entryIs(c, "Active2", "localSupeOnLight"));
  EXPECT_TRUE(entryIs(c, "Active1", "supeOffLight"));
  EXPECT_TRUE(entryIs(c, "MultiFan1", "fanWarningLight"));
  EXPECT_TRUE(entryIs(c, "MultiFan9", "absent"));
}

// The supervisor handlers trace before they write: what that trace's sink does to the LED's
// entry is what the write finds, whichever walk handed the entry along.
TEST(StatusLed, SupervisorHandlersWriteTheEntryTheSetHoldsAfterTheirTrace) {
  struct Case {
    char const* name;
    std::uint16_t devType;
    char const* trace;
    char const* led;
    bool again;  // the sink gives the LED an entry of its own again
    char const* expected;
  };
  Case const cases[] = {
      {"local, deleted", devActiveLocal, "handleLocalSupeLed Active1", "Active1", false, "absent"},
      {"local, made again", devActiveLocal, "handleLocalSupeLed Active1", "Active1", true,
       "localSupeOnLight"},
      {"remote, deleted", devActiveRemote, "handleRemoteSupeLed Active2", "Active2", false,
       "absent"},
      {"remote, made again", devActiveRemote, "handleRemoteSupeLed Active2", "Active2", true,
       "supeOffLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    CellIdentity cell(1, "supervisor");
    Chassis c;
    populate(c, 1, 3);
    c.redundancy->hwModeIs(Redundancy::hwModeActive);
    c.start();
    TraceProbe probe(k.trace, [&] {
      c.system->ledDel(k.led);
      if (k.again) markEntry(c, k.led);
    });
    c.sm->doRescanLeds(k.devType);
    EXPECT_EQ(probe.hits(), 1);
    EXPECT_TRUE(entryIs(c, k.led, k.expected));
  }
}

// Empties the four current settings for the length of a test, and gives them back.
class EmptyCurrentSettings {
 public:
  EmptyCurrentSettings()
      : saved_{currentStatusSetting, currentLocalSupeSetting, currentRemoteSupeSetting,
               currentMultiFanSetting} {
    currentStatusSetting = currentLocalSupeSetting = currentRemoteSupeSetting =
        currentMultiFanSetting = nullptr;
  }
  ~EmptyCurrentSettings() {
    currentStatusSetting = saved_[0];
    currentLocalSupeSetting = saved_[1];
    currentRemoteSupeSetting = saved_[2];
    currentMultiFanSetting = saved_[3];
  }

 private:
  Led::LightSetting const* saved_[4];
};

// Reached through generic access before any computation, the handlers write nothing.
TEST(StatusLed, PerLedHandlersBeforeAnySettingWriteNothing) {
  CellIdentity cell(1, "fixed");
  Chassis c;
  c.build();
  EmptyCurrentSettings empty;
  for (auto const* led : {"Status1", "Active1", "Active2", "MultiFan1"}) markEntry(c, led);
  c.sm->handleStatusLed("Status1");
  c.sm->handleLocalSupeLed("Active1");
  c.sm->handleRemoteSupeLed("Active2");
  c.sm->handleMultiFanLed("MultiFan1");
  for (auto const* led : {"Status1", "Active1", "Active2", "MultiFan1"}) {
    SCOPED_TRACE(led);
    EXPECT_TRUE(isMarked(c, led));
  }
}

// The first computation of a process publishes all four, in order, and traces the remote
// choice; the remote setting is the same on every path, so no later computation traces it
// again. Run over references of the test's own, as a fresh process has them.
TEST(StatusLed, FirstComputationOfAProcessPublishesAllFourInOrder) {
  CellIdentity cell(1, "supervisor");
  Chassis c;
  populate(c, 1, 1);
  c.redundancy->hwModeIs(Redundancy::hwModeActive);
  c.start();

  Led::LightSetting const *status = nullptr, *local = nullptr, *remote = nullptr,
                          *multiFan = nullptr;
  CurrentSettings fresh{status, local, remote, multiFan};
  Qor::TraceCapture trace("Lumivar");
  chassis::doCalculateStatus(*c.sm, fresh);
  EXPECT_EQ(tracesStartingWith(trace, {"doCalculateStatus", "doRescanLeds"}),
            (Names{"doCalculateStatus", "doRescanLeds 16", kRemoteTrace, "doRescanLeds 1024",
                   "doRescanLeds 8", "doRescanLeds 32"}));
  EXPECT_EQ(status, &statusOkLight);
  EXPECT_EQ(local, &localSupeOnLight);
  EXPECT_EQ(remote, &supeOffLight);
  EXPECT_EQ(multiFan, &fanOkLight);

  for (std::int32_t mode : {3, 0, 2, 1, 2}) {
    c.redundancy->hwModeIs(static_cast<Redundancy::HwMode>(mode));
    c.thermostat->temperatureAlarmLevelIs(static_cast<TemperatureAlarmLevel>(mode));
    chassis::doCalculateStatus(*c.sm, fresh);
  }
  {
    CellIdentity fixed(1, "fixed");
    chassis::doCalculateStatus(*c.sm, fresh);
  }
  EXPECT_EQ(trace.count(kRemoteTrace), 1u);
}

// Whatever ran before in this process, its first computation has happened by the time a
// chassis has started: from then on no computation traces the remote choice.
TEST(StatusLed, RemoteChoiceIsNeverTracedAgainInThisProcess) {
  Qor::TraceCapture trace("Lumivar");
  for (auto const* type : {"fixed", "supervisor"}) {
    SCOPED_TRACE(type);
    CellIdentity cell(1, type);
    for (std::int32_t mode : {0, 1, 2, 3}) {
      Chassis c;
      populate(c, mode, mode + 1);
      c.redundancy->hwModeIs(static_cast<Redundancy::HwMode>(mode));
      c.start();
      c.redundancy->hwModeIs(static_cast<Redundancy::HwMode>(3 - mode));
      c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingCritical);
    }
  }
  EXPECT_GE(trace.count("doCalculateStatus"), 24u);
  EXPECT_LE(trace.count(kRemoteTrace), 1u) << "only the process's first computation";
  EXPECT_EQ(currentRemoteSupeSetting, &supeOffLight);
  trace.clear();
  CellIdentity cell(1, "fixed");
  Chassis c;
  c.start();
  c.thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureAlarm);
  EXPECT_EQ(trace.count(kRemoteTrace), 0u);
}

}  // namespace
}  // namespace Lumivar::Test
