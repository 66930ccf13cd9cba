/*
 * Tests an agent from its mount requests to its destruction, against a chassis whose entity
 * manager holds the inputs. doInit leads to doMountsComplete through the main activity; that call
 * fetches the inputs, checks them, and builds the fan-tray directory, the state machine and the
 * plugin context. Some tests call doMountsComplete directly, to pair a status with an entity
 * manager that mounting would not give. The main activity and the default plugin loader are shared
 * by the tests, so what a test leaves in them can reach the next one.
 */
#include "agent/Agent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/host/LedPluginLoader.h"
#include "platform/kelm/MountGroup.h"
#include "platform/qor/Activity.h"
#include "platform/qor/Trace.h"
#include "tests/support/MountedChassis.h"

namespace Lumivar {
namespace {

using Test::MountedChassis;

TEST(AgentMounts, RequestsTheTwelveMountsInOrderAndClosesTheGroup) {
  MountedChassis m;
  Qor::TraceCapture trace("Lumivar/3");
  auto agent = m.newAgent();
  agent->doInit();
  // Only doInit has been traced so far: the completion waits on the main activity until it is run
  // below.
  EXPECT_EQ(trace.texts(3), std::vector<std::string>{"doInit"});
  EXPECT_TRUE(m.entityManager->mountLog().empty()) << "completion must wait for the activity";
  Qor::Activity::main().runUntilIdle();

  struct Expected {
    char const* path;
    char const* type;
    char const* mode;
  };
  // Order matters here, since the log is compared with this table index by index.
  Expected const expected[] = {
      {"led/config", "Led::Config", "w"},
      {"hardware/led/config", "Hardware::Led::LedSystemConfigDir", "w"},
      {"interface/config/eth/phy/slice", "Qor::Dir", "ri"},
      {"interface/config/eth/phy/all", "Interface::AllEthPhyIntfConfigDir", "r"},
      {"interface/status/eth/phy/slice", "Qor::Dir", "ri"},
      {"interface/status/eth/phy/all", "Interface::AllEthPhyIntfStatusDir", "r"},
      {"environment/cooling/status", "Environment::Cooling::Status", "r"},
      {"environment/power/status", "Environment::Power::Status", "r"},
      {"hardware/card/status", "Hardware::Card::Status", "r"},
      {"environment/thermostat/status", "Environment::Thermostat::Status", "r"},
      {"hardware/cell", "Qor::Dir", "r"},
      {"hardware/phy/status/generic/all", "Hardware::Phy::StatusPtrDir", "r"},
  };
  auto const& log = m.entityManager->mountLog();
  // This has to stop the test on a mismatch, because the loop runs to the log's size and indexes
  // the table with it.
  ASSERT_EQ(log.size(), std::size(expected));
  for (std::size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(log[i].mount, Kelm::Mount(expected[i].path, expected[i].type, expected[i].mode));
    EXPECT_EQ(log[i].status, Kelm::mountSuccess_);
    EXPECT_EQ(log[i].group, "");
  }
  // Twelve mounts lead to one completion, not one per mount.
  EXPECT_EQ(trace.texts(3), (std::vector<std::string>{"doInit", "doMountsComplete"}));
}

// Eleven of the twelve inputs are the chassis's own objects, compared by identity; the twelfth,
// the fan-tray directory, is made by the agent itself.
TEST(AgentWiring, CompletionBuildsTheStateMachineOverTheTwelveInputs) {
  MountedChassis m;
  auto agent = m.startAgent();
  auto const& c = m.chassis;
  auto sm = agent->policyStateMachine();
  ASSERT_TRUE(sm);
  EXPECT_TRUE(sm->initialised());
  EXPECT_EQ(sm->ledSet(), c.system);
  EXPECT_EQ(sm->portConfigDir(), c.portConfigDir);
  EXPECT_EQ(sm->portStatusDir(), c.portStatusDir);
  EXPECT_EQ(sm->fanStatusDir(), c.cooling);
  EXPECT_EQ(sm->powerStatusDir(), c.power);
  EXPECT_EQ(sm->thermostatStatus(), c.thermostat);
  EXPECT_EQ(sm->ledConfig(), c.ledConfig);
  EXPECT_EQ(sm->supervisorRedundancyStatus(), c.redundancy);
  EXPECT_EQ(sm->ledHwConfigs(), c.ledHw);
  EXPECT_EQ(sm->cardStatusDir(), c.cards);
  EXPECT_EQ(sm->phyStatusDir(), c.phys);
  ASSERT_TRUE(agent->fanTrayDir());
  EXPECT_EQ(sm->fanTrayDir(), agent->fanTrayDir());
  EXPECT_EQ(agent->fanTrayDir()->name(), "fanTrayDir");
  EXPECT_EQ(agent->fanTrayDir()->parent(), agent.ptr());
  // The parent link also records which of the agent's attributes holds the directory.
  EXPECT_EQ(agent->fanTrayDir()->parentAttrId(), Agent::fanTrayDirAttrId);
  EXPECT_EQ(agent->ledSystemSet(), c.system);
  EXPECT_EQ(agent->ledBeaconSet(), c.beacon);
  EXPECT_TRUE(sm->hasNotificationActive());
}

// The redundancy status is an optional input: when it is absent the pointer stays null in both the
// agent and the state machine, and the build goes ahead.
TEST(AgentWiring, AHostWithoutRedundancyStatusStillGetsAStateMachine) {
  MountedChassis m;
  auto agent = m.startAgent(/*withRedundancy=*/false);
  ASSERT_TRUE(agent->policyStateMachine());
  EXPECT_FALSE(agent->supervisorRedundancyStatus());
  EXPECT_FALSE(agent->policyStateMachine()->supervisorRedundancyStatus());
}

TEST(AgentWiring, AFailedPreconditionBuildsNothingAndSaysWhichOnce) {
  struct Case {
    char const* name;
    std::function<void(MountedChassis&)> breakIt;
    std::string trace;
  };
  // The cases fail at two different stages. Without a set, mounting still succeeds and the input
  // check reports it; a missing path already shows in the mount status, so no input is named.
  Case const cases[] = {
      {"no beacon set", [](MountedChassis& m) { m.chassis.ledConfig->ledSetDel("beacon"); },
       "doMountsComplete failed: missing input ledBeaconSet"},
      {"no system set", [](MountedChassis& m) { m.chassis.ledConfig->ledSetDel("system"); },
       "doMountsComplete failed: missing input ledSystemSet"},
      {"missing path",
       [](MountedChassis& m) { m.entityManager->entityDel("environment/power/status"); },
       "doMountsComplete failed: mount status mountPathMissing_"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MountedChassis m;
    // The chassis must be broken before startAgent, which mounts and completes in one go.
    c.breakIt(m);
    Qor::TraceCapture trace("Lumivar/0");
    auto agent = m.startAgent();
    EXPECT_FALSE(agent->policyStateMachine());
    EXPECT_FALSE(agent->fanTrayDir());
    // Comparing the whole list also proves that the failure is reported once and that nothing else
    // is traced at level 0.
    EXPECT_EQ(trace.texts(0), std::vector<std::string>{c.trace});
  }
}

TEST(AgentWiring, RequiredInputsAreCheckedInOrderAfterFetching) {
  // Completion with a successful status but an entity manager that lacks everything: the
  // first required input is the "system" set.
  MountedChassis m;
  auto agent = m.newAgent();
  Qor::TraceCapture trace("Lumivar/0");
  // Calling the completion directly skips mounting, which is how a successful status can meet an
  // empty entity manager.
  agent->doMountsComplete(Kelm::mountSuccess_, new Kelm::EntityManager);
  EXPECT_EQ(trace.texts(0),
            std::vector<std::string>{"doMountsComplete failed: missing input ledSystemSet"});
  EXPECT_FALSE(agent->ledConfig());
  EXPECT_FALSE(agent->policyStateMachine());

  // Only the thermostat missing: everything before it in the order is present.
  MountedChassis n;
  n.entityManager->entityDel("environment/thermostat/status");
  auto other = n.newAgent();
  // Drops the first agent's message, so that the list below holds only the second agent's.
  trace.clear();
  other->doMountsComplete(Kelm::mountSuccess_, n.entityManager);
  EXPECT_EQ(trace.texts(0),
            std::vector<std::string>{"doMountsComplete failed: missing input thermostatStatus"});
  // Inputs that were found stay set on the agent after a failed check; only the state machine is
  // not built.
  EXPECT_TRUE(other->ledHwConfig());
  EXPECT_FALSE(other->policyStateMachine());
}

// Each required input in turn is the first one missing, with every one after it missing too:
// the report names it, so the checks run in exactly this order. Without the LED
// configuration both sets are missing as well and the "system" set is named, so the LED
// configuration is removed only where it is the first missing.
TEST(AgentWiring, EveryRequiredInputIsCheckedInItsPlace) {
  struct Required {
    char const* name;
    std::function<void(MountedChassis&)> remove;
    char const* reported;
  };
  // The closure keeps only the pointer to the path, which is enough because the callers pass
  // string literals.
  auto entity = [](char const* path) {
    return [path](MountedChassis& m) { m.entityManager->entityDel(path); };
  };
  Required const required[] = {
      {"ledSystemSet", [](MountedChassis& m) { m.chassis.ledConfig->ledSetDel("system"); },
       "ledSystemSet"},
      {"ledBeaconSet", [](MountedChassis& m) { m.chassis.ledConfig->ledSetDel("beacon"); },
       "ledBeaconSet"},
      {"fanStatus", entity("environment/cooling/status"), "fanStatus"},
      {"portConfig", entity("interface/config/eth/phy/all"), "portConfig"},
      {"portStatus", entity("interface/status/eth/phy/all"), "portStatus"},
      {"powerStatus", entity("environment/power/status"), "powerStatus"},
      {"ledConfig", entity("led/config"), "ledSystemSet"},
      {"ledHwConfig", entity("hardware/led/config"), "ledHwConfig"},
      {"thermostatStatus", entity("environment/thermostat/status"), "thermostatStatus"},
      {"cardStatus", entity("hardware/card/status"), "cardStatus"},
  };
  // Each round removes entry `first` and those after it. With first = 8, the thermostat and card
  // statuses go and thermostatStatus must be named; with first = 0 everything but the LED
  // configuration goes.
  for (std::size_t first = 0; first < std::size(required); ++first) {
    SCOPED_TRACE(required[first].name);
    MountedChassis m;
    for (std::size_t i = first; i < std::size(required); ++i) {
      // The conversion to std::string makes this a comparison of text; two char pointers would
      // compare addresses.
      if (i == first || std::string(required[i].name) != "ledConfig") required[i].remove(m);
    }
    auto agent = m.newAgent();
    Qor::TraceCapture trace("Lumivar/0");
    // The completion is called directly with a success status, since real mounting would report
    // the removed paths as a failed mount before any input was checked.
    agent->doMountsComplete(Kelm::mountSuccess_, m.entityManager);
    EXPECT_EQ(trace.texts(0),
              std::vector<std::string>{std::string("doMountsComplete failed: missing input ") +
                                       required[first].reported});
    EXPECT_FALSE(agent->fanTrayDir());
    EXPECT_FALSE(agent->policyStateMachine());
  }
}

// A failed mount status is reported before anything is fetched: every input stays null,
// though the entity manager holds them all.
TEST(AgentWiring, AFailedMountStatusIsCheckedBeforeAnyInputIsFetched) {
  for (auto status : {Kelm::mountPathMissing_, Kelm::mountCancelled_, Kelm::mountTypeMismatch_}) {
    SCOPED_TRACE(status);
    MountedChassis m;
    auto agent = m.newAgent();
    Qor::TraceCapture trace("Lumivar/0");
    agent->doMountsComplete(status, m.entityManager);
    // Guards the [0] below against an empty list.
    ASSERT_EQ(trace.texts(0).size(), 1u);
    // Only the common start is compared, because the rest of the message depends on the status.
    EXPECT_TRUE(trace.texts(0)[0].starts_with("doMountsComplete failed: mount status "));
    EXPECT_FALSE(agent->ledConfig());
    EXPECT_FALSE(agent->ledSystemSet());
    EXPECT_FALSE(agent->ledBeaconSet());
    EXPECT_FALSE(agent->ledHwConfig());
    EXPECT_FALSE(agent->portConfig());
    EXPECT_FALSE(agent->portStatus());
    EXPECT_FALSE(agent->fanStatus());
    EXPECT_FALSE(agent->powerStatus());
    EXPECT_FALSE(agent->cardStatus());
    EXPECT_FALSE(agent->thermostatStatus());
    // The optional inputs are covered too: had they been fetched before the status check, they
    // would be set here without any message to show it.
    EXPECT_FALSE(agent->supervisorRedundancyStatus());
    EXPECT_FALSE(agent->phyStatusDir());
    EXPECT_FALSE(agent->fanTrayDir());
    EXPECT_FALSE(agent->policyStateMachine());
  }
}

// The agent's own entity manager and the one the completion passes in are two: the context
// takes the agent's own, the inputs and "hardware/cell" come from the one passed in.
TEST(AgentWiring, PluginContextTakesTheAgentsEntityManagerAndTheCellOfTheOnePassedIn) {
  MountedChassis m;
  Qor::Ptr<Kelm::EntityManager> own = new Kelm::EntityManager;
  Qor::Ptr<Qor::Dir> ownCell = new Qor::Dir("cell");
  // The agent's own manager gets a different cell at the same path, so a lookup in the wrong
  // manager would yield a wrong object and fail the comparison below.
  own->entityIs("hardware/cell", ownCell);
  auto loader = Led::DefaultPluginLoader();
  // The loader outlives the test, so it is emptied first; a context found afterwards then comes
  // from this agent.
  loader->pluginContextIs(nullptr);

  auto agent = m.newAgent();
  // This must come before the completion, which is where the context is built.
  agent->entityManagerIs(own);
  agent->doMountsComplete(Kelm::mountSuccess_, m.entityManager);
  ASSERT_TRUE(agent->policyStateMachine());
  EXPECT_EQ(agent->policyStateMachine()->ledHwConfigs(), m.chassis.ledHw);
  auto context = loader->pluginContext();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->entityManager(), own);
  EXPECT_EQ(context->hwCellDir(), m.hwCell);
  // Otherwise the loader would go on holding this test's context, and what that refers to, into
  // later tests.
  loader->pluginContextIs(nullptr);
}

TEST(AgentWiring, LoadsTheLedPluginsWithTheContextAfterTheStateMachineRuns) {
  MountedChassis m;
  auto loader = Led::DefaultPluginLoader();
  loader->pluginDirIs(LUMIVAR_PLUGIN_BUILD_DIR "/led");
  // One capture takes both the agent's and the plugin's messages, so their relative order can be
  // read from a single list.
  Qor::TraceCapture trace("Lumivar/9,Plugin/3");
  auto agent = m.startAgent();
  // The directory is needed only while the agent starts; it is changed again at once because the
  // loader is shared with other tests.
  loader->pluginDirIs("");

  auto context = loader->pluginContext();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->entityManager(), m.entityManager);
  EXPECT_EQ(context->ledSet(), m.chassis.system);
  EXPECT_EQ(context->hwCellDir(), m.hwCell);
  EXPECT_EQ(context->ledConfig(), m.chassis.ledConfig);
  EXPECT_EQ(context->cellId(), agent->cellId());
  // The loader may list further plugins, so the example is searched for by name and not expected
  // at a fixed place.
  bool loaded = false;
  for (auto const& p : loader->loaded()) loaded |= p.name == "ExampleLedPlugin";
  EXPECT_TRUE(loaded);

