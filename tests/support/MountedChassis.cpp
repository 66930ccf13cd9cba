/*
 * Gives tests an agent with its inputs in place, in one of two ways. The constructor enters the
 * chassis objects in an entity manager, where an agent from newAgent() or startAgent() looks them
 * up by path. wireAgent() uses no paths and hands the objects of a Chassis straight to the agent's
 * setters.
 */
#include "tests/support/MountedChassis.h"

#include "platform/qor/Activity.h"

namespace Lumivar::Test {

MountedChassis::MountedChassis()
    : entityManager(new Kelm::EntityManager), hwCell(new Qor::Dir("cell")) {
  Chassis& c = chassis;
  entityManager->entityIs("led/config", c.ledConfig);
  entityManager->entityIs("hardware/led/config", c.ledHw);
  // Both slice directories are new and empty, and the chassis keeps no pointer to them; its own
  // port directories go in under "all".
  entityManager->entityIs("interface/config/eth/phy/slice", new Qor::Dir("slice"));
  entityManager->entityIs("interface/config/eth/phy/all", c.portConfigDir);
  entityManager->entityIs("interface/status/eth/phy/slice", new Qor::Dir("slice"));
  entityManager->entityIs("interface/status/eth/phy/all", c.portStatusDir);
  entityManager->entityIs("environment/cooling/status", c.cooling);
  entityManager->entityIs("environment/power/status", c.power);
  entityManager->entityIs("hardware/card/status", c.cards);
  entityManager->entityIs("environment/thermostat/status", c.thermostat);
  entityManager->entityIs("hardware/cell", hwCell);
  entityManager->entityIs("hardware/phy/status/generic/all", c.phys);
}

// Stops short of doInit(), so a test can still set attributes on the agent before it initialises.
Qor::Ptr<Agent> MountedChassis::newAgent(bool withRedundancy) const {
  Qor::Ptr<Agent> agent = agentFactory("lumivar");
  agent->entityManagerIs(entityManager);
  if (withRedundancy) agent->redundancyStatusIs(chassis.redundancy);
  return agent;
}

Qor::Ptr<Agent> MountedChassis::startAgent(bool withRedundancy) const {
  Qor::Ptr<Agent> agent = newAgent(withRedundancy);
  agent->doInit();
  Qor::Activity::main().runUntilIdle();
  return agent;
}

void wireAgent(Agent& agent, Chassis& c) {
  agent.ledConfigIs(c.ledConfig);
  agent.ledSystemSetIs(c.system);
  agent.ledBeaconSetIs(c.beacon);
  agent.ledHwConfigIs(c.ledHw);
  agent.fanStatusIs(c.cooling);
  agent.portConfigIs(c.portConfigDir);
  agent.portStatusIs(c.portStatusDir);
  agent.powerStatusIs(c.power);
  agent.cardStatusIs(c.cards);
  agent.thermostatStatusIs(c.thermostat);
  agent.phyStatusDirIs(c.phys);
  agent.supervisorRedundancyStatusIs(c.redundancy);
  agent.fanTrayDirIs("fanTrayDir");
  // The setter above takes a name, so the directory itself is read back from the agent. This has
  // to precede the next statement, which passes c.fanTrayDir to the state machine.
  c.fanTrayDir = agent.fanTrayDir();
  c.sm = agent.policyStateMachineIs(c.system, c.portConfigDir, c.portStatusDir, c.cooling, c.power,
                                    c.thermostat, c.ledConfig, c.redundancy, c.ledHw, c.cards,
                                    c.phys, c.fanTrayDir);
}

}  // namespace Lumivar::Test
