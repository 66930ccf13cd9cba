/*
 * Checks which setting an inventory LED shows when several light sets hold an entry for it. A test
 * writes entries or priorities into the sets of a chassis, the state machine reacts within that
 * call, and the test reads the result back with shows(). Among the sets that hold the LED, the
 * smallest priority number wins. These reactions depend on start(): a chassis that is only built
 * displays nothing.
 */
#include <gtest/gtest.h>

#include "platform/qor/Trace.h"
#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace {

using Lumivar::Test::Chassis;

Led::LightSetting const& light(char const* name) { return *Lumivar::paletteEntry(name); }

// A started chassis with LEDs of no class, which no policy handler writes: their "system"
// entries hold offLight unless a test writes them.
struct Lamps : Chassis {
  // The LEDs are added after start(), so each arrives as a change the state machine hears, which
  // gives it an offLight entry in system.
  Lamps() {
    start();
    led("Lamp1");
    led("Lamp2");
  }
};

TEST(LedDisplay, SmallestPriorityNumberAmongTheHoldersWins) {
  struct SetEntry {
    char const* set;
    std::uint32_t priority;
    char const* setting;  // nullptr: the set holds no entry for the LED
  };
  struct Case {
    char const* name;
    std::vector<SetEntry> sets;
    char const* shows;
  };
  // Priorities compare as unsigned numbers: 0 beats 5, 10 beats 20, and 0xfffffffe is the largest
  // that can still win. 0xffffffff loses even with no rival, so that LED falls to offLight.
  Case const cases[] = {
      {"system alone", {{"system", 10, "statusOkLight"}}, "statusOkLight"},
      {"beacon over system",
       {{"system", 10, "statusOkLight"}, {"beacon", 5, "statusAlarmLight"}},
       "statusAlarmLight"},
      {"a larger number loses",
       {{"system", 10, "statusOkLight"}, {"other", 20, "fanFaultLight"}},
       "statusOkLight"},
      {"priority 0",
       {{"beacon", 5, "statusAlarmLight"}, {"zero", 0, "cardOkLight"}},
       "cardOkLight"},
      {"no set holds it", {{"system", 10, nullptr}}, "offLight"},
      {"0xffffffff never wins, even alone",
       {{"system", 10, nullptr}, {"never", 0xffffffffu, "fanFaultLight"}},
       "offLight"},
      {"0xfffffffe wins alone",
       {{"system", 10, nullptr}, {"last", 0xfffffffeu, "cardOkLight"}},
       "cardOkLight"},
      {"a holder beats a better set without the LED",
       {{"system", 10, "powerOkLight"}, {"beacon", 5, nullptr}},
       "powerOkLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Lamps c;
    for (auto const& e : k.sets) {
      auto set = c.ledSet(e.set, e.priority);
      if (e.setting) {
        set->ledIs("Lamp1", light(e.setting));
      } else {
        // Lamps has already put an offLight entry into system, so a null setting must delete it.
        // Left there at priority 10, it would beat 0xfffffffe and the cardOkLight case would show
        // offLight.
        set->ledDel("Lamp1");
      }
    }
    EXPECT_EQ(c.shows("Lamp1"), light(k.shows));
    EXPECT_EQ(c.shows("Lamp2"), Lumivar::offLight);
  }
}

TEST(LedDisplay, BeaconShowsOverSystemAndFallsBackWhenItsEntryGoes) {
  Chassis c;
  c.led("Status1");
  c.start();
  Qor::TraceCapture trace("Lumivar");
  c.beacon->ledIs("Status1", Lumivar::statusAlarmLight);
  EXPECT_EQ(c.shows("Status1"), Lumivar::statusAlarmLight);
  EXPECT_TRUE(trace.contains("handleLed Status1"));

  c.beacon->ledDel("Status1");
  // Without this, an absent entry and an absent display would compare equal below.
  ASSERT_TRUE(c.entry("Status1"));
  EXPECT_EQ(c.shows("Status1"), c.entry("Status1"));
  EXPECT_EQ(trace.count("handleLed Status1"), 2u);
}

TEST(LedDisplay, EqualPrioritiesGoToTheFirstSetInCollectionOrder) {
  Lamps c;
  c.ledSet("first", 3)->ledIs("Lamp1", Lumivar::cardOkLight);
  c.ledSet("second", 3)->ledIs("Lamp1", Lumivar::cardFaultLight);
  // The collection decides which set comes first, so the test walks it instead of assuming
  // insertion or name order.
  std::string firstVisited;
  for (auto it = c.ledConfig->ledSetMap().begin(); it; ++it) {
    auto const& name = it->fwkKey().stringValue();
    if (name == "first" || name == "second") {
      firstVisited = name;
      break;
    }
  }
  EXPECT_EQ(c.shows("Lamp1"),
            firstVisited == "first" ? Lumivar::cardOkLight : Lumivar::cardFaultLight);
}

TEST(LedDisplay, PriorityChangeRedisplaysEveryLed) {
  Lamps c;
  // 20 loses to the offLight entries in system, 1 then beats them, and 0xffffffff drops the set
  // out again.
  auto low = c.ledSet("low", 20);
  low->ledIs("Lamp1", Lumivar::cardOkLight);
  low->ledIs("Lamp2", Lumivar::cardFaultLight);
  EXPECT_EQ(c.shows("Lamp1"), Lumivar::offLight);
  EXPECT_EQ(c.shows("Lamp2"), Lumivar::offLight);

  Qor::TraceCapture trace("Lumivar");
  low->priorityIs(1);
  // A single trace: the redisplay of both LEDs does not pass through handleLed.
  EXPECT_EQ(trace.texts(), std::vector<std::string>{"handlePriority"});
  EXPECT_EQ(c.shows("Lamp1"), Lumivar::cardOkLight);
  EXPECT_EQ(c.shows("Lamp2"), Lumivar::cardFaultLight);

  low->priorityIs(0xffffffffu);
  EXPECT_EQ(c.shows("Lamp1"), Lumivar::offLight);
  EXPECT_EQ(c.shows("Lamp2"), Lumivar::offLight);
}

TEST(LedDisplay, RemovingASetRedisplaysWithoutIt) {
  Lamps c;
  c.beacon->ledIs("Lamp1", Lumivar::statusAlarmLight);
  c.beacon->ledIs("Lamp2", Lumivar::fanFaultLight);
  // With beacon gone each LED falls back to its own system entry: offLight for Lamp1, this one for
  // Lamp2.
  c.system->ledIs("Lamp2", Lumivar::fanOkLight);
  Qor::TraceCapture trace("Lumivar");
  c.ledConfig->ledSetDel("beacon");
  EXPECT_EQ(trace.texts(), std::vector<std::string>{"handleLedSet beacon"});
  EXPECT_EQ(c.shows("Lamp1"), Lumivar::offLight);
  EXPECT_EQ(c.shows("Lamp2"), Lumivar::fanOkLight);
  EXPECT_FALSE(c.sm->ledSet2("beacon"));
}

TEST(LedDisplay, AddingASetRedisplaysNothingUntilItChanges) {
  Lamps c;
  Qor::Ptr<Led::Set> top = new Led::Set("top");
  // Filled before it joins the collection, so none of these writes reaches the state machine.
  top->priorityIs(1);
  top->ledIs("Lamp1", Lumivar::cardOkLight);
  top->ledIs("Lamp2", Lumivar::cardOkLight);
  Qor::TraceCapture trace("Lumivar");
  c.ledConfig->ledSetIs(top);
  EXPECT_EQ(trace.texts(), std::vector<std::string>{"handleLedSet top"});
  EXPECT_TRUE(c.sm->ledSet2("top"));
  EXPECT_EQ(c.shows("Lamp1"), Lumivar::offLight);

  // One entry changes: that LED follows; the other waits for a full display.
  top->ledIs("Lamp1", Lumivar::cardFaultLight);
  EXPECT_EQ(c.shows("Lamp1"), Lumivar::cardFaultLight);
  EXPECT_EQ(c.shows("Lamp2"), Lumivar::offLight);
  c.sm->doDisplayAllLeds();
  EXPECT_EQ(c.shows("Lamp2"), Lumivar::cardOkLight);
}

TEST(LedDisplay, LedOutsideTheInventoryIsNeverWritten) {
  Lamps c;
  // Held here because after the removal the inventory can no longer hand out the object whose
  // setting must stay unwritten.
  auto lamp1 = c.ledHw->leds("Lamp1");
  c.ledDel("Lamp1");
  c.beacon->ledIs("Lamp1", Lumivar::statusAlarmLight);
  c.beacon->ledIs("Ghost", Lumivar::statusAlarmLight);
  c.sm->doDisplayLed("Ghost");
  c.sm->doDisplayAllLeds();
  EXPECT_EQ(lamp1->lightSetting(), Lumivar::offLight);
  EXPECT_FALSE(c.shows("Ghost"));
  EXPECT_FALSE(c.shows("Lamp1"));
}

TEST(LedDisplay, NothingIsDisplayedBeforeInitialisation) {
  Chassis c;
  c.led("Lamp1");
  c.build();
  Qor::TraceCapture trace("Lumivar");
  c.beacon->ledIs("Lamp1", Lumivar::statusAlarmLight);
  c.system->priorityIs(1);
  c.ledSet("other", 2)->ledIs("Lamp1", Lumivar::cardOkLight);
  c.ledConfig->ledSetDel("beacon");
  EXPECT_EQ(c.shows("Lamp1"), Led::LightSetting{});
  EXPECT_TRUE(trace.texts().empty());
}

}  // namespace
