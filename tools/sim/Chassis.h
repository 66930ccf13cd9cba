// Lumivar::Sim::Chassis: the platform state that the simulated host and the other agents own.
//
//   Lumivar::Sim::Chassis chassis;          // every entity the agent mounts, all empty
//   chassis.apply(*parseLine("ledset system 10"));
//   chassis.apply(*parseLine("port Ethernet1 enabled=1 link=2"));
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
// - apply() runs one state command (changesState(op)); a command it cannot run raises
//   ScriptError before it changes anything ("fan-del: no fan Fan9").
// - A command that creates an object builds it with every value of its line before the object
//   enters its collection (one change); one that updates an object applies the values in the
//   order written (one change each). A `port` line creates whatever of the configuration and
//   the status is missing (configuration first), then updates what already existed.
// - Once startedIs(true), `cell` and `redundancy none` are errors, and `redundancy N`
//   updates the status given at start, or is an error when none was given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/kelm/EntityManager.h"
#include "platform/model/Model.h"
#include "tools/sim/Script.h"

namespace Lumivar::Sim {

class Chassis {
 public:
  Chassis();
  Chassis(Chassis const&) = delete;
  Chassis& operator=(Chassis const&) = delete;

  static bool changesState(Op op);
  void apply(Command const& cmd);

  bool started() const { return started_; }
  void startedIs(bool started) { started_ = started; }

  Qor::Ptr<Kelm::EntityManager> const& entityManager() const { return entityManager_; }
  // The host's redundancy status, or null (`redundancy none`).
  Qor::Ptr<Redundancy::RedundancyStatus> const& redundancy() const { return redundancy_; }
  Qor::Ptr<Led::Config> const& ledConfig() const { return ledConfig_; }
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> const& ledInventory() const { return ledHw_; }
  Qor::Ptr<Led::Set> ledSet(std::string const& name) const;

  struct Lamp {
    std::string name;
    Led::LightSetting setting;
  };
  // Every hardware LED with what it shows, sorted by name.
  std::vector<Lamp> lamps() const;
  // What the hardware LED `name` shows; nullopt when the inventory has no such LED.
  std::optional<Led::LightSetting> shows(std::string const& name) const;

 private:
  void cell(Command const& cmd);
  void redundancy(Command const& cmd);
  void thermostat(Command const& cmd);
  void ledSetCmd(Command const& cmd);
  void ledSetDel(Command const& cmd);
  void led(Command const& cmd);
  void ledDel(Command const& cmd);
  void port(Command const& cmd);
  void portDel(Command const& cmd);
  void phy(Command const& cmd);
  void phyDel(Command const& cmd);
  void phyEmpty(Command const& cmd);
  void fan(Command const& cmd);
  void fanDel(Command const& cmd);
  void psu(Command const& cmd);
  void psuDel(Command const& cmd);
  void card(Command const& cmd);
  void cardDel(Command const& cmd);
  void set(Command const& cmd);
  void unset(Command const& cmd);
  Qor::Ptr<Led::Set> existingSet(Command const& cmd, std::string const& name) const;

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

}  // namespace Lumivar::Sim
