// lumivar-sim: the agent host stand-in and chassis simulator.
//
//   lumivar-sim [--agent PATH] [--plugins DIR] [--trace SETTING] [--json] [SCRIPT...]
//
// Runs the scripts in order against one chassis; without a script it reads commands from
// standard input, with a prompt and line editing when that is a terminal.
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include <editline/readline.h>
#include <CLI/CLI.hpp>

#include "platform/qor/Activity.h"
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

// --- A terminal session -------------------------------------------------------------------
// Errors are printed and the session goes on until end of input, exit or quit. Lines are read
// with libedit's callback interface, so the loop can wait on the terminal and on the
// activity's next timer at once (a lamp test ends on time while the prompt waits), and so
// Ctrl-C can cancel the line being typed instead of ending the session. History is kept in
// ~/.lumivar_sim_history; Tab completes command names, then LED, interface, LED-set and
// setting names.

volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

Simulator* session = nullptr;
std::vector<std::string> candidates;
std::optional<std::string> typed;  // the line the handler received
bool endOfInput = false;

extern "C" void onLine(char* text) {
  if (!text) {
    endOfInput = true;
    return;
  }
  typed = text;
  std::free(text);
}

extern "C" char* nextCandidate(char const* prefix, int state) {
  static std::size_t i = 0;
  if (state == 0) i = 0;
  std::string_view const p(prefix);
  while (i < candidates.size()) {
    std::string const& c = candidates[i++];
    if (c.compare(0, p.size(), p) == 0) return strdup(c.c_str());
  }
  return nullptr;
}

extern "C" char** complete(char const* text, int start, int) {
  candidates.clear();
  if (start == 0 ||
      std::string_view(rl_line_buffer, start).find_first_not_of(" \t") == std::string_view::npos) {
    for (auto name : Lumivar::Sim::commandNames()) candidates.emplace_back(name);
  } else if (session) {
    candidates = session->completionNames();
  }
  rl_attempted_completion_over = 1;  // no file names
  return rl_completion_matches(text, nextCandidate);
}

std::string historyFile() {
  char const* home = std::getenv("HOME");
  if (!home || !*home) {
    passwd const* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  return home ? std::string(home) + "/.lumivar_sim_history" : std::string();
}

// Waits for the terminal or the next timer of the activity, running what falls due. SIGINT is
// let in only during the wait itself: a Ctrl-C that comes just before it (as the prompt comes
// back) still ends the wait instead of being noticed only at the next key.
void waitForInput() {
  sigset_t sigint, others;
  sigemptyset(&sigint);
  sigaddset(&sigint, SIGINT);
  sigprocmask(SIG_BLOCK, &sigint, &others);
  for (;;) {
    auto& activity = Qor::Activity::main();
    activity.runUntilIdle();
    timespec wait{};
    timespec* timeout = nullptr;
    if (auto next = activity.nextTimer()) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - activity.now());
      auto const due = std::clamp<std::int64_t>(ms.count() + 1, 0, 60000);
      wait.tv_sec = static_cast<time_t>(due / 1000);
      wait.tv_nsec = static_cast<long>(due % 1000 * 1000000);
      timeout = &wait;
    }
    if (interrupted) break;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int n = ppoll(&fd, 1, timeout, &others);
    if (n > 0 || interrupted || (n < 0 && errno != EINTR)) break;
  }
  sigprocmask(SIG_SETMASK, &others, nullptr);
}

void interactive(Simulator& sim) {
  session = &sim;
  std::string const history = historyFile();
  if (!history.empty()) read_history(history.c_str());
  stifle_history(1000);
  rl_attempted_completion_function = complete;
  rl_catch_signals = 0;
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);  // no SA_RESTART: poll returns at once

  char const* prompt = "lumivar-sim> ";
  std::uint64_t line = 0;
  rl_callback_handler_install(prompt, onLine);
  while (!sim.exited() && !endOfInput) {
    waitForInput();
    if (interrupted) {
      interrupted = 0;
      // Cancels the line being typed: a fresh, empty prompt.
      rl_replace_line("", 0);
      std::cout << "^C" << std::endl;
      rl_callback_handler_remove();
      rl_callback_handler_install(prompt, onLine);
      continue;
    }
    rl_callback_read_char();
    if (!typed) continue;
    std::string command = std::move(*typed);
    typed.reset();
    // The command runs with the terminal as it normally is (a walk reads from it).
    rl_callback_handler_remove();
    ++line;
    if (command.find_first_not_of(" \t") != std::string::npos) add_history(command.c_str());
    sim.runLine(command, kStdinName, line, Simulator::OnError::GoOn);
    if (!sim.exited()) rl_callback_handler_install(prompt, onLine);
  }
  if (!sim.exited()) rl_callback_handler_remove();
  if (!history.empty()) write_history(history.c_str());
  session = nullptr;
  std::cout << '\n';
}

// At a terminal, walk waits after each LED: Enter goes on, q stops.
bool walkPause(std::string const&) {
  char* answer = readline("  Enter: next LED, q: stop> ");
  bool const goOn = answer && answer[0] != 'q';
  std::free(answer);
  return goOn;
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

// An exception that reaches main is a fault: it ends the program (std::terminate names it).
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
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
  app.add_flag("--json", options.json,
               "show prints one JSON object per LED, explain one object per LED");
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

  bool const terminal = scripts.empty() && isatty(STDIN_FILENO);
  options.holdClock = !terminal;
  if (terminal) options.walkPause = walkPause;
  Simulator sim(options, std::cout, std::cerr);
  int status = run(sim, scripts);
  std::cout << std::flush;
  if (auto summary = sim.summary(); !summary.empty()) std::cerr << summary << '\n';
  return status;
}