  auto texts = trace.texts();
  auto init = std::find(texts.begin(), texts.end(), "initialisedIs 1 0");
  auto plugin = std::find_if(texts.begin(), texts.end(),
                             [](auto const& t) { return t.starts_with("ExampleLedPlugin"); });
  // Both messages must exist before their positions are compared: a missing plugin message would
  // sit at the end and make the order look right.
  ASSERT_NE(init, texts.end());
  ASSERT_NE(plugin, texts.end());
  EXPECT_LT(init - texts.begin(), plugin - texts.begin());
  loader->pluginContextIs(nullptr);
}

TEST(AgentOwnedObjects, PolicyStateMachineIsKeepsTheOneBuiltFromTheSameObjects) {
  MountedChassis m;
  auto agent = m.startAgent();
  auto const& c = m.chassis;
  // Varies only the LED set and the phy directory; the other ten arguments are those the running
  // state machine was built from.
  auto build = [&](Qor::Ptr<Led::Set> set, Qor::Ptr<Hardware::Phy::StatusPtrDir const> phys) {
    return agent->policyStateMachineIs(set, c.portConfigDir, c.portStatusDir, c.cooling, c.power,
                                       c.thermostat, c.ledConfig, c.redundancy, c.ledHw, c.cards,
                                       phys, agent->fanTrayDir());
  };
  auto first = agent->policyStateMachine();
  // Equal arguments return the existing state machine, so repeating the call does not restart it.
  EXPECT_EQ(build(c.system, c.phys), first);
  auto other = build(c.beacon, c.phys);
  EXPECT_NE(other, first);
  EXPECT_EQ(agent->policyStateMachine(), other);
  // Null is a value like others in the comparison: going from a phy directory to none builds a new
  // state machine, and that one is active without it.
  auto withoutPhys = build(c.beacon, nullptr);
  EXPECT_NE(withoutPhys, other);
  EXPECT_FALSE(withoutPhys->phyStatusDir());
  EXPECT_TRUE(withoutPhys->hasNotificationActive());

  // Deleting hands the state machine back with its notifications switched off, so it stays
  // inactive even though the caller's pointer keeps it alive. A second delete finds nothing and
  // returns null.
  auto removed = agent->policyStateMachineDel();
  EXPECT_EQ(removed, withoutPhys);
  EXPECT_FALSE(removed->hasNotificationActive());
  EXPECT_FALSE(agent->policyStateMachine());
  EXPECT_FALSE(agent->policyStateMachineDel());
}

// Each of the twelve arguments in turn replaced by another object of its type, then by null:
// either builds a new state machine over exactly what was passed.
TEST(AgentOwnedObjects, PolicyStateMachineIsComparesEveryOneOfTheTwelveObjects) {
  // The fields follow the parameter order of policyStateMachineIs, and `held` below is filled by
  // position, so the two must be kept in step.
  struct Inputs {
    Qor::Ptr<Led::Set> ledSet;
    Qor::Ptr<Interface::AllEthPhyIntfConfigDir const> portConfigDir;
    Qor::Ptr<Interface::AllEthPhyIntfStatusDir const> portStatusDir;
    Qor::Ptr<Environment::Cooling::Status const> fanStatusDir;
    Qor::Ptr<Environment::Power::Status const> powerStatusDir;
    Qor::Ptr<Environment::Thermostat::Status const> thermostatStatus;
    Qor::Ptr<Led::Config const> ledConfig;
    Qor::Ptr<Redundancy::RedundancyStatus const> supervisorRedundancyStatus;
    Qor::Ptr<Hardware::Led::LedSystemConfigDir> ledHwConfigs;
    Qor::Ptr<Hardware::Card::Status const> cardStatusDir;
    Qor::Ptr<Hardware::Phy::StatusPtrDir const> phyStatusDir;
    Qor::Ptr<FanTrayDir> fanTrayDir;
  };
  struct Argument {
    char const* name;
    std::function<void(Inputs&, bool)> change;  // to another object, or to null
  };
  // Sets `field` to a new object of its type named "other", or to null.
  auto to = [](auto field) {
    return [field](Inputs& in, bool null) {
      using T = typename std::remove_cvref_t<decltype(in.*field)>::element_type;
      // Several fields point to const types; the object is created non-const and converts on
      // assignment.
      in.*field = null ? nullptr : new std::remove_const_t<T>("other");
    };
  };
  Argument const arguments[] = {
      {"ledSet", to(&Inputs::ledSet)},
      {"portConfigDir", to(&Inputs::portConfigDir)},
      {"portStatusDir", to(&Inputs::portStatusDir)},
      {"fanStatusDir", to(&Inputs::fanStatusDir)},
      {"powerStatusDir", to(&Inputs::powerStatusDir)},
      {"thermostatStatus", to(&Inputs::thermostatStatus)},
      {"ledConfig", to(&Inputs::ledConfig)},
      {"supervisorRedundancyStatus", to(&Inputs::supervisorRedundancyStatus)},
      {"ledHwConfigs", to(&Inputs::ledHwConfigs)},
      {"cardStatusDir", to(&Inputs::cardStatusDir)},
      {"phyStatusDir", to(&Inputs::phyStatusDir)},
      {"fanTrayDir", to(&Inputs::fanTrayDir)},
  };
  MountedChassis m;
  auto agent = m.startAgent();
  auto build = [&](Inputs const& in) {
    return agent->policyStateMachineIs(in.ledSet, in.portConfigDir, in.portStatusDir,
                                       in.fanStatusDir, in.powerStatusDir, in.thermostatStatus,
                                       in.ledConfig, in.supervisorRedundancyStatus, in.ledHwConfigs,
                                       in.cardStatusDir, in.phyStatusDir, in.fanTrayDir);
  };
  auto const& c = m.chassis;
  Inputs const held{c.system, c.portConfigDir, c.portStatusDir, c.cooling,
                    c.power,  c.thermostat,    c.ledConfig,     c.redundancy,
                    c.ledHw,  c.cards,         c.phys,          agent->fanTrayDir()};
  // Twelve arguments with two replacements each make 24 rounds, and in each of them exactly one
  // field differs from `held`.
  for (auto const& a : arguments) {
    for (bool null : {false, true}) {
      SCOPED_TRACE(std::string(a.name) + (null ? " null" : " another object"));
      // The previous round left the agent with a state machine over changed inputs, so each round
      // starts again from the held ones.
      auto const first = build(held);
      // Without this check, a method that built anew on every call would pass the inequality below
      // for all arguments.
      ASSERT_EQ(build(held), first);
      Inputs changed = held;
      a.change(changed, null);
      auto const next = build(changed);
      EXPECT_NE(next, first);
      EXPECT_EQ(agent->policyStateMachine(), next);
      // The changed inputs must be recognised when repeated, which also shows that a null argument
      // compares equal to a null one.
      EXPECT_EQ(build(changed), next);
    }
  }
}

TEST(AgentOwnedObjects, FanTrayDirIsByName) {
  auto agent = agentFactory("lumivar");
  auto dir = agent->fanTrayDirIs("fanTrayDir");
  EXPECT_EQ(agent->fanTrayDirIs("fanTrayDir"), dir);
  // A different name replaces the directory. The old one is unlinked from the agent, but the
  // test's pointer keeps it alive, so its cleared parent can still be read below.
  auto other = agent->fanTrayDirIs("trays");
  EXPECT_NE(other, dir);
  EXPECT_EQ(other->name(), "trays");
  EXPECT_EQ(dir->parent(), nullptr);
  EXPECT_EQ(other->parent(), agent.ptr());
  // Deleting unlinks as replacing does and returns the directory; once it is gone, the next delete
  // returns null.
  EXPECT_EQ(agent->fanTrayDirDel(), other);
  EXPECT_EQ(other->parent(), nullptr);
  EXPECT_FALSE(agent->fanTrayDirDel());
}

TEST(AgentAttributes, AttributeStringNamesOwnAttributesAndDefersToTheHostBase) {
  auto agent = agentFactory("lumivar");
  char const* const own[] = {"ledConfig",
                             "ledSystemSet",
                             "ledBeaconSet",
                             "ledHwConfig",
                             "fanStatus",
                             "portConfig",
                             "portStatus",
                             "powerStatus",
                             "cardStatus",
                             "thermostatStatus",
                             "fanTrayDir",
                             "phyStatusDir",
                             "supervisorRedundancyStatus",
                             "policyStateMachine"};
  // The agent's own identifiers are consecutive: i = 0 gives 514 for ledConfig and i = 13 gives
  // 527 for policyStateMachine.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(agent->attributeString(514 + i), own[i]);
  AgentBase::CAgent const& base = *agent;
  // The qualified call bypasses virtual dispatch and asks the host base itself; an unqualified one
  // could end up in the agent's override and compare it with itself.
  EXPECT_EQ(agent->attributeString(386), base.CAgent::attributeString(386));
  // Rules out that the two strings above agree only because neither side knows the identifier.
  EXPECT_NE(agent->attributeString(386), "unknown");
  EXPECT_EQ(agent->attributeString(9999), "unknown");
}

TEST(AgentLifecycle, FactoriesBuildAnEmptyAgentAndDestroyingOneNeverStartedIsClean) {
  auto byType = Agent::_fwkType()->newEntity("byType", nullptr);
  auto agent = Qor::ptrCast<Agent>(byType);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->name(), "byType");
  EXPECT_EQ(agent->fwkType(), Agent::_fwkType());
  EXPECT_FALSE(agent->ledConfig());
  EXPECT_FALSE(agent->policyStateMachine());
  EXPECT_FALSE(agent->fanTrayDir());
  // Two pointers hold the same entity, so releasing this one destroys nothing yet.
  agent = nullptr;
  byType = nullptr;  // destroys it: nothing to release but the host base

