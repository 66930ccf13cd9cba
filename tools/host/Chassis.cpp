/*
 * Creates the platform entities an agent mounts and turns lists of named values into changes on
 * them. The tables at the top give each kind's attributes, and checkNames looks names up there
 * before a mutator touches anything. createOrUpdate then fills a new object before inserting it,
 * or changes the existing one in place. The constructor registers the entities once, and later
 * calls reach them through the same pointers. Once started_ is set, the cell identity is closed to
 * change and a redundancy status can be neither added nor removed.
 */
#include "tools/host/Chassis.h"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/host/Cell.h"

namespace Lumivar::Host {
namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();

// Each row is name, text flag, minimum, maximum. The names must match the strings the setters
// compare with, because checkNames accepts whatever is listed here.
constexpr AttributeType kPortConfig[] = {{"enabled", false, 0, 1}};
constexpr AttributeType kPortStatus[] = {{"link", false, kInt32Min, kInt32Max},
                                         {"dark", false, 0, 255}};
constexpr AttributeType kPhy[] = {{"intf", true, 0, 0}, {"diags", false, kInt32Min, kInt32Max}};
constexpr AttributeType kFan[] = {{"tray", true, 0, 0}, {"hw", false, kInt32Min, kInt32Max}};
constexpr AttributeType kPsu[] = {{"state", false, kInt32Min, kInt32Max}};
constexpr AttributeType kCard[] = {{"state", false, 0, kUInt32Max}, {"type", false, 0, kUInt32Max}};
constexpr AttributeType kThermostat[] = {{"temperature", false, kInt32Min, kInt32Max},
                                         {"cooling", false, kInt32Min, kInt32Max}};
constexpr AttributeType kRedundancy[] = {{"mode", false, kInt32Min, kInt32Max}};

// Raises HostError when an attribute is not one of `kind`'s, before anything changes.
void checkNames(ObjectKind kind, Attributes const& attributes) {
  // The whole list is walked before the caller applies any of it, so an unknown name in last place
  // still leaves the object untouched. Only names are compared, and an empty list passes.
  for (auto const& a : attributes)
    if (!attributeOf(kind, a.name))
      throw HostError(std::string(kindText(kind)) + " has no attribute " + a.name);
}

// Creates an object keyed `key` with every attribute applied, then hands it to `insert`; or,
// when `existing` is there, applies the attributes to it one by one.
template <class T, class Key, class SetAttribute, class Insert>
void createOrUpdate(Qor::Ptr<T> const& existing, Key const& key, Attributes const& attributes,
                    SetAttribute setAttribute, Insert insert) {
  // An update works on the live object in list order: link 1 followed by link 2 ends at 2. An
  // empty list changes nothing here, whereas below it still creates an object with its defaults.
  if (existing) {
    for (auto const& a : attributes) setAttribute(*existing, a);
    return;
  }
  Qor::Ptr<T> created = new T(key);
  for (auto const& a : attributes) setAttribute(*created, a);
  // Must stay last: observers may read the object as soon as it appears, and a setter that throws
  // leaves the collection as it was.
  insert(created);
}

void setConfig(Interface::EthPhyIntfConfig& c, Attribute const& a) {
  // Other names are skipped rather than refused, because portIs passes one mixed list to both this
  // setter and setStatus. A number other than 0 counts as enabled.
  if (a.name == "enabled")
    c.enabledStateLocalIs(a.number ? Interface::enabled : Interface::shutdown);
}

void setStatus(Interface::EthPhyIntfStatus& s, Attribute const& a) {
  if (a.name == "link") s.linkStatusIs(static_cast<Interface::LinkStatus>(a.number));
  // The table's limit of 255 is the largest number this cast keeps; 256 would become 0.
  if (a.name == "dark") s.linkDownDarkIs(static_cast<std::uint8_t>(a.number));
}

}  // namespace

// The spans view constant arrays with static storage, so they, and the pointers attributeOf
// returns into them, stay valid for the whole run.
std::span<AttributeType const> attributesOf(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::PortConfig:
      return kPortConfig;
    case ObjectKind::PortStatus:
      return kPortStatus;
    case ObjectKind::Phy:
      return kPhy;
    case ObjectKind::Fan:
      return kFan;
    case ObjectKind::Psu:
      return kPsu;
    case ObjectKind::Card:
      return kCard;
    case ObjectKind::Thermostat:
      return kThermostat;
    case ObjectKind::Redundancy:
      return kRedundancy;
  }
  return {};
}

AttributeType const* attributeOf(ObjectKind kind, std::string_view name) {
  for (auto const& t : attributesOf(kind))
    if (t.name == name) return &t;
  return nullptr;
}

