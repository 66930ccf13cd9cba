// A modular chassis at benchmark scale: every platform object a state machine watches, built
// from a shape (line cards of cages of lanes, fabric cards, supervisor LEDs, fan trays,
// supplies and the five chassis-wide LEDs), with its state machine.
//
//   Lumivar::Bench::Chassis c(Lumivar::Bench::ChassisShape::forLeds(2400));
//   c.start();                                        // build the state machine, initialise
//   c.statuses[c.ports.size() / 2]->linkStatusIs(Interface::linkDown);   // one event
//
// Contract:
// - The preset shapes are 64, 2,400 (16 line cards of 36 cages at 4 lanes: 2,304 port LEDs,
//   32 card LEDs, 16 fabric, 8 supervisor, 24 fan-tray, 12 supply and 5 chassis LEDs) and
//   16,384 LEDs; `leds()` and `portLeds()` give the exact counts of a shape.
// - Every platform object is complete before it enters its collection. Ports are enabled
//   with their link up, fans working, supplies and cards in service, the thermostat and the
//   supervisor redundancy (this cell is supervisor 1, active) without alarm.
// - LED sets: "system" (priority 10), and the sparse "beacon" (priority 5) and "locator"
//   (priority 7), which hold a few LEDs spread over every class.
// - build() makes a fresh state machine (and fan-tray directory) over the same platform
//   objects, releasing the previous one; start() builds when needed and initialises. The
//   process-wide cell identity is set by the constructor.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/model/Model.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar::Bench {

struct ChassisShape {
  int lineCards = 1;
  int cagesPerCard = 8;
  int lanesPerCage = 4;
  int cardLedsPerLineCard = 2;  // the card's own LED and one for its module, without a card
  int fabricCards = 2;
  int supervisorLeds = 4;
  int fanTrays = 8;
  int fansPerTray = 2;
  int supplies = 11;
  static constexpr int kChassisLeds = 5;  // Status1 and the four aggregate LEDs

  std::size_t portsPerCard() const {
    return static_cast<std::size_t>(cagesPerCard) * static_cast<std::size_t>(lanesPerCage);
  }
  std::size_t portLeds() const { return static_cast<std::size_t>(lineCards) * portsPerCard(); }
  std::size_t leds() const;

  // The preset nearest to `leds` LEDs: 64, 2400 or 16384.
  static ChassisShape forLeds(std::size_t leds);
};

class Chassis {
 public:
  explicit Chassis(ChassisShape const& shape);
  ~Chassis();
  Chassis(Chassis const&) = delete;
  Chassis& operator=(Chassis const&) = delete;

  ChassisShape const shape;

  Qor::Ptr<Led::Config> ledConfig;
  Qor::Ptr<Led::Set> system;
  Qor::Ptr<Led::Set> beacon;
  Qor::Ptr<Led::Set> locator;
  Qor::Ptr<Interface::AllEthPhyIntfConfigDir> portConfigDir;
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> portStatusDir;
  Qor::Ptr<Environment::Cooling::Status> cooling;
  Qor::Ptr<Environment::Power::Status> power;
  Qor::Ptr<Environment::Thermostat::Status> thermostat;
  Qor::Ptr<Redundancy::RedundancyStatus> redundancy;
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> ledHw;
  Qor::Ptr<Hardware::Card::Status> cards;
  Qor::Ptr<Hardware::Phy::StatusPtrDir> phys;
  Qor::Ptr<FanTrayDir> fanTrayDir;
  Qor::Ptr<PolicyStateMachine> sm;

  // Port i of line card c is index c * shape.portsPerCard() + i in the four port vectors.
  std::vector<Qor::Name> ports;  // the port LED (and interface) names
  std::vector<Qor::Ptr<Interface::EthPhyIntfConfig>> configs;
  std::vector<Qor::Ptr<Interface::EthPhyIntfStatus>> statuses;
  std::vector<Qor::Ptr<Hardware::Phy::PhyStatus>> phyStatuses;
  std::vector<Qor::Ptr<Environment::Cooling::FanStatus>> fans;
  std::vector<Qor::Ptr<Environment::Power::SupplyStatus>> supplies;
  std::vector<Qor::Ptr<Hardware::Card::CardStatus>> lineCards;
  std::vector<Qor::Ptr<Hardware::Card::CardStatus>> fabricCards;
  std::vector<Qor::Name> leds;  // every inventory LED, in creation order

  PolicyStateMachine& build();
  PolicyStateMachine& start();
  // Switches the state machine's notification off and releases it.
  void stop();
  // Lets go of the handles above (ports to leds), so that the heap in use is the chassis'
  // own; the platform objects stay in their collections.
  void forgetHandles();
};

}  // namespace Lumivar::Bench
