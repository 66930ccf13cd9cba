/*
 * Builds and tears down the world that one fuzz input acts on. The constructor fills a test
 * chassis with LEDs, ports and hardware, wires the agent to it, adds trays, initialises the state
 * machine if asked and last of all publishes the agent as an object root; the destructor starts by
 * undoing that last step. The schema registration and the name list outlive a world: both rest on
 * function-local statics, made on first use and shared by later inputs in the process.
 */
#include "fuzz/FuzzWorld.h"

#include "agent/TypeRegistration.h"
#include "platform/qor/Activity.h"
#include "platform/qor/ObjectText.h"
#include "platform/qor/Trace.h"

namespace Lumivar::Fuzz {

void schemaLoaded() {
  // The static's initialiser runs the lambda on the first call alone, so LLVMFuzzerInitialize and
  // each FuzzWorld can both call this.
  static bool const loaded = [] {
    Schema::loadTimeInitialisation();
    Qor::traceSinkIs([](Qor::TraceRecord const&) {});
    return true;
  }();
  (void)loaded;
}

std::vector<std::string> const& FuzzWorld::names() {
  static std::vector<std::string> const all = {"Ethernet1",
                                               "Ethernet2/1",
                                               "Phy1",
                                               "Fan1/1",
                                               "Fan2/1",
                                               "Fan1",
                                               "Fan2",
                                               "PowerSupply1",
                                               "Linecard3",
                                               "Fabric1",
                                               "Status1",
                                               "Active1",
                                               "Active2",
                                               "MultiFan",
                                               "MultiLineCard",
                                               "MultiFabricCard",
                                               "MultiPowerSupply",
                                               "system",
                                               "beacon",
                                               "fanTrayDir",
                                               "",
                                               "Unknown7",
                                               "odd]\"name\\"};
  return all;
}

FuzzWorld::FuzzWorld(bool initialised) : agent(agentFactory("lumivar")) {
  schemaLoaded();
  for (char const* led : {"Ethernet1", "Ethernet2/1", "Fan1", "Fan2", "PowerSupply1", "Linecard3",
                          "Fabric1", "Status1", "Active1", "Active2", "MultiFan", "MultiLineCard",
                          "MultiFabricCard", "MultiPowerSupply", "Unknown7"})
    c.led(led);
  c.port("Ethernet1", true, Interface::linkUp);
  c.port("Ethernet2/1", true, Interface::linkDown);
  c.phy("Phy1", "Ethernet1", Hardware::Phy::diagsModeNone);
  c.fan("Fan1/1", "Fan1", Environment::Cooling::hwStatusOk);
  c.fan("Fan2/1", "Fan2", Environment::Cooling::hwStatusFailed);
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.card("Linecard3", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.card("Fabric1", Hardware::Card::cardStateFailed, Hardware::Card::cardTypeFabric);

  Test::wireAgent(*agent, c);
  // Trays whose names the writer must quote, or that are empty.
  for (char const* tray : {"odd]\"name\\", ""}) c.fanTrayDir->fanTrayIs(tray);
  // Comes after the wiring and the trays, so that the state machine is initialised over a complete
  // chassis.
  if (initialised) c.sm->initialisedIs(true);
  Qor::objectRootIs("lumivar", agent);
}

FuzzWorld::~FuzzWorld() {
  Qor::objectRootDel("lumivar");
  // Work an input left on the activity (a doInit's mount completion) runs while all is alive.
  Qor::Activity::main().runUntilIdle();
  // Drops the chassis's reference before the agent deletes the state machine, and only after
  // runUntilIdle() has run work that may still need it.
  c.sm = nullptr;
  agent->policyStateMachineDel();
}

}  // namespace Lumivar::Fuzz
