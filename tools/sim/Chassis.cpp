#include "tools/sim/Chassis.h"

#include <algorithm>
#include <set>

#include "platform/host/Cell.h"

namespace Lumivar::Sim {
namespace {

[[noreturn]] void fail(Command const& cmd, std::string const& what) {
  throw ScriptError(cmd.name + ": " + what);
}

// Creates an object named `name` with every option applied, then hands it to `insert`; or, when
// `existing` is there, applies the options to it one by one.
template <class T, class SetOption, class Insert>
void createOrUpdate(Qor::Ptr<T> const& existing, std::string const& name,
                    std::vector<Option> const& options, SetOption setOption, Insert insert) {
  if (existing) {
    for (auto const& o : options) setOption(*existing, o);
    return;
  }
  Qor::Ptr<T> created = new T(Qor::Name(name));
  for (auto const& o : options) setOption(*created, o);
  insert(created);
}

}  // namespace

Chassis::Chassis()
    : entityManager_(new Kelm::EntityManager),
      ledConfig_(new Led::Config("config")),
      ledHw_(new Hardware::Led::LedSystemConfigDir("config")),
      portConfigDir_(new Interface::AllEthPhyIntfConfigDir("all")),
      portStatusDir_(new Interface::AllEthPhyIntfStatusDir("all")),
      cooling_(new Environment::Cooling::Status("status")),
      power_(new Environment::Power::Status("status")),
      cards_(new Hardware::Card::Status("status")),
      thermostat_(new Environment::Thermostat::Status("status")),
      phys_(new Hardware::Phy::StatusPtrDir("all")) {
  auto& em = *entityManager_;
  em.entityIs("led/config", ledConfig_);
  em.entityIs("hardware/led/config", ledHw_);
  em.entityIs("interface/config/eth/phy/slice", new Qor::Dir("slice"));
  em.entityIs("interface/config/eth/phy/all", portConfigDir_);
  em.entityIs("interface/status/eth/phy/slice", new Qor::Dir("slice"));
  em.entityIs("interface/status/eth/phy/all", portStatusDir_);
  em.entityIs("environment/cooling/status", cooling_);
  em.entityIs("environment/power/status", power_);
  em.entityIs("hardware/card/status", cards_);
  em.entityIs("environment/thermostat/status", thermostat_);
  em.entityIs("hardware/cell", new Qor::Dir("cell"));
  em.entityIs("hardware/phy/status/generic/all", phys_);
}

bool Chassis::changesState(Op op) {
  switch (op) {
    case Op::Start:
    case Op::Show:
    case Op::Expect:
    case Op::ExpectSet:
    case Op::Trace:
    case Op::Render:
    case Op::Attrs:
    case Op::Get:
    case Op::SetAttr:
    case Op::Call:
    case Op::List:
      return false;
    default:
      return true;
  }
}

void Chassis::apply(Command const& cmd) {
  switch (cmd.op) {
    case Op::Cell:
      return cell(cmd);
    case Op::Redundancy:
      return redundancy(cmd);
    case Op::Thermostat:
      return thermostat(cmd);
    case Op::LedSet:
      return ledSetCmd(cmd);
    case Op::LedSetDel:
      return ledSetDel(cmd);
    case Op::Led:
      return led(cmd);
    case Op::LedDel:
      return ledDel(cmd);
    case Op::Port:
      return port(cmd);
    case Op::PortDel:
      return portDel(cmd);
    case Op::Phy:
      return phy(cmd);
    case Op::PhyDel:
      return phyDel(cmd);
    case Op::PhyEmpty:
      return phyEmpty(cmd);
    case Op::Fan:
      return fan(cmd);
    case Op::FanDel:
      return fanDel(cmd);
    case Op::Psu:
      return psu(cmd);
    case Op::PsuDel:
      return psuDel(cmd);
    case Op::Card:
      return card(cmd);
    case Op::CardDel:
      return cardDel(cmd);
    case Op::Set:
      return set(cmd);
    case Op::Unset:
      return unset(cmd);
    default:
      fail(cmd, "does not change the chassis");
  }
}

Qor::Ptr<Led::Set> Chassis::ledSet(std::string const& name) const {
  return ledConfig_->ledSet(Qor::Name(name));
}

std::vector<Chassis::Lamp> Chassis::lamps() const {
  std::vector<Lamp> out;
  for (auto const& slot : ledHw_->ledsMap())
    if (slot.value()) out.push_back({slot.fwkKey().stringValue(), slot.value()->lightSetting()});
  std::sort(out.begin(), out.end(), [](Lamp const& a, Lamp const& b) { return a.name < b.name; });
  return out;
}

std::optional<Led::LightSetting> Chassis::shows(std::string const& name) const {
  auto hw = ledHw_->leds(Qor::Name(name));
  if (!hw) return std::nullopt;
  return hw->lightSetting();
}

Qor::Ptr<Led::Set> Chassis::existingSet(Command const& cmd, std::string const& name) const {
  auto s = ledSet(name);
  if (!s) fail(cmd, "no LED set " + name);
  return s;
}

// --- host identity ------------------------------------------------------------------------------

void Chassis::cell(Command const& cmd) {
  if (started_) fail(cmd, "only before start (the agent has read this cell's identity)");
  Cell::cellIdIs(static_cast<std::uint16_t>(cmd.args[0].number));
  Cell::cellTypeIs(cmd.args[1].text);
}

void Chassis::redundancy(Command const& cmd) {
  bool none = cmd.args[0].text == "none";
  if (started_ && none)
    fail(cmd, "none only before start (the agent took its redundancy input at start)");
  if (started_ && !redundancy_)
    fail(cmd, "the host has no redundancy status (none was given before start)");
  if (none) {
    redundancy_ = nullptr;
    return;
  }
  auto mode = static_cast<Redundancy::HwMode>(cmd.args[0].number);
  if (!redundancy_) redundancy_ = new Redundancy::RedundancyStatus("redundancy");
  redundancy_->hwModeIs(mode);
}

void Chassis::thermostat(Command const& cmd) {
  thermostat_->temperatureAlarmLevelIs(
      static_cast<Environment::Thermostat::TemperatureAlarmLevel>(cmd.args[0].number));
  thermostat_->coolingAlarmLevelIs(
      static_cast<Environment::Thermostat::CoolingAlarmLevel>(cmd.args[1].number));
}

// --- LED sets and the inventory -----------------------------------------------------------------

void Chassis::ledSetCmd(Command const& cmd) {
  auto priority = static_cast<std::uint32_t>(cmd.args[1].number);
  if (auto existing = ledSet(cmd.args[0].text)) {
    existing->priorityIs(priority);
    return;
  }
  Qor::Ptr<Led::Set> s = new Led::Set(Qor::Name(cmd.args[0].text));
  s->priorityIs(priority);
  ledConfig_->ledSetIs(s);
}

void Chassis::ledSetDel(Command const& cmd) {
  existingSet(cmd, cmd.args[0].text);
  ledConfig_->ledSetDel(Qor::Name(cmd.args[0].text));
}

void Chassis::led(Command const& cmd) {
  std::set<std::string> seen;
  for (auto const& a : cmd.args) {
    if (ledHw_->ledsHas(Qor::Name(a.text))) fail(cmd, a.text + " is already in the inventory");
    if (!seen.insert(a.text).second) fail(cmd, a.text + " is named twice");
  }
  for (auto const& a : cmd.args) ledHw_->ledsIs(new Hardware::Led::LedConfig(Qor::Name(a.text)));
}

void Chassis::ledDel(Command const& cmd) {
  std::set<std::string> seen;
  for (auto const& a : cmd.args) {
    if (!ledHw_->ledsHas(Qor::Name(a.text))) fail(cmd, "no hardware LED " + a.text);
    if (!seen.insert(a.text).second) fail(cmd, a.text + " is named twice");
  }
  for (auto const& a : cmd.args) ledHw_->ledsDel(Qor::Name(a.text));
}

void Chassis::set(Command const& cmd) {
  auto s = existingSet(cmd, cmd.args[0].text);
  s->ledIs(cmd.args[1].text, *cmd.args[2].setting);
}

void Chassis::unset(Command const& cmd) {
  auto s = existingSet(cmd, cmd.args[0].text);
  if (!s->ledHas(cmd.args[1].text))
    fail(cmd, "LED set " + cmd.args[0].text + " holds no entry for " + cmd.args[1].text);
  s->ledDel(cmd.args[1].text);
}

// --- ports and PHYs -----------------------------------------------------------------------------

void Chassis::port(Command const& cmd) {
  Vemo::IntfId id{Qor::String8(cmd.args[0].text)};
  auto config = portConfigDir_->intfConfig(id);
  auto status = portStatusDir_->intfStatus(id);
  auto setConfig = [](Interface::EthPhyIntfConfig& c, Option const& o) {
    if (o.key == "enabled")
      c.enabledStateLocalIs(o.value.number ? Interface::enabled : Interface::shutdown);
  };
  auto setStatus = [](Interface::EthPhyIntfStatus& s, Option const& o) {
    if (o.key == "link") s.linkStatusIs(static_cast<Interface::LinkStatus>(o.value.number));
    if (o.key == "dark") s.linkDownDarkIs(static_cast<std::uint8_t>(o.value.number));
  };
  if (!config) {
    Qor::Ptr<Interface::EthPhyIntfConfig> c = new Interface::EthPhyIntfConfig(id);
    for (auto const& o : cmd.options) setConfig(*c, o);
    portConfigDir_->intfConfigIs(c);
  }
  if (!status) {
    Qor::Ptr<Interface::EthPhyIntfStatus> s = new Interface::EthPhyIntfStatus(id);
    for (auto const& o : cmd.options) setStatus(*s, o);
    portStatusDir_->intfStatusIs(s);
  }
  for (auto const& o : cmd.options) {
    if (config) setConfig(*config, o);
    if (status) setStatus(*status, o);
  }
}

void Chassis::portDel(Command const& cmd) {
  std::string const& name = cmd.args[0].text;
  Vemo::IntfId id{Qor::String8(name)};
  auto const* part = cmd.arg(1);
  bool config = !part || part->text == "config";
  bool status = !part || part->text == "status";
  bool hasConfig = portConfigDir_->intfConfigHas(id);
  bool hasStatus = portStatusDir_->intfStatusHas(id);
  if (config && status && !hasConfig && !hasStatus) fail(cmd, "no interface " + name);
  if (part && config && !hasConfig) fail(cmd, "no interface configuration for " + name);
  if (part && status && !hasStatus) fail(cmd, "no interface status for " + name);
  if (config && hasConfig) portConfigDir_->intfConfigDel(id);
  if (status && hasStatus) portStatusDir_->intfStatusDel(id);
}

void Chassis::phy(Command const& cmd) {
  std::string const& name = cmd.args[0].text;
  auto existing = phys_->status(Qor::Name(name));
  if (!existing && !cmd.option("intf")) fail(cmd, "intf=INTF is needed to create PHY " + name);
  // The PHY serves the interface's configuration when there is one; otherwise an interface
  // entity of its own. Naming the interface it already serves changes nothing.
  auto setOption = [this](Hardware::Phy::PhyStatus& p, Option const& o) {
    if (o.key == "diags") {
      p.diagsModeIs(static_cast<Hardware::Phy::DiagsMode>(o.value.number));
      return;
    }
    Vemo::IntfId id{Qor::String8(o.value.text)};
    if (p.intf() && p.intf()->intfId() == id) return;
    Qor::Ptr<Interface::Intf const> target = portConfigDir_->intfConfig(id);
    if (!target) target = new Interface::Intf(id);
    p.intfIs(target);
  };
  createOrUpdate(
      existing, name, cmd.options, setOption,
      [&](Qor::Ptr<Hardware::Phy::PhyStatus> const& p) { phys_->statusIs(Qor::Name(name), p); });
}

void Chassis::phyDel(Command const& cmd) {
  if (!phys_->statusHas(Qor::Name(cmd.args[0].text))) fail(cmd, "no PHY " + cmd.args[0].text);
  phys_->statusDel(Qor::Name(cmd.args[0].text));
}

void Chassis::phyEmpty(Command const& cmd) {
  phys_->statusIs(Qor::Name(cmd.args[0].text), nullptr);
}

// --- fans, supplies, cards ----------------------------------------------------------------------

void Chassis::fan(Command const& cmd) {
  std::string const& name = cmd.args[0].text;
  createOrUpdate(
      cooling_->fan(Qor::Name(name)), name, cmd.options,
      [](Environment::Cooling::FanStatus& f, Option const& o) {
        if (o.key == "tray") f.fanTrayNameIs(o.value.text);
        if (o.key == "hw")
          f.hwStatusIs(static_cast<Environment::Cooling::HwStatus>(o.value.number));
      },
      [this](Qor::Ptr<Environment::Cooling::FanStatus> const& f) { cooling_->fanIs(f); });
}

void Chassis::fanDel(Command const& cmd) {
  if (!cooling_->fanHas(Qor::Name(cmd.args[0].text))) fail(cmd, "no fan " + cmd.args[0].text);
  cooling_->fanDel(Qor::Name(cmd.args[0].text));
}

void Chassis::psu(Command const& cmd) {
  std::string const& name = cmd.args[0].text;
  createOrUpdate(
      power_->powerSupply(Qor::Name(name)), name, cmd.options,
      [](Environment::Power::SupplyStatus& s, Option const& o) {
        s.stateIs(static_cast<Environment::Power::SupplyState>(o.value.number));
      },
      [this](Qor::Ptr<Environment::Power::SupplyStatus> const& s) { power_->powerSupplyIs(s); });
}

void Chassis::psuDel(Command const& cmd) {
  if (!power_->powerSupplyHas(Qor::Name(cmd.args[0].text)))
    fail(cmd, "no power supply " + cmd.args[0].text);
  power_->powerSupplyDel(Qor::Name(cmd.args[0].text));
}

void Chassis::card(Command const& cmd) {
  std::string const& name = cmd.args[0].text;
  createOrUpdate(
      cards_->cardStatus(Qor::Name(name)), name, cmd.options,
      [](Hardware::Card::CardStatus& c, Option const& o) {
        if (o.key == "state")
          c.stateIs(static_cast<Hardware::Card::CardStateValue>(o.value.number));
        if (o.key == "type") c.cardTypeIs(static_cast<Hardware::Card::CardType>(o.value.number));
      },
      [this](Qor::Ptr<Hardware::Card::CardStatus> const& c) { cards_->cardStatusIs(c); });
}

void Chassis::cardDel(Command const& cmd) {
  if (!cards_->cardStatusHas(Qor::Name(cmd.args[0].text))) fail(cmd, "no card " + cmd.args[0].text);
  cards_->cardStatusDel(Qor::Name(cmd.args[0].text));
}

}  // namespace Lumivar::Sim
