/*
 * Builds the benchmark chassis in two stages. The constructor makes the platform objects and the
 * LED inventory from a shape, filling the collections that a state machine takes and the vectors
 * that benchmarks index to change one unit. build(), start() and stop() then manage a state
 * machine over those same objects, so it can be replaced without rebuilding the chassis. The order
 * in which LEDs are created matters, since the sparse sets pick theirs by index.
 */
#include "bench/ChassisGenerator.h"

#include <string>
#include <type_traits>

#include "platform/host/Cell.h"
#include "policy/Palette.h"

namespace Lumivar::Bench {

// Must agree with the number of led() calls in the constructor: a tray counts once whatever its
// fans, and cardLedsPerLineCard includes the card's own LED, so it has to be at least 1.
std::size_t ChassisShape::leds() const {
  auto const n = [](int v) { return static_cast<std::size_t>(v); };
  return portLeds() + n(lineCards) * n(cardLedsPerLineCard) + n(fabricCards) + n(supervisorLeds) +
         n(fanTrays) + n(supplies) + n(kChassisLeds);
}

ChassisShape ChassisShape::forLeds(std::size_t leds) {
  ChassisShape s;  // 64: one line card of 8 cages
  if (leds >= 8192) {
    // 112 line cards of 144 ports: 16,417 LEDs.
    s.lineCards = 112;
    // Fields not set here keep their defaults, so 36 cages at 4 lanes give the 144 ports.
    s.cagesPerCard = 36;
    s.fabricCards = 16;
    s.supervisorLeds = 8;
    s.fanTrays = 24;
    s.supplies = 12;
  } else if (leds >= 512) {
    // 16 line cards of 144 ports: 2,401 LEDs.
    s.lineCards = 16;
    s.cagesPerCard = 36;
    s.fabricCards = 16;
    s.supervisorLeds = 8;
    s.fanTrays = 24;
    s.supplies = 12;
  }
  return s;
}

namespace {

std::string num(std::size_t v) { return std::to_string(v); }

}  // namespace

Chassis::Chassis(ChassisShape const& s)
    : shape(s),
      ledConfig(new Led::Config("config")),
      system(new Led::Set("system")),
      beacon(new Led::Set("beacon")),
      locator(new Led::Set("locator")),
      portConfigDir(new Interface::AllEthPhyIntfConfigDir("all")),
      portStatusDir(new Interface::AllEthPhyIntfStatusDir("all")),
      cooling(new Environment::Cooling::Status("status")),
      power(new Environment::Power::Status("status")),
      thermostat(new Environment::Thermostat::Status("status")),
      redundancy(new Redundancy::RedundancyStatus("redundancy")),
      ledHw(new Hardware::Led::LedSystemConfigDir("config")),
      cards(new Hardware::Card::Status("status")),
      phys(new Hardware::Phy::StatusPtrDir("all")) {
  Cell::cellIdIs(1);
  Cell::cellTypeIs("supervisor");
  thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureOk);
  thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingOk);
  redundancy->hwModeIs(Redundancy::hwModeActive);

  // Appends to the inventory and registers the same name with the hardware directory, so both hold
  // the same LEDs.
  auto const led = [this](Qor::Name const& name) {
    leds.push_back(name);
    ledHw->ledsIs(new Hardware::Led::LedConfig(leds.back()));
  };

  ports.reserve(shape.portLeds());
  for (int c = 1; c <= shape.lineCards; ++c) {
    for (int cage = 1; cage <= shape.cagesPerCard; ++cage) {
      for (int lane = 1; lane <= shape.lanesPerCage; ++lane) {
        // The port and its PHY share this suffix. With 36 cages of 4 lanes, 3/2/1 is index 2 * 144
        // + 1 * 4 + 0 = 292 in the port vectors.
        std::string const suffix = num(c) + "/" + num(cage) + "/" + num(lane);
        Qor::Name const name("Ethernet" + suffix);
        ports.push_back(name);
        Vemo::IntfId const id{name};
        Qor::Ptr<Interface::EthPhyIntfConfig> config = new Interface::EthPhyIntfConfig(id);
        config->enabledStateLocalIs(Interface::enabled);
        Qor::Ptr<Interface::EthPhyIntfStatus> status = new Interface::EthPhyIntfStatus(id);
        status->linkStatusIs(Interface::linkUp);
        Qor::Ptr<Hardware::Phy::PhyStatus> phy = new Hardware::Phy::PhyStatus("Phy" + suffix);
        phy->intfIs(config);
        portConfigDir->intfConfigIs(config);
        portStatusDir->intfStatusIs(status);
        phys->statusIs(phy);
        // One push per lane into each port vector keeps their indexes aligned.
        configs.push_back(config);
        statuses.push_back(status);
        phyStatuses.push_back(phy);
        led(name);
      }
    }
  }
  for (int c = 1; c <= shape.lineCards; ++c) {
    Qor::Ptr<Hardware::Card::CardStatus> card = new Hardware::Card::CardStatus("Linecard" + num(c));
    card->stateIs(Hardware::Card::cardStateOk);
    card->cardTypeIs(Hardware::Card::cardTypeLinecard);
    cards->cardStatusIs(card);
    lineCards.push_back(card);
    led(card->name());
    // Starts at 1 because the card's own LED is already added: the default of 2 gives just
    // "/Module1".
    for (int k = 1; k < shape.cardLedsPerLineCard; ++k)
      led(card->name().stringValue() + "/Module" + num(k));
  }
  for (int c = 1; c <= shape.fabricCards; ++c) {
    Qor::Ptr<Hardware::Card::CardStatus> card = new Hardware::Card::CardStatus("Fabric" + num(c));
    card->stateIs(Hardware::Card::cardStateOk);
    card->cardTypeIs(Hardware::Card::cardTypeFabric);
    cards->cardStatusIs(card);
    fabricCards.push_back(card);
    led(card->name());
  }
  for (int a = 1; a <= shape.supervisorLeds; ++a) led("Active" + num(a));
  for (int t = 1; t <= shape.fanTrays; ++t) {
    std::string const tray = "FanTray" + num(t);
    for (int f = 1; f <= shape.fansPerTray; ++f) {
      Qor::Ptr<Environment::Cooling::FanStatus> fan =
          new Environment::Cooling::FanStatus(tray + "/" + num(f));
      fan->fanTrayNameIs(tray);
      fan->hwStatusIs(Environment::Cooling::hwStatusOk);
      cooling->fanIs(fan);
      fans.push_back(fan);
    }
    // One LED stands for the whole tray, while its fans are separate status objects.
    led(tray);
  }
  for (int p = 1; p <= shape.supplies; ++p) {
    Qor::Ptr<Environment::Power::SupplyStatus> supply =
        new Environment::Power::SupplyStatus("PowerSupply" + num(p));
    supply->stateIs(Environment::Power::supplyStateOk);
    power->powerSupplyIs(supply);
    supplies.push_back(supply);
    led(supply->name());
  }
  for (char const* name :
       {"Status1", "MultiFan1", "MultiLineCard1", "MultiFabricCard1", "MultiPowerSupply1"}) {
    led(name);
  }

  system->priorityIs(10);
  beacon->priorityIs(5);
  locator->priorityIs(7);
  // Sparse sets: about one LED in a hundred, spread over every class.
  Led::LightSetting const flashing = *paletteValue("statusFlashingLight");
  Led::LightSetting const diags = *paletteValue("portDiagsLight");
  // With 2,401 LEDs this takes indexes 0, 97 up to 2328, 25 in all, and the locator 30, 91 up to
  // 2348, 39 in all. Index 1067 falls in both, so one LED has entries in two sparse sets.
  for (std::size_t i = 0; i < leds.size(); i += 97) beacon->ledIs(leds[i], flashing);
  for (std::size_t i = 30; i < leds.size(); i += 61) locator->ledIs(leds[i], diags);
  ledConfig->ledSetIs(system);
  ledConfig->ledSetIs(beacon);
  ledConfig->ledSetIs(locator);
}

