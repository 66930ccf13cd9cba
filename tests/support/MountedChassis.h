// A test chassis placed in a state database at the paths the agent mounts, and an agent
// host stand-in: create the agent, doInit, complete the mounts on the activity.
//
//   Lumivar::Test::MountedChassis m;
//   m.chassis.led("Status1");
//   auto agent = m.startAgent();    // agentFactory, doInit, run the activity until idle
//   agent->policyStateMachine()->initialised();
#pragma once

#include "agent/Agent.h"
#include "platform/kelm/EntityManager.h"
#include "tests/support/Chassis.h"

namespace Lumivar::Test {

struct MountedChassis {
  MountedChassis();

  Chassis chassis;
  Qor::Ptr<Kelm::EntityManager> entityManager;
  Qor::Ptr<Qor::Dir> hwCell;

  // A new agent with its host attributes set (entity manager, the chassis's redundancy status
  // unless `withRedundancy` is false).
  Qor::Ptr<Agent> newAgent(bool withRedundancy = true) const;
  // newAgent(), doInit(), then the activity until idle.
  Qor::Ptr<Agent> startAgent(bool withRedundancy = true) const;
};

// Wires `agent` to `c` without a state database: every input through its setter, the fan-tray
// directory "fanTrayDir" (kept in c.fanTrayDir), and a state machine over the same objects
// (kept in c.sm, not initialised, so no handler has written anything yet).
void wireAgent(Agent& agent, Chassis& c);

}  // namespace Lumivar::Test
