/*
 * Keeps one list that ties each entity type name to a C++ type and to a cast test for it. The list
 * is built on first use and then only grows, and each query scans it from the front. entityIsA
 * runs the stored test and so accepts subclasses, while entityTypeName compares the exact type of
 * the object.
 */
#include "platform/kelm/EntityType.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/model/EntityTypes.h"
#include "platform/qor/Exception.h"

namespace Kelm {
namespace {

struct TypeEntry {
  Qor::String8 name;
  std::type_index type;
  std::function<bool(Qor::Entity const*)> isA;
};

using Registry = std::vector<TypeEntry>;
Registry platformTypes();

Registry& registry() {
  static Registry entries = platformTypes();
  return entries;
}

// The pointer leads into the registry's vector, so it must not be kept across a registration,
// which may move the entries.
TypeEntry const* byName(Qor::String8 const& name) {
  for (auto const& e : registry())
    if (e.name == name) return &e;
  return nullptr;
}

std::string demangled(char const* mangled) {
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter. When it fails, the
  // mangled name is used instead.
  std::unique_ptr<char, void (*)(void*)> s(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                           std::free);
  return status == 0 && s ? std::string(s.get()) : std::string(mangled);
}

template <class T>
TypeEntry frameworkType(char const* name) {
  return {name, typeid(T),
          [](Qor::Entity const* e) { return dynamic_cast<T const*>(e) != nullptr; }};
}

// Built when the registry is first used, so that no order of static initialisation matters: the
// framework's own types, then every type the data model names.
Registry platformTypes() {
  Registry types = {frameworkType<Qor::Entity>("Qor::Entity"), frameworkType<Qor::Dir>("Qor::Dir")};
  // Appended directly, because entityTypeIs would call registry() again while its static list is
  // still being built.
  for (Model::EntityTypeName const& t : Model::entityTypes())
    types.push_back({t.name, t.type, t.isA});
  return types;
}

}  // namespace

namespace detail {
void entityTypeIs(Qor::String8 const& name, std::type_index type,
                  std::function<bool(Qor::Entity const*)> isA) {
  for (auto const& e : registry()) {
    // The same pair must be recognised before the two conflict tests, which it would also match.
    // With "A" registered for X, "A" for X returns quietly, "A" for Y fails on the name, and "B"
    // for X fails on the type.
    if (e.name == name && e.type == type) return;
    if (e.name == name) {
      Qor::throwRangeException(Qor::format(
          "entity type name \"%s\" is already registered for %s, cannot register it for %s",
          name.c_str(), demangled(e.type.name()).c_str(), demangled(type.name()).c_str()));
    }
    if (e.type == type) {
      Qor::throwRangeException(
          Qor::format("%s is already registered as \"%s\", cannot register it as \"%s\"",
                      demangled(type.name()).c_str(), e.name.c_str(), name.c_str()));
    }
  }
  registry().push_back({name, type, std::move(isA)});
}
}  // namespace detail

bool isEntityTypeName(Qor::String8 const& name) { return byName(name) != nullptr; }

bool entityIsA(Qor::Entity const* entity, Qor::String8 const& name) {
  if (!entity) return false;
  TypeEntry const* e = byName(name);
  return e && e->isA(entity);
}

Qor::String8 entityTypeName(Qor::Entity const* entity) {
  if (!entity) return "null";
  // On a dereferenced pointer, typeid gives the object's own class, not Qor::Entity; a null
  // pointer would make it throw, hence the test above. An object of an unregistered subclass is
  // therefore reported as unregistered, even where entityIsA accepts it under its base's name.
  std::type_index const type(typeid(*entity));
  for (auto const& e : registry())
    if (e.type == type) return e.name;
  return "unregistered type " + demangled(type.name());
}

std::vector<Qor::String8> entityTypeNames() {
  std::vector<Qor::String8> names;
  for (auto const& e : registry()) names.push_back(e.name);
  return names;
}

}  // namespace Kelm
