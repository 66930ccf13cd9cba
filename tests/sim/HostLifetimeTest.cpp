// The host's end releases the chassis it started an agent on: the process's LED plugin loader
// keeps the context the agent handed it (over the chassis's LED set, LED configuration and
// entity manager) until the host that started that agent ends. Before, the loader held the
// whole chassis until the process exited (valgrind called it possibly lost).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/host/LedPluginLoader.h"
#include "tools/sim/Simulator.h"

namespace Lumivar::Sim {
namespace {

struct Started {
  Started() : sim(options(), out, err) {
    std::istringstream in("ledset system 10\nledset beacon 5\nled Status1\nstart\n");
    ok = sim.runStream(in, "t.lsim", Simulator::OnError::Stop);
  }
  static SimulatorOptions options() {
    SimulatorOptions o;
    o.agentPath = AgentHost::defaultAgentPath();
    return o;
  }
  std::ostringstream out;
  std::ostringstream err;
  Simulator sim;
  bool ok = false;
};

TEST(SimHost, TheHostsEndTakesBackThePluginContextOverItsChassis) {
  if (!std::filesystem::exists(AgentHost::defaultAgentPath()))
    GTEST_SKIP() << "no agent library built at " << AgentHost::defaultAgentPath();
  auto loader = Led::DefaultPluginLoader();

  auto first = std::make_unique<Started>();
  ASSERT_TRUE(first->ok) << first->err.str();
  Qor::Ptr<Led::Set> firstSystem = first->sim.chassis().ledSet("system");
  ASSERT_TRUE(loader->pluginContext());
  EXPECT_EQ(loader->pluginContext()->ledSet(), firstSystem);

  auto second = std::make_unique<Started>();
  ASSERT_TRUE(second->ok) << second->err.str();
  Qor::Ptr<Led::Set> secondSystem = second->sim.chassis().ledSet("system");
  EXPECT_EQ(loader->pluginContext()->ledSet(), secondSystem);

  // The first host ends: the context is the second agent's, and stays.
  first.reset();
  ASSERT_TRUE(loader->pluginContext());
  EXPECT_EQ(loader->pluginContext()->ledSet(), secondSystem);
  EXPECT_EQ(firstSystem->references(), 1u) << "nothing but this test holds the first chassis";

  second.reset();
  EXPECT_FALSE(loader->pluginContext());
  EXPECT_EQ(secondSystem->references(), 1u);
}

}  // namespace
}  // namespace Lumivar::Sim
