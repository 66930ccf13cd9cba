// Lumivar::Sim::Simulator: runs scripts against a chassis and the agent it hosts.
//
//   Lumivar::Sim::SimulatorOptions options;
//   options.agentPath = Lumivar::Sim::AgentHost::defaultAgentPath();
//   Lumivar::Sim::Simulator sim(options, std::cout, std::cerr);
//   std::ifstream in("demo.lsim");
//   sim.runStream(in, "demo.lsim", Simulator::OnError::Stop);
//   std::cerr << sim.summary() << '\n';   // "32 expects held"
//   return sim.exitStatus();   // 0, 1 (an expect failed) or 2 (a script error)
//
// Each line is parsed (Script.h) and run; after every command the main activity runs until
// idle, so the agent has reacted before the next line. `show` writes to the output stream;
// failed expects and errors go to the error stream as "FILE:LINE: ...".
//
// Contract:
// - A failed expect prints "FILE:LINE: expected LED to show X, shows Y" and the run goes on.
// - A script error prints "FILE:LINE: " and what is wrong; the line changes nothing. What the
//   message echoes of the line is cut short (Echo.h). With
//   OnError::Stop the stream ends there, and every later runStream/runLine call does nothing:
//   a non-interactive run stops at its first error. With OnError::GoOn (a terminal session)
//   the error is only printed.
// - An exception that leaves the platform's mutators (a notified agent handler that threw) is
//   a script error: "fan: the agent raised an exception: ...".
// - exitStatus(): 2 after an error that stopped the run, else 1 when an expect failed, else 0.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qor/Activity.h"
#include "tools/host/AgentHost.h"
#include "tools/sim/Chassis.h"
#include "tools/sim/LampControl.h"
#include "tools/sim/LineReader.h"

namespace Lumivar::Sim {

using Host::AgentHost;

struct SimulatorOptions {
  std::string agentPath;  // the agent library `start` loads
  std::string pluginDir;  // the LED plugin directory; empty leaves the loader's
  bool json = false;      // `show` prints JSON objects
  // The host's clock moves only by `advance` (scripts); false: it also runs in real time.
  bool holdClock = true;
  // Called while `walk` lights each LED; false stops the walk. None: the walk goes straight on.
  std::function<bool(std::string const& led)> walkPause;
};

class Simulator {
 public:
  enum class OnError { Stop, GoOn };
  enum class LineResult { Ok, ExpectFailed, Error };

  Simulator(SimulatorOptions options, std::ostream& out, std::ostream& err);
  Simulator(Simulator const&) = delete;
  Simulator& operator=(Simulator const&) = delete;
  ~Simulator();

  LineResult runLine(std::string_view text, std::string_view file, std::uint64_t line,
                     OnError onError);
  // Runs every line the reader gives; returns false when it stopped at an error. A line the
  // reader refuses (too long) and a read that fails are script errors that stop the run.
  bool runLines(LineReader& reader, OnError onError);
  bool runStream(std::istream& in, std::string_view file, OnError onError);

  int exitStatus() const;
  bool stopped() const { return stopped_; }
  // An exit or quit command ran: nothing more is to be read.
  bool exited() const { return exited_; }
  int expectFailures() const { return expectFailures_; }
  // "N expects held" (", M failed" when some did), or "" when no expect ran.
  std::string summary() const;

  Chassis const& chassis() const { return chassis_; }
  // What a terminal completes an argument to: LED, interface and LED-set names, setting names.
  std::vector<std::string> completionNames() const;
  AgentHost const& host() const { return host_; }

 private:
  // Runs one parsed command; returns false for a failed expectation, with its message.
  bool run(Command const& cmd, std::string& failure);
  bool expect(Command const& cmd, std::string& failure) const;
  bool expectSet(Command const& cmd, std::string& failure) const;
  void start();
  void render(Command const& cmd) const;
  void lampTest(Command const& cmd);
  void locate(Command const& cmd);
  void walk(Command const& cmd);
  void help(Command const& cmd);
  void record(Command const& cmd);
  // Keeps the text of a command that built or changed the chassis, for record.
  void remember(Command const& cmd, std::string_view text);
  // Keeps, as an advance, the real time that passed since the last command while timers were
  // pending (an unheld clock only).
  void keepPassedTime();
  void keep(std::string line);

  SimulatorOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  Chassis chassis_;
  AgentHost host_;
  int expectFailures_ = 0;
  int expectsHeld_ = 0;
  bool stopped_ = false;
  bool exited_ = false;
  LampControl lamps_{chassis_};
  // Every command that built or changed the chassis, as written; and where they go on.
  std::vector<std::string> history_;
  std::unique_ptr<std::ostream> recording_;
  // Up to where real time is in the recording, and whether a timer was pending since.
  Qor::Activity::Clock::time_point lastSync_;
  bool timersSinceSync_ = false;
};

}  // namespace Lumivar::Sim