  // An agent whose doInit ran but whose completion never arrived.
  MountedChassis m;
  auto pending = m.newAgent();
  // Leaves the completion pending on the main activity, which must not run until the agent has
  // been released.
  pending->doInit();
  pending = nullptr;
  // The completion is dropped: under the sanitizers this proves it never reaches the agent.
  EXPECT_EQ(Qor::Activity::main().runUntilIdle(), 1u);
}

// The fan-tray directory is taken from the agent before the state machine goes: when the
// state machine's supply reactor cleans up on its way out, the directory is already unlinked.
TEST(AgentLifecycle, DestructionUnlinksTheFanTrayDirectoryBeforeTheStateMachine) {
  MountedChassis m;
  m.chassis.led("PowerSupply1");
  // The supply and the LED share a name, and the cleanup message for that name is the moment the
  // probe below waits for.
  m.chassis.psu("PowerSupply1", Environment::Power::supplyStateOk);
  auto agent = m.startAgent();
  ASSERT_TRUE(agent->policyStateMachine());
  // Holding the directory keeps it readable while the agent is being destroyed.
  Qor::Ptr<FanTrayDir> dir = agent->fanTrayDir();
  ASSERT_EQ(dir->parent(), agent.ptr());
  std::vector<Qor::Entity*> parentAtCleanup;
  {
    // The callback runs in the middle of the destruction, when the message is traced, and stores
    // the directory's parent as it is at that point.
    Lumivar::Test::TraceProbe probe("doCleanup PowerSupply1",
                                    [&] { parentAtCleanup.push_back(dir->parent()); });
    // This drops the test's only pointer to the agent and must happen while the probe exists, or
    // the cleanup would go unobserved.
    agent = nullptr;
  }
  // One null entry is the only passing result: an empty list would mean the cleanup was never
  // seen, and a non-null entry that the directory was still linked when it ran.
  EXPECT_EQ(parentAtCleanup, std::vector<Qor::Entity*>{nullptr});
}

}  // namespace
}  // namespace Lumivar
