/*
 * Wires a chassis to an agent on construction, takes the two apart again on destruction, and hands
 * out generic interfaces by passing the live objects to their type descriptors.
 */
#include "tests/agent/Wired.h"

#include "agent/TypeRegistration.h"
#include "platform/qor/ObjectText.h"

namespace Lumivar::Test {

void schemaLoaded() {
  static bool const loaded = [] {
    Schema::loadTimeInitialisation();
    return true;
  }();
  (void)loaded;
}

Wired::Wired() : agent(agentFactory("lumivar")) {
  schemaLoaded();
  wireAgent(*agent, c);
  Qor::objectRootIs("lumivar", agent);
}

Wired::~Wired() {
  Qor::objectRootDel("lumivar");
  // Cleared before the agent deletes the state machine, so that the chassis keeps no pointer to it
  // across the deletion.
  c.sm = nullptr;
  agent->policyStateMachineDel();
}

Qor::Ptr<Qor::GenericIf> Wired::agentIf(bool readOnly) const {
  return Agent::_fwkType()->genericIf_(agent, readOnly);
}

Qor::Ptr<Qor::GenericIf> Wired::smIf(bool readOnly) const {
  return PolicyStateMachine::_fwkType()->genericIf_(c.sm, readOnly);
}

Qor::Ptr<Qor::GenericIf> Wired::dirIf(bool readOnly) const {
  return FanTrayDir::_fwkType()->genericIf_(c.fanTrayDir, readOnly);
}

Qor::Ptr<Qor::GenericIf> Wired::trayIf(std::string const& name, bool readOnly) const {
  return FanTray::_fwkType()->genericIf_(c.fanTrayDir->fanTrayIs(name), readOnly);
}

}  // namespace Lumivar::Test
