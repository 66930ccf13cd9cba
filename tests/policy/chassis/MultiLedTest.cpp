// The aggregate LEDs through the state machine: summaries, wrappers, rescans and the
// per-LED handlers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/policy/chassis/ChassisChecks.h"

namespace Lumivar::Test {
namespace {

using Environment::Power::SupplyState;
using Hardware::Card::CardStateValue;
using Hardware::Card::CardType;

// The summary and the light are checked apart because they can differ: a lone supply at 4 gives
// summary 4, but that state has no light, so the wrapper keeps its initial offLight. Two LEDs of
// the class show that one wrapper serves both.
TEST(MultiLed, PowerAggregateFromEverySupply) {
  struct Case {
    char const* name;
    std::vector<std::int32_t> states;
    std::int32_t summary;
    char const* expected;
  };
  Case const cases[] = {
      {"failed, working and off", {2, 3, 1}, 2, "powerFaultLight"},
      {"only unknown and off", {0, 1}, 0, "offLight"},
      {"no supplies", {}, 0, "offLight"},
      {"only working", {3, 3}, 3, "powerOkLight"},
      {"a lone supply at 4 leaves the wrapper", {4}, 4, "offLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs a new chassis. A wrapper left at powerOkLight by the case before would break
    // the one with state 4, which expects the initial setting.
    Chassis c;
    c.led("MultiPowerSupply1");
    c.led("MultiPowerSupply2");
    // Names count up from PowerSupply1 so that each supply is a unit of its own; reactors are
    // keyed by the unit's name.
    for (std::size_t i = 0; i < k.states.size(); ++i)
      c.psu("PowerSupply" + std::to_string(i + 1), static_cast<SupplyState>(k.states[i]));
    c.start();
    EXPECT_EQ(c.sm->multiPowerSupplyState(), k.summary);
    EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", k.expected));
    EXPECT_TRUE(entryIs(c, "MultiPowerSupply2", k.expected));
    // The entry is what was decided and the hardware configuration is what the LED displays, so
    // this also covers the step from one to the other.
    EXPECT_TRUE(showsIs(c, "MultiPowerSupply1", k.expected));
  }
}

// Line and fabric cards are summed up and shown independently. In the last case the line summary 6
// has no light and leaves its wrapper off, while the fabric summary 5 still lights its own LED
// with cardOkLight.
TEST(MultiLed, CardAggregatesFromEveryCard) {
  struct CardCase {
    std::uint32_t state;
    std::uint32_t type;
  };
  struct Case {
    char const* name;
    std::vector<CardCase> cards;
    std::uint32_t line;
    std::uint32_t fabric;
    char const* lineLed;
    char const* fabricLed;
  };
  Case const cases[] = {
      {"line cards 5 and 3, a fabric card 1",
       {{5, 1}, {3, 1}, {1, 2}},
       3,
       0,
       "cardTransitionLight",
       "offLight"},
      {"a line card at 0 is passed over", {{0, 1}, {5, 1}}, 5, 0, "cardOkLight", "offLight"},
      {"only cards at 0 and 1", {{0, 1}, {1, 2}}, 0, 0, "offLight", "offLight"},
      {"worst of each kind",
       {{5, 1}, {2, 1}, {4, 2}, {5, 2}},
       2,
       4,
       "cardFaultLight",
       "cardTransitionLight"},
      {"a card of neither kind joins neither", {{2, 0}, {2, 7}}, 0, 0, "offLight", "offLight"},
      {"a summary above 5 leaves its wrapper", {{6, 1}, {5, 2}}, 6, 5, "offLight", "cardOkLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    c.led("MultiLineCard1");
    c.led("MultiFabricCard1");
    for (std::size_t i = 0; i < k.cards.size(); ++i) {
      c.card("Card" + std::to_string(i + 1), static_cast<CardStateValue>(k.cards[i].state),
             static_cast<CardType>(k.cards[i].type));
    }
    c.start();
    EXPECT_EQ(c.sm->multiLineCardState(), k.line);
    EXPECT_EQ(c.sm->multiFabricCardState(), k.fabric);
    EXPECT_TRUE(entryIs(c, "MultiLineCard1", k.lineLed));
    EXPECT_TRUE(entryIs(c, "MultiFabricCard1", k.fabricLed));
  }
}

// One state change runs through the whole chain before stateIs returns: the supply's handler
// recomputes the summary, the new summary sets the wrapper, and the changed wrapper rescans the
// LEDs of its class, which updates entry and display.
TEST(MultiLed, SupplyChangeTracesTheWholeWayToTheAggregateLed) {
  Chassis c;
  c.led("MultiPowerSupply1");
  auto psu = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.start();

  // The capture begins after start, so the traces of the first computation stay out of the list
  // below.
  Qor::TraceCapture trace("Lumivar");
  psu->stateIs(Environment::Power::supplyStateFailed);
  // The filtered traces are compared as a whole list, so a changed order, a second recomputation
  // or an extra rescan fails the test.
  EXPECT_EQ(tracesStartingWith(trace, {"handleMultiState", "void", "multi", "doRescanLeds"}),
            (Names{"handleMultiState PowerSupply1", kMultiPower,
                   "multiPowerSupplyState is: supplyStateFailed",
                   "void Lumivar::PolicyStateMachine::setMultiPowerSupplyLed()",
                   "void Lumivar::PolicyStateMachine::multiPowerSupplyLedReactor()",
                   "doRescanLeds 512"}));
  // The list above already demands one such record, so a loop that finds none cannot go unnoticed.
  for (auto const& r : trace.records()) {
    if (r.text.starts_with("multiPowerSupplyState")) {
      EXPECT_EQ(r.level, 1);
    }
  }
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", "powerFaultLight"));
  EXPECT_TRUE(showsIs(c, "MultiPowerSupply1", "powerFaultLight"));
}

// Both summaries are recomputed although only a line card changed, and the fabric wrapper is set
// before the line wrapper. The fabric summary is still cardStateOk, so its wrapper gets the
// setting it already holds: no reactor runs for it and there is no "doRescanLeds 256".
TEST(MultiLed, CardChangeRecomputesBothKindsFabricFirst) {
  Chassis c;
  c.led("MultiLineCard1");
  c.led("MultiLineCard2");
  c.led("MultiFabricCard1");
  auto card = c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.card("Fabric1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeFabric);
  c.start();

  Qor::TraceCapture trace("Lumivar");
  card->stateIs(Hardware::Card::cardStateFailed);
  EXPECT_EQ(
      tracesStartingWith(trace, {"handleMultiState", "void", "multi", "doRescanLeds"}),
      (Names{"handleMultiState Linecard1", kMultiCard, "multiLineCardState is: cardStateFailed",
             "multiFabricCardState is: cardStateOk",
             "void Lumivar::PolicyStateMachine::setMultiFabricCardLed()",
             "void Lumivar::PolicyStateMachine::setMultiLineCardLed()",
             "void Lumivar::PolicyStateMachine::multiLineCardLedReactor()", "doRescanLeds 128"}));
  // Both LEDs of the kind take the setting from the one wrapper change.
  EXPECT_TRUE(entryIs(c, "MultiLineCard1", "cardFaultLight"));
  EXPECT_TRUE(entryIs(c, "MultiLineCard2", "cardFaultLight"));
  EXPECT_TRUE(entryIs(c, "MultiFabricCard1", "cardOkLight"));
  // The single rescan has to reach each LED of the class once; a count of 2 would mean that the
  // same change was displayed twice.
  EXPECT_EQ(trace.count("handleLedHwConfig MultiLineCard1"), 1u);
  EXPECT_EQ(trace.count("handleLedHwConfig MultiLineCard2"), 1u);
}

// A lone supply going to 4 changes the summary but not the wrapper: no rescan, the LED keeps
// its setting.
TEST(MultiLed, SummaryOutsideTheTableLeavesTheWrapper) {
  Chassis c;
  c.led("MultiPowerSupply1");
  auto psu = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.start();
  // The test stops here if the LED is not lit yet, because "keeps its setting" would prove nothing
  // without a known setting to keep.
  ASSERT_TRUE(entryIs(c, "MultiPowerSupply1", "powerOkLight"));

  Qor::TraceCapture trace("Lumivar");
  // State 4 has neither a light nor a name, so the trace below shows the bare number where a
  // listed state would show its name.
  psu->stateIs(static_cast<SupplyState>(4));
  EXPECT_EQ(c.sm->multiPowerSupplyState(), 4);
  EXPECT_TRUE(trace.contains("multiPowerSupplyState is: 4"));
  EXPECT_EQ(trace.count("doRescanLeds 512"), 0u);
  EXPECT_EQ(c.sm->multiPowerSupplyLed()->lightSetting(), powerOkLight);
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", "powerOkLight"));
}

// Writes the wrappers directly, with no units in the chassis, to check the last part of the chain
// alone. The power wrapper is given cardOkLight too: the LED must take over whatever its wrapper
// holds and not work it out again from the supplies.
TEST(MultiLed, WrapperChangeRescansOnlyItsClass) {
  struct Case {
    char const* name;
    std::function<void(PolicyStateMachine&)> change;
    char const* mask;
    char const* led;
  };
  Case const cases[] = {
      {"line cards", [](auto& sm) { sm.multiLineCardLed()->lightSettingIs(cardOkLight); },
       "doRescanLeds 128", "MultiLineCard1"},
      {"fabric cards", [](auto& sm) { sm.multiFabricCardLed()->lightSettingIs(cardOkLight); },
       "doRescanLeds 256", "MultiFabricCard1"},
      {"power supplies", [](auto& sm) { sm.multiPowerSupplyLed()->lightSettingIs(cardOkLight); },
       "doRescanLeds 512", "MultiPowerSupply1"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    // All three LEDs are present in each case, so a rescan that reached beyond its class would
    // have something to hit.
    for (auto const* led : {"MultiLineCard1", "MultiFabricCard1", "MultiPowerSupply1"}) c.led(led);
    c.start();
    Qor::TraceCapture trace("Lumivar");
    k.change(*c.sm);
    // The prefix "handleLedHwConfig M" matches each of the three LEDs, so a display of one from
    // another class would add a name to the list and fail the test.
    EXPECT_EQ(tracesStartingWith(trace, {"doRescanLeds", "handleLedHwConfig M"}),
              (Names{k.mask, std::string("handleLedHwConfig ") + k.led}));
    EXPECT_TRUE(entryIs(c, k.led, "cardOkLight"));
  }
}

// Reached through generic access before the wrappers exist, or after one is gone, the
// handlers write nothing.
TEST(MultiLed, HandlersWithoutTheirWrapperWriteNothing) {
  Chassis c;
  // Both units have failed, so the handlers do have a fault to report, and an untouched LED cannot
  // be put down to a lack of news.
  c.psu("PowerSupply1", Environment::Power::supplyStateFailed);
  c.card("Linecard1", Hardware::Card::cardStateFailed, Hardware::Card::cardTypeLinecard);
  // Only build is called, not start, which leaves the state machine without its wrappers.
  c.build();
  // The mark is a state code of 99, which no decision writes, so any write by a handler would
  // show.
  for (auto const* led : {"MultiLineCard1", "MultiFabricCard1", "MultiPowerSupply1"})
    markEntry(c, led);
  c.sm->handleMultiPowerLed();
  c.sm->handleMultiCardLed();
  // The summaries are still computed without wrappers; only the step that would pass them on is
  // left out.
  EXPECT_EQ(c.sm->multiPowerSupplyState(), Environment::Power::supplyStateFailed);
  EXPECT_EQ(c.sm->multiLineCardState(), Hardware::Card::cardStateFailed);
  c.sm->handleMultiLineCardLed("MultiLineCard1");
  c.sm->handleMultiFabricCardLed("MultiFabricCard1");
  c.sm->handleMultiPowerSupplyLed("MultiPowerSupply1");
  for (auto const* led : {"MultiLineCard1", "MultiFabricCard1", "MultiPowerSupply1"}) {
    SCOPED_TRACE(led);
    EXPECT_TRUE(isMarked(c, led));
  }

  Chassis d;
  d.led("MultiPowerSupply1");
  d.start();
  // The returned pointer keeps the removed wrapper alive, so its setting can still be read at the
  // end.
  auto wrapper = d.sm->multiPowerSupplyLedDel();
  ASSERT_TRUE(wrapper);
  // The mark is set after start and after the removal, so that nothing those steps write can cover
  // it.
  markEntry(d, "MultiPowerSupply1");
  d.sm->handleMultiPowerSupplyLed("MultiPowerSupply1");
  // This raises the summary from 0 to a working supply, which would turn both the LED and the
  // wrapper to powerOkLight if the removed wrapper were still in use.
  d.psu("PowerSupply1", Environment::Power::supplyStateOk);
  EXPECT_TRUE(isMarked(d, "MultiPowerSupply1"));
  EXPECT_EQ(wrapper->lightSetting(), offLight) << "a wrapper taken away is not written";
}

// The supply gives the power wrapper a lit setting to hand out, but the two LEDs named here were
// never added. The handlers must pass over such a name and not create an entry for it.
TEST(MultiLed, AggregateLedWithoutAnEntryReceivesNothing) {
  Chassis c;
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.start();
  c.sm->handleMultiPowerSupplyLed("MultiPowerSupply9");
  c.sm->handleMultiLineCardLed("MultiLineCard9");
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply9", "absent"));
  EXPECT_TRUE(entryIs(c, "MultiLineCard9", "absent"));
}

// The per-LED handlers of the aggregate and status classes write their LED's entry and emit
// no trace of their own.
TEST(MultiLed, AggregateAndStatusLedHandlersTraceNothing) {
  using Handler = void (PolicyStateMachine::*)(Qor::Name const&);
  struct Case {
    char const* led;
    Handler handler;
  };
  Case const cases[] = {
      {"MultiLineCard1", &PolicyStateMachine::handleMultiLineCardLed},
      {"MultiFabricCard1", &PolicyStateMachine::handleMultiFabricCardLed},
      {"MultiPowerSupply1", &PolicyStateMachine::handleMultiPowerSupplyLed},
      {"MultiFan1", &PolicyStateMachine::handleMultiFanLed},
      {"Status1", &PolicyStateMachine::handleStatusLed},
  };
  // One chassis serves all cases, which works because each case marks and checks only its own LED.
  Chassis c;
  for (auto const& k : cases) c.led(k.led);
  c.start();
  for (auto const& k : cases) {
    SCOPED_TRACE(k.led);
    // Marking comes before the capture, since writing the entry can itself set off a display whose
    // trace would be counted against the handler.
    markEntry(c, k.led);
    Qor::TraceCapture trace;
    (c.sm.ptr()->*k.handler)(k.led);
    // The mark must be gone. Without it, a handler that writes the setting already there would
    // look the same as one that writes nothing.
    EXPECT_FALSE(isMarked(c, k.led));
    // Only the display that the write sets off traces.
    EXPECT_EQ(tracesStartingWith(trace, {""}), Names{std::string("handleLed ") + k.led});
  }
}

}  // namespace
}  // namespace Lumivar::Test
