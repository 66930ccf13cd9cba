#include "platform/kelm/EntityType.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/model/Model.h"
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

TypeEntry const* byName(Qor::String8 const& name) {
  for (auto const& e : registry())
    if (e.name == name) return &e;
  return nullptr;
}

std::string demangled(char const* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> s(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                           std::free);
  return status == 0 && s ? std::string(s.get()) : std::string(mangled);
}

template <class T>
TypeEntry platformType(char const* name) {
  return {name, typeid(T),
          [](Qor::Entity const* e) { return dynamic_cast<T const*>(e) != nullptr; }};
}

// Built when the registry is first used, so that no order of static initialisation matters.
Registry platformTypes() {
  return {
      platformType<Qor::Entity>("Qor::Entity"),
      platformType<Qor::Dir>("Qor::Dir"),
      platformType<Interface::Intf>("Interface::Intf"),
      platformType<Interface::IntfConfig>("Interface::IntfConfig"),
      platformType<Interface::EthIntfConfig>("Interface::EthIntfConfig"),
      platformType<Interface::EthPhyIntfConfig>("Interface::EthPhyIntfConfig"),
      platformType<Interface::AllEthPhyIntfConfigDir>("Interface::AllEthPhyIntfConfigDir"),
      platformType<Interface::IntfStatus>("Interface::IntfStatus"),
      platformType<Interface::EthIntfStatus>("Interface::EthIntfStatus"),
      platformType<Interface::EthPhyIntfStatus>("Interface::EthPhyIntfStatus"),
      platformType<Interface::AllEthPhyIntfStatusDir>("Interface::AllEthPhyIntfStatusDir"),
      platformType<Hardware::Phy::PhyStatus>("Hardware::Phy::PhyStatus"),
      platformType<Hardware::Phy::StatusPtrDir>("Hardware::Phy::StatusPtrDir"),
      platformType<Environment::Cooling::FanStatus>("Environment::Cooling::FanStatus"),
      platformType<Environment::Cooling::Status>("Environment::Cooling::Status"),
      platformType<Environment::Power::SupplyStatus>("Environment::Power::SupplyStatus"),
      platformType<Environment::Power::Status>("Environment::Power::Status"),
      platformType<Hardware::Card::CardStatus>("Hardware::Card::CardStatus"),
      platformType<Hardware::Card::Status>("Hardware::Card::Status"),
      platformType<Environment::Thermostat::Status>("Environment::Thermostat::Status"),
      platformType<Redundancy::RedundancyStatus>("Redundancy::RedundancyStatus"),
      platformType<Led::Set>("Led::Set"),
      platformType<Led::Config>("Led::Config"),
      platformType<Led::LightSettingWrapper>("Led::LightSettingWrapper"),
      platformType<Hardware::Led::LedConfig>("Hardware::Led::LedConfig"),
      platformType<Hardware::Led::LedSystemConfigDir>("Hardware::Led::LedSystemConfigDir"),
  };
}

}  // namespace

namespace detail {
void entityTypeIs(Qor::String8 const& name, std::type_index type,
                  std::function<bool(Qor::Entity const*)> isA) {
  for (auto const& e : registry()) {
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
