// lumivar-sim: the agent host stand-in and chassis simulator.
//
//   lumivar-sim [--agent PATH] [--plugins DIR] [--trace SETTING] [--json] [SCRIPT...]
//
// Runs the scripts in order against one chassis; without a script it reads commands from
// standard input, with a prompt and line editing when that is a terminal.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include <editline/readline.h>
#include <CLI/CLI.hpp>

#include "platform/qor/Trace.h"
#include "tools/host/HostTrace.h"
#include "tools/sim/LineReader.h"
#include "tools/sim/Script.h"
#include "tools/sim/Simulator.h"

namespace {

using Lumivar::Sim::Simulator;

constexpr char kStdinName[] = "<stdin>";

// Standard input is read whatever it is: the caller chose it.
void runStdin(Simulator& sim) {
  Lumivar::Sim::LineReader reader(Lumivar::Sim::LineReader::fromFd(STDIN_FILENO), kStdinName);
  sim.runLines(reader, Simulator::OnError::Stop);
}

// A terminal session: errors are printed and the session goes on until end of input.
void interactive(Simulator& sim) {
  std::uint64_t line = 0;
  char* text = nullptr;
  while (!sim.exited() && (text = readline("lumivar-sim> "))) {
    ++line;
    std::string command(text);
    std::free(text);
    if (command.find_first_not_of(" \t") != std::string::npos) add_history(command.c_str());
    sim.runLine(command, kStdinName, line, Simulator::OnError::GoOn);
  }
  std::cout << '\n';
}

int run(Simulator& sim, std::vector<std::string> const& scripts) {
  if (scripts.empty()) {
    if (isatty(STDIN_FILENO)) {
      interactive(sim);
    } else {
      runStdin(sim);
    }
    return sim.exitStatus();
  }
  for (auto const& script : scripts) {
    if (script == "-") {
      runStdin(sim);
    } else {
      int fd = -1;
      try {
        fd = Lumivar::Sim::openScript(script);
      } catch (Lumivar::Sim::LineReadError const& e) {
        std::cerr << "lumivar-sim: " << e.what() << '\n';
        return 2;
      }
      Lumivar::Sim::LineReader reader(Lumivar::Sim::LineReader::fromFd(fd), script);
      sim.runLines(reader, Simulator::OnError::Stop);
      ::close(fd);
    }
    if (sim.stopped() || sim.exited()) break;
  }
  return sim.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "lumivar-sim: builds the platform state of a chassis, loads the LED policy agent as its "
      "host would, plays the other agents by changing platform state, and shows what every "
      "LED displays.",
      "lumivar-sim"};
  Lumivar::Sim::SimulatorOptions options;
  options.agentPath = Lumivar::Sim::AgentHost::defaultAgentPath();
  std::string trace;
  std::vector<std::string> scripts;
  app.add_option("--agent", options.agentPath, "The agent library to load at start")
      ->type_name("PATH")
      ->default_str(options.agentPath);
  app.add_option("--plugins", options.pluginDir, "The LED plugin directories (dir1:dir2)")
      ->type_name("DIR");
  app.add_option("--trace", trace,
                 "Tracing on top of the default, level 0 of every facility (as the trace "
                 "command; \"*/-\" for none)")
      ->type_name("SETTING");
  app.add_flag("--json", options.json, "show prints one JSON object per LED");
  app.add_option("SCRIPT", scripts, "Scripts to run in order ('-' for standard input)")
      ->type_name("FILE");
  app.footer("\n" + Lumivar::Sim::languageHelp());
  try {
    app.parse(argc, argv);
  } catch (CLI::Error const& e) {
    // --help exits 0; a malformed command line is an error like a malformed script.
    int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }

  if (std::string error; !Lumivar::Host::hostTraceIs(trace, &error)) {
    std::cerr << "lumivar-sim: --trace: " << error << '\n';
    return 2;
  }

  options.holdClock = !(scripts.empty() && isatty(STDIN_FILENO));
  Simulator sim(options, std::cout, std::cerr);
  int status = run(sim, scripts);
  std::cout << std::flush;
  if (auto summary = sim.summary(); !summary.empty()) std::cerr << summary << '\n';
  return status;
}
