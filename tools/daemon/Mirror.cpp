#include "tools/daemon/Mirror.h"

#include <exception>

#include "policy/Palette.h"

namespace Lumivar::Daemon {
namespace {

bool isAgentInput(std::string const& set) { return set == "system" || set == "beacon"; }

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

Led::LightSetting settingOf(Values const& values) {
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
  return key.starts_with("LED_STATUS|") || key.starts_with("LUMIVARD|");
}

std::vector<std::string> Mirror::keys() const {
  std::vector<std::string> out;
  for (auto const& [key, known] : known_)
    if (known.present) out.push_back(key);
  return out;
}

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
  apply(key, it->second, &next);
}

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
  bool fresh = !chassis_.ledSet(name);
  chassis_.ledSetIs(name, priority);
  known.t = *next;
  known.built = true;
  if (fresh) writePendingEntries(name);
}

void Mirror::writePendingEntries(std::string const& set) {
  for (auto& [key, known] : known_)
    if (known.entry->object == Object::LedEntry && known.present && known.t.set == set) {
      Translation t = known.t;
      apply(key, known, &t);
    }
}

void Mirror::ledEntry(Known& known, Translation const* next) {
  if (!next) {
    auto s = chassis_.ledSet(known.t.set);
    if (s && s->ledHas(known.t.led)) chassis_.ledEntryDel(known.t.set, known.t.led);
    known.built = false;
    return;
  }
  known.t = *next;
  if (next->set.empty()) return;
  if (!chassis_.ledSet(next->set)) {
    known.built = false;  // written when the set appears
    return;
  }
  chassis_.ledEntryIs(next->set, next->led, settingOf(next->attributes));
  known.built = true;
}

void Mirror::applyObject(Known& known, Translation const* next) {
  Object object = known.entry->object;
  std::string const& name = next ? next->name : known.t.name;
  Values const none;
  Values const& before = known.built ? known.t.attributes : none;
  Values const& after = next ? next->attributes : none;

  auto remove = [&] {
    switch (object) {
      case Object::Led:
        chassis_.ledsDel({name});
        break;
      case Object::Port:
        chassis_.portDel(name);
        break;
      case Object::PortConfig:
        chassis_.portDel(name, Host::PortPart::Config);
        break;
      case Object::PortStatus:
        chassis_.portDel(name, Host::PortPart::Status);
        break;
      case Object::Phy:
        chassis_.phyDel(name);
        break;
      case Object::Fan:
        chassis_.fanDel(name);
        break;
      case Object::Psu:
        chassis_.psuDel(name);
        break;
      case Object::Card:
        chassis_.cardDel(name);
        break;
      default:
        break;
    }
  };
  auto write = [&](Values const& values) {
    auto attributes = attributesOf(values);
    switch (object) {
      case Object::Led:
        if (!known.built) chassis_.ledsIs({name});
        break;
      case Object::Port:
        chassis_.portIs(name, attributes);
        break;
      case Object::PortConfig:
        chassis_.portConfigIs(name, attributes);
        break;
      case Object::PortStatus:
        chassis_.portStatusIs(name, attributes);
        break;
      case Object::Phy:
        chassis_.phyIs(name, attributes);
        break;
      case Object::Fan:
        chassis_.fanIs(name, attributes);
        break;
      case Object::Psu:
        chassis_.psuIs(name, attributes);
        break;
      case Object::Card:
        chassis_.cardIs(name, attributes);
        break;
      default:
        break;
    }
  };

  // The singletons stay; what vanished goes back to unknown.
  if (object == Object::Thermostat || object == Object::Redundancy) {
    Values update = changed(before, after);
    for (auto const& [attr, v] : before)
      if (!after.count(attr)) update[attr] = Value{};
    if (next)
      known.t = *next;
    else
      known.t.attributes.clear();
    known.built = bool(next);
    if (object == Object::Thermostat) {
      if (!update.empty()) chassis_.thermostatIs(attributesOf(update));
      return;
    }
    auto mode = after.count("mode") ? after.at("mode").number : 0;
    if (!chassis_.started()) {
      if (next)
        chassis_.redundancyIs(static_cast<Redundancy::HwMode>(mode));
      else
        chassis_.redundancyIs(std::nullopt);
      return;
    }
    if (!chassis_.redundancy()) {
      say("REDUNDANCY" + mapping_.separator() + name +
          ": the agent started without a redundancy status; it takes one only at its start");
      return;
    }
    if (!update.empty() || !next) chassis_.redundancyIs(static_cast<Redundancy::HwMode>(mode));
    return;
  }

  if (!next) {
    if (known.built) remove();
    known.built = false;
    return;
  }
  if (object == Object::Phy && !known.built && !after.count("intf")) {
    say(known.entry->table + mapping_.separator() + name +
        ": no interface named (field of the attribute intf); the PHY waits for it");
    known.t = *next;
    return;
  }
  if (known.built && lost(before, after)) {
    remove();
    known.built = false;
  }
  write(known.built ? changed(before, after) : after);
  known.t = *next;
  known.built = true;
}

}  // namespace Lumivar::Daemon
