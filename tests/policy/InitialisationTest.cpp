/*
 * Drives the policy object through `initialisedIs` and checks what a call changes: the palette,
 * the three wrappers, the LED entries and the lights shown. A test makes its own Chassis and stops
 * at build() to work on the uninitialised state, or uses start() to begin with initialisation
 * done. The palette lives outside the Chassis and outlasts it, so a test that needs it unfilled
 * resets it with paletteDefaultsIs. Order is read from the captured "Lumivar" trace, so the trace
 * texts are part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/qor/Trace.h"
#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace {

using Lumivar::Test::Chassis;
using Lumivar::Test::TraceProbe;

// Gives the position of the first exact match, or texts.size() when there is none, so callers must
// compare the result with the size before using it as an index.
std::size_t firstIndex(std::vector<std::string> const& texts, std::string const& text) {
  return static_cast<std::size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

TEST(Initialisation, NothingBeforeTheFirstInitialisation) {
  Lumivar::paletteDefaultsIs();
  Chassis c;
  c.led("Status1");
  c.led("Ethernet1");
  c.build();
  // The setting is looked up by name because the palette variables hold only defaults here. Even a
  // real light in the beacon set must leave Status1 showing "default".
  c.beacon->ledIs("Status1", Lumivar::paletteValue("statusAlarmLight").value());
  c.ledSet("other", 1);
  // This LED arrives after build(), so an LED announced late is covered as well as those present
  // from the start.
  c.led("Fan1");

  EXPECT_FALSE(c.sm->initialised());
  EXPECT_FALSE(c.sm->multiLineCardLed());
  EXPECT_FALSE(c.sm->multiFabricCardLed());
  EXPECT_FALSE(c.sm->multiPowerSupplyLed());
  EXPECT_EQ(c.system->ledCount(), 0u);
  for (char const* led : {"Status1", "Ethernet1", "Fan1"}) {
    SCOPED_TRACE(led);
    EXPECT_EQ(c.showsName(led), "default");
  }
  EXPECT_EQ(Lumivar::offLight, Led::LightSetting{});
}

TEST(Initialisation, FirstCallFillsThePaletteCreatesTheWrappersAndWritesEveryLed) {
  Lumivar::paletteDefaultsIs();
  Chassis c;
  c.led("Status1");
  c.led("Beacon");
  c.build();
  // Capturing starts after build(), which keeps set-up traces out and lets the first record be the
  // one from initialisedIs.
  Qor::TraceCapture trace("Lumivar");
  c.sm->initialisedIs(true);

  ASSERT_FALSE(trace.records().empty());
  // The first number is the argument and the second the state before the call: 1 0 asks for true
  // while still uninitialised.
  EXPECT_EQ(trace.records().front().text, "initialisedIs 1 0");
  EXPECT_TRUE(c.sm->initialised());
  EXPECT_EQ(Lumivar::offLight, Lumivar::paletteValue("offLight"));
  auto line = c.sm->multiLineCardLed();
  auto fabric = c.sm->multiFabricCardLed();
  auto power = c.sm->multiPowerSupplyLed();
  ASSERT_TRUE(line && fabric && power);
  EXPECT_NE(line, fabric);
  EXPECT_NE(fabric, power);
  EXPECT_NE(line, power);
  // Every LED of a known class has its entry and has been displayed; the rescans never reach
  // an LED of no class, which gains its entry only when the inventory announces it.
  EXPECT_NE(c.entryName("Status1"), "absent");
  EXPECT_NE(c.showsName("Status1"), "default");
  EXPECT_EQ(c.entryName("Beacon"), "absent");
  EXPECT_EQ(c.showsName("Beacon"), "default");
}

TEST(Initialisation, SecondCallOnlyRevisitsTheLeds) {
  Chassis c;
  c.led("Status1");
  c.start();
  auto line = c.sm->multiLineCardLed();
  auto fabric = c.sm->multiFabricCardLed();
  auto power = c.sm->multiPowerSupplyLed();
  c.system->ledIs("Gone", Lumivar::offLight);  // an entry whose LED is not in the inventory

  // A refill would be visible: the palette holds the default value meanwhile.
  Lumivar::paletteDefaultsIs();
  Qor::TraceCapture trace("Lumivar");
  c.sm->initialisedIs(true);
  Lumivar::paletteFill();

  auto texts = trace.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "initialisedIs 1 1");
  EXPECT_EQ(c.sm->multiLineCardLed(), line);
  EXPECT_EQ(c.sm->multiFabricCardLed(), fabric);
  EXPECT_EQ(c.sm->multiPowerSupplyLed(), power);
  EXPECT_TRUE(trace.contains("handleInitialized"));
  EXPECT_TRUE(trace.contains("handleLedHwConfig Status1"));
  EXPECT_FALSE(trace.contains("doCalculateStatus"));
  // With position 0, rfind can match only at the start of the text, so npos means that the text
  // does not begin with doRescanLeds, whatever number follows.
  for (auto const& t : texts) EXPECT_EQ(t.rfind("doRescanLeds", 0), std::string::npos) << t;
  // The revisit also drops entries whose LED is not in the inventory.
  EXPECT_EQ(c.entryName("Gone"), "absent");
}

TEST(Initialisation, FalseNeverClearsButStillRunsHandleInitialized) {
  struct Case {
    char const* name;
    bool startFirst;
    char const* firstTrace;
    bool revisits;  // handleInitialized goes on to handleLedHwConfig
  };
  Case const cases[] = {
      {"not initialised", false, "initialisedIs 0 0", false},
      {"initialised", true, "initialisedIs 0 1", true},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    c.led("Lamp1");
    if (k.startFirst) {
      c.start();
    } else {
      c.build();
    }
    Qor::TraceCapture trace("Lumivar");
    c.sm->initialisedIs(false);
    // The flag must keep its earlier value, so the expected result is startFirst in both rows
    // although the argument is false.
    EXPECT_EQ(c.sm->initialised(), k.startFirst);
    auto texts = trace.texts();
    // Stops the test here if there are fewer than two records, since texts[0] and texts[1] are
    // read next.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], k.firstTrace);
    EXPECT_EQ(texts[1], "handleInitialized");
    EXPECT_EQ(trace.contains("handleLedHwConfig"), k.revisits);
    EXPECT_EQ(c.sm->multiLineCardLed() != nullptr, k.startFirst);
  }
}

// Each wrapper is handed over holding offLight, line cards first; its reaction rescans its
// class with `initialised` already true and the palette complete.
TEST(Initialisation, StepsRunInOrder) {
  Chassis c;
  c.fan("Fan1", "FanTray1", Environment::Cooling::hwStatusOk);
  c.led("FanTray1");
  c.build();
  // Reset after build(), so that a filled palette seen by the probes can only come from the
  // initialisedIs call.
  Lumivar::paletteDefaultsIs();

  struct Seen {
    bool initialised = false;
    bool paletteFilled = false;
    int wrappers = 0;
    bool holdOffLight = true;
  };
  // Runs inside the probes, while initialisedIs is still in progress, and records the state at
  // that moment; the checks wait until the call has returned.
  auto look = [&c](Seen& s) {
    s.initialised = c.sm->initialised();
    s.paletteFilled = Lumivar::portLinkUpLight == Lumivar::paletteValue("portLinkUpLight");
    for (auto const& w :
         {c.sm->multiLineCardLed(), c.sm->multiFabricCardLed(), c.sm->multiPowerSupplyLed()}) {
      // Stopping at the first null counts only an unbroken run from the line card wrapper. A
      // fabric wrapper made first would give 0, so the counts 1, 2 and 3 prove the order of
      // creation as well as the number.
      if (!w) break;
      ++s.wrappers;
      // Once one wrapper holds another light the result stays false. With no wrappers it stays
      // true, and the wrapper count catches that case.
      s.holdOffLight = s.holdOffLight && w->lightSetting() == Lumivar::offLight;
    }
  };
  Seen at128, at256, at512;
  Qor::TraceCapture trace("Lumivar");
  TraceProbe p128("doRescanLeds 128", [&] { look(at128); });
  TraceProbe p256("doRescanLeds 256", [&] { look(at256); });
  TraceProbe p512("doRescanLeds 512", [&] { look(at512); });
  c.sm->initialisedIs(true);

  struct Case {
    char const* name;
    TraceProbe const& probe;
    Seen const& seen;
    int wrappers;
  };
  Case const cases[] = {
      {"line cards", p128, at128, 1},
      {"fabric cards", p256, at256, 2},
      {"power supplies", p512, at512, 3},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    // Exactly one hit means that the state in `seen` comes from a single rescan and was not
    // overwritten by a later one.
    EXPECT_EQ(k.probe.hits(), 1);
    EXPECT_TRUE(k.seen.initialised);
    EXPECT_TRUE(k.seen.paletteFilled);
    EXPECT_EQ(k.seen.wrappers, k.wrappers);
    EXPECT_TRUE(k.seen.holdOffLight);
  }

  auto texts = trace.texts();
  std::vector<std::string> const steps = {
      "initialisedIs 1 0", "doRescanLeds 128",  "doRescanLeds 256",   "doRescanLeds 512",
      "handleFanStatus",   "doCalculateStatus", "doRescanLeds 65535", "handleInitialized"};
  std::size_t previous = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i]);
    // Only first occurrences are compared, so a step may be traced again later and other records
    // may lie between two steps.
    std::size_t at = firstIndex(texts, steps[i]);
    ASSERT_LT(at, texts.size());
    if (i > 0) {
      EXPECT_GT(at, previous);
    }
    // After the loop this is the index of handleInitialized, the last step, which the final check
    // uses to read the record right after it.
    previous = at;
  }
  // handleInitialized ends in the scan of the LED set.
  EXPECT_EQ(texts[previous + 1], "handleLedHwConfig");
}

}  // namespace
