// Lumivar::Daemon::Mapping: which Redis hashes are which platform objects, as data.
//
//   Mapping m = Mapping::builtIn();                 // the daemon's own key schema
//   Mapping n = Mapping::load("platform-daemons.json");
//   MappedKey const* k = m.find("PORT_STATUS|Ethernet1");
//   Translation t = m.translate(*k, {{"oper_status", "down"}});
//   // t.object == ObjectKind::PortStatus, t.name == "Ethernet1",
//   // t.attributes == {{"link", 1}}
//
// A mapping is one JSON object {"description": TEXT, "separator": "|", "tables": [ENTRY...]};
// an ENTRY is
//   {"table": "PSU_INFO",            the hash keys "PSU_INFO<separator><name>"
//    "object": "psu",                led-set, led-entry, led, port, port-config, port-status,
//                                    phy, fan, psu, card, thermostat, redundancy
//    "keyPrefix": "PSU ",            optional: only names that start with it
//    "rename": {"PSU ": "PowerSupply"},  optional: a name's leading text replaced
//    "keys": ["chassis"],            optional: the only names accepted (singletons)
//    "fields": {FIELD: {"attribute": ATTR, "values": {WORD: NUMBER...},
//                       "rename": {PREFIX: REPLACEMENT}}},
//    "constants": {ATTR: NUMBER},    optional: set on every object of the entry
//    "derived": {ATTR: [{"when": {FIELD: WORD...}, "value": NUMBER}...]}}   optional
// A field's value is one of its words, or any number of the attribute's type (decimal; a
// real number for flash_rate and ramp_rate), as the simulator takes it; text attributes (a
// PHY's intf, a fan's tray, an LED set entry's setting) take the text, renamed.
// A derived attribute takes the value of its first case whose fields all hold the words given.
//
// Contract:
// - load() and parse() raise MappingError naming the file, the entry and the reason
//   ("mapping.json: tables[3] (FAN_STATUS): field status: no attribute speed of a fan").
// - translate() never throws: a value that does not parse or lies outside the attribute's type
//   becomes a problem naming key, field, value and what the field takes, and that field is left out
//   (its attribute listed in rejected, so the caller can keep what it had); a field the entry does
//   not name is listed in unknownFields.
//   A key with nothing after its table ("FAN_STATUS|") is a problem too, and its name is empty:
//   it names no object.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lumivar::Daemon {

class MappingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Object {
  LedSet,
  LedEntry,
  Led,
  Port,
  PortConfig,
  PortStatus,
  Phy,
  Fan,
  Psu,
  Card,
  Thermostat,
  Redundancy
};

// A Redis hash: field -> value.
using Hash = std::map<std::string, std::string>;

// One attribute value as the mapping made it: `number` (integers), `real` (rates), `text`.
struct Value {
  std::int64_t number = 0;
  double real = 0;
  std::string text;
  friend bool operator==(Value const&, Value const&) = default;
};
using Values = std::map<std::string, Value>;

struct Translation {
  Object object;
  std::string name;      // the platform object's name, renamed; "set|led" for an entry
  std::string set, led;  // an LED set entry's set and LED
  Values attributes;
  std::vector<std::string> problems;
  std::vector<std::string> rejected;  // the attributes whose field held a bad value
  std::vector<std::string> unknownFields;
};

class Mapping {
 public:
  struct Field {
    std::string attribute;
    std::map<std::string, std::int64_t> words;
    std::vector<std::pair<std::string, std::string>> rename;
  };
  struct Case {
    std::map<std::string, std::string> when;
    std::int64_t value;
  };
  struct Entry {
    std::string table;
    Object object;
    std::string keyPrefix;
    std::vector<std::pair<std::string, std::string>> rename;
    std::vector<std::string> keys;
    std::map<std::string, Field> fields;
    std::map<std::string, std::int64_t> constants;
    std::map<std::string, std::vector<Case>> derived;
  };

  static Mapping builtIn();
  static Mapping load(std::string const& file);
  static Mapping parse(std::string const& json, std::string const& origin);

  std::string const& separator() const { return separator_; }
  std::string const& description() const { return description_; }
  std::vector<Entry> const& entries() const { return entries_; }
  // The tables named, each once, in the order of the entries.
  std::vector<std::string> tables() const;

  // The entry a key belongs to, or null (an unknown table, or a name no entry accepts).
  Entry const* find(std::string const& key) const;
  Translation translate(Entry const& entry, std::string const& key, Hash const& hash) const;

 private:
  std::string separator_ = "|";
  std::string description_;
  std::vector<Entry> entries_;
};

// The JSON text of the built-in mapping.
extern char const* const kBuiltInMapping;

}  // namespace Lumivar::Daemon
