/*
 * Registers schema types and their attribute rows with Qor, then keeps the descriptors found for
 * those rows in four file-local caches, one per type. The fills look rows up in a type and
 * descriptor reads the caches, so the fills have to run before descriptor can find anything.
 */
#include "schema/TypeRegistration.h"

#include "platform/qor/Registration.h"
#include "schema/FanTrayGenericIf.h"
#include "schema/PolicyStateMachineGenericIf.h"

namespace Lumivar::Schema {
namespace {

// Each cache takes its size from its row table at compile time, so a longer table needs no change
// here.
Qor::AttrCache<std::size(FanTrayAttrs::kRows)> fanTrayCache;
Qor::AttrCache<std::size(FanTrayDirAttrs::kRows)> fanTrayDirCache;
Qor::AttrCache<std::size(PolicyStateMachineAttrs::kRows)> policyStateMachineCache;
Qor::AttrCache<std::size(AgentAttrs::kRows)> agentCache;

}  // namespace

void typeRegister(Qor::QorType* type, std::size_t size, bool entity,
                  std::span<ParamRow const> constructorArgs, std::span<AttrRow const* const> rows) {
  Qor::IntrospectionReactor& reactor = Qor::introspectionReactor();
  reactor.typeIs(type, type->base());
  type->objectSizeIs(size);
  // The flag is only set, never cleared: passing false leaves it as the type had it.
  if (entity) type->isEntityIs(true);
  type->hasGenericIfIs(true);
  for (ParamRow const& arg : constructorArgs) type->constructorArgEnq(arg.name, arg.typeName);
  if (entity) Qor::attrsInherit(type);
  for (AttrRow const* row : rows) Qor::attrRegister(type, *row);
  // Closes what typeIs opened above; an early return in between would skip it.
  reactor.scopeEnd();
}

void policyTypesLoad() {
  Qor::typeIs("Lumivar::FanTray", FanTray::_fwkType());
  FanTray::_fwkType()->genericIfFactoryIs(&Qor::genericIfOfType<FanTray>);
  fanTrayCache.fill(FanTray::_fwkType(), FanTrayAttrs::kRows);
  Qor::typeIs("Lumivar::FanTrayDir", FanTrayDir::_fwkType());
  FanTrayDir::_fwkType()->genericIfFactoryIs(&Qor::genericIfOfType<FanTrayDir>);
  fanTrayDirCache.fill(FanTrayDir::_fwkType(), FanTrayDirAttrs::kRows);
  Qor::typeIs("Lumivar::PolicyStateMachine", PolicyStateMachine::_fwkType());
  PolicyStateMachine::_fwkType()->genericIfFactoryIs(&Qor::genericIfOfType<PolicyStateMachine>);
  policyStateMachineCache.fill(PolicyStateMachine::_fwkType(), PolicyStateMachineAttrs::kRows);
}

void agentDescriptorsFill(Qor::QorType const* agentType) {
  agentCache.fill(agentType, AgentAttrs::kRows);
}

// The first non-null answer wins; the agent's cache comes last and its answer is returned
// unchecked, null included.
Qor::QorAttr* descriptor(AttrRow const& row) {
  if (Qor::QorAttr* a = fanTrayCache.of(row)) return a;
  if (Qor::QorAttr* a = fanTrayDirCache.of(row)) return a;
  if (Qor::QorAttr* a = policyStateMachineCache.of(row)) return a;
  return agentCache.of(row);
}

}  // namespace Lumivar::Schema