std::string_view kindText(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::PortConfig:
      return "an interface configuration";
    case ObjectKind::PortStatus:
      return "an interface status";
    case ObjectKind::Phy:
      return "a PHY";
    case ObjectKind::Fan:
      return "a fan";
    case ObjectKind::Psu:
      return "a power supply";
    case ObjectKind::Card:
      return "a card";
    case ObjectKind::Thermostat:
      return "the thermostat";
    case ObjectKind::Redundancy:
      return "the redundancy status";
  }
  return "an object";
}

// The objects held by members are shared with the entity manager, so a mutator working through a
// member changes what is found at the path. redundancy_ starts null and is given no path.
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
  // No member is kept for the two slice directories or the cell directory; no method here adds to
  // them.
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

Qor::Ptr<Led::Set> Chassis::ledSet(std::string const& name) const {
  return ledConfig_->ledSet(Qor::Name(name));
}

std::vector<Chassis::Lamp> Chassis::lamps() const {
  std::vector<Lamp> out;
  for (auto const& slot : ledHw_->ledsMap())
    if (slot.value()) out.push_back({slot.fwkKey().stringValue(), slot.value()->lightSetting()});
  // Names compare character by character, which puts Ethernet10 before Ethernet2.
  std::sort(out.begin(), out.end(), [](Lamp const& a, Lamp const& b) { return a.name < b.name; });
  return out;
}

std::optional<Led::LightSetting> Chassis::shows(std::string const& name) const {
  auto hw = ledHw_->leds(Qor::Name(name));
  if (!hw) return std::nullopt;
  return hw->lightSetting();
}

// Turns the null that ledSet gives for an unknown name into a HostError, so ledEntryIs and
// ledEntryDel can use the result unchecked and ledSetDel can call it for the error alone.
Qor::Ptr<Led::Set> Chassis::existingSet(std::string const& name) const {
  auto s = ledSet(name);
  if (!s) throw HostError("no LED set " + name);
  return s;
}

// --- host identity ------------------------------------------------------------------------------

void Chassis::cellIs(std::uint16_t id, std::string const& type) {
  // The identity goes to Cell, not to a field of this object, so it is not kept separately for
  // each Chassis.
  if (started_) throw HostError("only before start (the agent has read this cell's identity)");
  Cell::cellIdIs(id);
  Cell::cellTypeIs(type);
}

void Chassis::redundancyIs(std::optional<Redundancy::HwMode> mode) {
  // Both checks come before any change. Past them, a started chassis is certain to have a mode and
  // a status, so neither the removal nor the creation below can happen and only hwModeIs is left
  // to run.
  if (started_ && !mode)
    throw HostError("none only before start (the agent took its redundancy input at start)");
  if (started_ && !redundancy_)
    throw HostError("the host has no redundancy status (none was given before start)");
  if (!mode) {
    redundancy_ = nullptr;
    return;
  }
  // An existing object is updated in place, so holders of the pointer see the new mode. Before
  // start, going to none and back to a mode makes a new object instead.
  if (!redundancy_) redundancy_ = new Redundancy::RedundancyStatus("redundancy");
  redundancy_->hwModeIs(*mode);
}

void Chassis::thermostatIs(Attributes const& attributes) {
  checkNames(ObjectKind::Thermostat, attributes);
  for (auto const& a : attributes) {
    if (a.name == "temperature")
      thermostat_->temperatureAlarmLevelIs(
          static_cast<Environment::Thermostat::TemperatureAlarmLevel>(a.number));
    if (a.name == "cooling")
      thermostat_->coolingAlarmLevelIs(
          static_cast<Environment::Thermostat::CoolingAlarmLevel>(a.number));
  }
}

// --- LED sets and the inventory -----------------------------------------------------------------

void Chassis::ledSetIs(std::string const& name, std::uint32_t priority) {
  if (auto existing = ledSet(name)) {
    // Only the priority changes; the set keeps the LED entries it has.
    existing->priorityIs(priority);
    return;
  }
  Qor::Ptr<Led::Set> s = new Led::Set(Qor::Name(name));
  s->priorityIs(priority);
  ledConfig_->ledSetIs(s);
}

void Chassis::ledSetDel(std::string const& name) {
  existingSet(name);
  ledConfig_->ledSetDel(Qor::Name(name));
}

void Chassis::ledsIs(std::vector<std::string> const& names) {
  std::set<std::string> seen;
  // This pass only checks and the next only adds, which makes the call all or nothing. Given A, B,
  // A with neither in the inventory, the third name fails the insert into seen and neither LED is
  // added.
  for (auto const& n : names) {
    if (ledHw_->ledsHas(Qor::Name(n))) throw HostError(n + " is already in the inventory");
    if (!seen.insert(n).second) throw HostError(n + " is named twice");
  }
  for (auto const& n : names) ledHw_->ledsIs(new Hardware::Led::LedConfig(Qor::Name(n)));
}

