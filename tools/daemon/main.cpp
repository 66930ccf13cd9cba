// lumivard: the LED policy agent hosted on a Redis state database.
//
//   lumivard --redis unix:PATH|tcp:HOST:PORT [--db N] --cell ID --cell-type TYPE
//            [--mapping FILE] [--agent PATH] [--plugins DIR] [--trace SETTING]
//   lumivard --redis ... --status [LED]
//
// Runs until SIGTERM or SIGINT, then exits 0; 1 when the agent could not start, 2 for a bad
// command line or mapping.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "tools/daemon/Daemon.h"
#include "tools/daemon/StatusTable.h"
#include "tools/host/HostTrace.h"

namespace {

using namespace Lumivar::Daemon;

// Supplies the text that schemaHelp() prints after each key pattern.
char const* objectName(Object o) {
  switch (o) {
    case Object::LedSet:
      return "an LED set";
    case Object::LedEntry:
      return "an entry of an LED set (its setting: a palette name or the fields)";
    case Object::Led:
      return "an LED of the hardware inventory (any fields)";
    case Object::Port:
      return "an interface's configuration and status";
    case Object::PortConfig:
      return "an interface's configuration";
    case Object::PortStatus:
      return "an interface's status";
    case Object::Phy:
      return "a PHY";
    case Object::Fan:
      return "a fan";
    case Object::Psu:
      return "a power supply";
    case Object::Card:
      return "a card";
    case Object::Thermostat:
      return "the thermostat";
    case Object::Redundancy:
      return "the supervisor redundancy status";
  }
  return "";
}

// The key schema of a mapping, for --help.
std::string schemaHelp(Mapping const& m) {
  std::ostringstream out;
  out << "Key schema (the built-in mapping; --mapping FILE replaces it): one hash per platform "
         "object.\nA field takes one of its words or any number of the attribute's type.\n";
  for (auto const& e : m.entries()) {
    // An LED set entry is addressed by two parts, so its pattern shows both. A table limited to a
    // single key shows that key in place of the pattern.
    std::string name = e.object == Object::LedEntry ? "<set>" + m.separator() + "<led>" : "<name>";
    if (e.keys.size() == 1) name = e.keys[0];
    out << "  " << e.table << m.separator() << name << "  " << objectName(e.object) << '\n';
    std::string plain;
    for (auto const& [field, f] : e.fields) {
      // Fields without words are gathered and printed together on one line after the loop, while a
      // field with words gets its own line.
      if (f.words.empty()) {
        plain += " " + field;
        continue;
      }
      // The words in the order of their values.
      std::vector<std::pair<std::int64_t, std::string>> words;
      // The pair is turned round so that sorting goes by number first: up=1 and down=2 print as
      // "up down", and equal numbers fall back to the order of the words.
      for (auto const& [word, v] : f.words) words.emplace_back(v, word);
      std::sort(words.begin(), words.end());
      out << "      " << field << ':';
      for (auto const& [v, word] : words) out << ' ' << word;
      out << '\n';
    }
    // Each name was added with a space before it; substr(1) drops the first one.
    if (!plain.empty()) out << "      " << plain.substr(1) << '\n';
  }
  out << "Output: LED_STATUS|<led> with color, flashing, flash_rate, max_brightness, color0 to "
         "color3, state_code, set, priority;\nLUMIVARD|status with state (waiting, running, "
         "stopped, failed) and reason.\n";
  return out.str();
}

}  // namespace

