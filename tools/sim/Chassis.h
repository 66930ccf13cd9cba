// Lumivar::Sim::Chassis: the host's chassis (tools/host/Chassis.h) driven by script commands.
//
//   Lumivar::Sim::Chassis chassis;
//   chassis.apply(*parseLine("ledset system 10"));
//   chassis.apply(*parseLine("port Ethernet1 enabled=1 link=2"));
//   chassis.shows("Ethernet1");
//
// Contract:
// - apply() runs one state command (changesState(op)) through the host chassis's mutators; a
//   command it cannot run raises ScriptError naming the command before it changes anything
//   ("fan-del: no fan Fan9").
// - A line's options become the object's attributes under the same names, in the order written.
#pragma once

#include "tools/host/Chassis.h"
#include "tools/sim/Script.h"

namespace Lumivar::Sim {

class Chassis : public Host::Chassis {
 public:
  static bool changesState(Op op);
  void apply(Command const& cmd);

 private:
  void run(Command const& cmd);
};

}  // namespace Lumivar::Sim
