// A small wired chassis for the fuzz targets: an agent holding every input of a test chassis,
// its fan-tray directory and a state machine over them, registered as the object root
// "lumivar", with a few objects of every kind (ports, a PHY, fans in two trays, a supply, a
// line card and a fabric card, an LED of every class, trays with names to quote).
//
//   Lumivar::Fuzz::schemaLoaded();
//   Lumivar::Fuzz::FuzzWorld w(true);     // the state machine initialised: handlers write LEDs
//   w.agent->policyStateMachine();
//
// names() are the keys the world holds (LEDs, ports, fans, trays, supplies, cards, sets), for
// inputs that pick a key by number. Destroying the world removes the root and every object.
#pragma once

#include <string>
#include <vector>

#include "agent/Agent.h"
#include "tests/support/MountedChassis.h"

namespace Lumivar::Fuzz {

// Registers the four types as loading the agent library does (once per process), and sends
// every trace record nowhere.
void schemaLoaded();

struct FuzzWorld {
  explicit FuzzWorld(bool initialised);
  ~FuzzWorld();
  FuzzWorld(FuzzWorld const&) = delete;
  FuzzWorld& operator=(FuzzWorld const&) = delete;

  Test::Chassis c;
  Qor::Ptr<Agent> agent;

  static std::vector<std::string> const& names();
};

}  // namespace Lumivar::Fuzz