namespace {

int run(int argc, char** argv) {
  // Loaded before the command line is parsed because the --help footer prints its schema.
  Mapping builtIn = Mapping::builtIn();
  CLI::App app{
      "lumivard: hosts the LED policy agent on a Redis state database. It mirrors the platform "
      "state held in Redis hashes into the agent's state database, and publishes what every "
      "LED shows as LED_STATUS hashes.",
      "lumivard"};
  DaemonOptions options;
  options.agentPath = Lumivar::Host::AgentHost::defaultAgentPath();
  std::string redis, mappingFile, trace, statusLed;
  // -1 lies outside the range --cell accepts, so it still marks the option as missing after
  // parsing.
  int cell = -1;
  app.add_option("--redis", redis, "The server: unix:PATH or tcp:HOST:PORT")
      ->type_name("ENDPOINT")
      ->required();
  app.add_option("--db", options.db, "The database number")
      ->default_val(0)
      ->check(CLI::Range(0, 1 << 20));
  app.add_option("--cell", cell, "This cell's identifier")
      ->type_name("ID")
      ->check(CLI::Range(0, 65535));
  app.add_option("--cell-type", options.cellType, "This cell's type (supervisor, linecard, ...)")
      ->type_name("TYPE");
  app.add_option("--mapping", mappingFile, "The JSON mapping of tables and fields")
      ->type_name("FILE");
  app.add_option("--agent", options.agentPath, "The agent library to load")
      ->type_name("PATH")
      ->default_str(options.agentPath);
  app.add_option("--plugins", options.pluginDir, "The LED plugin directories (dir1:dir2)")
      ->type_name("DIR");
  app.add_option("--trace", trace, "Trace setting, after the default */0")->type_name("SETTING");
  // The LED name is optional, and a bare --status leaves statusLed empty. The option's count, not
  // the string, therefore tells whether it was given.
  auto* status = app.add_option("--status", statusLed, "Prints the published LED state and exits")
                     ->type_name("LED")
                     ->expected(0, 1);
  app.footer("\n" + schemaHelp(builtIn));
  // The macro returns from run() by itself, with CLI11's exit code, on a parse error and after
  // printing --help.
  CLI11_PARSE(app, argc, argv);

  try {
    options.redis = Endpoint::parse(redis);
  } catch (std::invalid_argument const& e) {
    std::cerr << "lumivard: " << e.what() << '\n';
    return 2;
  }

  // This branch comes before the cell checks, so --status works with --redis alone and never loads
  // a mapping or an agent.
  if (status->count()) {
    try {
      auto c = Redis::connect(options.redis, options.timeout);
      auto r = c.command({"SELECT", std::to_string(options.db)});
      // A refused SELECT arrives as an error reply, not an exception. Without this test the table
      // would be read from the database the connection started in.
      if (r.isError()) throw std::runtime_error("SELECT: " + r.str());
      std::cout << statusTable(c, statusLed);
      return 0;
    } catch (std::exception const& e) {
      std::cerr << "lumivard: " << e.what() << '\n';
      return 1;
    }
  }
  // These two are checked here and not marked required() in the parser, because --status does
  // without them.
  if (cell < 0 || options.cellType.empty() || !app.count("--cell-type")) {
    std::cerr << "lumivard: --cell ID and --cell-type TYPE are needed to run the agent\n";
    return 2;
  }
  // The cast loses nothing: the parser limits the value to 65535 and the test above excludes -1.
  options.cellId = static_cast<std::uint16_t>(cell);

  // Every host shows level 0 of every facility unless QOR_TRACE or --trace says otherwise.
  std::string error;
  if (!Lumivar::Host::hostTraceIs(trace, &error)) {
    std::cerr << "lumivard: --trace: " << error << '\n';
    return 2;
  }

  // The built-in mapping stays in force unless a file is named; a loaded file replaces it whole.
  Mapping mapping = builtIn;
  if (!mappingFile.empty()) {
    try {
      mapping = Mapping::load(mappingFile);
    } catch (MappingError const& e) {
      std::cerr << "lumivard: " << e.what() << '\n';
      return 2;
    }
  }

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // Blocking keeps the default action from ending the process, so the signals stay pending until
  // they are read from stopFd. It is done before the Daemon exists because threads started later
  // inherit this mask.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  int stopFd = signalfd(-1, &stop, SFD_CLOEXEC);
  // A write to a socket whose peer has closed then fails with EPIPE, which can be reported as a
  // connection error, instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  if (stopFd < 0) {
    std::cerr << "lumivard: signalfd failed\n";
    return 1;
  }
  // The inner block destroys the daemon before stopFd is closed, so the descriptor stays valid for
  // the daemon's whole life; rc is declared outside to outlast it.
  int rc;
  {
    Daemon daemon(options, std::move(mapping));
    rc = daemon.run(stopFd);
  }
  close(stopFd);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing unusual ends the daemon without a word.
  try {
    // Exceptions that run() does not handle itself, such as one thrown while the Daemon is built,
    // end here as one line on stderr and exit code 1.
    return run(argc, argv);
  } catch (std::exception const& e) {
    std::cerr << "lumivard: " << e.what() << '\n';
    return 1;
  }
}
