#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/policy/cooling/FanTrayChecks.h"

namespace Lumivar::Test {
namespace {

using namespace Environment::Cooling;

// A fan status built fully before it enters any list.
Qor::Ptr<FanStatus> newFan(std::string const& name, std::string const& tray, HwStatus hw) {
  Qor::Ptr<FanStatus> fan = new FanStatus(name);
  fan->fanTrayNameIs(tray);
  fan->hwStatusIs(hw);
  return fan;
}

// Two tray LEDs, Fan1 and Fan2 in FanTray1, initialised.
void startTwoFansInTray1(Chassis& c) {
  c.led("FanTray1");
  c.led("FanTray2");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.fan("Fan2", "FanTray1", hwStatusOk);
  c.start();
}

TEST(FanStatus, NothingBeforeInitialisationThenEveryPresentFanIsEntered) {
  Chassis c;
  c.led("FanTray1");
  c.led("FanTray2");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  auto fan2 = c.fan("Fan2", "FanTray1", hwStatusOk);
  c.fan("Fan3", "FanTray2", hwStatusFailed);
  c.build();

  Qor::TraceCapture trace;
  c.fan("Fan4", "FanTray2", hwStatusOk);  // onFan, a fan arriving
  c.cooling->fanDel("Fan3");              // onFan, a fan leaving
  fan2->hwStatusIs(hwStatusFailed);       // onHwStatus
  c.sm->handleFanStatus();
  c.sm->handleFanStatus("Fan1");
  EXPECT_EQ(fanTraces(trace), Names{});
  EXPECT_EQ(trayNames(c), Names{});
  EXPECT_EQ(c.sm->fanToFanTrayEntries().map().size(), 0u);
  EXPECT_EQ(trayEntry(c, "FanTray1"), "absent");
  // The reactors follow the fan list all the same.
  EXPECT_TRUE(c.sm->fanStatus("Fan4"));
  EXPECT_FALSE(c.sm->fanStatus("Fan3"));

  trace.clear();
  c.start();
  EXPECT_EQ(trace.count("handleFanStatus"), 3u);  // once per present fan
  EXPECT_EQ(trayNames(c), (Names{"FanTray1", "FanTray2"}));
  EXPECT_EQ(trayMembers(c, "FanTray1"), (Names{"Fan1", "Fan2"}));
  EXPECT_EQ(trayMembers(c, "FanTray2"), Names{"Fan4"});
  EXPECT_EQ(c.fanTrayDir->fanTray("FanTray1")->fanStatus("Fan2"), fan2);
  EXPECT_EQ(recordedTray(c, "Fan1"), "FanTray1");
  EXPECT_EQ(recordedTray(c, "Fan4"), "FanTray2");
  EXPECT_EQ(recordedTray(c, "Fan3"), "none");
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");
  EXPECT_EQ(trayShows(c, "FanTray2"), "fanOkLight");
}

// Replacing the cooling status and deleting every fan at once reach handleFanStatus() through
// the directory reactor; before initialisation that does nothing but mirror the list.
TEST(FanStatus, WholeListChangesBeforeInitialisationOnlyMirrorTheList) {
  Chassis c;
  c.led("FanTray1");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.build();
  Qor::Ptr<Status> other = new Status("other");
  Qor::Ptr<FanStatus> fan7 = newFan("Fan7", "FanTray1", hwStatusFailed);
  other->fanIs(fan7);

  Qor::TraceCapture trace;
  c.cooling->fanDelAll();
  EXPECT_FALSE(c.sm->fanStatus("Fan1"));
  c.sm->fanStatusDirIs(other);
  EXPECT_EQ(c.sm->fanStatus("Fan7"), fan7);
  EXPECT_EQ(fanTraces(trace), Names{});
  EXPECT_EQ(trayNames(c), Names{});

  c.start();
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan7"});
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");
}

TEST(FanStatus, TwoFansOfOneTrayAreTwoEntriesOfIt) {
  Chassis c;
  c.led("FanTray1");
  auto fan1 = c.fan("Fan1", "FanTray1", hwStatusOk);
  c.fan("Fan2", "FanTray2", hwStatusOk);
  c.start();
  auto fan3 = c.fan("Fan3", "FanTray1", hwStatusOk);  // arrives later
  EXPECT_EQ(trayMembers(c, "FanTray1"), (Names{"Fan1", "Fan3"}));
  EXPECT_EQ(trayMembers(c, "FanTray2"), Names{"Fan2"});
  EXPECT_EQ(c.fanTrayDir->fanTray("FanTray1")->fanStatus("Fan3"), fan3);
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanOkLight");
  fan1->hwStatusIs(hwStatusFailed);
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");
}

TEST(FanStatus, RemovedFanLeavesTheTrayRecordedForIt) {
  Chassis c;
  c.led("FanTray1");
  c.led("FanTray2");
  auto fan1 = c.fan("Fan1", "FanTray1", hwStatusFailed);
  c.fan("Fan2", "FanTray1", hwStatusOk);
  c.start();
  ASSERT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");

  // A new tray name alone runs nothing: the record still says FanTray1.
  Qor::TraceCapture trace;
  fan1->fanTrayNameIs("FanTray2");
  EXPECT_EQ(fanTraces(trace), Names{});

  // The handler runs before the reactor collection lets the fan go.
  bool reactorAtHandler = false;
  {
    TraceProbe probe("handleFanStatus", [&] { reactorAtHandler = bool(c.sm->fanStatus("Fan1")); });
    c.cooling->fanDel("Fan1");
    EXPECT_EQ(probe.hits(), 1);
  }
  EXPECT_EQ(fanTraces(trace), (Names{"handleFanStatus", "handleFanTrayLed FanTray1"}));
  EXPECT_TRUE(reactorAtHandler);
  EXPECT_FALSE(c.sm->fanStatus("Fan1"));
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan2"});
  EXPECT_EQ(trayMembers(c, "FanTray2"), Names{"no tray"});
  EXPECT_EQ(recordedTray(c, "Fan1"), "FanTray1");  // remembered after the fan has gone
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanOkLight");

  // The departed fan's own changes reach no handler.
  trace.clear();
  fan1->hwStatusIs(hwStatusOk);
  EXPECT_EQ(fanTraces(trace), Names{});
}

TEST(FanStatus, ArrivingFanIsGroupedBeforeItsReactorExists) {
  Chassis c;
  c.led("FanTray1");
  c.start();
  Qor::TraceCapture trace;
  bool reactorAtHandler = true;
  {
    TraceProbe probe("handleFanStatus", [&] { reactorAtHandler = bool(c.sm->fanStatus("Fan1")); });
    c.fan("Fan1", "FanTray1", hwStatusOk);
    EXPECT_EQ(probe.hits(), 1);  // the new reactor runs no reaction of its own
  }
  EXPECT_FALSE(reactorAtHandler);
  EXPECT_TRUE(c.sm->fanStatus("Fan1"));
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanOkLight");
}

// A new object under a known name: the fan handler enters it first, then the reactor is
// handed over to it and its reaction runs the handler once more.
TEST(FanStatus, ReplacedFanObjectIsFollowedAndTheOldOneIgnored) {
  Chassis c;
  c.led("FanTray1");
  auto old = c.fan("Fan1", "FanTray1", hwStatusOk);
  c.start();
  Qor::Ptr<FanStatus> fresh = newFan("Fan1", "FanTray1", hwStatusFailed);

  Qor::TraceCapture trace;
  c.cooling->fanIs(fresh);
  EXPECT_EQ(fanTraces(trace),
            (Names{"handleFanStatus", "handleFanTrayLed FanTray1", "handleHwStatus Fan1",
                   "handleFanStatus", "handleFanTrayLed FanTray1"}));
  EXPECT_EQ(c.fanTrayDir->fanTray("FanTray1")->fanStatus("Fan1"), fresh);
  EXPECT_EQ(c.sm->fanStatus("Fan1"), fresh);
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");

  trace.clear();
  old->hwStatusIs(hwStatusUnknown);
  EXPECT_EQ(fanTraces(trace), Names{});
  fresh->hwStatusIs(hwStatusOk);
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanOkLight");
}

// Once the cooling input is removed its reactor is a zombie: the list it watched reaches no
// handler and no reactor collection any more.
TEST(FanStatus, RemovedCoolingInputIsNoLongerFollowed) {
  Chassis c;
  c.led("FanTray1");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.start();
  EXPECT_EQ(c.sm->fanStatusDirDel(), c.cooling);
  EXPECT_FALSE(c.sm->fanStatusDir());

  Qor::TraceCapture trace;
  c.fan("Fan2", "FanTray1", hwStatusFailed);
  c.cooling->fanDel("Fan1");
  EXPECT_EQ(fanTraces(trace), Names{});
  EXPECT_FALSE(c.sm->fanStatus("Fan2"));
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanOkLight");
}

TEST(FanStatus, HwStatusChangeWritesOnlyItsOwnTray) {
  Chassis c;
  c.led("FanTray1");
  c.led("FanTray2");
  auto fan1 = c.fan("Fan1", "FanTray1", hwStatusOk);
  c.fan("Fan2", "FanTray2", hwStatusOk);
  c.start();
  markEntry(c, "FanTray1");
  markEntry(c, "FanTray2");

  Qor::TraceCapture trace;
  fan1->hwStatusIs(hwStatusFailed);
  EXPECT_EQ(fanTraces(trace),
            (Names{"handleHwStatus Fan1", "handleFanStatus", "handleFanTrayLed FanTray1"}));
  EXPECT_EQ(trayEntry(c, "FanTray1"), "fanFaultLight");
  EXPECT_EQ(trayEntry(c, "FanTray2"), "-");  // untouched

  // Other attributes of a fan are not watched.
  trace.clear();
  fan1->speedIs(4000);
  EXPECT_EQ(fanTraces(trace), Names{});
}

TEST(FanStatus, FanWhoseTrayNameChangesStaysInItsOldTrayAsWell) {
  Chassis c;
  c.led("FanTray1");
  c.led("FanTray2");
  auto fan1 = c.fan("Fan1", "FanTray1", hwStatusOk);
  c.fan("Fan2", "FanTray2", hwStatusOk);
  c.start();
  markEntry(c, "FanTray1");

  fan1->fanTrayNameIs("FanTray2");
  fan1->hwStatusIs(hwStatusFailed);  // the change that re-enters the fan
  EXPECT_EQ(recordedTray(c, "Fan1"), "FanTray2");
  EXPECT_EQ(trayMembers(c, "FanTray2"), (Names{"Fan1", "Fan2"}));
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});
  EXPECT_EQ(trayEntry(c, "FanTray2"), "fanFaultLight");
  EXPECT_EQ(trayEntry(c, "FanTray1"), "-");  // only the new tray is recomputed