Chassis::~Chassis() { stop(); }

// Leaves the new machine uninitialised, so a caller can time or count initialisation by itself.
PolicyStateMachine& Chassis::build() {
  stop();
  fanTrayDir = new FanTrayDir("fanTrayDir");
  sm = PolicyStateMachineIs(system, portConfigDir, portStatusDir, cooling, power, thermostat,
                            ledConfig, redundancy, ledHw, cards, phys, fanTrayDir);
  return *sm;
}

PolicyStateMachine& Chassis::start() {
  // A machine already built is kept, so build() followed by start() initialises that same one.
  if (!sm) build();
  sm->initialisedIs(true);
  return *sm;
}

void Chassis::stop() {
  // Makes repeated calls harmless: build() and the destructor both call this whether or not a
  // machine exists.
  if (!sm) return;
  sm->hasNotificationActiveIs(false);
  sm = nullptr;
  fanTrayDir = nullptr;
}

void Chassis::forgetHandles() {
  // Swapping with an empty temporary gives back the vector's capacity, which clear() would keep.
  // decay_t strips the reference from decltype(v) so that the temporary can be made. Code that
  // indexes these vectors must run before this, but build(), start() and stop() don't use them.
  auto const drop = [](auto& v) { std::decay_t<decltype(v)>().swap(v); };
  drop(ports);
  drop(configs);
  drop(statuses);
  drop(phyStatuses);
  drop(fans);
  drop(supplies);
  drop(lineCards);
  drop(fabricCards);
  drop(leds);
}

}  // namespace Lumivar::Bench
