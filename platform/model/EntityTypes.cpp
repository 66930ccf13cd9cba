/*
 * Builds the table that ties each listed model type to its name, its type index and a test for
 * membership. The table is filled on the first call and then shared by all callers.
 */
#include "platform/model/EntityTypes.h"

#include "platform/model/Model.h"

namespace Model {
namespace {

// The index identifies exactly T, while the test also accepts types derived from it: an
// EthPhyIntfStatus passes the test of Interface::IntfStatus, though its own index differs. A null
// entity gives false. The lambda captures nothing, which lets it convert to the plain function
// pointer the entry holds.
template <class T>
EntityTypeName named(char const* name) {
  return {name, typeid(T),
          [](Qor::Entity const* e) { return dynamic_cast<T const*>(e) != nullptr; }};
}

}  // namespace

std::span<EntityTypeName const> entityTypes() {
  // Being static, the array outlives the call, so the returned span stays valid. Each name is
  // typed by hand beside its type, and the compiler doesn't check that they agree.
  static EntityTypeName const types[] = {
      named<Interface::Intf>("Interface::Intf"),
      named<Interface::IntfConfig>("Interface::IntfConfig"),
      named<Interface::EthIntfConfig>("Interface::EthIntfConfig"),
      named<Interface::EthPhyIntfConfig>("Interface::EthPhyIntfConfig"),
      named<Interface::AllEthPhyIntfConfigDir>("Interface::AllEthPhyIntfConfigDir"),
      named<Interface::IntfStatus>("Interface::IntfStatus"),
      named<Interface::EthIntfStatus>("Interface::EthIntfStatus"),
      named<Interface::EthPhyIntfStatus>("Interface::EthPhyIntfStatus"),
      named<Interface::AllEthPhyIntfStatusDir>("Interface::AllEthPhyIntfStatusDir"),
      named<Hardware::Phy::PhyStatus>("Hardware::Phy::PhyStatus"),
      named<Hardware::Phy::StatusPtrDir>("Hardware::Phy::StatusPtrDir"),
      named<Environment::Cooling::FanStatus>("Environment::Cooling::FanStatus"),
      named<Environment::Cooling::Status>("Environment::Cooling::Status"),
      named<Environment::Power::SupplyStatus>("Environment::Power::SupplyStatus"),
      named<Environment::Power::Status>("Environment::Power::Status"),
      named<Hardware::Card::CardStatus>("Hardware::Card::CardStatus"),
      named<Hardware::Card::Status>("Hardware::Card::Status"),
      named<Environment::Thermostat::Status>("Environment::Thermostat::Status"),
      named<Redundancy::RedundancyStatus>("Redundancy::RedundancyStatus"),
      named<Led::Set>("Led::Set"),
      named<Led::Config>("Led::Config"),
      named<Led::LightSettingWrapper>("Led::LightSettingWrapper"),
      named<Hardware::Led::LedConfig>("Hardware::Led::LedConfig"),
      named<Hardware::Led::LedSystemConfigDir>("Hardware::Led::LedSystemConfigDir"),
  };
  return types;
}

}  // namespace Model