  // Leaving takes it out of the tray recorded last only.
  c.cooling->fanDel("Fan1");
  EXPECT_EQ(trayMembers(c, "FanTray2"), Names{"Fan2"});
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});
  EXPECT_EQ(trayEntry(c, "FanTray2"), "fanOkLight");
}

TEST(FanStatus, UnknownFanNameLeavesAnEmptyNamedTray) {
  Chassis c;
  c.led("FanTray1");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.start();
  markEntry(c, "FanTray1");

  Qor::TraceCapture trace;
  c.sm->handleFanStatus("Ghost");
  EXPECT_EQ(fanTraces(trace), (Names{"handleFanStatus", "handleFanTrayLed "}));
  EXPECT_EQ(trayNames(c), (Names{"", "FanTray1"}));
  EXPECT_EQ(trayMembers(c, ""), Names{});
  EXPECT_EQ(recordedTray(c, "Ghost"), "none");
  EXPECT_EQ(trayEntry(c, ""), "absent");
  EXPECT_EQ(trayEntry(c, "FanTray1"), "-");
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});
}

// A whole-list change names no fan: the fans that went with it are taken out of their trays
// as though each had left on its own.
TEST(FanStatus, WholeListChangesTakeDepartedFansOutOfTheirTrays) {
  Chassis c;
  startTwoFansInTray1(c);

  // Another cooling status: Fan1 again as a new object, Fan2 gone, Fan3 new.
  Qor::Ptr<Status> other = new Status("other");
  Qor::Ptr<FanStatus> fan1b = newFan("Fan1", "FanTray1", hwStatusFailed);
  other->fanIs(fan1b);
  Qor::Ptr<FanStatus> fan3 = newFan("Fan3", "FanTray2", hwStatusOk);
  other->fanIs(fan3);
  c.sm->fanStatusDirIs(other);
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});
  EXPECT_EQ(c.fanTrayDir->fanTray("FanTray1")->fanStatus("Fan1"), fan1b);
  EXPECT_EQ(trayMembers(c, "FanTray2"), Names{"Fan3"});
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");
  EXPECT_EQ(trayShows(c, "FanTray2"), "fanOkLight");
  EXPECT_EQ(c.sm->fanStatus("Fan1"), fan1b);
  EXPECT_FALSE(c.sm->fanStatus("Fan2"));

  // Every fan deleted in one change.
  other->fanDelAll();
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{});
  EXPECT_EQ(trayMembers(c, "FanTray2"), Names{});
  EXPECT_EQ(trayShows(c, "FanTray1"), "offLight");
  EXPECT_EQ(trayShows(c, "FanTray2"), "offLight");
  EXPECT_EQ(c.sm->fanStatusReactors().size(), 0u);
  EXPECT_EQ(recordedTray(c, "Fan3"), "FanTray2");
}