void Chassis::ledsDel(std::vector<std::string> const& names) {
  std::set<std::string> seen;
  // Nothing is removed during this pass, so a repeated name still passes the inventory check; seen
  // is what catches it.
  for (auto const& n : names) {
    if (!ledHw_->ledsHas(Qor::Name(n))) throw HostError("no hardware LED " + n);
    if (!seen.insert(n).second) throw HostError(n + " is named twice");
  }
  for (auto const& n : names) ledHw_->ledsDel(Qor::Name(n));
}

void Chassis::ledEntryIs(std::string const& set, std::string const& led,
                         Led::LightSetting const& s) {
  // The LED name is not looked up in the hardware inventory, so a set can hold an entry for an LED
  // that ledsIs has not added.
  existingSet(set)->ledIs(led, s);
}

void Chassis::ledEntryDel(std::string const& set, std::string const& led) {
  auto s = existingSet(set);
  if (!s->ledHas(led)) throw HostError("LED set " + set + " holds no entry for " + led);
  s->ledDel(led);
}

// --- ports and PHYs -----------------------------------------------------------------------------

void Chassis::portIs(std::string const& name, Attributes const& attributes) {
  // A name passes if either half of the interface knows it; checkNames tests a single kind and
  // would refuse a mixed list.
  for (auto const& a : attributes)
    if (!attributeOf(ObjectKind::PortConfig, a.name) &&
        !attributeOf(ObjectKind::PortStatus, a.name))
      throw HostError("an interface has no attribute " + a.name);
  Vemo::IntfId id{Qor::String8(name)};
  // Both lookups come before anything is created and are not repeated, so the last loop skips an
  // object made by this call, whose attributes are already set.
  auto config = portConfigDir_->intfConfig(id);
  auto status = portStatusDir_->intfStatus(id);
  if (!config) {
    Qor::Ptr<Interface::EthPhyIntfConfig> c = new Interface::EthPhyIntfConfig(id);
    for (auto const& a : attributes) setConfig(*c, a);
    portConfigDir_->intfConfigIs(c);
  }
  if (!status) {
    Qor::Ptr<Interface::EthPhyIntfStatus> s = new Interface::EthPhyIntfStatus(id);
    for (auto const& a : attributes) setStatus(*s, a);
    portStatusDir_->intfStatusIs(s);
  }
  // Take a configuration that exists, a missing status, and enabled 1, link 2: the status was
  // inserted above with link 2, and this loop only sets enabled on the configuration.
  for (auto const& a : attributes) {
    if (config) setConfig(*config, a);
    if (status) setStatus(*status, a);
  }
}

void Chassis::portConfigIs(std::string const& name, Attributes const& attributes) {
  checkNames(ObjectKind::PortConfig, attributes);
  Vemo::IntfId id{Qor::String8(name)};
  createOrUpdate(
      portConfigDir_->intfConfig(id), id, attributes, setConfig,
      [this](Qor::Ptr<Interface::EthPhyIntfConfig> const& c) { portConfigDir_->intfConfigIs(c); });
}

void Chassis::portStatusIs(std::string const& name, Attributes const& attributes) {
  checkNames(ObjectKind::PortStatus, attributes);
  Vemo::IntfId id{Qor::String8(name)};
  createOrUpdate(portStatusDir_->intfStatus(id), id, attributes, setStatus,
                 [this](Qor::Ptr<Interface::EthPhyIntfStatus> const& st) {
                   portStatusDir_->intfStatusIs(st);
                 });
}

void Chassis::portDel(std::string const& name, PortPart part) {
  Vemo::IntfId id{Qor::String8(name)};
  // Both sets the two flags, Config or Status just one. With Both and only a status present, the
  // status is deleted without an error, but a half asked for by itself must exist.
  bool config = part != PortPart::Status;
  bool status = part != PortPart::Config;
  bool hasConfig = portConfigDir_->intfConfigHas(id);
  bool hasStatus = portStatusDir_->intfStatusHas(id);
  if (part == PortPart::Both && !hasConfig && !hasStatus) throw HostError("no interface " + name);
  if (part == PortPart::Config && !hasConfig)
    throw HostError("no interface configuration for " + name);
  if (part == PortPart::Status && !hasStatus) throw HostError("no interface status for " + name);
  if (config && hasConfig) portConfigDir_->intfConfigDel(id);
  if (status && hasStatus) portStatusDir_->intfStatusDel(id);
}

