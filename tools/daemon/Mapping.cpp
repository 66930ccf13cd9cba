/*
 * Turns a JSON description of Redis tables into checked entries, then uses them to turn a key and
 * its hash into a named platform object with typed attributes. Parsing is strict: Parser checks
 * attribute names and configured numbers against typeOf, and the first fault ends the load with a
 * MappingError. find then picks the entry for a key, and translate reads the hash through it,
 * asking typeOf again how to read a value. Because of the earlier checks, translate has only the
 * hash's own text to doubt, and it reports that as problems instead of throwing.
 */
#include "tools/daemon/Mapping.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "policy/Palette.h"
#include "tools/host/Chassis.h"

namespace Lumivar::Daemon {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();

struct ObjectName {
  char const* name;
  Object object;
};
constexpr ObjectName kObjects[] = {
    {"led-set", Object::LedSet},
    {"led-entry", Object::LedEntry},
    {"led", Object::Led},
    {"port", Object::Port},
    {"port-config", Object::PortConfig},
    {"port-status", Object::PortStatus},
    {"phy", Object::Phy},
    {"fan", Object::Fan},
    {"psu", Object::Psu},
    {"card", Object::Card},
    {"thermostat", Object::Thermostat},
    {"redundancy", Object::Redundancy},
};

// How an attribute's value is read.
struct Type {
  enum Kind { Integer, Real, Text, Setting } kind;
  std::int64_t min = 0;
  std::int64_t max = 0;
};

Host::AttributeType const kLedSet[] = {{"priority", false, 0, kUInt32Max}};
Host::AttributeType const kLedEntry[] = {
    {"color0", false, 0, 255},           {"color1", false, 0, 255},
    {"color2", false, 0, 255},           {"color3", false, 0, 255},
    {"max_brightness", false, 0, 65535}, {"min_brightness", false, 0, 65535},
    {"state_code", false, 0, kUInt32Max}};

// Gives nullopt for LedSet, LedEntry, Led and Port, so typeOf has to handle these four before its
// default case dereferences the result.
std::optional<Host::ObjectKind> hostKind(Object o) {
  switch (o) {
    case Object::PortConfig:
      return Host::ObjectKind::PortConfig;
    case Object::PortStatus:
      return Host::ObjectKind::PortStatus;
    case Object::Phy:
      return Host::ObjectKind::Phy;
    case Object::Fan:
      return Host::ObjectKind::Fan;
    case Object::Psu:
      return Host::ObjectKind::Psu;
    case Object::Card:
      return Host::ObjectKind::Card;
    case Object::Thermostat:
      return Host::ObjectKind::Thermostat;
    case Object::Redundancy:
      return Host::ObjectKind::Redundancy;
    default:
      return std::nullopt;
  }
}

std::optional<Type> fromTable(std::span<Host::AttributeType const> table, std::string_view attr) {
  for (auto const& t : table)
    if (t.name == attr) return Type{t.text ? Type::Text : Type::Integer, t.min, t.max};
  return std::nullopt;
}

std::optional<Type> typeOf(Object o, std::string_view attr) {
  switch (o) {
    case Object::LedSet:
      return fromTable(kLedSet, attr);
    case Object::LedEntry:
      if (attr == "setting") return Type{Type::Setting};
      if (attr == "flash_rate" || attr == "ramp_rate") return Type{Type::Real};
      return fromTable(kLedEntry, attr);
    // An LED has no attributes, so a mapping entry for led that names a field, a constant or a
    // derived case is refused.
    case Object::Led:
      return std::nullopt;
    // A port joins the attributes of its config and status halves; a name found in both takes the
    // config type.
    case Object::Port:
      if (auto t = typeOf(Object::PortConfig, attr)) return t;
      return typeOf(Object::PortStatus, attr);
    default:
      return fromTable(Host::attributesOf(*hostKind(o)), attr);
  }
}

std::string objectText(Object o) {
  for (auto const& n : kObjects)
    if (n.object == o) return n.name;
  return "?";
}

std::string inQuotes(std::string const& s) { return "'" + s + "'"; }

// What a field takes, for the line that refuses a value: its words in the order of their
// values, then the numbers of its type.
std::string expected(Type const& type, std::map<std::string, std::int64_t> const& words) {
  // The number comes first in a pair so that the sort follows values, not spelling. With up = 1,
  // down = 0 and a range of 0 to 1, out grows to "down, up, ", its last comma and space become "
  // or ", and the result is "down, up or a whole number from 0 to 1".
  std::vector<std::pair<std::int64_t, std::string>> byValue;
  byValue.reserve(words.size());
  for (auto const& [word, v] : words) byValue.emplace_back(v, word);
  std::sort(byValue.begin(), byValue.end());
  std::string out;
  for (auto const& [v, word] : byValue) out += word + ", ";
  if (!out.empty()) out.replace(out.size() - 2, 2, " or ");
  switch (type.kind) {
    case Type::Text:
      return out + "a name";
    case Type::Setting:
      return out + "a palette name or default";
    case Type::Real:
      return out + "a number, 0 or more";
    default:
      return out + "a whole number from " + std::to_string(type.min) + " to " +
             std::to_string(type.max);
  }
}

// Applies at most one replacement, the first pair whose prefix fits. The pairs come from a JSON
// object, which the library keeps sorted by key, so with both "Eth" and "Ethernet" given,
// "Ethernet1" is changed by "Eth", whatever their order in the file.
std::string renamed(std::string const& name,
                    std::vector<std::pair<std::string, std::string>> const& rename) {
  for (auto const& [from, to] : rename)
    if (name.starts_with(from)) return to + name.substr(from.size());
  return name;
}

// Reads an integer in [min, max] written in decimal; nullopt for anything else.
std::optional<std::int64_t> integerOf(std::string const& text, std::int64_t min, std::int64_t max) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use, so the end test refuses "12x". A number
  // too big for 64 bits shows in ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::optional<double> realOf(std::string const& text) {
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
    return std::nullopt;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  // Reaching the end of the stream shows that the whole text was one number: "1.5" passes, while
  // "1.5-2" leaves "-2" unread and is refused.
  if (!in || !in.eof() || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

// --- parsing --------------------------------------------------------------------------------

struct Parser {
  std::string origin;
  std::string where;

  [[noreturn]] void fail(std::string const& why) const {
    throw MappingError(origin + ": " + (where.empty() ? "" : where + ": ") + why);
  }

  // Returns a reference into o, or to a shared null when an optional member is absent. Looping
  // over that null, directly or through items(), yields nothing, so callers need no test. A member
  // written as an explicit null does not count as absent: its type does not match and it is
  // refused.
  Json const& member(Json const& o, char const* name, Json::value_t type, bool required) const {
    static Json const none;
    auto it = o.find(name);
    if (it == o.end()) {
      if (required) fail(std::string("no \"") + name + "\"");
      return none;
    }
    // The library stores a parsed non-negative integer as unsigned, which is a different type from
    // number_integer, so a plain comparison would refuse 5.
    bool ok =
        it->type() == type || (type == Json::value_t::number_integer && it->is_number_integer());
    if (!ok) fail(std::string("\"") + name + "\" is not " + typeText(type));
    return *it;
  }

  static std::string typeText(Json::value_t t) {
    switch (t) {
      case Json::value_t::object:
        return "an object";
      case Json::value_t::array:
        return "an array";
      case Json::value_t::string:
        return "a string";
      default:
        return "an integer";
    }
  }

  std::vector<std::pair<std::string, std::string>> renameOf(Json const& j) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (j.is_null()) return out;
    for (auto const& [from, to] : j.items()) {
      if (!to.is_string()) fail("rename " + inQuotes(from) + " is not a string");
      out.emplace_back(from, to.get<std::string>());
    }
    return out;
  }

  // Checks the numbers a mapping supplies: words, constants and derived values. Only Integer
  // attributes get through, which is why translate may set just Value::number for these; a word
  // for a rate, a setting or a text attribute stops the load.
  std::int64_t numberFor(Object o, std::string const& attr, Json const& v,
                         std::string const& what) const {
    auto type = typeOf(o, attr);
    if (!type) fail(what + ": no attribute " + attr + " of " + objectText(o));
    if (type->kind != Type::Integer) fail(what + ": attribute " + attr + " takes no number");
    if (!v.is_number_integer()) fail(what + ": " + v.dump() + " is not an integer");
    auto n = v.get<std::int64_t>();
    if (n < type->min || n > type->max)
      fail(what + ": " + std::to_string(n) + " lies outside " + attr + "'s type");
    return n;
  }

  Mapping::Entry entry(Json const& j) const {
    Mapping::Entry e;
    e.table = member(j, "table", Json::value_t::string, true).get<std::string>();
    if (e.table.empty()) fail("\"table\" is empty");
    // The object is settled before fields, constants and derived values are read, because their
    // checks depend on it; e.object is unset until the loop finds a match.
    auto object = member(j, "object", Json::value_t::string, true).get<std::string>();
    bool known = false;
    for (auto const& n : kObjects)
      if (object == n.name) {
        e.object = n.object;
        known = true;
      }
    if (!known) fail("unknown object " + inQuotes(object));
    if (auto const& p = member(j, "keyPrefix", Json::value_t::string, false); !p.is_null())
      e.keyPrefix = p.get<std::string>();
    e.rename = renameOf(member(j, "rename", Json::value_t::object, false));
    for (auto const& k : member(j, "keys", Json::value_t::array, false)) {
      if (!k.is_string()) fail("\"keys\" holds " + k.dump() + ", not a string");
      e.keys.push_back(k.get<std::string>());
    }
    for (auto const& [name, f] : member(j, "fields", Json::value_t::object, false).items()) {
      std::string what = "field " + name;
      if (!f.is_object()) fail(what + ": not an object");
      Mapping::Field field;
      field.attribute = member(f, "attribute", Json::value_t::string, true).get<std::string>();
      auto type = typeOf(e.object, field.attribute);
      if (!type) fail(what + ": no attribute " + field.attribute + " of " + objectText(e.object));
      for (auto const& [word, v] : member(f, "values", Json::value_t::object, false).items())
        field.words[word] = numberFor(e.object, field.attribute, v, what + ": value " + word);
      field.rename = renameOf(member(f, "rename", Json::value_t::object, false));
      if (!field.rename.empty() && type->kind != Type::Text)
        fail(what + ": rename needs a text attribute, " + field.attribute + " is not one");
      e.fields[name] = std::move(field);
    }
    for (auto const& [attr, v] : member(j, "constants", Json::value_t::object, false).items())
      e.constants[attr] = numberFor(e.object, attr, v, "constant " + attr);
    for (auto const& [attr, cases] : member(j, "derived", Json::value_t::object, false).items()) {
      std::string what = "derived " + attr;
      if (!cases.is_array()) fail(what + ": not an array of cases");
      for (auto const& c : cases) {
        if (!c.is_object()) fail(what + ": a case is not an object");
        Mapping::Case k;
        // "when" is required but may be empty. Such a case matches any hash, so it can stand last
        // as a fallback; placed earlier, it hides the cases after it.
        for (auto const& [field, word] : member(c, "when", Json::value_t::object, true).items()) {
          if (!word.is_string()) fail(what + ": when " + field + " is not a string");
          k.when[field] = word.get<std::string>();
        }
        k.value = numberFor(e.object, attr, member(c, "value", Json::value_t::number_integer, true),
                            what);
        e.derived[attr].push_back(std::move(k));
      }
    }
    return e;
  }
};

}  // namespace

