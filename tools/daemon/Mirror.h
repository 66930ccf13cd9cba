// Lumivar::Daemon::Mirror: the platform state of a chassis kept equal to the hashes of Redis.
//
//   Mirror mirror(mapping, chassis, [](std::string const& line) { log(line); });
//   mirror.update("PORT_STATUS|Ethernet1", Hash{{"oper_status", "down"}});
//   mirror.update("PSU_STATUS|PowerSupply2", std::nullopt);   // the key is gone
//   mirror.keys();                                              // every key it holds
//
// update() is given the whole current hash of a key (or nullopt when the key no longer
// exists) and changes the chassis by the difference to what it applied before, through the
// host chassis's mutators:
// - a new object is built with every attribute of its hash before it enters its collection;
//   a changed attribute is its own change; an attribute whose field vanished rebuilds the
//   object (a fresh start on the same hash builds it without that attribute);
// - a deleted key removes its object, except the LED sets "system" and "beacon" once the agent
//   has started: they are its inputs for its whole life, so the set stays and its priority
//   follows the key when it returns;
// - an LED set entry of a set that does not exist waits and is written when the set appears;
//   an entry of the set "system" is refused (logged once per key): the agent alone writes it;
//   a PHY waits for the field that names its interface;
// - the thermostat and the redundancy status are never removed: a vanished field or key sets
//   the value back to unknown (0). After the agent started, a redundancy status that was not
//   there at its start cannot be added (logged).
// A field with a bad value is ignored: its attribute keeps the value it had.
// Bad values, unknown fields (once per key), unknown tables (once per key) and refusals go to
// the log, each a line naming the key; the rest of the hash is applied.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/daemon/Mapping.h"
#include "tools/host/Chassis.h"

namespace Lumivar::Daemon {

class Mirror {
 public:
  using Log = std::function<void(std::string const&)>;

  Mirror(Mapping const& mapping, Host::Chassis& chassis, Log log);

  void update(std::string const& key, std::optional<Hash> const& hash);
  // Whether the mapping knows the key's table; an unknown key is logged the first time.
  bool mapped(std::string const& key);
  // Whether a key belongs to this daemon's own output (LED_STATUS, LUMIVARD): never read back.
  static bool isOwnKey(std::string const& key);
  std::vector<std::string> keys() const;

 private:
  struct Known {
    Mapping::Entry const* entry = nullptr;
    Translation t;        // what was applied
    bool present = true;  // the key exists in Redis
    bool built = false;   // the object exists in the chassis
  };

  void apply(std::string const& key, Known& known, Translation const* next);
  void applyObject(Known& known, Translation const* next);
  void applySingleton(Known& known, Translation const* next);
  void ledSet(Known& known, Translation const* next);
  void ledEntry(Known& known, Translation const* next);
  void writePendingEntries(std::string const& set);
  void say(std::string const& line) { log_(line); }

  Mapping const& mapping_;
  Host::Chassis& chassis_;
  Log log_;
  std::map<std::string, Known> known_;
  std::set<std::string> toldUnknown_;
};

}  // namespace Lumivar::Daemon
