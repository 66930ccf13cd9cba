// Entity type names: every platform type has one, and a name matches its type and subtypes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/kelm/EntityType.h"
#include "platform/model/Model.h"
#include "platform/qor/Exception.h"

namespace {

// Checks the registry that links C++ entity types to the text names used in mounts. A name is
// looked up from an entity's actual type, and entityIsA also accepts the names of its base types.
// The platform types are expected to be registered from the start, while the two local classes
// begin unregistered, so that adding a type and refusing one can both be tested. The registry is
// shared by all the tests here, so a name added by one test stays for those that run after it.
class Gadget : public Qor::Entity {
 public:
  using Entity::Entity;
};
// Stays unregistered: its one registration asks for a name that is taken and is refused.
class Widget : public Qor::Entity {
 public:
  using Entity::Entity;
};

TEST(EntityType, EveryPlatformTypeIsNamed) {
  Vemo::IntfId const id("Ethernet1");
  struct Case {
    char const* name;
    Qor::Ptr<Qor::Entity> entity;
  };
  // A new platform type needs a row here as well as its registration; the table does not find
  // types by itself.
  Case const cases[] = {
      {"Qor::Entity", new Qor::Entity("e")},
      {"Qor::Dir", new Qor::Dir("d")},
      {"Interface::Intf", new Interface::Intf(id)},
      {"Interface::IntfConfig", new Interface::IntfConfig(id)},
      {"Interface::EthIntfConfig", new Interface::EthIntfConfig(id)},
      {"Interface::EthPhyIntfConfig", new Interface::EthPhyIntfConfig(id)},
      {"Interface::AllEthPhyIntfConfigDir", new Interface::AllEthPhyIntfConfigDir("all")},
      {"Interface::IntfStatus", new Interface::IntfStatus(id)},
      {"Interface::EthIntfStatus", new Interface::EthIntfStatus(id)},
      {"Interface::EthPhyIntfStatus", new Interface::EthPhyIntfStatus(id)},
      {"Interface::AllEthPhyIntfStatusDir", new Interface::AllEthPhyIntfStatusDir("all")},
      {"Hardware::Phy::PhyStatus", new Hardware::Phy::PhyStatus("p")},
      {"Hardware::Phy::StatusPtrDir", new Hardware::Phy::StatusPtrDir("all")},
      {"Environment::Cooling::FanStatus", new Environment::Cooling::FanStatus("f")},
      {"Environment::Cooling::Status", new Environment::Cooling::Status("status")},
      {"Environment::Power::SupplyStatus", new Environment::Power::SupplyStatus("s")},
      {"Environment::Power::Status", new Environment::Power::Status("status")},
      {"Hardware::Card::CardStatus", new Hardware::Card::CardStatus("c")},
      {"Hardware::Card::Status", new Hardware::Card::Status("status")},
      {"Environment::Thermostat::Status", new Environment::Thermostat::Status("status")},
      {"Redundancy::RedundancyStatus", new Redundancy::RedundancyStatus("status")},
      {"Led::Set", new Led::Set("system")},
      {"Led::Config", new Led::Config("config")},
      {"Led::LightSettingWrapper", new Led::LightSettingWrapper},
      {"Hardware::Led::LedConfig", new Hardware::Led::LedConfig("Status1")},
      {"Hardware::Led::LedSystemConfigDir", new Hardware::Led::LedSystemConfigDir("config")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Kelm::isEntityTypeName(c.name));
    // The pointer's static type is Qor::Entity for every row, so the name must come from the
    // object's dynamic type. A subtype without its own registration would fail here.
    EXPECT_EQ(Kelm::entityTypeName(c.entity.ptr()), c.name);
    EXPECT_TRUE(Kelm::entityIsA(c.entity.ptr(), c.name));
    EXPECT_TRUE(Kelm::entityIsA(c.entity.ptr(), "Qor::Entity"));
  }
}

TEST(EntityType, ANameMatchesItsTypeAndSubtypesOnly) {
  // Held as a plain Qor::Entity on purpose: the answers below depend on what the object is, not on
  // the type of the pointer.
  Qor::Ptr<Qor::Entity> cfg = new Interface::EthPhyIntfConfig(Vemo::IntfId("Ethernet1"));
  struct Case {
    char const* name;
    bool isA;
  };
  // The first four names walk up the inheritance chain from the object's own type. The matching
  // status type is not on that chain, and an unknown name simply gives false instead of raising.
  Case const cases[] = {
      {"Interface::EthPhyIntfConfig", true},
      {"Interface::EthIntfConfig", true},
      {"Interface::IntfConfig", true},
      {"Interface::Intf", true},
      {"Interface::EthPhyIntfStatus", false},
      {"Qor::Dir", false},
      {"Led::Config", false},
      {"No::SuchType", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Kelm::entityIsA(cfg.ptr(), c.name), c.isA);
  }
  // A null entity is of no type, not even the common base.
  EXPECT_FALSE(Kelm::entityIsA(nullptr, "Qor::Entity"));
  EXPECT_FALSE(Kelm::isEntityTypeName("No::SuchType"));
}

TEST(EntityType, TypesOfOthersCanBeRegistered) {
  Qor::Ptr<Qor::Entity> gadget = new Gadget("g");
  // Checked before the registration below, which would replace this fallback. The fallback spells
  // out the C++ type name, including its anonymous namespace.
  EXPECT_EQ(Kelm::entityTypeName(gadget.ptr()), "unregistered type (anonymous namespace)::Gadget");
  // An unregistered name matches nothing, even for an object of the type that will soon carry it.
  EXPECT_FALSE(Kelm::entityIsA(gadget.ptr(), "Test::Gadget"));

  Kelm::entityTypeIs<Gadget>("Test::Gadget");
  Kelm::entityTypeIs<Gadget>("Test::Gadget");  // the same pair again changes nothing
  EXPECT_EQ(Kelm::entityTypeName(gadget.ptr()), "Test::Gadget");
  EXPECT_TRUE(Kelm::entityIsA(gadget.ptr(), "Test::Gadget"));
  // The count is 1 although the pair was registered twice, so repeating a registration adds no
  // second entry.
  auto const names = Kelm::entityTypeNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), Qor::String8("Test::Gadget")), 1);
}

TEST(EntityType, ANameOrATypeIsRegisteredOnce) {
  struct Case {
    char const* name;
    std::function<void()> registration;
    char const* text;
  };
  // The relation is one to one in both directions: a name cannot move to another type, and a type
  // cannot take a second name. Each message names both sides of the conflict.
  Case const cases[] = {
      {"a taken name", [] { Kelm::entityTypeIs<Widget>("Led::Config"); },
       "entity type name \"Led::Config\" is already registered for Led::Config, cannot register "
       "it for (anonymous namespace)::Widget"},
      {"a second name", [] { Kelm::entityTypeIs<Led::Config>("Led::Configuration"); },
       "Led::Config is already registered as \"Led::Config\", cannot register it as "
       "\"Led::Configuration\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.registration();
      // Reached only when the registration did not raise, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (Qor::RangeException const& e) {
      EXPECT_EQ(e.text(), c.text);
    }
  }
  // A refused registration must leave nothing behind, so the second name stays unknown.
  EXPECT_FALSE(Kelm::isEntityTypeName("Led::Configuration"));
}

}  // namespace
