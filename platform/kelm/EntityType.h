// The state database's names of entity types: "Led::Config", "Qor::Dir", ...
//
//   Kelm::entityTypeIs<Led::Config>("Led::Config");        // done for every platform type
//   Kelm::entityIsA(entity, "Qor::Dir");                   // true for a Qor::Dir or a subclass
//   Kelm::entityTypeName(entity);                          // "Led::Config"
//
// A mount names the type it expects as a string; the database checks it against the C++ type
// of the entity at the path, so a name can never disagree with the object it describes. The
// framework's own types (Qor::Entity, Qor::Dir) and every type of the platform data model are
// registered before first use; hosts and agents may register theirs.
//
// Contract:
// - A name names one C++ type; registering the same pair again changes nothing, registering a
//   name for another type (or a type under a second name) raises Qor::RangeException.
// - entityIsA(e, name) is true when `e` is of the named type or derives from it; false for a
//   null entity or an unknown name.
// - entityTypeName(e) is the name registered for e's exact type, otherwise
//   "unregistered type <C++ name>".
#pragma once

#include <functional>
#include <typeindex>
#include <vector>

#include "platform/qor/Entity.h"

namespace Kelm {

namespace detail {
void entityTypeIs(Qor::String8 const& name, std::type_index type,
                  std::function<bool(Qor::Entity const*)> isA);
}

template <class T>
void entityTypeIs(Qor::String8 const& name) {
  static_assert(std::is_base_of_v<Qor::Entity, T>, "only entity types have entity type names");
  detail::entityTypeIs(name, typeid(T),
                       [](Qor::Entity const* e) { return dynamic_cast<T const*>(e) != nullptr; });
}

bool isEntityTypeName(Qor::String8 const& name);
bool entityIsA(Qor::Entity const* entity, Qor::String8 const& name);
Qor::String8 entityTypeName(Qor::Entity const* entity);
// Every registered name, in registration order.
std::vector<Qor::String8> entityTypeNames();

}  // namespace Kelm