void Chassis::phyIs(std::string const& name, Attributes const& attributes) {
  checkNames(ObjectKind::Phy, attributes);
  // An entry left by phyEmpty gives null here and so counts as a creation: intf is needed, and the
  // new object takes over the entry.
  auto existing = phys_->status(Qor::Name(name));
  bool hasIntf = std::any_of(attributes.begin(), attributes.end(),
                             [](Attribute const& a) { return a.name == "intf"; });
  if (!existing && !hasIntf) throw HostError("the attribute intf is needed to create PHY " + name);
  // The PHY serves the interface's configuration when there is one; otherwise an interface
  // entity of its own. Naming the interface it already serves changes nothing.
  auto setAttribute = [this](Hardware::Phy::PhyStatus& p, Attribute const& a) {
    if (a.name == "diags") {
      p.diagsModeIs(static_cast<Hardware::Phy::DiagsMode>(a.number));
      return;
    }
    Vemo::IntfId id{Qor::String8(a.text)};
    // The comparison is by id, so a PHY that was given an interface entity of its own keeps it
    // even if a configuration with that id is added later.
    if (p.intf() && p.intf()->intfId() == id) return;
    Qor::Ptr<Interface::Intf const> target = portConfigDir_->intfConfig(id);
    if (!target) target = new Interface::Intf(id);
    p.intfIs(target);
  };
  createOrUpdate(
      existing, Qor::Name(name), attributes, setAttribute,
      [&](Qor::Ptr<Hardware::Phy::PhyStatus> const& p) { phys_->statusIs(Qor::Name(name), p); });
}

void Chassis::phyDel(std::string const& name) {
  if (!phys_->statusHas(Qor::Name(name))) throw HostError("no PHY " + name);
  phys_->statusDel(Qor::Name(name));
}

bool Chassis::phyHas(std::string const& name) const { return bool(phys_->status(Qor::Name(name))); }

// Makes no existence check: a PHY already under this name is replaced by null, after which phyHas
// returns false.
void Chassis::phyEmpty(std::string const& name) { phys_->statusIs(Qor::Name(name), nullptr); }

// --- fans, supplies, cards ----------------------------------------------------------------------

void Chassis::fanIs(std::string const& name, Attributes const& attributes) {
  checkNames(ObjectKind::Fan, attributes);
  createOrUpdate(
      cooling_->fan(Qor::Name(name)), Qor::Name(name), attributes,
      [](Environment::Cooling::FanStatus& f, Attribute const& a) {
        if (a.name == "tray") f.fanTrayNameIs(a.text);
        if (a.name == "hw") f.hwStatusIs(static_cast<Environment::Cooling::HwStatus>(a.number));
      },
      [this](Qor::Ptr<Environment::Cooling::FanStatus> const& f) { cooling_->fanIs(f); });
}

void Chassis::fanDel(std::string const& name) {
  if (!cooling_->fanHas(Qor::Name(name))) throw HostError("no fan " + name);
  cooling_->fanDel(Qor::Name(name));
}

void Chassis::psuIs(std::string const& name, Attributes const& attributes) {
  checkNames(ObjectKind::Psu, attributes);
  createOrUpdate(
      power_->powerSupply(Qor::Name(name)), Qor::Name(name), attributes,
      [](Environment::Power::SupplyStatus& s, Attribute const& a) {
        // The name needs no test because state is the only row in kPsu and checkNames has already
        // run. A second row there would need a test here.
        s.stateIs(static_cast<Environment::Power::SupplyState>(a.number));
      },
      [this](Qor::Ptr<Environment::Power::SupplyStatus> const& s) { power_->powerSupplyIs(s); });
}

void Chassis::psuDel(std::string const& name) {
  if (!power_->powerSupplyHas(Qor::Name(name))) throw HostError("no power supply " + name);
  power_->powerSupplyDel(Qor::Name(name));
}

void Chassis::cardIs(std::string const& name, Attributes const& attributes) {
  checkNames(ObjectKind::Card, attributes);
  createOrUpdate(
      cards_->cardStatus(Qor::Name(name)), Qor::Name(name), attributes,
      [](Hardware::Card::CardStatus& c, Attribute const& a) {
        if (a.name == "state") c.stateIs(static_cast<Hardware::Card::CardStateValue>(a.number));
        if (a.name == "type") c.cardTypeIs(static_cast<Hardware::Card::CardType>(a.number));
      },
      [this](Qor::Ptr<Hardware::Card::CardStatus> const& c) { cards_->cardStatusIs(c); });
}

void Chassis::cardDel(std::string const& name) {
  // The explicit check makes an unknown name an error whatever the collection does with a missing
  // key; fanDel and psuDel work the same way.
  if (!cards_->cardStatusHas(Qor::Name(name))) throw HostError("no card " + name);
  cards_->cardStatusDel(Qor::Name(name));
}

}  // namespace Lumivar::Host
