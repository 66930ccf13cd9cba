/*
 * Creates the agent's type object and announces the agent's and the policy's types to the
 * introspection reactor. The routine and the type getters call into each other: a getter hands the
 * routine to typeOnFirstUse, and the routine's body calls the getters, with `registered` stopping
 * the recursion.
 */
#include "agent/TypeRegistration.h"

#include "agent/Agent.h"
#include "platform/host/HostTypes.h"
#include "platform/qor/Registration.h"
#include "policy/Palette.h"
#include "schema/TypeRegistration.h"

namespace Lumivar {
namespace {

Agent::_Type* agentType = nullptr;

bool registered = false;

void registration() {
  if (registered) return;
  Qor::IntrospectionReactor& reactor = Qor::introspectionReactor();
  if (!reactor.activeHandler()) return;
  // Set before the getters below are called, because a getter can run this routine again; the
  // nested call then returns at the first test.
  registered = true;

  AgentBase::cAgentType();
  Agent::_Type* agent = Agent::_fwkType();
  Qor::QorType* tray = FanTray::_fwkType();
  Qor::QorType* dir = FanTrayDir::_fwkType();
  Qor::QorType* sm = PolicyStateMachine::_fwkType();
  Qor::entityType();

  reactor.namespaceIs("Lumivar");
  Schema::typeRegister(tray, sizeof(FanTray), true, Schema::kNameParam,
                       Schema::FanTrayAttrs::kRows);
  Schema::typeRegister(dir, sizeof(FanTrayDir), true, Schema::kNameParam,
                       Schema::FanTrayDirAttrs::kRows);
  Schema::typeRegister(sm, sizeof(PolicyStateMachine), false, Schema::kStateMachineInputs,
                       Schema::PolicyStateMachineAttrs::kRows);
  Schema::typeRegister(agent, sizeof(Agent), true, Schema::kNameParam, Schema::AgentAttrs::kRows);
  reactor.scopeEnd();
}

// Every type object runs the routine on first use, also before the load-time initialisation.
struct Installed {
  Installed() { typeRegistrationIs(&registration); }
};
Installed const installed;

}  // namespace

// --- The agent's type object --------------------------------------------------------------------

Agent::_Type::_Type() : QorType("Agent", AgentBase::cAgentType()) {}

Agent::_Type* Agent::_fwkType() {
  return Qor::typeOnFirstUse(agentType, typeRegistration, [] { return new _Type; });
}

// --- Load time ----------------------------------------------------------------------------------

namespace Schema {

void loadTimeInitialisation() {
  // Repeats what `installed` does, because static objects in different source files have no fixed
  // construction order and the load-time object may get here first.
  typeRegistrationIs(&registration);
  policyTypesLoad();
  Qor::typeIs("Lumivar::Agent", Agent::_fwkType());
  agentDescriptorsFill(Agent::_fwkType());
  // Returns at once if a getter called above has already run the body.
  typeRegistration();
  paletteDefaultsIs();
}

}  // namespace Schema

}  // namespace Lumivar
