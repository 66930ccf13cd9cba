// Destroying a started agent releases every object it created: no counted pointer among the
// agent, its state machine and reactors, its fan trays and its aggregate wrappers outlives it.
//
// The test watches from outside, without keeping anything alive: the agent's own entities
// through weakly bound notifiees (a notifier that dies detaches them), the state machine and
// its reactors through the platform objects they held: once the agent is gone, every platform
// object has exactly the references and the registered notifiees it had before the agent came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/Agent.h"
#include "platform/host/LedPluginLoader.h"
#include "platform/qor/Activity.h"
#include "policy/Palette.h"
#include "tests/support/MountedChassis.h"

namespace Lumivar {
namespace {

using Test::MountedChassis;

// Bound to `n` without holding it; stands on nothing once `n` is destroyed.
class Watch : public Qor::NotifieeBase {
 public:
  explicit Watch(Qor::Notifier const* n) {
    notifierWeakIs(n);
    isRegisteredNotifieeIs(true);
  }
  bool gone() const { return notifierBase() == nullptr; }
};

// A platform object, what holds it before the agent exists, and who may hold it later.
struct Held {
  std::string name;
  Qor::Ptr<Qor::Notifier const> object;
  std::uint32_t references;  // the Ptr held here included
  std::size_t notifiees;
};

struct Platform {
  std::vector<Held> held;
  void add(std::string name, Qor::Ptr<Qor::Notifier const> o, std::uint32_t extra = 0) {
    std::uint32_t const refs = o->references() + extra;  // `o` is the Ptr kept here
    std::size_t const notifiees = o->notifieeCount();
    held.push_back({std::move(name), std::move(o), refs, notifiees});
  }
  // Its collection let go of it.
  void removed(std::string const& name) {
    for (auto& h : held)
      if (h.name == name) --h.references;
  }
};

TEST(AgentLifetime, DestroyingAStartedAgentReleasesEverythingItCreated) {
  MountedChassis m;
  Lumivar::Test::Chassis& c = m.chassis;
  for (char const* led :
       {"Ethernet1", "Ethernet2", "Fan1", "Fan2", "Fan3", "PowerSupply1", "PowerSupply2",
        "Linecard3", "Fabric1", "MultiFan", "MultiPowerSupply", "MultiLineCard", "MultiFabricCard",
        "Status1", "Active1", "Active2", "Nameless"})
    c.led(led);
  c.port("Ethernet1", true, Interface::linkUp);
  c.port("Ethernet2", true, Interface::linkUp);
  auto phy = c.phy("Phy1", "Ethernet1", Hardware::Phy::diagsModeNone);
  auto fan1 = c.fan("Fan1/1", "Fan1", Environment::Cooling::hwStatusOk);
  auto fan2 = c.fan("Fan2/1", "Fan2", Environment::Cooling::hwStatusOk);
  auto fan3 = c.fan("Fan3/1", "Fan3", Environment::Cooling::hwStatusOk);
  auto psu1 = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  auto psu2 = c.psu("PowerSupply2", Environment::Power::supplyStateOk);
  auto card = c.card("Linecard3", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  auto fabric = c.card("Fabric1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeFabric);
  auto operatorSet = c.ledSet("operator", 7);
  operatorSet->ledIs("Ethernet2", Led::LightSetting{});

  // The process-wide loader keeps the context an agent hands it (for plugins that ask later);
  // it starts without one so that what it holds afterwards is the agent's.
  auto loader = Led::DefaultPluginLoader();
  loader->pluginContextIs(nullptr);

  Platform p;
  p.add("ledConfig", c.ledConfig);
  p.add("system", c.system);
  p.add("beacon", c.beacon);
  p.add("operator", operatorSet);
  p.add("portConfigDir", c.portConfigDir);
  p.add("portStatusDir", c.portStatusDir);
  for (char const* port : {"Ethernet1", "Ethernet2"}) {
    Vemo::IntfId const id{Qor::String8(port)};
    p.add(std::string(port) + " config", c.portConfigDir->intfConfig(id));
    p.add(std::string(port) + " status", c.portStatusDir->intfStatus(id));
  }
  p.add("phys", c.phys);
  p.add("Phy1", phy);
  p.add("cooling", c.cooling);
  p.add("Fan1/1", fan1);
  p.add("Fan2/1", fan2);
  p.add("Fan3/1", fan3);
  p.add("power", c.power);
  p.add("PowerSupply1", psu1);
  p.add("PowerSupply2", psu2);
  p.add("cards", c.cards);
  p.add("Linecard3", card);
  p.add("Fabric1", fabric);
  p.add("thermostat", c.thermostat);
  p.add("redundancy", c.redundancy);
  p.add("ledHw", c.ledHw);
  for (auto it = c.ledHw->ledsMap().begin(); it; ++it)
    p.add("LED " + it->fwkKey().stringValue(), it->value());
  p.add("hardware cell", m.hwCell);
  p.add("entity manager's root", m.entityManager->root());

  // Units that arrive while the agent runs.
  Qor::Ptr<Environment::Cooling::FanStatus> fan9 = new Environment::Cooling::FanStatus("Fan9/1");
  Qor::Ptr<Hardware::Led::LedConfig> led9 = new Hardware::Led::LedConfig("Fan9");

  std::vector<std::pair<std::string, Qor::Ptr<Watch>>> watches;
  {
    Qor::Ptr<Agent> agent = m.startAgent();
    Qor::Ptr<PolicyStateMachine> sm = agent->policyStateMachine();
    ASSERT_TRUE(sm && sm->initialised());
    EXPECT_EQ(c.shows("Ethernet1"), *paletteValue("portLinkUpLight"));

    // The agent at work: values change, units come and go, a tray appears.
    c.status("Ethernet2", Interface::linkDown);
    fan2->hwStatusIs(Environment::Cooling::hwStatusFailed);
    card->stateIs(Hardware::Card::cardStateFailed);
    psu2->stateIs(Environment::Power::supplyStateFailed);
    c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingWarning);
    c.redundancy->hwModeIs(Redundancy::hwModeStandby);
    c.beacon->ledIs("Status1", Led::LightSetting{});
    operatorSet->priorityIs(3);
    phy->diagsModeIs(Hardware::Phy::diagsModePrbs);
    fan9->fanTrayNameIs("Fan9");
    fan9->hwStatusIs(Environment::Cooling::hwStatusOk);
    p.add("Fan9/1", fan9, 1);  // the cooling status holds it from here on
    c.cooling->fanIs(fan9);
    p.add("LED Fan9", led9, 1);
    c.ledHw->ledsIs(led9);
    c.cooling->fanDel("Fan3/1");
    p.removed("Fan3/1");
    c.ledHw->ledsDel("PowerSupply1");
    p.removed("LED PowerSupply1");
    c.power->powerSupplyDel("PowerSupply1");
    p.removed("PowerSupply1");
    Qor::Activity::main().runUntilIdle();
    EXPECT_EQ(c.shows("Fan9"), *paletteValue("fanOkLight"));

    watches.emplace_back("the agent", new Watch(agent.ptr()));
    ASSERT_TRUE(agent->fanTrayDir());
    watches.emplace_back("the fan-tray directory", new Watch(agent->fanTrayDir().ptr()));
    for (auto it = agent->fanTrayDir()->fanTrayMap().begin(); it; ++it)
      watches.emplace_back("tray " + it->name().stringValue(), new Watch(&*it));
    EXPECT_GE(watches.size(), 5u) << "the trays Fan1, Fan2 and Fan9 at least";
    for (auto const& [name, wrapper] :
         {std::pair{"multiLineCardLed", sm->multiLineCardLed()},
          std::pair{"multiFabricCardLed", sm->multiFabricCardLed()},
          std::pair{"multiPowerSupplyLed", sm->multiPowerSupplyLed()}}) {
      ASSERT_TRUE(wrapper) << name;
      watches.emplace_back(name, new Watch(wrapper.ptr()));
    }
    // The reactors hold what they watch: the counts above are not met while the agent lives.
    bool anyHeld = false;
    for (auto const& h : p.held) anyHeld |= h.object->references() != h.references;
    EXPECT_TRUE(anyHeld);
  }  // the last reference to the agent goes here
  Qor::Activity::main().runUntilIdle();

  for (auto const& [name, w] : watches) EXPECT_TRUE(w->gone()) << name << " outlived the agent";

  // What the agent handed the loader is all that is left of it: a context over the platform's
  // objects, which the host lets go of.
  auto context = loader->pluginContext();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->ledSet(), c.system);
  EXPECT_EQ(context->references(), 2u) << "held by the loader and here only";
  loader->pluginContextIs(nullptr);
  context = nullptr;

  for (auto const& h : p.held) {
    SCOPED_TRACE(h.name);
    EXPECT_EQ(h.object->references(), h.references);
    EXPECT_EQ(h.object->notifieeCount(), h.notifiees);
  }
}

}  // namespace
}  // namespace Lumivar
