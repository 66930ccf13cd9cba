/*
 * Tests how the policy state machine mirrors platform collections in reactors and when those
 * reactors reach its handlers. A test fills a Chassis, has it build or start the state machine,
 * then changes platform objects or calls the state machine's setters. The outcome is read from the
 * reactor collections, from the displayed lights, or from the handler texts that HandlerTrace
 * records. The order of these calls matters: a trace created after start does not hold the texts
 * of the start itself, and platform changes made while notification is off stay unheard until a
 * collection is announced as a whole.
 */
#include "policy/PolicyStateMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qor/Trace.h"
#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace Lumivar {
namespace {

using Test::Chassis;
using namespace std::string_literals;

Vemo::IntfId intf(char const* name) { return Vemo::IntfId(name); }

// Records the level-9 handler traces of facility Lumivar, and lets a test look at the state
// machine at the moment a given trace is emitted.
struct HandlerTrace {
  // The installed sink captures this, so the object must not be copied or moved while it is in
  // place. Each text is stored before onText runs, and onText runs inside the handler's own trace
  // call, which is what lets a test see the state in the middle of a handler.
  explicit HandlerTrace(std::function<void(std::string const&)> onText = {}) {
    Qor::traceEnable("Lumivar/9");
    previous = Qor::traceSinkIs([this, onText](Qor::TraceRecord const& r) {
      texts.push_back(r.text);
      if (onText) onText(r.text);
    });
  }
  // Puts back the sink that this instance replaced, so nested instances have to end in the reverse
  // order of their creation.
  ~HandlerTrace() {
    Qor::traceSinkIs(std::move(previous));
    Qor::traceEnable("Lumivar/-");
  }
  // Compares whole texts: a count for "handleLinkStatus Ethernet1" does not include
  // "handleLinkStatus Ethernet10".
  std::size_t count(std::string const& t) const {
    return std::size_t(std::count(texts.begin(), texts.end(), t));
  }
  std::vector<std::string> texts;
  Qor::TraceSink previous;
};

TEST(StateMachineConstruction, MirrorsEveryCollectionAndRunsNoHandler) {
  Chassis c;
  c.port("Ethernet1", true, Interface::linkUp);
  c.port("Ethernet2", false, Interface::linkDown);
  c.config("Ethernet3");
  c.phy("Phy1", "Ethernet1");
  c.phys->statusIs("PhyEmpty", nullptr);  // an entry that holds no PHY status object
  c.fan("Fan1/1", "FanTray1", Environment::Cooling::hwStatusOk);
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.card("Linecard3", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.led("Ethernet1");

  // Created before build, so that the trace also covers the constructor of the state machine.
  HandlerTrace trace;
  auto& sm = c.build();
  // A port call adds a configuration and a status, while a config call adds a configuration alone.
  // Two ports and one bare configuration therefore give 3 configuration reactors and 2 status
  // reactors.
  EXPECT_EQ(sm.portConfigReactors().size(), 3u);
  EXPECT_EQ(sm.portStatusReactors().size(), 2u);
  EXPECT_EQ(sm.phyStatusReactors().size(), 1u);
  EXPECT_FALSE(sm.phyStatus("PhyEmpty"));
  EXPECT_EQ(sm.fanStatusReactors().size(), 1u);
  EXPECT_EQ(sm.powerStatusReactors().size(), 1u);
  EXPECT_EQ(sm.cardStatusReactors().size(), 1u);
  // The test adds no LED set itself; both belong to the chassis, under the names beacon and
  // system.
  EXPECT_EQ(sm.ledSet2Reactors().size(), 2u);
  EXPECT_EQ(sm.portStatus(intf("Ethernet2")), c.portStatusDir->intfStatus(intf("Ethernet2")));
  EXPECT_EQ(sm.powerStatus("PowerSupply1"), c.power->powerSupply("PowerSupply1"));
  EXPECT_FALSE(sm.initialised());
  EXPECT_TRUE(sm.hasNotificationActive());
  EXPECT_EQ(sm.fanToFanTrayEntries().map().size(), 0u);
  EXPECT_EQ(sm.diagsModeEntries().map().size(), 0u);
  EXPECT_FALSE(sm.multiLineCardLed());
  // Only the unit reactors' own start-up runs (it writes nothing before initialisation).
  EXPECT_EQ(trace.texts, (std::vector<std::string>{"handleInitialized PowerSupply1",
                                                   "handleInitialized Linecard3"}));
  EXPECT_EQ(c.system->ledCount(), 0u);
  EXPECT_EQ(c.showsName("Ethernet1"), "default");
}

TEST(StateMachineConstruction, NullInputsGiveNoReactorUntilSet) {
  Chassis c;
  c.phy("Phy1", "Ethernet1");
  c.phys->statusIs("PhyEmpty", nullptr);
  // Calls the factory directly because two inputs have to be null from the start: the PHY status
  // directory and the supervisor redundancy status.
  c.sm = PolicyStateMachineIs(c.system, c.portConfigDir, c.portStatusDir, c.cooling, c.power,
                              c.thermostat, c.ledConfig, nullptr, c.ledHw, c.cards, nullptr,
                              c.fanTrayDir);
  auto& sm = *c.sm;
  EXPECT_FALSE(sm.phyStatusDir());
  EXPECT_FALSE(sm.reactorOfPhyStatusDir());
  EXPECT_FALSE(sm.supervisorRedundancyStatus());
  EXPECT_EQ(sm.phyStatusReactors().size(), 0u);

  // Setting the directory late creates its reactor, which mirrors the entries already present.
  // Phy1 gets a reactor, and PhyEmpty, whose object is null, gets none, just as it would at
  // construction.
  sm.phyStatusDirIs(c.phys);
  EXPECT_EQ(sm.phyStatusDir(), c.phys);
  ASSERT_TRUE(sm.reactorOfPhyStatusDir());
  EXPECT_EQ(sm.reactorOfPhyStatusDir()->policyStateMachine(), &sm);
  EXPECT_EQ(sm.phyStatusReactors().size(), 1u);
  EXPECT_TRUE(sm.phyStatus("Phy1"));
  EXPECT_FALSE(sm.phyStatus("PhyEmpty"));

  // A later entry without an object yields no reactor and removes one that existed.
  c.phys->statusIs("Phy1", nullptr);
  EXPECT_EQ(sm.phyStatusReactors().size(), 0u);
}

TEST(StateMachineInputs, SettingAnInputKeepsReplacesOrRetiresItsReactor) {
  Chassis c;
  auto& sm = c.start();
  HandlerTrace trace;

  sm.portConfigDirIs(c.portConfigDir);  // already watched: nothing
  sm.thermostatStatusIs(c.thermostat);
  EXPECT_TRUE(trace.texts.empty());

  Qor::Ptr<Environment::Thermostat::Status> other = new Environment::Thermostat::Status("status");
  // Kept as a plain pointer for the identity check after the input changes; the state machine
  // still owns the reactor at that point.
  auto* reactor = sm.reactorOfThermostatStatus();
  sm.thermostatStatusIs(other);
  EXPECT_EQ(sm.reactorOfThermostatStatus(), reactor) << "re-pointed, not replaced";
  EXPECT_EQ(sm.thermostatStatus(), other);
  // Re-pointing runs the reaction once although no attribute of either thermostat object was
  // changed, so the status is worked out from the new object at once.
  EXPECT_EQ(trace.count("doCalculateStatus"), 1u);

  // A counted reference keeps the reactor alive after the state machine lets go of it, so that its
  // zombie state and its cleared owner can still be read.
  Qor::Ptr<PolicyStateMachine::QorThermostatStatus> held = reactor;
  EXPECT_EQ(sm.thermostatStatusDel(), other);
  EXPECT_FALSE(sm.thermostatStatus());
  EXPECT_TRUE(held->isZombie());
  EXPECT_EQ(held->policyStateMachine(), nullptr);
  // With no input left, a second removal returns null instead of failing.
  EXPECT_FALSE(sm.thermostatStatusDel());

  trace.texts.clear();
  other->temperatureAlarmLevelIs(Environment::Thermostat::temperatureAlarm);
  EXPECT_TRUE(trace.texts.empty()) << "a retired reactor reaches no handler";

  sm.thermostatStatusIs(c.thermostat);  // a new reactor, whose reaction runs
  EXPECT_EQ(trace.count("doCalculateStatus"), 1u);
  sm.thermostatStatusIs(nullptr);
  EXPECT_FALSE(sm.reactorOfThermostatStatus());
}

// A null argument to an input setter retires the input's reactor like its deleter: a zombie
// with no owner, for each of the ten inputs.
TEST(StateMachineInputs, ANullInputRetiresTheReactorAndClearsItsOwner) {
  Chassis c;
  auto& sm = c.start();
  struct Input {
    char const* name;
    std::function<void()> check;
  };
  // Makes the check for one input out of two generic lambdas, one that fetches the reactor and one
  // that sets the input to null. They are generic because the reactor type differs from input to
  // input, and Qor::Ptr deduces it. The reference in held keeps the reactor readable after its
  // removal. A failed ASSERT leaves just this lambda, so the remaining inputs are still tested.
  auto retire = [&sm](auto reactorOf, auto setNull) {
    return [&sm, reactorOf, setNull] {
      Qor::Ptr held = reactorOf(sm);
      ASSERT_TRUE(held);
      ASSERT_EQ(held->policyStateMachine(), &sm);
      setNull(sm);
      EXPECT_FALSE(reactorOf(sm));
      EXPECT_TRUE(held->isZombie());
      EXPECT_EQ(held->policyStateMachine(), nullptr);
    };
  };
  // Every input held through a reactor, from the inputs' own list.
#define LUMIVAR_NULL_INPUT(name, Cap, ...) \
  Input{#name,                             \
        retire([](auto& m) { return m.reactorOf##Cap(); }, [](auto& m) { m.name##Is(nullptr); })},
// Plain inputs have no reactor to retire, so they expand to nothing. The entries of the other
// macro carry their own trailing comma, which is why the list needs no separators and can skip
// items anywhere.
#define LUMIVAR_PLAIN_INPUT(...)
  Input const inputs[] = {LUMIVAR_POLICY_INPUTS(LUMIVAR_PLAIN_INPUT, LUMIVAR_NULL_INPUT)};
#undef LUMIVAR_PLAIN_INPUT
#undef LUMIVAR_NULL_INPUT
  for (auto const& in : inputs) {
    SCOPED_TRACE(in.name);
    in.check();
  }
}

TEST(StateMachineCollections, NullArgumentsThrowTheExactText) {
  Chassis c;
  auto& sm = c.build();
  // The double quotation mark at the end is part of the compared text. For phyStatus the whole
  // reads: null _phyStatus parameter to mutator for Lumivar::PolicyStateMachine::phyStatus not
  // allowed"
  auto text = [](std::string const& attr) {
    return "null _" + attr + " parameter to mutator for Lumivar::PolicyStateMachine::" + attr +
           " not allowed\"";
  };
  struct Case {
    std::string attr;
    std::function<void()> call;
  };
  Case const cases[] = {
      {"phyStatus", [&] { sm.phyStatusIs(nullptr); }},
      {"portConfig", [&] { sm.portConfigIs(nullptr); }},
      {"portStatus", [&] { sm.portStatusIs(nullptr); }},
      {"fanStatus", [&] { sm.fanStatusIs(nullptr); }},
      {"powerStatus", [&] { sm.powerStatusIs(nullptr); }},
      {"cardStatus", [&] { sm.cardStatusIs(nullptr); }},
      {"ledSet2", [&] { sm.ledSet2Is(nullptr); }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.attr);
    try {
      k.call();
      // Reached when a setter accepts null. It records the failure without leaving the test, so
      // the other setters still get their turn.
      ADD_FAILURE() << "no exception";
    } catch (Qor::RangeException const& e) {
      EXPECT_EQ(e.text().stringValue(), text(k.attr));
    }
  }
  // The chassis brings two sets, and the refused null must neither add a reactor nor drop one.
  EXPECT_EQ(sm.ledSet2Reactors().size(), 2u) << "a refused argument changes nothing";
  EXPECT_THROW(sm.newPowerStatus(nullptr), Qor::RangeException);
}

TEST(StateMachineCollections, SameObjectKeepsTheReactorAnotherOfTheSameKeyRepointsIt) {
  Chassis c;
  auto first = c.status("Ethernet1", Interface::linkUp);
  auto& sm = c.start();
  // Holding the reactor lets the test tell re-pointing from replacement: after the platform swaps
  // the object, the collection must return this same reactor.
  auto reactor =
      Qor::Ptr<PolicyStateMachine::QorPortStatus>(sm.portStatusReactors().find(intf("Ethernet1")));
  ASSERT_TRUE(reactor);
  HandlerTrace trace;

  // Passing the object that is already watched is a no-op, however often it is repeated: no second
  // reactor appears and no handler runs.
  sm.portStatusIs(first);
  sm.portStatusIs(first);
  EXPECT_EQ(sm.portStatusReactors().size(), 1u);
  EXPECT_TRUE(trace.texts.empty());

  Qor::Ptr<Interface::EthPhyIntfStatus> second = new Interface::EthPhyIntfStatus(intf("Ethernet1"));
  c.portStatusDir->intfStatusIs(second);  // the platform replaces the object under the same key
  EXPECT_EQ(sm.portStatusReactors().size(), 1u);
  EXPECT_EQ(sm.portStatusReactors().find(intf("Ethernet1")), reactor.ptr());
  EXPECT_EQ(sm.portStatus(intf("Ethernet1")), second);
  // The new object may differ from the old one in link state, so taking it over runs the link
  // handler once, without waiting for a change.
  EXPECT_EQ(trace.count("handleLinkStatus Ethernet1"), 1u);

  trace.texts.clear();
  // The old object goes from linkUp to linkDown, a real change, so the count of zero shows that
  // its reactor has left it and not that there was nothing to report.
  first->linkStatusIs(Interface::linkDown);
  EXPECT_EQ(trace.count("handleLinkStatus Ethernet1"), 0u) << "the old object is not watched";
  second->linkStatusIs(Interface::linkDown);
  EXPECT_EQ(trace.count("handleLinkStatus Ethernet1"), 1u);
}

// Supply names for a collection whose chains run in ascending bit-reversed hash: `first` and
// `second` share a bucket in every table of up to 1,024 buckets, `first` ahead; `stray` hashes
// after both, in another bucket.
struct ChainNames {
  std::string first, second, stray;
};
// Sorts 2,000 candidate names by reversed hash and returns the first neighbours that agree in
// their top ten bits (32 - 22 = 10, and 2 to the tenth is 1,024). Smaller tables use fewer of
// these bits, so the pair stays together there too. The pair must also differ in those bits from
// the last name, which serves as the stray. With more names than buckets, some bucket has to hold
// two of them.
ChainNames chainNames() {
  std::vector<std::pair<std::uint32_t, std::string>> byHash;
  for (int i = 0; i < 2000; ++i) {
    std::string name = "PowerSupply" + std::to_string(i);
    byHash.emplace_back(Qor::reversedHash(Qor::Name(name)), name);
  }
  std::sort(byHash.begin(), byHash.end());
  for (std::size_t i = 0; i + 1 < byHash.size(); ++i)
    if (byHash[i].first >> 22 == byHash[i + 1].first >> 22 &&
        byHash[i].first >> 22 != byHash.back().first >> 22)
      return {byHash[i].second, byHash[i + 1].second, byHash.back().second};
  // Falls through to three empty names. The failure is already recorded here, so the caller does
  // not have to check the result.
  ADD_FAILURE() << "no two names share a bucket";
  return {};
}

// A reactor pointed by hand at an object of another name is filed under that name, behind the
// reactor of that name if there is one, so the collection stays in order for every key of its
// chain: the platform's changes of another key reach that key's reactor, and pointed back, the
// reactor is found under its own name again.
TEST(StateMachineCollections, AReactorPointedAtAnotherNameLeavesTheOtherKeysInReach) {
  using Environment::Power::supplyStateOk;
  using Environment::Power::SupplyStatus;
  ChainNames const names = chainNames();
  struct Case {
    char const* what;
    std::string pointedAt;  // the name of the object the first supply's reactor is pointed at
    // Changes the second supply through the platform (or not); returns the object its reactor
    // watches then, null when it should be gone.
    std::function<Qor::Ptr<SupplyStatus>(Chassis&, Qor::Ptr<SupplyStatus> const&)> change;
  };
  // Expects the second supply's reactor to go on watching its original object.
  auto const unchanged = [](Chassis&, Qor::Ptr<SupplyStatus> const& second) { return second; };
  std::vector<Case> const cases = {
      {"a third name, the second supply then looked up", names.stray, unchanged},
      {"a third name, the second supply then removed", names.stray,
       [&](Chassis& c, Qor::Ptr<SupplyStatus> const&) {
         c.power->powerSupplyDel(names.second);
         return Qor::Ptr<SupplyStatus>();
       }},
      {"a third name, the second supply then replaced", names.stray,
       [&](Chassis& c, Qor::Ptr<SupplyStatus> const&) {
         return c.psu(names.second, supplyStateOk);
       }},
      {"the second name, the second supply then looked up", names.second, unchanged},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh chassis for each case, since the case before has re-pointed reactors and may have
    // removed a supply.
    Chassis c;
    auto const first = c.psu(names.first, supplyStateOk);
    auto const second = c.psu(names.second, supplyStateOk);
    auto& sm = c.start();
    auto const& reactors = sm.powerStatusReactors();
    // The counted references are needed because some cases remove the second supply, and its
    // reactor is examined afterwards.
    Qor::Ptr<PolicyStateMachine::QorPowerStatus> const firstReactor =
        reactors.find(Qor::Name(names.first));
    Qor::Ptr<PolicyStateMachine::QorPowerStatus> const secondReactor =
        reactors.find(Qor::Name(names.second));
    // This object is never added to the platform's collection. Only the first reactor gets to know
    // it, so the reactor collection and the platform disagree about the first supply until the
    // reactor is pointed back.
    Qor::Ptr<SupplyStatus> const other = new SupplyStatus(Qor::Name(k.pointedAt));
    firstReactor->notifierIs(other);

    Qor::Ptr<SupplyStatus> const watched = k.change(c, second);
    // The lookup by the second name must still reach the second reactor. Where the first reactor
    // was pointed at that same name, it stands behind the second one and must not hide it.
    EXPECT_EQ(sm.powerStatus(Qor::Name(names.second)), watched);
    EXPECT_EQ(secondReactor->isZombie(), !watched);
    // The size counts reactors and not names. Two reactors under one name still count as 2, and
    // after the second supply is removed the first reactor alone leaves 1.
    EXPECT_EQ(reactors.size(), watched ? 2u : 1u);
    // Left out when both reactors share the second name, because the lookup then returns the
    // second reactor, which stands ahead.
    if (k.pointedAt != names.second) {
      EXPECT_EQ(reactors.find(Qor::Name(k.pointedAt)), firstReactor.ptr());
    }

    // Pointing the reactor back at its own supply has to file it under the first name again, and
    // the second name must be unaffected by the move.
    firstReactor->notifierIs(first);
    EXPECT_EQ(reactors.find(Qor::Name(names.first)), firstReactor.ptr());
    EXPECT_EQ(reactors.find(Qor::Name(names.second)), watched ? secondReactor.ptr() : nullptr);
    EXPECT_EQ(reactors.size(), watched ? 2u : 1u);
  }
}

TEST(StateMachineCollections, RemovedReactorsAreZombiesWithoutOwnerAndHearNothing) {
  Chassis c;
  auto status = c.status("Ethernet1");
  auto& sm = c.start();
  Qor::Ptr<PolicyStateMachine::QorPortStatus> reactor =
      sm.portStatusReactors().find(intf("Ethernet1"));
  HandlerTrace trace;

  // Deleting the status in the platform notifies the directory's reactor, which takes the port's
  // reactor out of the collection. The reference taken above is what keeps that reactor readable
  // in the checks that follow.
  c.portStatusDir->intfStatusDel(intf("Ethernet1"));
  EXPECT_FALSE(sm.portStatus(intf("Ethernet1")));
  EXPECT_TRUE(reactor->isZombie());
  EXPECT_EQ(reactor->policyStateMachine(), nullptr);
  EXPECT_FALSE(reactor->isRegisteredNotifiee());
  // The status object itself lives on through the test's own reference, so it can still change
  // after its removal, and that change must reach nobody.
  status->linkStatusIs(Interface::linkDown);
  EXPECT_TRUE(trace.texts.empty());

  EXPECT_FALSE(sm.portStatusDel(intf("Ethernet1"))) << "an absent key returns null";
}

TEST(StateMachineCollections, FullResynchronisationCreatesFirstThenDeletes) {
  Chassis c;
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.psu("PowerSupply2", Environment::Power::supplyStateOk);
  c.psu("PowerSupply3", Environment::Power::supplyStateOk);
  auto& sm = c.build();

  // Change the platform behind the state machine's back, then announce the whole collection.
  sm.hasNotificationActiveIs(false);
  c.power->powerSupplyDel("PowerSupply1");
  c.power->powerSupplyDel("PowerSupply2");
  c.psu("PowerSupply4", Environment::Power::supplyStateOk);
  sm.hasNotificationActiveIs(true);

  HandlerTrace trace;
  // Calls the whole-collection notification by hand. It compares mirror and platform: supply 4 is
  // missing and gets a reactor, then the reactors of 1 and 2, which the platform no longer has,
  // are cleaned up. Supply 3 is in both and leaves no trace, hence three texts.
  sm.reactorOfPowerStatusDir()->onPowerSupplyqorImmediate();
  ASSERT_EQ(trace.texts.size(), 3u);
  EXPECT_EQ(trace.texts[0], "handleInitialized PowerSupply4");
  // The creation has to come first, but the order of the two deletions is not part of the
  // contract, so they are sorted before the comparison.
  std::vector<std::string> deleted(trace.texts.begin() + 1, trace.texts.end());
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted,
            (std::vector<std::string>{"doCleanup PowerSupply1", "doCleanup PowerSupply2"}));
  EXPECT_EQ(sm.powerStatusReactors().size(), 2u);
  EXPECT_TRUE(sm.powerStatus("PowerSupply3"));
  EXPECT_TRUE(sm.powerStatus("PowerSupply4"));
}

TEST(StateMachineCollections, HandlersRunBeforeTheirCollectionChanges) {
  Chassis c;
  auto& sm = c.start();
  // Both flags start as true, the opposite of what is expected, so a handler that did not run
  // would fail the test too.
  bool ledSetPresentInHandler = true;
  bool fanPresentInHandler = true;
  HandlerTrace trace([&](std::string const& t) {
    if (t == "handleLedSet rescue") ledSetPresentInHandler = bool(sm.ledSet2("rescue"));
    if (t == "handleFanStatus") fanPresentInHandler = bool(sm.fanStatus("Fan9"));
  });
  c.ledSet("rescue", 3);
  c.fan("Fan9", "FanTray9", Environment::Cooling::hwStatusOk);
  EXPECT_EQ(trace.count("handleLedSet rescue"), 1u);
  EXPECT_FALSE(ledSetPresentInHandler);
  EXPECT_FALSE(fanPresentInHandler);
  EXPECT_TRUE(sm.ledSet2("rescue"));
  EXPECT_TRUE(sm.fanStatus("Fan9"));

  // The flag is false from the addition above, so it can be true afterwards only if the handler
  // ran again during the removal and still found the set's reactor. Handlers thus see the
  // collection as it was before the change, in both directions.
  c.ledConfig->ledSetDel("rescue");
  EXPECT_TRUE(ledSetPresentInHandler) << "the removed set's reactor is still there";
  EXPECT_FALSE(sm.ledSet2("rescue"));
}

TEST(StateMachineSwitching, NotificationOffAndOnRestoresEachRegistration) {
  Chassis c;
  auto a = c.status("Ethernet1");
  auto b = c.status("Ethernet2");
  auto& sm = c.start();
  auto* quiet = sm.portStatusReactors().find(intf("Ethernet2"));
  // Makes the two ports differ, so that restoring a registration can be told from simply
  // registering everything.
  quiet->isRegisteredNotifieeIs(false);  // deregistered on purpose before the switch

  sm.hasNotificationActiveIs(false);
  EXPECT_EQ(a->notifieeCount(), 0u);
  EXPECT_EQ(c.portStatusDir->notifieeCount(), 0u);
  sm.hasNotificationActiveIs(true);
  EXPECT_EQ(a->notifieeCount(), 1u);
  // Switching on brings back the registration each reactor had before the switch-off. Ethernet2
  // had none, so its count stays at 0 while Ethernet1 returns to 1.
  EXPECT_EQ(b->notifieeCount(), 0u);
  EXPECT_EQ(c.portStatusDir->notifieeCount(), 1u);

  HandlerTrace trace;
  a->linkStatusIs(Interface::linkDown);
  EXPECT_EQ(trace.count("handleLinkStatus Ethernet1"), 1u);
}

TEST(StateMachineSwitching, ZombieStateSilencesEveryReactorAndDestructionClearsOwners) {
  Chassis c;
  auto status = c.status("Ethernet1");
  auto& sm = c.start();
  Qor::Ptr<PolicyStateMachine::QorPortStatus> reactor =
      sm.portStatusReactors().find(intf("Ethernet1"));
  Qor::Ptr<PolicyStateMachine::QorThermostatStatus> thermostat = sm.reactorOfThermostatStatus();

  // Marks the state machine and its reactors as zombies in one call. The reactors stay in their
  // collections and keep their owner, so the same call with false can wake them.
  sm.qorDoZombieReactors(true);
  EXPECT_TRUE(sm.isZombie());
  EXPECT_TRUE(reactor->isZombie());
  EXPECT_TRUE(thermostat->isZombie());
  HandlerTrace trace;
  status->linkStatusIs(Interface::linkDown);
  c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingAlarm);
  EXPECT_TRUE(trace.texts.empty());

  sm.qorDoZombieReactors(false);
  // The link went down unheard while the reactors were zombies, so setting it up is a real change,
  // and exactly one handler call is expected: the missed one is not delivered later.
  status->linkStatusIs(Interface::linkUp);
  EXPECT_EQ(trace.count("handleLinkStatus Ethernet1"), 1u);

  // From here on sm refers to a destroyed object and must not be used. The checks below go through
  // the two reactors, which the test's own references keep alive.
  c.sm = nullptr;  // destroys the state machine
  EXPECT_TRUE(reactor->isZombie());
  EXPECT_EQ(reactor->policyStateMachine(), nullptr);
  EXPECT_EQ(thermostat->policyStateMachine(), nullptr);
  trace.texts.clear();
  status->linkStatusIs(Interface::linkDown);
  EXPECT_TRUE(trace.texts.empty());
}

// Zombie reactors whose notification is switched on again hear every change, and reach no
// handler with any of them: the one guard where notifications are delivered holds for every
// notification operation. Brought back, each reaches its handlers again.
TEST(StateMachineSwitching, ANotificationOfAZombieReachesNoHandlerWhateverItsSwitch) {
  Chassis c;
  auto config = c.config("Ethernet1");
  auto status = c.status("Ethernet1");
  auto phy = c.phy("Phy1", "Ethernet1");
  auto fan = c.fan("Fan1/1", "FanTray1", Environment::Cooling::hwStatusOk);
  auto psu = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  auto card = c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  for (char const* led :
       {"Ethernet1", "Status1", "FanTray1", "PowerSupply1", "Linecard1", "MultiLineCard1"})
    c.led(led);
  auto& sm = c.start();

  // One kind of platform change. Calling apply(true) moves the object away from its starting state
  // and apply(false) moves it back, so a pass with true followed by one with false makes a real
  // change each time.
  struct Event {
    char const* name;
    std::function<void(bool)> apply;  // alternates between two values
  };
  Event const events[] = {
      {"link status",
       [&](bool b) { status->linkStatusIs(b ? Interface::linkDown : Interface::linkUp); }},
      {"enabled state",
       [&](bool b) { config->enabledStateLocalIs(b ? Interface::shutdown : Interface::enabled); }},
      {"diagnostics mode",
       [&](bool b) {
         phy->diagsModeIs(b ? Hardware::Phy::diagsModeLoopback : Hardware::Phy::diagsModeNone);
       }},
      {"fan status",
       [&](bool b) {
         fan->hwStatusIs(b ? Environment::Cooling::hwStatusFailed
                           : Environment::Cooling::hwStatusOk);
       }},
      {"supply state",
       [&](bool b) {
         psu->stateIs(b ? Environment::Power::supplyStateFailed
                        : Environment::Power::supplyStateOk);
       }},
      {"card state",
       [&](bool b) {
         card->stateIs(b ? Hardware::Card::cardStateFailed : Hardware::Card::cardStateOk);
       }},
      {"temperature alarm",
       [&](bool b) {
         c.thermostat->temperatureAlarmLevelIs(b ? Environment::Thermostat::temperatureAlarm
                                                 : Environment::Thermostat::temperatureOk);
       }},
      {"cooling alarm",
       [&](bool b) {
         c.thermostat->coolingAlarmLevelIs(b ? Environment::Thermostat::coolingAlarm
                                             : Environment::Thermostat::coolingOk);
       }},
      {"redundancy mode",
       [&](bool b) {
         c.redundancy->hwModeIs(b ? Redundancy::hwModeFailed : Redundancy::hwModeActive);
       }},
      {"set priority", [&](bool b) { c.beacon->priorityIs(b ? 3 : 5); }},
      {"set entry",
       [&](bool b) {
         if (b) {
           c.beacon->ledIs("Status1", Lumivar::statusAlarmLight);
         } else {
           c.beacon->ledDel("Status1");
         }
       }},
      {"set added or removed",
       [&](bool b) {
         if (b) {
           c.ledSet("other", 7);
         } else {
           c.ledConfig->ledSetDel("other");
         }
       }},
      {"inventory LED added or removed",
       [&](bool b) {
         if (b) {
           c.led("Lamp1");
         } else {
           c.ledDel("Lamp1");
         }
       }},
      {"fan added or removed",
       [&](bool b) {
         if (b) {
           c.fan("Fan2/1", "FanTray2", Environment::Cooling::hwStatusOk);
         } else {
           c.cooling->fanDel("Fan2/1");
         }
       }},
      {"aggregate wrapper",
       [&](bool b) {
         // Written directly on the state machine's own aggregate object, so this event covers a
         // notification that does not come from a platform directory.
         sm.multiLineCardLed()->lightSettingIs(b ? Lumivar::cardFaultLight
                                                 : Lumivar::cardTransitionLight);
       }},
  };

  sm.qorDoZombieReactors(true);
  // Turning the switch off and on registers the zombie reactors again. The assertions that follow
  // confirm this, because with unregistered reactors an empty trace would say nothing about the
  // guard.
  sm.hasNotificationActiveIs(false);
  sm.hasNotificationActiveIs(true);
  ASSERT_TRUE(sm.reactorOfThermostatStatus()->isZombie());
  ASSERT_TRUE(sm.reactorOfThermostatStatus()->hasNotificationActive());
  ASSERT_TRUE(sm.reactorOfThermostatStatus()->isRegisteredNotifiee());
  for (auto const& e : events) {
    SCOPED_TRACE(e.name);
    HandlerTrace trace;
    e.apply(true);
    EXPECT_EQ(trace.texts, std::vector<std::string>{});
  }
  // Nor did the zombie directories mirror what came and went.
  EXPECT_FALSE(sm.ledSet2("other"));
  EXPECT_FALSE(sm.fanStatus("Fan2/1"));

  // The objects still hold their true values, so each false call is a change again. The set and
  // the fan that were added unheard have no reactors, yet their removal is still expected to leave
  // a trace.
  sm.qorDoZombieReactors(false);
  for (auto const& e : events) {
    SCOPED_TRACE(e.name);
    HandlerTrace trace;
    e.apply(false);
    EXPECT_FALSE(trace.texts.empty());
  }
}

// Changes the state machine did not hear, then the directory's whole-list notification: the
// reactor collection follows the platform collection again.
TEST(StateMachineCollections, WholeListNotificationsResynchroniseTheirCollection) {
  // The change is made while nobody listens, notify then announces the whole list, and keys reads
  // back which reactors exist. The expected keys are in sorted order.
  struct Case {
    char const* name;
    std::function<void(Chassis&)> change;  // unheard
    std::function<void(PolicyStateMachine&)> notify;
    std::function<std::vector<std::string>(PolicyStateMachine const&)> keys;
    std::vector<std::string> expected;
  };
  // Reactors come out of the map in hash order, so the keys are sorted to make them comparable. It
  // needs reactors with a name, and the port configurations, whose key is an interface identifier,
  // therefore use a lambda of their own.
  auto keysOf = [](auto const& reactors) {
    std::vector<std::string> keys;
    for (auto it = reactors.map().begin(); it; ++it) keys.push_back(it->name().stringValue());
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  Case const cases[] = {
      {"a PHY entry that became empty",
       [](Chassis& c) { c.phys->statusIs("Phy1", nullptr); },
       [](PolicyStateMachine& sm) { sm.reactorOfPhyStatusDir()->onStatusqorImmediate(); },
       [&](PolicyStateMachine const& sm) { return keysOf(sm.phyStatusReactors()); },
       {"Phy2"}},
      {"port configurations added and removed",
       [](Chassis& c) {
         c.config("Ethernet5");
         c.portConfigDir->intfConfigDel(intf("Ethernet1"));
       },
       [](PolicyStateMachine& sm) { sm.reactorOfPortConfigDir()->onIntfConfigqorImmediate(); },
       [](PolicyStateMachine const& sm) {
         std::vector<std::string> keys;
         for (auto it = sm.portConfigReactors().map().begin(); it; ++it)
           keys.push_back(it->fwkKey().stringValue().stringValue());
         std::sort(keys.begin(), keys.end());
         return keys;
       },
       {"Ethernet2", "Ethernet5"}},
      {"an LED set added",
       [](Chassis& c) { c.ledSet("operator", 1); },
       [](PolicyStateMachine& sm) { sm.reactorOfLedConfig()->onLedSetqorImmediate(); },
       [&](PolicyStateMachine const& sm) { return keysOf(sm.ledSet2Reactors()); },
       {"beacon", "operator", "system"}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    c.config("Ethernet1");
    c.config("Ethernet2");
    c.phy("Phy1", "Ethernet1");
    c.phy("Phy2", "Ethernet2");
    auto& sm = c.start();
    // Notification is switched on again before notify is called, but switching it on does not
    // catch up on missed changes by itself; the whole-list call does that.
    sm.hasNotificationActiveIs(false);
    k.change(c);
    sm.hasNotificationActiveIs(true);
    k.notify(sm);
    EXPECT_EQ(k.keys(sm), k.expected);
  }
}

// A set that arrives in a whole-list change gets its reactor, so its entries reach the display.
TEST(StateMachineCollections, ASetAddedInAWholeListChangeIsDisplayed) {
  Chassis c;
  c.led("Status1");
  auto& sm = c.start();
  Led::LightSetting mine;
  // The code 77 lies outside the range 0 to 5 that the palette uses, so no built-in light can be
  // mistaken for this setting.
  mine.stateCode = 77;
  sm.hasNotificationActiveIs(false);
  auto set = c.ledSet("operator", 1);
  sm.hasNotificationActiveIs(true);
  sm.reactorOfLedConfig()->onLedSetqorImmediate();
  // Written after the resynchronisation, so it can reach the display only through the reactor that
  // the new set was given there.
  set->ledIs("Status1", mine);
  EXPECT_EQ(c.shows("Status1"), mine);
}

// On a zombie state machine an input setter and a collection setter, whether they create a
// reactor or re-point one, hand it the zombie state: what it watches reaches no handler. A
// re-pointed reactor and a new entry reactor run no reaction (a new input reactor runs its
// reaction when it is given its input, before it takes the zombie state). The reactors wake
// with the state machine.
TEST(StateMachineSwitching, SettersOnAZombieHandTheirReactorTheZombieState) {
  Chassis c;
  c.led("FanTray1");
  c.fan("Fan1", "FanTray1", Environment::Cooling::hwStatusOk);
  auto& sm = c.start();
  Qor::Ptr<Environment::Thermostat::Status> thermostat =
      new Environment::Thermostat::Status("other");
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> inventory =
      new Hardware::Led::LedSystemConfigDir("other");
  // Fan9 is a name without a reactor, so setting it creates one. The second object has the name of
  // a fan that is already watched, so setting it re-points that fan's reactor.
  Qor::Ptr<Environment::Cooling::FanStatus> fan9 = new Environment::Cooling::FanStatus("Fan9");
  Qor::Ptr<Environment::Cooling::FanStatus> fan1 = new Environment::Cooling::FanStatus("Fan1");
  // Takes the input away while the state machine is still awake, so that the first case has to
  // create a reactor. The LED inventory keeps its reactor and can only be re-pointed.
  sm.thermostatStatusDel();
  sm.qorDoZombieReactors(true);

  struct Case {
    char const* name;
    std::function<void()> set;
    std::function<bool()> zombie;  // of the reactor the setter left
    bool reacts;
  };
  Case const cases[] = {
      {"input, new reactor", [&] { sm.thermostatStatusIs(thermostat); },
       [&] { return sm.reactorOfThermostatStatus()->isZombie(); }, true},
      {"input, re-pointed", [&] { sm.ledHwConfigsIs(inventory); },
       [&] { return sm.reactorOfLedHwConfigs()->isZombie(); }, false},
      {"collection, new reactor", [&] { sm.fanStatusIs(fan9); },
       [&] { return sm.fanStatusReactors().find("Fan9")->isZombie(); }, false},
      {"collection, re-pointed", [&] { sm.fanStatusIs(fan1); },
       [&] { return sm.fanStatusReactors().find("Fan1")->isZombie(); }, false},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    HandlerTrace trace;
    k.set();
    EXPECT_TRUE(k.zombie());
    // The case with the new input reactor is exempt, because its reaction runs before the zombie
    // state is handed over; its texts are neither required nor forbidden.
    if (!k.reacts) {
      EXPECT_EQ(trace.texts, std::vector<std::string>{});
    }
  }
  EXPECT_EQ(sm.thermostatStatus(), thermostat);
  EXPECT_EQ(sm.ledHwConfigs(), inventory);
  EXPECT_EQ(sm.fanStatus("Fan1"), fan1);
  HandlerTrace trace;
  // Changes an object behind each kind of new reactor, one for an input and one for a collection
  // entry. Neither change may reach a handler.
  thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureAlarm);
  fan9->hwStatusIs(Environment::Cooling::hwStatusFailed);
  EXPECT_EQ(trace.texts, std::vector<std::string>{});

  sm.qorDoZombieReactors(false);
  // Each check looks its reactor up afresh, so it tests the reactors that are in place now,
  // including those made while the state machine was a zombie.
  for (auto const& k : cases) EXPECT_FALSE(k.zombie()) << k.name;
  fan9->hwStatusIs(Environment::Cooling::hwStatusOk);
  EXPECT_EQ(trace.count("handleHwStatus Fan9"), 1u);
}

TEST(StateMachineValues, ValueCollectionsOverwriteAndReturnWhatTheyRemove) {
  Chassis c;
  auto& sm = c.build();
  sm.diagsModeIs("Ethernet1", Hardware::Phy::diagsModeLoopback);
  // A second write under the same key replaces the value and does not add an entry, which the size
  // of 1 below confirms.
  sm.diagsModeIs("Ethernet1", Hardware::Phy::diagsModePrbs);
  ASSERT_TRUE(sm.diagsMode("Ethernet1"));
  EXPECT_EQ(*sm.diagsMode("Ethernet1"), Hardware::Phy::diagsModePrbs);
  EXPECT_EQ(sm.diagsModeEntries().map().size(), 1u);
  EXPECT_EQ(sm.diagsModeDel("Ethernet1"), Hardware::Phy::diagsModePrbs);
  // Removing an absent key returns the default value of the type, so the result alone does not
  // tell a missing entry from a stored diagsModeNone. Use the lookup for that, which tests false
  // when the key is absent. Fan trays behave alike, with an empty name as the default.
  EXPECT_EQ(sm.diagsModeDel("Ethernet1"), Hardware::Phy::diagsModeNone);

  sm.fanToFanTrayIs("Fan1", "FanTray1");
  sm.fanToFanTrayIs("Fan2", "FanTray1");
  sm.fanToFanTrayIs("Fan1", "FanTray2");
  EXPECT_EQ(*sm.fanToFanTray("Fan1"), "FanTray2");
  sm.fanToFanTrayDelAll();
  EXPECT_FALSE(sm.fanToFanTray("Fan2"));
  EXPECT_EQ(sm.fanToFanTrayDel("Fan2"), "");

  // The number enters through a cast and must come back as -1, so the attribute is stored as
  // given, without mapping or limiting it.
  sm.multiPowerSupplyStateIs(Environment::Power::SupplyState(-1));
  EXPECT_EQ(sm.multiPowerSupplyState(), -1);
}

}  // namespace
}  // namespace Lumivar
