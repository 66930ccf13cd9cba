// `explain LED`: why an LED shows what it shows.
//
//   Explanation e = explain(chassis, /*started=*/true, "Ethernet3/2");
//   std::cout << explainText(e);       // for people
//   std::cout << explainJson(e);       // one JSON object
//
// An explanation has two halves. The display: every LED set that holds the LED, in the
// configuration's order, with its priority and its setting (by every palette name of its
// value), which set won and why (the smallest priority number; a tie, decided by collection
// order; a set at 0xffffffff never wins), as the agent's own arbitration decides it. The
// policy: the inputs that decided the "system" entry, the rule that fired and the palette
// entry the rule gave, taken from the agent's own decision functions (policy/port,
// policy/cooling, policy/chassis) over the state the agent reads: the platform's objects, and
// through generic access the agent's own diagnostics modes and fan trays. When the "system" set
// holds something other than what the rules give now, the agent has not written the LED since
// its inputs changed, and the explanation says so.
//
// Contract: `led` must be in the inventory (else ScriptError "explain: no hardware LED X").
// Before start the policy half says only that the agent writes nothing yet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/sim/Arbitration.h"
#include "tools/sim/Chassis.h"

namespace Lumivar::Sim {

struct Explanation {
  struct Fact {
    std::string name;
    std::string value;
  };
  std::string led;
  std::uint16_t deviceClass = 0;
  Led::LightSetting lamp;  // what the hardware LED shows
  Arbitration arbitration;
  std::string why;     // why the winner won, or why none did
  std::string policy;  // whose rules decide the "system" entry: "port", "fan tray", ...
  std::vector<Fact> inputs;
  std::string rule;                     // the rule that fired
  std::optional<std::string> decision;  // the palette entry it gave; none: the LED keeps its own
  std::optional<Led::LightSetting> systemHolds;
  std::string note;  // the agent not started, or not written since the inputs changed
};

Explanation explain(Chassis const& chassis, bool started, std::string const& led);
std::string explainText(Explanation const& e);
std::string explainJson(Explanation const& e);

}  // namespace Lumivar::Sim