Mapping Mapping::builtIn() { return parse(kBuiltInMapping, "the built-in mapping"); }

Mapping Mapping::load(std::string const& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw MappingError(file + ": cannot be read");
  std::ostringstream text;
  // An empty file gives an empty string, which parse then refuses as not JSON.
  text << in.rdbuf();
  return parse(text.str(), file);
}

Mapping Mapping::parse(std::string const& json, std::string const& origin) {
  Parser p{origin, {}};
  Json root;
  try {
    root = Json::parse(json);
  } catch (Json::parse_error const& e) {
    p.fail(std::string("not JSON: ") + e.what());
  }
  if (!root.is_object()) p.fail("not a JSON object");
  Mapping m;
  if (auto const& d = p.member(root, "description", Json::value_t::string, false); !d.is_null())
    m.description_ = d.get<std::string>();
  // Without this member the default "|" stays. An empty separator is refused because a search for
  // it matches at position 0, leaving an empty table name.
  if (auto const& s = p.member(root, "separator", Json::value_t::string, false); !s.is_null())
    m.separator_ = s.get<std::string>();
  if (m.separator_.empty()) p.fail("\"separator\" is empty");
  auto const& tables = p.member(root, "tables", Json::value_t::array, true);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    auto const& t = tables[i];
    p.where = "tables[" + std::to_string(i) + "]";
    if (t.is_object() && t.contains("table") && t["table"].is_string())
      p.where += " (" + t["table"].get<std::string>() + ")";
    if (!t.is_object()) p.fail("not an object");
    m.entries_.push_back(p.entry(t));
  }
  return m;
}

