// One chassis played to the simulator and, through Redis, to lumivard, line by line.
//
//   Twin twin(redis);
//   twin.play("port Ethernet1 link=1");      // the simulator runs it; Redis gets the same state
//   twin.redisOnly("psu PowerSupply1 state=3");
//   twin.sameAsSimulator("Ethernet1");        // LED_STATUS|Ethernet1 shows what the sim shows
//
// A script line becomes Redis writes through the daemon's key schema: ledset -> LED_SET|N
// priority, led -> LED_INVENTORY|N, port -> PORT_CONFIG|N admin_status and PORT_STATUS|N
// oper_status/link_down_dark, phy -> PHY_STATUS|N intf/diags_mode, fan -> FAN_STATUS|N
// tray/status, psu -> PSU_STATUS|N state, card -> CARD_STATUS|N state/type, thermostat ->
// THERMOSTAT|chassis, redundancy -> REDUNDANCY|local hw_mode, set/unset -> LED_SET_ENTRY|S|L
// setting; the *-del lines delete the keys. Numbers are written as numbers, the daemon takes
// them as the simulator does.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/daemon/RedisFixture.h"
#include "tools/sim/Simulator.h"

namespace Lumivar::Daemon::Test {

// The Redis commands that write the state a script line describes; empty for other lines.
std::vector<std::vector<std::string>> redisCommandsOf(Sim::Command const& cmd);

// The fields of LED_STATUS that say what a lamp shows (not which set won).
bool shows(std::map<std::string, std::string> const& status, Led::LightSetting const& s);
std::string describe(std::map<std::string, std::string> const& status);

class Twin {
 public:
  explicit Twin(Redis& redis);
  // Runs a line in the simulator (which must accept it) and writes its state to Redis.
  void play(std::string const& line);
  void redisOnly(std::string const& line);
  void simulatorOnly(std::string const& line);
  // Waits until LED_STATUS|led shows what the simulator's LED shows.
  bool sameAsSimulator(std::string const& led);
  // Waits until every LED_STATUS hash shows what the simulator shows, and there is one hash
  // for each LED of the simulator's inventory and no other.
  bool allSameAsSimulator();
  Sim::Simulator& sim() { return sim_; }
  std::string simErrors() const { return err_.str(); }

 private:
  Redis& redis_;
  std::ostringstream out_;
  std::ostringstream err_;
  Sim::Simulator sim_;
  int line_ = 0;
};

}  // namespace Lumivar::Daemon::Test
