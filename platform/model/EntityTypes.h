// Model::entityTypes(): the entity types of the platform data model, each with its name, for the
// registries above the model (the state database's entity type names, Kelm::entityTypeIs).
//
//   for (Model::EntityTypeName const& t : Model::entityTypes()) registry.add(t.name, t.type);
//
// Every entity type the model declares is listed once, bases before the types derived from
// them; the name is the type's qualified C++ name ("Interface::EthPhyIntfStatus").
#pragma once

#include <span>
#include <typeindex>

#include "platform/qor/Entity.h"

namespace Model {

struct EntityTypeName {
  char const* name;
  std::type_index type;
  // Whether an entity is of this type or derives from it.
  bool (*isA)(Qor::Entity const*);
};

std::span<EntityTypeName const> entityTypes();

}  // namespace Model
