/*
 * Keeps the host chassis in step with a set of Redis hashes. update takes a key with its new hash,
 * or with none when the key is gone, has the mapping translate it, and passes the result to apply,
 * which routes it to the writer for its kind of object. known_ remembers mapped keys between
 * calls: the last translation, whether the key is present and whether its object is built. The
 * writers work out what to send from that memory, so it has to change in step with the chassis.
 * Writing a new LED set also releases entries that arrived before it.
 */
#include "tools/daemon/Mirror.h"

#include <exception>

#include "policy/Palette.h"
#include "tools/daemon/Daemon.h"

namespace Lumivar::Daemon {
namespace {

bool isAgentInput(std::string const& set) { return set == "system" || set == "beacon"; }

// Real values are not carried over: rates exist only on LED set entries, and those go through
// settingOf.
Host::Attributes attributesOf(Values const& values) {
  Host::Attributes out;
  out.reserve(values.size());
  for (auto const& [name, v] : values) out.push_back({name, v.number, v.text});
  return out;
}

// The attributes of `next` that differ from `before`.
Values changed(Values const& before, Values const& next) {
  Values out;
  for (auto const& [name, v] : next) {
    auto b = before.find(name);
    if (b == before.end() || !(b->second == v)) out.emplace(name, v);
  }
  return out;
}

bool lost(Values const& before, Values const& next) {
  for (auto const& [name, v] : before)
    if (!next.count(name)) return true;
  return false;
}

// How a kind of object is written (created or updated) and removed through the host chassis.
struct ObjectOps {
  void (*write)(Host::Chassis&, std::string const&, Host::Attributes const&);
  void (*remove)(Host::Chassis&, std::string const&);
};

// Gives null for LED sets, their entries, the thermostat and the redundancy status; apply and
// applyObject send these elsewhere before asking.
ObjectOps const* opsOf(Object o) {
  using C = Host::Chassis;
  using A = Host::Attributes;
  using S = std::string;
  static ObjectOps const led{[](C& c, S const& n, A const&) {
                               if (!c.ledInventory()->ledsHas(Qor::Name(n))) c.ledsIs({n});
                             },
                             [](C& c, S const& n) { c.ledsDel({n}); }};
  static ObjectOps const port{[](C& c, S const& n, A const& a) { c.portIs(n, a); },
                              [](C& c, S const& n) { c.portDel(n); }};
  static ObjectOps const config{[](C& c, S const& n, A const& a) { c.portConfigIs(n, a); },
                                [](C& c, S const& n) { c.portDel(n, Host::PortPart::Config); }};
  static ObjectOps const status{[](C& c, S const& n, A const& a) { c.portStatusIs(n, a); },
                                [](C& c, S const& n) { c.portDel(n, Host::PortPart::Status); }};
  static ObjectOps const phy{[](C& c, S const& n, A const& a) { c.phyIs(n, a); },
                             [](C& c, S const& n) { c.phyDel(n); }};
  static ObjectOps const fan{[](C& c, S const& n, A const& a) { c.fanIs(n, a); },
                             [](C& c, S const& n) { c.fanDel(n); }};
  static ObjectOps const psu{[](C& c, S const& n, A const& a) { c.psuIs(n, a); },
                             [](C& c, S const& n) { c.psuDel(n); }};
  static ObjectOps const card{[](C& c, S const& n, A const& a) { c.cardIs(n, a); },
                              [](C& c, S const& n) { c.cardDel(n); }};
  switch (o) {
    case Object::Led:
      return &led;
    case Object::Port:
      return &port;
    case Object::PortConfig:
      return &config;
    case Object::PortStatus:
      return &status;
    case Object::Phy:
      return &phy;
    case Object::Fan:
      return &fan;
    case Object::Psu:
      return &psu;
    case Object::Card:
      return &card;
    default:
      return nullptr;
  }
}

Led::LightSetting settingOf(Values const& values) {
  // The palette value is the base and single attributes are laid over it, so an entry with a
  // setting and a color0 takes the palette's light with that one color replaced.
  Led::LightSetting s;
  if (auto it = values.find("setting"); it != values.end() && it->second.text != "default")
    s = paletteValue(it->second.text).value_or(Led::LightSetting{});
  auto number = [&](char const* name, auto& field) {
    if (auto it = values.find(name); it != values.end())
      field = static_cast<std::remove_reference_t<decltype(field)>>(it->second.number);
  };
  auto real = [&](char const* name, double& field) {
    if (auto it = values.find(name); it != values.end()) field = it->second.real;
  };
  number("color0", s.color0);
  number("color1", s.color1);
  number("color2", s.color2);
  number("color3", s.color3);
  real("flash_rate", s.flashRate);
  real("ramp_rate", s.rampRate);
  number("max_brightness", s.maxBrightness);
  number("min_brightness", s.minBrightness);
  number("state_code", s.stateCode);
  return s;
}

}  // namespace

Mirror::Mirror(Mapping const& mapping, Host::Chassis& chassis, Log log)
    : mapping_(mapping), chassis_(chassis), log_(std::move(log)) {}

bool Mirror::isOwnKey(std::string const& key) {
  return key.starts_with(kLedStatusPrefix) || key.starts_with(kOwnPrefix);
}

std::vector<std::string> Mirror::keys() const {
  std::vector<std::string> out;
  for (auto const& [key, known] : known_)
    if (known.present) out.push_back(key);
  return out;
}

// Also reports an unmapped key, once; update calls it for that effect alone.
bool Mirror::mapped(std::string const& key) {
  if (known_.count(key) || mapping_.find(key)) return true;
  if (toldUnknown_.insert(key).second) say(key + ": not in the mapping; ignored");
  return false;
}

void Mirror::update(std::string const& key, std::optional<Hash> const& hash) {
  if (isOwnKey(key)) return;
  auto it = known_.find(key);
  if (!hash) {
    if (it == known_.end() || !it->second.present) return;
    it->second.present = false;
    apply(key, it->second, nullptr);
    // A record still marked built is kept, as after a failed removal or for a set the agent needs,
    // so the mirror still knows of the object when the key returns.
    if (!it->second.built) known_.erase(it);
    return;
  }
  Mapping::Entry const* entry = it != known_.end() ? it->second.entry : mapping_.find(key);
  if (!entry) {
    mapped(key);
    return;
  }
  Translation next = mapping_.translate(*entry, key, *hash);
  for (auto const& p : next.problems) say(p);
  if (next.name.empty()) return;  // a key that names no object: told why
  if (!next.unknownFields.empty() && toldUnknown_.insert(key).second) {
    std::string fields;
    for (auto const& f : next.unknownFields) fields += (fields.empty() ? "" : ", ") + f;
    say(key + ": unknown field" + (next.unknownFields.size() > 1 ? "s " : " ") + fields +
        "; ignored");
  }
  if (it == known_.end()) {
    it = known_.emplace(key, Known{entry, {}, true, false}).first;
    it->second.t.object = next.object;
  }
  it->second.present = true;
  // A field with a bad value is ignored: its attribute keeps what it had.
  for (auto const& attr : next.rejected)
    if (auto had = it->second.t.attributes.find(attr);
        had != it->second.t.attributes.end() && !next.attributes.count(attr))
      next.attributes.insert(*had);
  // next now also holds the old values of rejected fields. Without them an attribute that was 40
  // and now reads "abc" would count as lost, and applyObject would remove and rebuild the object.
  apply(key, it->second, &next);
}

// A null next means removal. Host and standard exceptions end here as log lines, so one entry's
// failure does not stop the loop in writePendingEntries.
void Mirror::apply(std::string const& key, Known& known, Translation const* next) {
  try {
    switch (known.entry->object) {
      case Object::LedSet:
        return ledSet(known, next);
      case Object::LedEntry:
        return ledEntry(known, next);
      default:
        return applyObject(known, next);
    }
  } catch (Host::HostError const& e) {
    say(key + ": " + e.what());
  } catch (std::exception const& e) {
    say(key + ": the agent raised an exception: " + e.what());
  }
}

void Mirror::ledSet(Known& known, Translation const* next) {
  std::string const& name = next ? next->name : known.t.name;
  if (!next) {
    // Once the agent has started, these sets are not deleted. built is left as it is, so update
    // keeps the record of a built one.
    if (chassis_.started() && isAgentInput(name)) {
      say("LED_SET" + mapping_.separator() + name + " deleted: the set stays, it is the agent's " +
          "input; its priority follows the key when it returns");
      return;
    }
    if (known.built && chassis_.ledSet(name)) chassis_.ledSetDel(name);
    known.built = false;
    return;
  }
  auto it = next->attributes.find("priority");
  auto priority = static_cast<std::uint32_t>(it == next->attributes.end() ? 0 : it->second.number);
  // Has to be asked before ledSetIs creates the set.
  bool fresh = !chassis_.ledSet(name);
  chassis_.ledSetIs(name, priority);
  known.t = *next;
  known.built = true;
  if (fresh) writePendingEntries(name);
}

void Mirror::writePendingEntries(std::string const& set) {
  // built is not tested: entries written before their set was deleted are still marked built, yet
  // have to be written into the new one.
  for (auto& [key, known] : known_)
    if (known.entry->object == Object::LedEntry && known.present && known.t.set == set) {
      Translation t = known.t;
      apply(key, known, &t);
    }
}

void Mirror::ledEntry(Known& known, Translation const* next) {
  if (!next) {
    // The set or the LED may already be gone from the chassis, so both are looked up before
    // deleting.
    if (known.built)
      if (auto s = chassis_.ledSet(known.t.set); s && s->ledHas(known.t.led))
        chassis_.ledEntryDel(known.t.set, known.t.led);
    known.built = false;
    return;
  }
  // Stored before the tests below, because writePendingEntries finds a waiting entry by
  // known.t.set.
  known.t = *next;
  if (next->set.empty()) return;
  // The agent alone writes the "system" set; an entry from outside would fight it.
  if (next->set == "system") {
    std::string key = known.entry->table + mapping_.separator() + next->name;
    if (toldUnknown_.insert(key).second)
      say(key + ": the set system holds the agent's own decisions; ignored");
    known.built = false;
    return;
  }
  if (!chassis_.ledSet(next->set)) {
    known.built = false;  // written when the set appears
    return;
  }
  // The whole setting is written each time, not a difference, so an attribute gone from the hash
  // falls back to the palette or default value.
  chassis_.ledEntryIs(next->set, next->led, settingOf(next->attributes));
  known.built = true;
}

void Mirror::applySingleton(Known& known, Translation const* next) {
  Object object = known.entry->object;
  // An attribute that disappears is sent as a zero or empty value: going from {a: 1, b: 2} to {a:
  // 1} gives the update {b: 0}, and a deleted key resets what it had set. This is worked out
  // before known.t is replaced, since it needs the old values.
  Values update =
      changed(known.built ? known.t.attributes : Values{}, next ? next->attributes : Values{});
  if (known.built)
    for (auto const& [attr, v] : known.t.attributes)
      if (!next || !next->attributes.count(attr)) update[attr] = Value{};
  if (next) {
    known.t = *next;
  } else {
    known.t.attributes.clear();
  }
  known.built = bool(next);
  if (object == Object::Thermostat) {
    if (!update.empty()) chassis_.thermostatIs(attributesOf(update));
    return;
  }
  auto const& now = known.t.attributes;
  auto mode = static_cast<Redundancy::HwMode>(now.count("mode") ? now.at("mode").number : 0);
  // Before the start the status can be given or taken back with nullopt. Afterwards only the mode
  // of an existing status is changed, and a deleted key then means mode 0.
  if (!chassis_.started()) {
    chassis_.redundancyIs(next ? std::optional(mode) : std::nullopt);
    return;
  }
  if (!chassis_.redundancy()) {
    say(known.entry->table + mapping_.separator() + known.t.name +
        ": the agent started without a redundancy status; it takes one only at its start");
    return;
  }
  if (!update.empty()) chassis_.redundancyIs(mode);
}

void Mirror::applyObject(Known& known, Translation const* next) {
  Object object = known.entry->object;
  if (object == Object::Thermostat || object == Object::Redundancy)
    return applySingleton(known, next);
  auto const* ops = opsOf(object);
  std::string const name = next ? next->name : known.t.name;
  if (!next) {
    if (known.built) ops->remove(chassis_, name);
    known.built = false;
    return;
  }
  Values const& after = next->attributes;
  if (object == Object::Phy && !known.built && !after.count("intf")) {
    say(known.entry->table + mapping_.separator() + name +
        ": names no interface (intf); the PHY is created once it does");
    // The record stays unbuilt, so once intf arrives the PHY is written with all its attributes.
    known.t = *next;
    return;
  }
  // A write names only attributes that have a value, so it cannot say that one vanished. The
  // object is removed instead, and clearing built makes the write below send all of after, not
  // just the changes.
  if (known.built && lost(known.t.attributes, after)) {
    ops->remove(chassis_, name);
    known.built = false;
  }
  ops->write(chassis_, name,
             attributesOf(known.built ? changed(known.t.attributes, after) : after));
  // Reached only if the write did not throw. After a failure the old values stay, so the next
  // update sends the difference again, or everything if the object is not built.
  known.t = *next;
  known.built = true;
}

}  // namespace Lumivar::Daemon
