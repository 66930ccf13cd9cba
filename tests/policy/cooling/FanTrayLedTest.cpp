#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/policy/cooling/FanTrayChecks.h"

namespace Lumivar::Test {
namespace {

using namespace Environment::Cooling;

TEST(FanTrayLed, TrayLedShowsTheVerdictOfItsFans) {
  struct Case {
    char const* name;
    std::vector<int> fans;
    char const* expected;
  };
  Case const cases[] = {
      {"all working", {1, 1, 1}, "fanOkLight"},
      {"working and an unlisted status", {1, 5}, "fanOkLight"},
      {"only an unlisted status", {5}, "offLight"},
      {"one unknown among working fans", {1, 0, 1}, "offLight"},
      {"one failed among working fans", {1, 1, 2}, "fanFaultLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    c.led("FanTray1");
    for (std::size_t i = 0; i < k.fans.size(); ++i)
      c.fan("Fan1/" + std::to_string(i + 1), "FanTray1", hw(k.fans[i]));
    c.start();
    EXPECT_EQ(trayEntry(c, "FanTray1"), k.expected);
    EXPECT_EQ(trayShows(c, "FanTray1"), k.expected);
    EXPECT_EQ(c.fanTrayDir->fanTray("FanTray1")->fanStatusMap().size(), k.fans.size());
  }
}

TEST(FanTrayLed, FailingFanRewritesTheLedAtOnce) {
  Chassis c;
  c.led("FanTray1");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  auto fan2 = c.fan("Fan2", "FanTray1", hwStatusOk);
  c.start();
  ASSERT_EQ(trayEntry(c, "FanTray1"), "fanOkLight");

  Qor::TraceCapture trace;
  fan2->hwStatusIs(hwStatusFailed);
  EXPECT_EQ(trayEntry(c, "FanTray1"), "fanFaultLight");
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanFaultLight");
  EXPECT_EQ(fanTraces(trace),
            (Names{"handleHwStatus Fan2", "handleFanStatus", "handleFanTrayLed FanTray1"}));

  fan2->hwStatusIs(hwStatusOk);
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanOkLight");
}

TEST(FanTrayLed, TrayThatLostAllItsFansShowsOff) {
  Chassis c;
  c.led("FanTray1");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.fan("Fan2", "FanTray1", hwStatusOk);
  c.start();
  ASSERT_EQ(trayShows(c, "FanTray1"), "fanOkLight");

  c.cooling->fanDel("Fan1");
  EXPECT_EQ(trayShows(c, "FanTray1"), "fanOkLight");
  c.cooling->fanDel("Fan2");
  EXPECT_EQ(trayEntry(c, "FanTray1"), "offLight");
  EXPECT_EQ(trayShows(c, "FanTray1"), "offLight");
  EXPECT_EQ(trayMembers(c, "FanTray1"), Names{});  // the tray stays, empty
}

TEST(FanTrayLed, FanLedWithoutATrayShowsOffAndCreatesNone) {
  Chassis c;
  c.led("FanTray9");
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.start();
  EXPECT_EQ(trayShows(c, "FanTray9"), "offLight");

  markEntry(c, "FanTray9");
  Qor::TraceCapture trace;
  c.sm->handleFanTrayLed("FanTray9");
  EXPECT_EQ(fanTraces(trace), Names{"handleFanTrayLed FanTray9"});
  EXPECT_EQ(trayEntry(c, "FanTray9"), "offLight");
  EXPECT_EQ(trayShows(c, "FanTray9"), "offLight");
  EXPECT_EQ(trayNames(c), Names{"FanTray1"});
}

TEST(FanTrayLed, LedWithoutAnEntryIsLeftAlone) {
  Chassis c;
  c.fan("Fan1", "FanTray1", hwStatusFailed);  // a tray, but no LED for it
  c.start();
  ASSERT_EQ(trayMembers(c, "FanTray1"), Names{"Fan1"});

  Qor::TraceCapture trace;
  c.sm->handleFanTrayLed("FanTray1");
  EXPECT_EQ(fanTraces(trace), Names{"handleFanTrayLed FanTray1"});
  EXPECT_EQ(trayEntry(c, "FanTray1"), "absent");
}

// What a trace's sinks run may change the trays: the LED shows the tray the directory holds
// when the LED is computed, not the one the fan was just entered into.
TEST(FanTrayLed, ShowsTheTrayTheDirectoryHoldsAfterItsTrace) {
  struct Case {
    char const* name;
    std::function<void(Chassis&)> change;
  };
  Case const cases[] = {
      {"the tray replaced by an empty one",
       [](Chassis& c) { c.fanTrayDir->newFanTray("FanTray1"); }},
      {"the tray removed", [](Chassis& c) { c.fanTrayDir->fanTrayDel("FanTray1"); }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    c.led("FanTray1");
    auto fan = c.fan("Fan1", "FanTray1", hwStatusOk);
    c.start();
    ASSERT_EQ(trayEntry(c, "FanTray1"), "fanOkLight");
    TraceProbe probe("handleFanTrayLed FanTray1", [&] { k.change(c); });
    fan->hwStatusIs(hwStatusFailed);
    EXPECT_EQ(probe.hits(), 1);
    EXPECT_EQ(trayEntry(c, "FanTray1"), "offLight");
  }
}

// A trace's sink that takes away the fan being handled retires its reactor mid-handler: the
// handler finishes on what the directory holds, and the tray is left without the fan.
TEST(FanTrayLed, AFanTakenAwayByATraceSinkLeavesItsTray) {
  for (char const* at : {"handleHwStatus Fan1", "handleFanStatus", "handleFanTrayLed FanTray1"}) {
    SCOPED_TRACE(at);
    Chassis c;
    c.led("FanTray1");
    auto fan = c.fan("Fan1", "FanTray1", hwStatusOk);
    c.start();
    ASSERT_EQ(trayEntry(c, "FanTray1"), "fanOkLight");
    bool done = false;
    TraceProbe probe(at, [&] {
      if (done) return;
      done = true;
      c.cooling->fanDel("Fan1");
    });
    fan->hwStatusIs(hwStatusFailed);
    EXPECT_TRUE(done);
    EXPECT_EQ(trayMembers(c, "FanTray1"), Names{});
    EXPECT_EQ(trayEntry(c, "FanTray1"), "offLight");
  }
}

// Generic attribute access may call the handler at any time: it does not wait for
// initialisation, and an input it lacks reads as no tray.
TEST(FanTrayLed, RunsBeforeInitialisationAndWithoutADirectory) {
  paletteFill();  // the values tell the settings apart
  Chassis c;
  c.fan("Fan1", "FanTray1", hwStatusOk);
  c.build();
  c.system->ledIs("FanTray1", portDiagsLight);
  c.fanTrayDir->fanTrayIs("FanTray1")->fanStatusIs(c.cooling->fan("Fan1"));
  c.sm->handleFanTrayLed("FanTray1");
  ASSERT_TRUE(c.system->led("FanTray1"));
  EXPECT_EQ(trayEntry(c, "FanTray1"), "fanOkLight");

  auto sm = PolicyStateMachineIs(c.system, c.portConfigDir, c.portStatusDir, c.cooling, c.power,
                                 c.thermostat, c.ledConfig, c.redundancy, c.ledHw, c.cards, c.phys,
                                 nullptr);
  sm->handleFanTrayLed("FanTray1");
  EXPECT_EQ(trayEntry(c, "FanTray1"), "offLight");
  sm->hasNotificationActiveIs(false);
}

}  // namespace
}  // namespace Lumivar::Test
