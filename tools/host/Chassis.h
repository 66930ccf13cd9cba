// Lumivar::Host::Chassis: the platform state that a host of the agent and the other agents own.
//
//   Lumivar::Host::Chassis chassis;          // every entity the agent mounts, all empty
//   chassis.ledSetIs("system", 10);
//   chassis.portIs("Ethernet1", {{"enabled", 1}, {"link", 2}});
//   chassis.fanIs("Fan1/1", {{"tray", 0, "FanTray1"}, {"hw", 1}});
//   chassis.shows("Ethernet1");             // the hardware LED's light setting, if listed
//
// The chassis places one entity at each of the twelve paths the agent mounts (the LED
// configuration, the hardware LED inventory, the two slice directories, the interface
// configuration and status directories, cooling, power, card and thermostat status, the
// hardware cell directory, the PHY status directory) and holds the host's redundancy status,
// which the host hands to the agent rather than mounting. Every change goes through the
// platform's mutators, so an agent watching the entities sees it as notifications.
//
// Contract:
// - A mutator that cannot run raises HostError before it changes anything ("no fan Fan9"); an
//   attribute name the object does not have is such an error ("a fan has no attribute x").
// - A mutator that creates an object builds it with every attribute given before the object
//   enters its collection (one change): the agent reads some attributes (a fan's tray) only
//   when the object appears. One that updates an object applies the attributes in the order
//   given (one change each). portIs creates whatever of the configuration and the status is
//   missing (configuration first), then updates what already existed.
// - Once startedIs(true), cellIs and redundancyIs(nullopt) are errors, and redundancyIs(mode)
//   updates the status given at start, or is an error when none was given.
// - attributesOf(kind) lists every attribute of a kind of object with its value type, the one
//   table the mutators check names against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kelm/EntityManager.h"
#include "platform/model/Model.h"

namespace Lumivar::Host {

// A change a host cannot make, or an agent it cannot start; nothing was changed.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The kinds of platform object a host changes by attribute.
enum class ObjectKind { PortConfig, PortStatus, Phy, Fan, Psu, Card, Thermostat, Redundancy };

// The value type of an attribute: a number within [min, max], or a text (a name).
struct AttributeType {
  std::string_view name;
  bool text;
  std::int64_t min;
  std::int64_t max;
};

// Every attribute of `kind`, in the order a host documents them.
std::span<AttributeType const> attributesOf(ObjectKind kind);
// The attribute `name` of `kind`, or null.
AttributeType const* attributeOf(ObjectKind kind, std::string_view name);
// "an interface configuration", "a fan", ... for messages.
std::string_view kindText(ObjectKind kind);

// One attribute of a platform object with its value: `number` for numbers, `text` for names.
struct Attribute {
  std::string name;
  std::int64_t number = 0;
  std::string text;
};
using Attributes = std::vector<Attribute>;

enum class PortPart { Both, Config, Status };

class Chassis {
 public:
  Chassis();
  Chassis(Chassis const&) = delete;
  Chassis& operator=(Chassis const&) = delete;

  bool started() const { return started_; }
  void startedIs(bool started) { started_ = started; }

  // --- host identity
  void cellIs(std::uint16_t id, std::string const& type);
  // nullopt: the host has no redundancy status (before start only).
  void redundancyIs(std::optional<Redundancy::HwMode> mode);
  // "temperature" and "cooling" alarm levels.
  void thermostatIs(Attributes const& attributes);

  // --- LED sets and the inventory
  void ledSetIs(std::string const& name, std::uint32_t priority);
  void ledSetDel(std::string const& name);
  // Adds (removes) every LED named, or none when one is already (not) in the inventory or
  // named twice.
  void ledsIs(std::vector<std::string> const& names);
  void ledsDel(std::vector<std::string> const& names);
  void ledEntryIs(std::string const& set, std::string const& led, Led::LightSetting const& s);
  void ledEntryDel(std::string const& set, std::string const& led);

  // --- ports and PHYs ("enabled", "link", "dark"; "intf", "diags")
  void portIs(std::string const& name, Attributes const& attributes);
  void portConfigIs(std::string const& name, Attributes const& attributes);
  void portStatusIs(std::string const& name, Attributes const& attributes);
  void portDel(std::string const& name, PortPart part = PortPart::Both);
  // Creating a PHY needs "intf".
  void phyIs(std::string const& name, Attributes const& attributes);
  void phyDel(std::string const& name);
  // Whether the entry `name` holds a PHY status object.
  bool phyHas(std::string const& name) const;
  // An entry `name` that holds no PHY status object.
  void phyEmpty(std::string const& name);

  // --- fans, supplies, cards ("tray", "hw"; "state"; "state", "type")
  void fanIs(std::string const& name, Attributes const& attributes);
  void fanDel(std::string const& name);
  void psuIs(std::string const& name, Attributes const& attributes);
  void psuDel(std::string const& name);
  void cardIs(std::string const& name, Attributes const& attributes);
  void cardDel(std::string const& name);

  Qor::Ptr<Kelm::EntityManager> const& entityManager() const { return entityManager_; }
  // The host's redundancy status, or null.
  Qor::Ptr<Redundancy::RedundancyStatus> const& redundancy() const { return redundancy_; }
  Qor::Ptr<Led::Config> const& ledConfig() const { return ledConfig_; }
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> const& ledInventory() const { return ledHw_; }
  Qor::Ptr<Led::Set> ledSet(std::string const& name) const;
  // The platform collections the other agents own, for hosts that report on them; change them
  // through the mutators above only.
  Interface::AllEthPhyIntfConfigDir const& portConfigDir() const { return *portConfigDir_; }
  Interface::AllEthPhyIntfStatusDir const& portStatusDir() const { return *portStatusDir_; }
  Environment::Cooling::Status const& cooling() const { return *cooling_; }
  Environment::Power::Status const& power() const { return *power_; }
  Hardware::Card::Status const& cards() const { return *cards_; }
  Environment::Thermostat::Status const& thermostat() const { return *thermostat_; }

  struct Lamp {
    std::string name;
    Led::LightSetting setting;
  };
  // Every hardware LED with what it shows, sorted by name.
  std::vector<Lamp> lamps() const;
  // What the hardware LED `name` shows; nullopt when the inventory has no such LED.
  std::optional<Led::LightSetting> shows(std::string const& name) const;

 private:
  Qor::Ptr<Led::Set> existingSet(std::string const& name) const;

  Qor::Ptr<Kelm::EntityManager> entityManager_;
  Qor::Ptr<Led::Config> ledConfig_;
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> ledHw_;
  Qor::Ptr<Interface::AllEthPhyIntfConfigDir> portConfigDir_;
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> portStatusDir_;
  Qor::Ptr<Environment::Cooling::Status> cooling_;
  Qor::Ptr<Environment::Power::Status> power_;
  Qor::Ptr<Hardware::Card::Status> cards_;
  Qor::Ptr<Environment::Thermostat::Status> thermostat_;
  Qor::Ptr<Hardware::Phy::StatusPtrDir> phys_;
  Qor::Ptr<Redundancy::RedundancyStatus> redundancy_;
  bool started_ = false;
};

}  // namespace Lumivar::Host
