// Power-supply and card LEDs through the state machine: the unit tables, reactors created,
// re-pointed and retired, and the handlers called directly.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/policy/chassis/ChassisChecks.h"

namespace Lumivar::Test {
namespace {

using Environment::Power::SupplyState;
using Hardware::Card::CardStateValue;
using Hardware::Card::CardType;

// A unit kind: its LED, how a unit is created or changed, and the aggregate trace it triggers.
struct Unit {
  // Used in the trace scopes only, to tell which kind a failing case belongs to.
  char const* kind;
  // Also the name of the unit itself: a unit's handlers reach the LED through the unit's own name,
  // so the string here and the one inside the lambda have to agree.
  char const* led;
  // The state is 64 bits wide so that one table can hold both -1 and 0xffffffff; each lambda
  // narrows it to the enum of its own kind.
  std::function<void(Chassis&, std::int64_t)> set;
  // The trace left by one recomputation of the kind's aggregate. Counting it shows how often the
  // aggregate was computed, even when its result stayed the same.
  char const* aggregate;
  char const* ledTrace;
};

// PowerSupply1 appears three times, as LED, as unit and in the trace text; changing one without
// the others breaks the tests that use this unit.
Unit const supply{
    "supply", "PowerSupply1",
    [](Chassis& c, std::int64_t s) { c.psu("PowerSupply1", static_cast<SupplyState>(s)); },
    kMultiPower, "handlePowerLed PowerSupply1"};
// The card type is passed again with each state, so a state change keeps the card a line card and
// it stays in the line card aggregate.
Unit const lineCard{"line card", "Linecard3",
                    [](Chassis& c, std::int64_t s) {
                      c.card("Linecard3", static_cast<CardStateValue>(s),
                             Hardware::Card::cardTypeLinecard);
                    },
                    kMultiCard, "handleCardLed Linecard3"};
// Differs from the line card in name and type alone. Both expect the same aggregate trace, because
// one card recomputation covers line cards and fabric cards.
Unit const fabricCard{"fabric card", "Fabric1",
                      [](Chassis& c, std::int64_t s) {
                        c.card("Fabric1", static_cast<CardStateValue>(s),
                               Hardware::Card::cardTypeFabric);
                      },
                      kMultiCard, "handleCardLed Fabric1"};

// Each case settles a chassis on one state and then makes a single change, so the counts of 1
// belong to that change. A count of 2 would mean that the change was handled twice.
TEST(UnitLed, StateChangeRewritesTheLedAndRecomputesTheAggregateOnce) {
  struct Case {
    // A reference is enough: the units live at namespace scope and outlast the table.
    Unit const& unit;
    std::int64_t from;
    std::int64_t to;
    char const* expected;  // what the LED holds after the change
  };
  // For a state inside the table the starting state shows another light, so the expected one must
  // have been written by the change: a supply going from 3 to 2 turns powerOkLight into
  // powerFaultLight. For a state outside it the expected light is the one the starting state gave:
  // a supply going from 2 to -1 keeps powerFaultLight.
  Case const cases[] = {
      {supply, 3, 0, "offLight"},
      {supply, 3, 1, "offLight"},
      {supply, 3, 2, "powerFaultLight"},
      {supply, 2, 3, "powerOkLight"},
      {supply, 3, 4, "powerOkLight"},  // outside the table: unchanged
      {supply, 3, 5, "powerOkLight"},
      {supply, 2, -1, "powerFaultLight"},
      {lineCard, 5, 0, "offLight"},
      {lineCard, 5, 1, "offLight"},
      {lineCard, 5, 2, "cardFaultLight"},
      {lineCard, 5, 3, "cardTransitionLight"},
      {lineCard, 5, 4, "cardTransitionLight"},
      {lineCard, 2, 5, "cardOkLight"},
      {lineCard, 5, 6, "cardOkLight"},
      {lineCard, 2, 0xffffffff, "cardFaultLight"},
      {fabricCard, 5, 2, "cardFaultLight"},
      {fabricCard, 2, 5, "cardOkLight"},
      {fabricCard, 5, 3, "cardTransitionLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(testing::Message() << k.unit.kind << " " << k.from << " to " << k.to);
    Chassis c;
    c.led(k.unit.led);
    // The unit exists before the start, so initialisation writes the light of the starting state.
    // The cases outside the table rely on finding it there.
    k.unit.set(c, k.from);
    c.start();

    // Opened after the start; otherwise the handler traces of initialisation would be counted too.
    Qor::TraceCapture trace("Lumivar");
    k.unit.set(c, k.to);
    EXPECT_TRUE(entryIs(c, k.unit.led, k.expected));
    EXPECT_TRUE(showsIs(c, k.unit.led, k.expected));
    // Holds for the states outside the table as well: a supply going from 3 to 4 leaves its LED
    // alone but still recomputes the aggregate.
    EXPECT_EQ(trace.count(k.unit.aggregate), 1u);
    EXPECT_EQ(trace.count(k.unit.ledTrace), 1u);
    EXPECT_EQ(trace.count(std::string("handleState ") + k.unit.led), 1u);
    EXPECT_EQ(trace.count(std::string("handleMultiState ") + k.unit.led), 1u);
  }
}

// The first values are written at initialisation; a value outside the table leaves the entry
// the inventory created.
TEST(UnitLed, InitialisationWritesEveryUnitLed) {
  struct Case {
    Unit const& unit;
    std::int64_t state;
    char const* expected;
  };
  // Supply state 7 and card state 9 match no row, so the offLight expected there is the value the
  // entry was created with. The other three must have been written during the start.
  Case const cases[] = {
      {supply, 2, "powerFaultLight"},       {supply, 7, "offLight"},
      {lineCard, 4, "cardTransitionLight"}, {lineCard, 9, "offLight"},
      {fabricCard, 5, "cardOkLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(testing::Message() << k.unit.kind << " " << k.state);
    Chassis c;
    c.led(k.unit.led);
    k.unit.set(c, k.state);
    c.start();
    EXPECT_TRUE(entryIs(c, k.unit.led, k.expected));
    EXPECT_TRUE(showsIs(c, k.unit.led, k.expected));
  }
}

// Removing a supply runs the same handlers as a state change, started by the clean-up of its
// reactor. By then the supply can no longer be found, which is why its LED goes dark and the
// summary passes it over.
TEST(UnitLed, RemovedSupplyGoesDarkAndLeavesTheAggregate) {
  Chassis c;
  c.led("PowerSupply1");
  c.led("PowerSupply2");
  c.led("MultiPowerSupply1");
  // Kept so that the supply can still be changed after its removal, to show that nobody listens to
  // it.
  auto psu1 = c.psu("PowerSupply1", Environment::Power::supplyStateFailed);
  c.psu("PowerSupply2", Environment::Power::supplyStateOk);
  c.start();
  // The lowest state above 1 decides the summary: 2 and 3 give 2, a fault. With the failed supply
  // gone only 3 is left, and the aggregate turns to powerOkLight.
  ASSERT_TRUE(entryIs(c, "MultiPowerSupply1", "powerFaultLight"));
  // This reference keeps the reactor alive once the state machine has dropped it, so that its
  // retired state can be read below.
  Qor::Ptr<PolicyStateMachine::QorPowerStatus> reactor =
      c.sm->powerStatusReactors().find("PowerSupply1");

  Qor::TraceCapture trace("Lumivar");
  c.power->powerSupplyDel("PowerSupply1");
  EXPECT_TRUE(entryIs(c, "PowerSupply1", "offLight"));
  EXPECT_TRUE(showsIs(c, "PowerSupply1", "offLight"));
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", "powerOkLight"));
  EXPECT_EQ(c.sm->multiPowerSupplyState(), Environment::Power::supplyStateOk);
  // The order matters as well as the set: the clean-up comes first, then the unit's own LED, and
  // the aggregate last.
  EXPECT_EQ(tracesStartingWith(trace, {"doCleanup", "handleState", "handlePowerLed",
                                       "handleMultiState", kMultiPower}),
            (Names{"doCleanup PowerSupply1", "handleState PowerSupply1",
                   "handlePowerLed PowerSupply1", "handleMultiState PowerSupply1", kMultiPower}));
  EXPECT_EQ(c.sm->powerStatusReactors().size(), 1u);
  EXPECT_TRUE(reactor->isZombie());
  EXPECT_EQ(reactor->policyStateMachine(), nullptr);

  trace.clear();
  psu1->stateIs(Environment::Power::supplyStateOk);  // the removed supply is heard no more
  EXPECT_TRUE(trace.texts().empty());
  EXPECT_TRUE(entryIs(c, "PowerSupply1", "offLight"));
}

// The two card aggregates are kept apart by card type: losing a line card must not disturb the
// fabric light, although one recomputation serves both.
TEST(UnitLed, RemovedCardGoesDarkAndLeavesBothAggregates) {
  Chassis c;
  for (auto const* led :
       {"Linecard1", "Linecard2", "Fabric1", "MultiLineCard1", "MultiFabricCard1"})
    c.led(led);
  c.card("Linecard1", Hardware::Card::cardStateFailed, Hardware::Card::cardTypeLinecard);
  c.card("Linecard2", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.card("Fabric1", Hardware::Card::cardStateBooting, Hardware::Card::cardTypeFabric);
  c.start();
  // A failed line card outweighs the working one. Once Linecard1 is removed, only the working card
  // is left to decide the light.
  ASSERT_TRUE(entryIs(c, "MultiLineCard1", "cardFaultLight"));
  ASSERT_TRUE(entryIs(c, "MultiFabricCard1", "cardTransitionLight"));

  Qor::TraceCapture trace("Lumivar");
  c.cards->cardStatusDel("Linecard1");
  EXPECT_TRUE(entryIs(c, "Linecard1", "offLight"));
  EXPECT_TRUE(entryIs(c, "MultiLineCard1", "cardOkLight"));
  EXPECT_TRUE(entryIs(c, "MultiFabricCard1", "cardTransitionLight"));
  EXPECT_EQ(trace.count(kMultiCard), 1u);
  EXPECT_EQ(trace.count("doCleanup Linecard1"), 1u);

  c.cards->cardStatusDel("Fabric1");
  EXPECT_TRUE(entryIs(c, "Fabric1", "offLight"));
  EXPECT_TRUE(entryIs(c, "MultiFabricCard1", "offLight"));
  // With no fabric card left the summary falls back to unknown, which the aggregate shows as
  // offLight. The one reactor that remains belongs to Linecard2.
  EXPECT_EQ(c.sm->multiFabricCardState(), Hardware::Card::cardStateUnknown);
  EXPECT_EQ(c.sm->cardStatusReactors().size(), 1u);
}

// A whole-collection change retires every reactor whose unit has gone, each one cleaning up.
TEST(UnitLed, EmptiedCollectionsDarkenEveryUnit) {
  Chassis c;
  for (auto const* led : {"PowerSupply1", "PowerSupply2", "Linecard1", "MultiPowerSupply1"})
    c.led(led);
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.psu("PowerSupply2", Environment::Power::supplyStateFailed);
  c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.start();

  Qor::TraceCapture trace("Lumivar");
  c.power->powerSupplyDelAll();
  c.cards->cardStatusDelAll();
  for (auto const* led : {"PowerSupply1", "PowerSupply2", "Linecard1", "MultiPowerSupply1"}) {
    SCOPED_TRACE(led);
    EXPECT_TRUE(entryIs(c, led, "offLight"));
  }
  // The supplies go in one call, yet each retired reactor does its own clean-up and each clean-up
  // recomputes the summary.
  EXPECT_EQ(trace.count(kMultiPower), 2u) << "one recomputation per retired supply";
  EXPECT_EQ(c.sm->powerStatusReactors().size(), 0u);
  EXPECT_EQ(c.sm->cardStatusReactors().size(), 0u);
}

// A unit that appears after the start gets a new reactor, which is initialised on the spot and
// reports the unit's state without waiting for a change.
TEST(UnitLed, NewUnitIsShownAtOnceThroughItsFirstInitialisation) {
  Chassis c;
  c.led("PowerSupply2");
  c.led("Fabric2");
  c.led("MultiPowerSupply1");
  c.start();
  // The LED has its entry before the supply exists, so the light seen later comes from the new
  // reactor and not from the start.
  ASSERT_TRUE(entryIs(c, "PowerSupply2", "offLight"));

  Qor::TraceCapture trace("Lumivar");
  c.psu("PowerSupply2", Environment::Power::supplyStateOk);
  EXPECT_TRUE(entryIs(c, "PowerSupply2", "powerOkLight"));
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", "powerOkLight"));
  // Initialisation leads into the state handlers, each run once; a second handleState would mean
  // that the new supply was reported twice.
  EXPECT_EQ(tracesStartingWith(trace, {"handleInitialized", "handleState", "handleMultiState"}),
            (Names{"handleInitialized PowerSupply2", "handleState PowerSupply2",
                   "handleMultiState PowerSupply2"}));
  EXPECT_TRUE(c.sm->powerStatusReactors().find("PowerSupply2")->initialized());

  c.card("Fabric2", Hardware::Card::cardStateFailed, Hardware::Card::cardTypeFabric);
  EXPECT_TRUE(entryIs(c, "Fabric2", "cardFaultLight"));
  EXPECT_EQ(c.sm->multiFabricCardState(), Hardware::Card::cardStateFailed);
  // The capture still holds the supply's traces; the unit name in the text keeps the two apart.
  EXPECT_EQ(trace.count("handleInitialized Fabric2"), 1u);
}

// Reactors made with the state machine are initialized at once, but write nothing until the
// state machine is.
TEST(UnitLed, ReactorsBuiltBeforeInitialisationWriteNothing) {
  Chassis c;
  c.led("PowerSupply1");
  c.psu("PowerSupply1", Environment::Power::supplyStateFailed);
  c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  // Opened before the state machine is built, because the reactors are made and initialised during
  // that step.
  Qor::TraceCapture trace("Lumivar");
  c.build();
  EXPECT_TRUE(c.sm->powerStatusReactors().find("PowerSupply1")->initialized());
  EXPECT_TRUE(c.sm->cardStatusReactors().find("Linecard1")->initialized());
  EXPECT_EQ(tracesStartingWith(trace, {"handle", "void"}),
            (Names{"handleInitialized PowerSupply1", "handleInitialized Linecard1"}));
  // The LED is part of the chassis, but its "system" entry is made only at the start.
  EXPECT_FALSE(c.system->ledHas("PowerSupply1"));

  c.psu("PowerSupply1", Environment::Power::supplyStateOk);  // heard, but not yet acted on
  EXPECT_EQ(trace.count("handleState PowerSupply1"), 0u);
  c.start();
  // The start reads the state the supply has now, not the failed one it had when its reactor was
  // made.
  EXPECT_TRUE(entryIs(c, "PowerSupply1", "powerOkLight"));
}

// Filing another object under a known name points the existing reactor at it, with no retirement
// and no clean-up in between.
TEST(UnitLed, ReplacedUnitObjectIsFollowedByTheSameReactor) {
  Chassis c;
  c.led("PowerSupply1");
  auto old = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.start();
  // A plain pointer will do: it is only compared, to show that the reactor was neither retired nor
  // made anew.
  auto* reactor = c.sm->powerStatusReactors().find("PowerSupply1");

  Qor::Ptr<Environment::Power::SupplyStatus> fresh =
      new Environment::Power::SupplyStatus("PowerSupply1");
  // Set before the object is filed, so that the replacement is the only event the state machine
  // hears and one recomputation is expected.
  fresh->stateIs(Environment::Power::supplyStateFailed);
  Qor::TraceCapture trace("Lumivar");
  c.power->powerSupplyIs(fresh);
  EXPECT_EQ(c.sm->powerStatusReactors().find("PowerSupply1"), reactor);
  EXPECT_EQ(c.sm->powerStatus("PowerSupply1"), fresh);
  EXPECT_TRUE(entryIs(c, "PowerSupply1", "powerFaultLight"));
  EXPECT_EQ(trace.count(kMultiPower), 1u);

  trace.clear();
  old->stateIs(Environment::Power::supplyStateOff);  // the old object is not watched any more
  EXPECT_EQ(trace.count("handleState PowerSupply1"), 0u);

  c.sm->powerStatusIs(fresh);  // the same object again: nothing
  c.sm->powerStatusIs(fresh);
  EXPECT_EQ(c.sm->powerStatusReactors().size(), 1u);
  // The capture was last cleared before the old object changed, so this also shows that the change
  // left no trace of any kind.
  EXPECT_TRUE(trace.texts().empty());
}

// A zombie state machine hears nothing; brought back, each unit reactor cleans up once, which
// catches its "system" entry up with what it missed. (The LED-set reactors come back after
// the unit reactors, so the hardware follows at the LED's next display.)
TEST(UnitLed, ZombieStateMachineCatchesUpWhenItComesBack) {
  Chassis c;
  c.led("PowerSupply1");
  c.led("Linecard1");
  auto psu = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  auto card = c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.start();

  c.sm->qorDoZombieReactors(true);
  Qor::TraceCapture trace("Lumivar");
  psu->stateIs(Environment::Power::supplyStateFailed);
  card->stateIs(Hardware::Card::cardStateFailed);
  // The changes are not queued. The supply's entry keeps its old light until the reactors come
  // back.
  EXPECT_TRUE(trace.texts().empty());
  EXPECT_TRUE(entryIs(c, "PowerSupply1", "powerOkLight"));

  // Coming back runs the clean-up, which reads each unit's present state; the missed changes
  // themselves are not replayed.
  c.sm->qorDoZombieReactors(false);
  EXPECT_EQ(trace.count("doCleanup PowerSupply1"), 1u);
  EXPECT_EQ(trace.count("doCleanup Linecard1"), 1u);
  EXPECT_TRUE(entryIs(c, "PowerSupply1", "powerFaultLight"));
  EXPECT_TRUE(entryIs(c, "Linecard1", "cardFaultLight"));
}

TEST(UnitLed, HandlersCalledDirectly) {
  struct Case {
    char const* name;
    std::function<void(PolicyStateMachine&, Qor::Name const&)> call;
    char const* led;
    // handlePowerSupply and handleCardStatus leave a trace without the unit's name and then go on
    // to the LED handler, hence two entries for them and one for the LED handlers.
    Names expectedTrace;   // the unit handlers' traces
    char const* expected;  // the LED's entry, marked beforehand
  };
  // PowerSupply9 and Fabric9 have an LED but no unit. Since the collection is there and the unit
  // is not, the LED is written dark rather than left alone.
  Case const cases[] = {
      {"supply LED",
       [](auto& sm, auto const& n) { sm.handlePowerLed(n); },
       "PowerSupply1",
       {"handlePowerLed PowerSupply1"},
       "powerFaultLight"},
      {"supply LED without a supply",
       [](auto& sm, auto const& n) { sm.handlePowerLed(n); },
       "PowerSupply9",
       {"handlePowerLed PowerSupply9"},
       "offLight"},
      {"handlePowerSupply",
       [](auto& sm, auto const& n) { sm.handlePowerSupply(n); },
       "PowerSupply1",
       {"handlePowerSupply", "handlePowerLed PowerSupply1"},
       "powerFaultLight"},
      {"card LED",
       [](auto& sm, auto const& n) { sm.handleCardLed(n); },
       "Linecard1",
       {"handleCardLed Linecard1"},
       "cardTransitionLight"},
      {"card LED without a card",
       [](auto& sm, auto const& n) { sm.handleCardLed(n); },
       "Fabric9",
       {"handleCardLed Fabric9"},
       "offLight"},
      {"handleCardStatus",
       [](auto& sm, auto const& n) { sm.handleCardStatus(n); },
       "Linecard1",
       {"handleCardStatus", "handleCardLed Linecard1"},
       "cardTransitionLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    c.led(k.led);
    c.psu("PowerSupply1", Environment::Power::supplyStateFailed);
    c.card("Linecard1", Hardware::Card::cardStateUpgrading, Hardware::Card::cardTypeLinecard);
    c.start();
    // The start has already written the expected light for the units that exist. Without the mark,
    // a handler that wrote nothing would pass.
    markEntry(c, k.led);

    Qor::TraceCapture trace("Lumivar");
    k.call(*c.sm, Qor::Name(k.led));
    EXPECT_EQ(tracesStartingWith(trace, {"handlePower", "handleCard"}), k.expectedTrace);
    EXPECT_TRUE(entryIs(c, k.led, k.expected));
  }
}

// The units are there but no LED was added to the chassis. The handlers still trace, and must not
// create the entry they fail to find.
TEST(UnitLed, LedWithoutAnEntryReceivesNothing) {
  Chassis c;
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.start();
  Qor::TraceCapture trace("Lumivar");
  c.sm->handlePowerLed("PowerSupply1");
  c.sm->handleCardLed("Linecard1");
  EXPECT_EQ(trace.texts(), (Names{"handlePowerLed PowerSupply1", "handleCardLed Linecard1"}));
  EXPECT_TRUE(entryIs(c, "PowerSupply1", "absent"));
  EXPECT_TRUE(entryIs(c, "Linecard1", "absent"));
}

TEST(UnitLed, UnitHandlersWaitForInitialisation) {
  Chassis c;
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.build();
  // Entries are made by hand, since the start that would create them does not happen here. They
  // give the handlers something to write to if they ran too early.
  c.system->ledIs("PowerSupply1", offLight);
  c.system->ledIs("Linecard1", offLight);
  Qor::TraceCapture trace("Lumivar");
  c.sm->handlePowerSupply("PowerSupply1");
  c.sm->handleCardStatus("Linecard1");
  // Not even their own traces appear: the handlers give up before tracing while the state machine
  // is not initialised.
  EXPECT_TRUE(trace.texts().empty());
  // A handler that had run would have shown the working supply as powerOkLight.
  EXPECT_EQ(c.entry("PowerSupply1"), offLight);
}

// Without its input a unit LED has nothing to show: it keeps what it has.
TEST(UnitLed, LedWithoutItsInputIsLeftAlone) {
  Chassis c;
  c.led("PowerSupply1");
  c.led("Linecard1");
  c.led("MultiPowerSupply1");
  // Both inputs are taken away before the start. This differs from a missing unit: with no
  // collection to ask, the LED keeps its light instead of going dark.
  c.power = nullptr;
  c.cards = nullptr;
  c.start();
  markEntry(c, "PowerSupply1");
  markEntry(c, "Linecard1");
  c.sm->handlePowerLed("PowerSupply1");
  c.sm->handleCardLed("Linecard1");
  EXPECT_TRUE(isMarked(c, "PowerSupply1"));
  EXPECT_TRUE(isMarked(c, "Linecard1"));

  c.sm->handleMultiPowerLed();  // no supplies to fold: the summary is 0
  EXPECT_EQ(c.sm->multiPowerSupplyState(), Environment::Power::supplyStateUnknown);
  EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", "offLight"));
}

// A unit reactor made a zombie while its handleState runs (the state machine turned zombie
// mid-way, owners kept) does not go on to handleMultiState: the one recomputation is the
// clean-up of its zombie transition.
TEST(UnitLed, AReactorMadeAZombieDuringItsStateHandlerSkipsTheAggregate) {
  for (Unit const* unit : {&supply, &lineCard}) {
    SCOPED_TRACE(unit->kind);
    Chassis c;
    c.led(unit->led);
    // The 5 only has to differ from the 2 set later, so that the second call is a real change for
    // both kinds. For a supply it lies outside the table.
    unit->set(c, 5);
    c.start();
    // The clean-up runs handleState again and so sets off the probe a second time; the flag keeps
    // the sink from turning the state machine zombie twice.
    bool zombie = false;
    // Installed after the start, so that the handleState of initialisation does not trigger it.
    TraceProbe probe(std::string("handleState ") + unit->led, [&] {
      if (zombie) return;
      zombie = true;
      c.sm->qorDoZombieReactors(true);
    });
    unit->set(c, 2);
    EXPECT_TRUE(zombie);
    EXPECT_EQ(probe.capture().count(std::string("doCleanup ") + unit->led), 1u);
    // The one trace comes from the clean-up. Had the interrupted delivery gone on as well, there
    // would be two.
    EXPECT_EQ(probe.capture().count(std::string("handleMultiState ") + unit->led), 1u);
  }
}

// A sink of the state handler's trace that removes the unit retires, and releases, the reactor
// that is delivering the change: the delivery stops there, the LED goes dark and the aggregate
// no longer counts the unit (under the asan preset, a delivery that read the reactor after its
// release fails here).
TEST(UnitLed, AUnitRemovedByTheStateHandlersTraceEndsItsOwnDelivery) {
  struct Case {
    Unit const& unit;
    std::function<void(Chassis&)> remove;
  };
  Case const cases[] = {
      {supply, [](Chassis& c) { c.power->powerSupplyDel("PowerSupply1"); }},
      {lineCard, [](Chassis& c) { c.cards->cardStatusDel("Linecard3"); }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.unit.kind);
    Chassis c;
    c.led(k.unit.led);
    k.unit.set(c, 5);
    c.start();
    // Removal cleans up through handleState with the same trace text, so the sink is entered again
    // from inside its own call; the flag makes that second entry do nothing.
    bool removed = false;
    TraceProbe probe(std::string("handleState ") + k.unit.led, [&] {
      if (removed) return;
      removed = true;
      k.remove(c);
    });
    k.unit.set(c, 2);
    EXPECT_TRUE(removed);
    // The change was to state 2, a fault, but the unit has gone by the time the LED is written, so
    // the entry must end dark.
    EXPECT_TRUE(entryIs(c, k.unit.led, "offLight"));
    EXPECT_EQ(probe.capture().count(std::string("handleMultiState ") + k.unit.led), 1u)
        << "once, by the removal; the retired reactor's delivery runs no further step";
  }
}

}  // namespace
}  // namespace Lumivar::Test
