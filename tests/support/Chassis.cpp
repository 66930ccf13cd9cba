/*
 * Holds the inputs of one policy state machine as plain collections that a test fills, changes and
 * reads back. Most helpers look an object up by name, change it in place when found, and otherwise
 * create and insert it, so the state machine and the test keep sharing the same objects. Results
 * can be read at two points: the entry in the "system" set, and the setting on the hardware LED.
 * The trace probe at the end works apart from the chassis, by chaining itself into the process's
 * trace sink.
 */
#include "tests/support/Chassis.h"

#include "policy/Palette.h"

namespace Lumivar::Test {

Chassis::Chassis()
    : ledConfig(new Led::Config("config")),
      system(new Led::Set("system")),
      beacon(new Led::Set("beacon")),
      portConfigDir(new Interface::AllEthPhyIntfConfigDir("all")),
      portStatusDir(new Interface::AllEthPhyIntfStatusDir("all")),
      cooling(new Environment::Cooling::Status("status")),
      power(new Environment::Power::Status("status")),
      thermostat(new Environment::Thermostat::Status("status")),
      redundancy(new Redundancy::RedundancyStatus("redundancy")),
      ledHw(new Hardware::Led::LedSystemConfigDir("config")),
      cards(new Hardware::Card::Status("status")),
      phys(new Hardware::Phy::StatusPtrDir("all")),
      fanTrayDir(new FanTrayDir("fanTrayDir")) {
  system->priorityIs(10);
  beacon->priorityIs(5);
  ledConfig->ledSetIs(system);
  ledConfig->ledSetIs(beacon);
}

// The body runs before any member is released, so notifications are switched off while every
// collection still exists. sm is null when neither build() nor start() was called.
Chassis::~Chassis() {
  if (sm) sm->hasNotificationActiveIs(false);
}

PolicyStateMachine& Chassis::build() {
  // Of the two built-in LED sets only system is handed over by itself; beacon is reachable just
  // through ledConfig.
  sm = PolicyStateMachineIs(system, portConfigDir, portStatusDir, cooling, power, thermostat,
                            ledConfig, redundancy, ledHw, cards, phys, fanTrayDir);
  return *sm;
}

PolicyStateMachine& Chassis::start() {
  // Keeps a machine the test has already built, so a test can call build(), look at or change the
  // inputs, and initialise later.
  if (!sm) build();
  sm->initialisedIs(true);
  return *sm;
}

void Chassis::led(std::string const& name) {
  // A name already in the inventory keeps its object and whatever it currently shows.
  if (!ledHw->leds(name)) ledHw->ledsIs(new Hardware::Led::LedConfig(name));
}

void Chassis::ledDel(std::string const& name) { ledHw->ledsDel(name); }

Qor::Ptr<Interface::EthPhyIntfConfig> Chassis::config(std::string const& name, bool enabled) {
  Vemo::IntfId id{Qor::String8(name)};
  auto state = enabled ? Interface::enabled : Interface::shutdown;
  // As enabled defaults to true, config("Ethernet1") on a port that was shut down enables it
  // again.
  if (auto existing = portConfigDir->intfConfig(id)) {
    existing->enabledStateLocalIs(state);
    return existing;
  }
  Qor::Ptr<Interface::EthPhyIntfConfig> c = new Interface::EthPhyIntfConfig(id);
  c->enabledStateLocalIs(state);
  portConfigDir->intfConfigIs(c);
  return c;
}

Qor::Ptr<Interface::EthPhyIntfStatus> Chassis::status(std::string const& name,
                                                      Interface::LinkStatus link,
                                                      bool linkDownDark) {
  Vemo::IntfId id{Qor::String8(name)};
  if (auto existing = portStatusDir->intfStatus(id)) {
    // Set before the link, because each value notifies separately: when a port goes from up to
    // linkDown with linkDownDark true, whoever reacts to the link change already finds the dark
    // flag. Leaving the argument out resets the flag to false.
    existing->linkDownDarkIs(linkDownDark);
    existing->linkStatusIs(link);
    return existing;
  }
  Qor::Ptr<Interface::EthPhyIntfStatus> s = new Interface::EthPhyIntfStatus(id);
  s->linkStatusIs(link);
  s->linkDownDarkIs(linkDownDark);
  portStatusDir->intfStatusIs(s);
  return s;
}

void Chassis::port(std::string const& name, bool enabled, Interface::LinkStatus link,
                   bool linkDownDark) {
  // The configuration goes first, so it is already in portConfigDir when a new status is
  // announced.
  config(name, enabled);
  status(name, link, linkDownDark);
}

Qor::Ptr<Hardware::Phy::PhyStatus> Chassis::phy(std::string const& name, std::string const& intf,
                                                Hardware::Phy::DiagsMode mode) {
  Qor::Ptr<Interface::Intf const> target;
  Vemo::IntfId id{Qor::String8(intf)};
  if (auto c = portConfigDir->intfConfig(id)) {
    target = c;
  } else {
    // A stand-alone interface, not entered in portConfigDir. A later config() of the same name
    // creates a separate object, and the PHY keeps pointing at this one until phy() is called
    // again.
    target = new Interface::Intf(id);
  }
  if (auto existing = phys->status(name)) {
    existing->intfIs(target);
    existing->diagsModeIs(mode);
    return existing;
  }
  Qor::Ptr<Hardware::Phy::PhyStatus> p = new Hardware::Phy::PhyStatus(name);
  p->intfIs(target);
  p->diagsModeIs(mode);
  phys->statusIs(p);
  return p;
}

Qor::Ptr<Environment::Cooling::FanStatus> Chassis::fan(std::string const& name,
                                                       std::string const& tray,
                                                       Environment::Cooling::HwStatus hw) {
  if (auto existing = cooling->fan(name)) {
    existing->fanTrayNameIs(tray);
    existing->hwStatusIs(hw);
    return existing;
  }
  Qor::Ptr<Environment::Cooling::FanStatus> f = new Environment::Cooling::FanStatus(name);
  f->fanTrayNameIs(tray);
  f->hwStatusIs(hw);
  cooling->fanIs(f);
  return f;
}

Qor::Ptr<Environment::Power::SupplyStatus> Chassis::psu(std::string const& name,
                                                        Environment::Power::SupplyState state) {
  if (auto existing = power->powerSupply(name)) {
    existing->stateIs(state);
    return existing;
  }
  Qor::Ptr<Environment::Power::SupplyStatus> s = new Environment::Power::SupplyStatus(name);
  s->stateIs(state);
  power->powerSupplyIs(s);
  return s;
}

Qor::Ptr<Hardware::Card::CardStatus> Chassis::card(std::string const& name,
                                                   Hardware::Card::CardStateValue state,
                                                   Hardware::Card::CardType type) {
  if (auto existing = cards->cardStatus(name)) {
    // The type precedes the state, so a reaction to the state change sees the new type.
    existing->cardTypeIs(type);
    existing->stateIs(state);
    return existing;
  }
  Qor::Ptr<Hardware::Card::CardStatus> c = new Hardware::Card::CardStatus(name);
  c->stateIs(state);
  c->cardTypeIs(type);
  cards->cardStatusIs(c);
  return c;
}

Qor::Ptr<Led::Set> Chassis::ledSet(std::string const& name, std::uint32_t priority) {
  // Also finds the built-in sets: ledSet("beacon", 20) changes the 5 given in the constructor on
  // the very object beacon points to.
  if (auto existing = ledConfig->ledSet(name)) {
    existing->priorityIs(priority);
    return existing;
  }
  Qor::Ptr<Led::Set> s = new Led::Set(name);
  s->priorityIs(priority);
  ledConfig->ledSetIs(s);
  return s;
}

std::optional<Led::LightSetting> Chassis::shows(std::string const& led) const {
  auto hw = ledHw->leds(led);
  if (!hw) return std::nullopt;
  return hw->lightSetting();
}

std::string Chassis::showsName(std::string const& led) const {
  auto s = shows(led);
  return s ? paletteName(*s) : "absent";
}

std::string Chassis::entryName(std::string const& led) const {
  auto const* s = system->led(led);
  return s ? paletteName(*s) : "absent";
}

std::optional<Led::LightSetting> Chassis::entry(std::string const& led) const {
  auto const* s = system->led(led);
  if (!s) return std::nullopt;
  // Copied out, so a value stored by a probe stays as it was when the set's entry changes later.
  return *s;
}

// The outer sink is taken before the capture installs its own, so that both see each record.
TraceProbe::TraceProbe(std::string text, std::function<void()> probe)
    : outer_{Qor::traceSinkIs({})} {
  // By now capture_ has installed its sink; this call replaces it and keeps it in previous_. The
  // lambda holds this, so the probe must stay at one address.
  previous_ = Qor::traceSinkIs(
      [this, text = std::move(text), probe = std::move(probe)](Qor::TraceRecord const& r) {
        // The probe runs before the record is passed on: hits() already counts it, but capture()
        // does not hold it yet.
        if (r.text == text) {
          ++hits_;
          probe();
        }
        previous_(r);
        // Empty when no sink was installed before. With probe B created inside probe A, this is
        // A's lambda, so a record passes B's check and capture first, then A's. They must end in
        // reverse order, B before A.
        if (outer_.sink) outer_.sink(r);
      });
}

// Gives the capture its own sink back first. Members then go in reverse order of declaration,
// capture_ before outer_, whose destructor restores the original sink last.
TraceProbe::~TraceProbe() { Qor::traceSinkIs(std::move(previous_)); }

TraceProbe::OuterSink::~OuterSink() { Qor::traceSinkIs(std::move(sink)); }

std::string paletteName(Led::LightSetting const& s) {
  // Tested before the palette, so an entry whose value equals the default is reported as "default"
  // and not by its own name.
  if (s == Led::LightSetting{}) return "default";
  for (auto const& e : kPalette)
    if (e.value == s) return std::string(e.name);
  return "-";
}

}  // namespace Lumivar::Test
