// The steps of registering the agent's types that the schema states: one type with its rows, the
// policy's three types at load time, and the descriptor cache of every row.
//
//   Lumivar::Schema::typeRegister(tray, sizeof(FanTray), true, kNameParam, FanTrayAttrs::kRows);
//   Lumivar::Schema::policyTypesLoad();            // tree entries, generic access, descriptors
//   Lumivar::Schema::descriptor(FanTrayAttrs::kFanStatus);   // the cached descriptor
//
// The routine that runs them for all four types, the agent's included, and the library's
// load-time initialisation are the agent's (agent/TypeRegistration.h).
#pragma once

#include <cstddef>
#include <span>

#include "platform/qor/Type.h"
#include "schema/Schema.h"

namespace Lumivar::Schema {

// Announces `type` with its base, gives it its object size, the entity flag (when `entity`) and
// generic access, its constructor arguments, for an entity the base's attributes again, then its
// own rows in order, and ends its scope.
void typeRegister(Qor::QorType* type, std::size_t size, bool entity,
                  std::span<ParamRow const> constructorArgs, std::span<AttrRow const* const> rows);

// For FanTray, FanTrayDir and PolicyStateMachine in this order: the entry in the type tree
// ("Lumivar::FanTray", ...), the generic interface of its instances and the lookup of its rows
// into the descriptor cache.
void policyTypesLoad();
// The lookup of the agent's rows in `agentType` into the descriptor cache.
void agentDescriptorsFill(Qor::QorType const* agentType);

}  // namespace Lumivar::Schema