std::vector<std::string> Mapping::tables() const {
  std::vector<std::string> out;
  for (auto const& e : entries_)
    if (std::find(out.begin(), out.end(), e.table) == out.end()) out.push_back(e.table);
  return out;
}

// Splits the key at the first separator and tests the raw name, before any rename. Among the
// entries that accept it the longest keyPrefix wins, and on a tie the earlier entry. With prefixes
// "" and "PSU " on one table, "PSU 1" goes to the second and "chassis" to the first. The pointer
// leads into entries_, so it must not outlive this mapping.
Mapping::Entry const* Mapping::find(std::string const& key) const {
  auto cut = key.find(separator_);
  if (cut == std::string::npos) return nullptr;
  std::string_view table(key.data(), cut);
  std::string name = key.substr(cut + separator_.size());
  Entry const* best = nullptr;
  for (auto const& e : entries_) {
    if (e.table != table || !name.starts_with(e.keyPrefix)) continue;
    if (!e.keys.empty() && std::find(e.keys.begin(), e.keys.end(), name) == e.keys.end()) continue;
    if (!best || e.keyPrefix.size() > best->keyPrefix.size()) best = &e;
  }
  return best;
}

// Expects a key that find matched to this entry, since the position arithmetic needs a separator
// in it. Attributes are filled from constants, then fields, then derived values, and a later step
// overwrites an earlier one.
Translation Mapping::translate(Entry const& entry, std::string const& key, Hash const& hash) const {
  Translation t;
  t.object = entry.object;
  std::string raw = key.substr(key.find(separator_) + separator_.size());
  t.name = renamed(raw, entry.rename);
  if (raw.empty()) {
    t.problems.push_back(key + ": the key names nothing after " + entry.table + separator_ +
                         "; ignored");
    // A rename with an empty prefix could have made a name out of nothing, and Mirror::update
    // takes the empty name as the sign of no object.
    t.name.clear();
    return t;
  }
  // The renamed name is split at its first separator: with "|", "front|port|1" gives set "front"
  // and led "port|1". If a part is missing, set stays empty, which Mirror::ledEntry tests for.
  if (entry.object == Object::LedEntry) {
    auto cut = t.name.find(separator_);
    if (cut == std::string::npos || cut == 0 || cut + separator_.size() >= t.name.size()) {
      t.problems.push_back(key + ": the key is not " + entry.table + separator_ + "SET" +
                           separator_ + "LED");
      return t;
    }
    t.set = t.name.substr(0, cut);
    t.led = t.name.substr(cut + separator_.size());
  }
  for (auto const& [attr, value] : entry.constants) t.attributes[attr].number = value;
  for (auto const& [name, text] : hash) {
    auto f = entry.fields.find(name);
    // A field used only in a derived case is not unknown, and an LED's fields are passed over
    // without a report.
    if (f == entry.fields.end()) {
      bool derivedFrom = false;
      for (auto const& [attr, cases] : entry.derived)
        for (auto const& c : cases) derivedFrom = derivedFrom || c.when.count(name);
      if (!derivedFrom && entry.object != Object::Led) t.unknownFields.push_back(name);
      continue;
    }
    Field const& field = f->second;
    auto type = *typeOf(entry.object, field.attribute);
    Value v;
    bool ok = true;
    // Words come before the type's own reading: with "1" mapped to 5, the text "1" gives 5, while
    // "2" is read as the number 2.
    if (auto w = field.words.find(text); w != field.words.end()) {
      v.number = w->second;
    } else if (type.kind == Type::Text) {
      ok = !text.empty();
      v.text = renamed(text, field.rename);
    } else if (type.kind == Type::Setting) {
      ok = text == "default" || paletteValue(text).has_value();
      v.text = text;
    } else if (type.kind == Type::Real) {
      auto r = realOf(text);
      ok = r.has_value();
      v.real = r.value_or(0);
    } else {
      auto n = integerOf(text, type.min, type.max);
      ok = n.has_value();
      v.number = n.value_or(0);
    }
    if (!ok) {
      t.problems.push_back(key + ": field " + name + ": bad value " + inQuotes(text) +
                           " (expected " + expected(type, field.words) + ")");
      // A constant, another field or a derived value may still set this attribute; the listing
      // says only that this field gave nothing.
      t.rejected.push_back(field.attribute);
      continue;
    }
    t.attributes[field.attribute] = std::move(v);
  }
  // Conditions compare the raw hash text, not the mapped number, and a field missing from the hash
  // fails its case. If no case matches, the attribute keeps what a constant or field gave it, or
  // stays absent.
  for (auto const& [attr, cases] : entry.derived) {
    for (auto const& c : cases) {
      bool all = true;
      for (auto const& [field, word] : c.when) {
        auto h = hash.find(field);
        all = all && h != hash.end() && h->second == word;
      }
      if (all) {
        t.attributes[attr].number = c.value;
        break;
      }
    }
  }
  return t;
}

}  // namespace Lumivar::Daemon
