#include "schema/TypeRegistration.h"

#include "agent/Agent.h"
#include "platform/host/HostTypes.h"
#include "platform/qor/Registration.h"
#include "policy/Palette.h"
#include "schema/FanTrayGenericIf.h"
#include "schema/PolicyStateMachineGenericIf.h"
#include "schema/Schema.h"

namespace Lumivar {
namespace {

Qor::QorType* fanTrayType = nullptr;
Qor::QorType* fanTrayDirType = nullptr;
Qor::QorType* policyStateMachineType = nullptr;
Agent::_Type* agentType = nullptr;

bool registered = false;

Qor::AttrCache<std::size(Schema::FanTrayAttrs::kRows)> fanTrayCache;
Qor::AttrCache<std::size(Schema::FanTrayDirAttrs::kRows)> fanTrayDirCache;
Qor::AttrCache<std::size(Schema::PolicyStateMachineAttrs::kRows)> policyStateMachineCache;
Qor::AttrCache<std::size(Schema::AgentAttrs::kRows)> agentCache;

template <std::size_t N>
void registerType(Qor::QorType* type, std::size_t size, bool entity,
                  std::span<Qor::ParamRow const> constructorArgs,
                  Qor::AttrRow const* const (&rows)[N]) {
  Qor::IntrospectionReactor& reactor = Qor::introspectionReactor();
  reactor.typeIs(type, type->base());
  type->objectSizeIs(size);
  if (entity) type->isEntityIs(true);
  type->hasGenericIfIs(true);
  for (Qor::ParamRow const& arg : constructorArgs) type->constructorArgEnq(arg.name, arg.typeName);
  if (entity) Qor::attrsInherit(type);
  for (Qor::AttrRow const* row : rows) Qor::attrRegister(type, *row);
  reactor.scopeEnd();
}

}  // namespace

void typeRegistration() {
  if (registered) return;
  Qor::IntrospectionReactor& reactor = Qor::introspectionReactor();
  if (!reactor.activeHandler()) return;
  registered = true;

  AgentBase::cAgentType();
  Agent::_Type* agent = Agent::_fwkType();
  Qor::QorType* tray = FanTray::_fwkType();
  Qor::QorType* dir = FanTrayDir::_fwkType();
  Qor::QorType* sm = PolicyStateMachine::_fwkType();
  Qor::entityType();

  reactor.namespaceIs("Lumivar");
  registerType(tray, sizeof(FanTray), true, Schema::kNameParam, Schema::FanTrayAttrs::kRows);
  registerType(dir, sizeof(FanTrayDir), true, Schema::kNameParam, Schema::FanTrayDirAttrs::kRows);
  registerType(sm, sizeof(PolicyStateMachine), false, Schema::kStateMachineInputs,
               Schema::PolicyStateMachineAttrs::kRows);
  registerType(agent, sizeof(Agent), true, Schema::kNameParam, Schema::AgentAttrs::kRows);
  reactor.scopeEnd();
}

// --- Type objects -------------------------------------------------------------------------------

Qor::QorType* FanTray::_fwkType() {
  return Qor::typeOnFirstUse(fanTrayType, typeRegistration, [] {
    return new Qor::GenericIfType<FanTray>("FanTray", Qor::entityType());
  });
}
Qor::QorType* FanTray::fwkType() const { return _fwkType(); }

Qor::QorType* FanTrayDir::_fwkType() {
  return Qor::typeOnFirstUse(fanTrayDirType, typeRegistration, [] {
    return new Qor::GenericIfType<FanTrayDir>("FanTrayDir", Qor::entityType());
  });
}
Qor::QorType* FanTrayDir::fwkType() const { return _fwkType(); }

Qor::QorType* PolicyStateMachine::_fwkType() {
  return Qor::typeOnFirstUse(policyStateMachineType, typeRegistration, [] {
    return new Qor::GenericIfType<PolicyStateMachine>("PolicyStateMachine", nullptr);
  });
}

Agent::_Type::_Type() : QorType("Agent", AgentBase::cAgentType()) {}

Agent::_Type* Agent::_fwkType() {
  return Qor::typeOnFirstUse(agentType, typeRegistration, [] { return new _Type; });
}

// --- Load time ----------------------------------------------------------------------------------

namespace Schema {

Qor::QorAttr* descriptor(AttrRow const& row) {
  if (Qor::QorAttr* a = fanTrayCache.of(row)) return a;
  if (Qor::QorAttr* a = fanTrayDirCache.of(row)) return a;
  if (Qor::QorAttr* a = policyStateMachineCache.of(row)) return a;
  return agentCache.of(row);
}

void loadTimeInitialisation() {
  Qor::typeIs("Lumivar::FanTray", FanTray::_fwkType());
  fanTrayCache.fill(FanTray::_fwkType(), FanTrayAttrs::kRows);
  Qor::typeIs("Lumivar::FanTrayDir", FanTrayDir::_fwkType());
  fanTrayDirCache.fill(FanTrayDir::_fwkType(), FanTrayDirAttrs::kRows);
  Qor::typeIs("Lumivar::PolicyStateMachine", PolicyStateMachine::_fwkType());
  policyStateMachineCache.fill(PolicyStateMachine::_fwkType(), PolicyStateMachineAttrs::kRows);
  Qor::typeIs("Lumivar::Agent", Agent::_fwkType());
  agentCache.fill(Agent::_fwkType(), AgentAttrs::kRows);
  typeRegistration();
  paletteDefaultsIs();
}

}  // namespace Schema

}  // namespace Lumivar