// A whole-list change visits the listed fans and those it took away itself, never a fan that
// left earlier through its own notification: its tray is not recomputed again.
TEST(FanStatus, WholeListChangesLeaveFansThatLeftEarlierAlone) {
  struct Case {
    char const* name;
    std::function<void(Chassis&)> before;  // after initialisation
    std::function<void(Chassis&)> change;  // the whole-list change
    Names traces;
    std::string tray1;  // what FanTray1's entry holds afterwards
  };
  auto notifyWholeList = [](Chassis& c) { c.sm->reactorOfFanStatusDir()->onFanqorImmediate(); };
  Case const cases[] = {
      {"the list unchanged after a proper removal",
       [](Chassis& c) { c.cooling->fanDel("Fan2"); },
       notifyWholeList,
       {"handleFanStatus", "handleFanTrayLed FanTray1"},
       "fanOkLight"},
      {"a departed fan's tray holds a moved fan that failed",
       [](Chassis& c) {
         c.cooling->fanDel("Fan2");
         auto fan1 = c.cooling->fan("Fan1");
         fan1->fanTrayNameIs("FanTray2");
         fan1->hwStatusIs(hwStatusFailed);  // enters FanTray2 and stays in FanTray1
       },
       notifyWholeList,
       {"handleFanStatus", "handleFanTrayLed FanTray2"},
       "fanOkLight"},
      {"another cooling status holding only Fan1",
       [](Chassis& c) { c.cooling->fanDel("Fan2"); },
       [](Chassis& c) {
         Qor::Ptr<Status> other = new Status("other");
         other->fanIs(c.cooling->fan("Fan1"));
         c.sm->fanStatusDirIs(other);
       },
       {"handleFanStatus", "handleFanTrayLed FanTray1"},
       "fanOkLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    startTwoFansInTray1(c);
    k.before(c);
    ASSERT_EQ(trayEntry(c, "FanTray1"), "fanOkLight");

    Qor::TraceCapture trace;
    k.change(c);
    EXPECT_EQ(fanTraces(trace), k.traces);
    EXPECT_EQ(trayEntry(c, "FanTray1"), k.tray1);
  }
}

// A whole-list notification after a fan object was replaced unheard: the fan handler runs
// while the reactor still watches the old object, then the collection is mirrored and the
// reactor, handed over to the new object, runs its own reaction.
TEST(FanStatus, WholeListNotificationRunsTheHandlerBeforeMirroring) {
  Chassis c;
  c.led("FanTray1");
  auto old = c.fan("Fan1", "FanTray1", hwStatusOk);
  c.start();
  Qor::Ptr<FanStatus> fresh = newFan("Fan1", "FanTray1", hwStatusFailed);
  c.sm->hasNotificationActiveIs(false);
  c.cooling->fanIs(fresh);
  c.sm->hasNotificationActiveIs(true);

  Qor::TraceCapture trace;
  std::vector<Qor::Ptr<FanStatus const>> watchedAtHandler;
  {
    TraceProbe probe("handleFanStatus",
                     [&] { watchedAtHandler.push_back(c.sm->fanStatus("Fan1")); });
    c.sm->reactorOfFanStatusDir()->onFanqorImmediate();
  }
  EXPECT_EQ(watchedAtHandler, (std::vector<Qor::Ptr<FanStatus const>>{old, fresh}));
  EXPECT_EQ(fanTraces(trace),
            (Names{"handleFanStatus", "handleFanTrayLed FanTray1", "handleHwStatus Fan1",
                   "handleFanStatus", "handleFanTrayLed FanTray1"}));
  EXPECT_EQ(c.sm->fanStatus("Fan1"), fresh);
  EXPECT_EQ(c.fanTrayDir->fanTray("FanTray1")->fanStatus("Fan1"), fresh);
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");
}

// Without a fan-tray directory or a cooling status, the handlers keep no trays and still
// write the LEDs they are asked for.
TEST(FanStatus, MissingInputsMeanNoTrays) {
  Chassis c;
  c.led("FanTray1");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.sm = PolicyStateMachineIs(c.system, c.portConfigDir, c.portStatusDir, nullptr, c.power,
                              c.thermostat, c.ledConfig, c.redundancy, c.ledHw, c.cards, c.phys,
                              nullptr);
  c.start();
  EXPECT_EQ(trayEntry(c, "FanTray1"), "offLight");
  markEntry(c, "FanTray1");

  Qor::TraceCapture trace;
  c.sm->handleFanStatus("Fan1");
  EXPECT_EQ(fanTraces(trace), (Names{"handleFanStatus", "handleFanTrayLed "}));
  c.sm->handleFanStatus();
  EXPECT_EQ(trayNames(c), Names{});
  EXPECT_EQ(trayEntry(c, "FanTray1"), "-");
  c.sm->handleFanTrayLed("FanTray1");
  EXPECT_EQ(trayEntry(c, "FanTray1"), "offLight");
}

}  // namespace
}  // namespace Lumivar::Test
