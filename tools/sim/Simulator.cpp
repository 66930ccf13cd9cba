/*
 * Runs a script line by line against one chassis and one agent host. runLine is the centre: it
 * parses, lets due timers run, notes passed time, executes through run, then keeps the line for
 * recording. Failure travels two ways: a ScriptError means the line could not run, a false result
 * from run means an expect did not hold. stopped_ and exited_ end the session for later lines.
 * history_ grows from the first command, so a recording can begin at any point.
 */
#include "tools/sim/Simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "platform/qor/Activity.h"
#include "platform/qor/Trace.h"
#include "tools/sim/Echo.h"
#include "tools/sim/Explain.h"
#include "tools/sim/GenericCommands.h"
#include "tools/sim/Render.h"
#include "tools/sim/SettingNames.h"
#include "tools/sim/Show.h"

namespace Lumivar::Sim {
namespace {

// What an LED or an entry holds, for a failure message: its names, and its fields when no
// name fits.
std::string described(Led::LightSetting const& s) {
  std::string text = settingText(s);
  return text == "-" ? "- " + settingFields(s) : text;
}

}  // namespace

Simulator::Simulator(SimulatorOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
  // The clock mode is set before the first reading, so lastSync_ starts on the clock the session
  // will use.
  Qor::Activity::main().clockHeldIs(options_.holdClock);
  lastSync_ = Qor::Activity::main().now();
}

int Simulator::exitStatus() const {
  // A stop outranks failed expects: with both, the status is 2.
  if (stopped_) return 2;
  return expectFailures_ > 0 ? 1 : 0;
}

Simulator::LineResult Simulator::runLine(std::string_view text, std::string_view file,
                                         std::uint64_t line, OnError onError) {
  // After a stop or an exit, lines are dropped before parsing; the first case reports Error, the
  // second Ok.
  if (stopped_) return LineResult::Error;
  if (exited_) return LineResult::Ok;
  // Built only for a line that prints: most lines print nothing.
  auto where = [&] { return std::string(file) + ":" + std::to_string(line) + ": "; };
  try {
    auto cmd = parseLine(text);
    if (!cmd) return LineResult::Ok;
    // Timers that fell due in real time run before the command sees the chassis.
    Qor::Activity::main().runUntilIdle();
    // At a terminal, real time that passed while timers were pending decides what every
    // command, a reading one too, finds: a replay holds its clock and needs it as an advance.
    keepPassedTime();
    for (auto const& w : cmd->warnings)
      err_ << where() << cmd->name << ": warning: " << clippedEchoes(w, text) << '\n';
    std::string failure;
    bool held;
    try {
      held = run(*cmd, failure);
      Qor::Activity::main().runUntilIdle();
    } catch (ScriptError const&) {
      // ScriptError is itself a std::exception, so it must be caught first, or its message would
      // be wrapped as an agent exception.
      throw;
    } catch (std::exception const& e) {
      throw ScriptError(cmd->name + ": the agent raised an exception: " + e.what());
    }
    // Reached only when the command did not throw, so a rejected line stays out of the recording.
    remember(*cmd, text);
    // The command's own jump of the clock is in the line just kept; only real time is to come.
    if (cmd->op == Op::Advance) lastSync_ += std::chrono::milliseconds(*cmd->millis);
    // Sticky until the next keepPassedTime: the last timer may fire in runUntilIdle on the next
    // line, leaving none pending, yet the time it took must still be kept.
    timersSinceSync_ = timersSinceSync_ || Qor::Activity::main().pendingTimers() > 0;
    if (cmd->op == Op::Start) {
      for (auto const& p : host_.plugins()) out_ << where() << "loaded LED plugin " << p << '\n';
      for (auto const& w : host_.warnings()) err_ << where() << "warning: " << w << '\n';
    }
    if ((cmd->op == Op::Expect || cmd->op == Op::ExpectSet) && held) ++expectsHeld_;
    if (!held) {
      // A failed expect is counted for exitStatus but does not stop the script, whatever onError
      // says.
      ++expectFailures_;
      err_ << where() << clippedEchoes(failure, text) << '\n';
      return LineResult::ExpectFailed;
    }
    return LineResult::Ok;
  } catch (ScriptError const& e) {
    err_ << where() << clippedEchoes(e.what(), text) << '\n';
    if (onError == OnError::Stop) stopped_ = true;
    return LineResult::Error;
  }
}

bool Simulator::runLines(LineReader& reader, OnError onError) {
  std::string text;
  try {
    while (!stopped_ && !exited_ && reader.next(text))
      runLine(text, reader.name(), reader.lineNumber(), onError);
  } catch (LineReadError const& e) {
    err_ << e.what() << '\n';
    stopped_ = true;
  }
  return !stopped_;
}

bool Simulator::runStream(std::istream& in, std::string_view file, OnError onError) {
  LineReader reader(LineReader::fromStream(in), std::string(file));
  return runLines(reader, onError);
}

// Returns false only for an expect or expect-set that does not hold, with failure filled in; a
// command that cannot run throws instead. Chassis changes are dispatched first, then
// introspection, and the switch handles what is left.
bool Simulator::run(Command const& cmd, std::string& failure) {
  if (Chassis::changesState(cmd.op)) {
    chassis_.apply(cmd);
    return true;
  }
  // The agent's objects change through generic access here, not through the chassis.
  if (isIntrospection(cmd.op)) {
    if (!host_.started()) throw ScriptError(cmd.name + ": no agent yet (start it first)");
    introspect(cmd, out_);
    out_ << std::flush;
    return true;
  }
  switch (cmd.op) {
    case Op::Start:
      start();
      return true;
    case Op::Show: {
      auto lamps = lampViews(chassis_, cmd.arg(0) ? cmd.arg(0)->text : "");
      bool json = options_.json || cmd.has("--json");
      out_ << (json ? showJson(lamps) : showText(lamps, cmd.has("--all-names"))) << std::flush;
      return true;
    }
    case Op::Expect:
      return expect(cmd, failure);
    case Op::ExpectSet:
      return expectSet(cmd, failure);
    case Op::Trace: {
      std::string error;
      if (!Qor::traceEnable(cmd.args[0].text, &error)) throw ScriptError("trace: " + error);
      return true;
    }
    case Op::Render:
      render(cmd);
      return true;
    case Op::LampTest:
      lampTest(cmd);
      return true;
    case Op::Locate:
      locate(cmd);
      return true;
    case Op::Advance:
      Qor::Activity::main().advance(std::chrono::milliseconds(*cmd.millis));
      return true;
    case Op::Walk:
      walk(cmd);
      return true;
    case Op::Record:
      record(cmd);
      return true;
    case Op::Help:
      help(cmd);
      return true;
    case Op::Exit:
      exited_ = true;
      return true;
    case Op::Explain: {
      Explanation e = explain(chassis_, host_.started(), cmd.args[0].text);
      out_ << (options_.json || cmd.has("--json") ? explainJson(e) : explainText(e)) << std::flush;
      return true;
    }
    default:
      throw ScriptError(cmd.name + ": cannot run here");
  }
}

void Simulator::start() {
  if (host_.started()) throw ScriptError("start: the agent has already started");
  try {
    host_.start(chassis_, options_.agentPath, options_.pluginDir);
  } catch (Host::HostError const& e) {
    // The agent names the input it lacks; the operator needs the line that provides it.
    std::string const reason = e.what();
    for (char const* set : {"system", "beacon"}) {
      // Builds the wording looked for in the agent's error: "system" becomes "missing input
      // ledSystemSet". The arithmetic needs a lower-case first letter.
      std::string input =
          std::string("missing input led") + char(set[0] - 'a' + 'A') + (set + 1) + "Set";
      if (reason.find(input) != std::string::npos)
        throw ScriptError(std::string("start: the LED set \"") + set +
                          "\" is missing: add \"ledset " + set + " N\" before start (" + reason +
                          ")");
    }
    throw ScriptError("start: " + reason);
  }
}

// Empty when no expect has run. One held gives "1 expect held"; three held and one failed give "3
// expects held, 1 failed".
std::string Simulator::summary() const {
  if (expectsHeld_ + expectFailures_ == 0) return "";
  std::string s =
      std::to_string(expectsHeld_) + (expectsHeld_ == 1 ? " expect" : " expects") + " held";
  if (expectFailures_ > 0) s += ", " + std::to_string(expectFailures_) + " failed";
  return s;
}

bool Simulator::expect(Command const& cmd, std::string& failure) const {
  std::string const& led = cmd.args[0].text;
  auto shown = chassis_.shows(led);
  if (!shown) throw ScriptError("expect: no hardware LED " + led);
  // Values are compared, not names: a lamp lit with cardOkLight also satisfies an expect for
  // portLinkUpLight, since both share one value.
  if (*shown == *cmd.args[1].setting) return true;
  failure = "expected " + led + " to show " + cmd.args[1].text + ", shows " + described(*shown);
  return false;
}

bool Simulator::expectSet(Command const& cmd, std::string& failure) const {
  std::string const& setName = cmd.args[0].text;
  std::string const& led = cmd.args[1].text;
  auto set = chassis_.ledSet(setName);
  if (!set) throw ScriptError("expect-set: no LED set " + setName);
  auto const* entry = set->led(led);
  auto const& wanted = cmd.args[2].setting;
  // No setting means the line asked for no entry, so a missing entry succeeds here but fails
  // below.
  if (!wanted) {
    if (!entry) return true;
    failure = "expected LED set " + setName + " to hold no entry for " + led + ", holds " +
              described(*entry);
    return false;
  }
  if (entry && *entry == *wanted) return true;
  failure = "expected LED set " + setName + " to hold " + cmd.args[2].text + " for " + led +
            ", holds " + (entry ? described(*entry) : "no entry");
  return false;
}

void Simulator::render(Command const& cmd) const {
  std::string const& file = cmd.args[0].text;
  // The picture is complete before the file is opened, so an exception while drawing leaves an
  // existing file as it was.
  std::string picture = renderChassis(lampViews(chassis_, ""), renderFormatFor(file));
  std::ofstream os(file, std::ios::binary | std::ios::trunc);
  if (os) os << picture;
  if (!os.good()) throw ScriptError("render: cannot write " + file + ": " + std::strerror(errno));
}

void Simulator::lampTest(Command const& cmd) {
  if (cmd.args[0].text == "on")
    lamps_.lampTestOn(cmd.millis);
  else
    lamps_.lampTestOff();
}

void Simulator::locate(Command const& cmd) {
  std::vector<std::string> patterns;
  bool const off = cmd.args[0].text == "off";
  // With "off" first, index 0 is the keyword and the patterns start at 1; a bare "locate off"
  // passes an empty list.
  for (std::size_t i = off ? 1 : 0; i < cmd.args.size(); ++i) patterns.push_back(cmd.args[i].text);
  if (off)
    lamps_.locateOff(patterns);
  else
    lamps_.locate(patterns, cmd.millis);
}

void Simulator::walk(Command const& cmd) {
  std::vector<std::string> leds;
  std::string const prefix = cmd.arg(0) ? cmd.arg(0)->text : "";
  for (auto const& lamp : lampViews(chassis_, prefix)) leds.push_back(lamp.name);
  if (leds.empty())
    throw ScriptError(prefix.empty()
                          ? "walk: the inventory holds no LED"
                          : "walk: no hardware LED starts with " + prefix + " or is of that class");
  // The names were collected beforehand, so the list stays fixed while lamps change. Without a
  // walkPause hook the callback answers true each time.
  lamps_.walk(leds, [this](std::string const& led) {
    out_ << led << '\n' << std::flush;
    return options_.walkPause ? options_.walkPause(led) : true;
  });
}

void Simulator::help(Command const& cmd) {
  if (auto const* name = cmd.arg(0)) {
    std::string text = commandHelp(name->text);
    if (text.empty()) throw ScriptError("help: no command " + name->text);
    out_ << text << std::flush;
    return;
  }
  std::string names;
  for (auto n : commandNames()) names += (names.empty() ? "" : " ") + std::string(n);
  out_ << "Commands: " << names << "\n"
       << "help COMMAND describes one; lumivar-sim --help describes the whole language.\n"
       << std::flush;
}

// The history is written first, and the file becomes the live recording only if that worked, so a
// failed record leaves the previous recording in use. From then on keep appends each new line.
void Simulator::record(Command const& cmd) {
  std::string const& file = cmd.args[0].text;
  auto os = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::trunc);
  if (*os) {
    *os << "# Recorded by lumivar-sim: every command that built or changed the chassis.\n";
    for (auto const& line : history_) *os << line << '\n';
    os->flush();
  }
  if (!os->good()) throw ScriptError("record: cannot write " + file + ": " + std::strerror(errno));
  recording_ = std::move(os);
}

// Keeps what a replay needs: chassis changes and the kinds listed here, which act on the agent,
// the lamps or the clock. Commands such as show and expect are left out.
void Simulator::remember(Command const& cmd, std::string_view text) {
  switch (cmd.op) {
    case Op::Start:
    case Op::LampTest:
    case Op::Locate:
    case Op::Advance:
    case Op::SetAttr:
    case Op::Call:
      break;
    default:
      if (!Chassis::changesState(cmd.op)) return;
  }
  // Example: "  start  # go" becomes "start". With no '#', find gives npos and substr takes the
  // whole line.
  std::string line(text.substr(0, text.find('#')));
  line.erase(0, line.find_first_not_of(" \t"));
  line.erase(line.find_last_not_of(" \t\r") + 1);
  keep(std::move(line));
}

void Simulator::keep(std::string line) {
  // Must come before the move below, which gives the text away; flushed so the file is current
  // after each command.
  if (recording_) *recording_ << line << '\n' << std::flush;
  history_.push_back(std::move(line));
}

// Turns real time into an advance line, placed ahead of the command about to run: 1250 ms becomes
// "advance 1.250". Time is kept only if a timer was pending at or since the last sync. With a held
// clock nothing is done.
void Simulator::keepPassedTime() {
  auto& activity = Qor::Activity::main();
  if (activity.clockHeld()) return;
  auto const now = activity.now();
  if (timersSinceSync_) {
    auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSync_);
    if (ms.count() > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "advance %.3f", static_cast<double>(ms.count()) / 1000.0);
      keep(text);
    }
  }
  // Moves on even when nothing was kept, so idle time is not charged to a timer started later.
  lastSync_ = now;
  timersSinceSync_ = activity.pendingTimers() > 0;
}

Simulator::~Simulator() {
  // The time that passed since the last command (a lamp test that ran out before the session
  // ended) belongs to the recording too.
  try {
    keepPassedTime();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a recording cut short is all that is lost
  }
}

std::vector<std::string> Simulator::completionNames() const {
  std::vector<std::string> names;
  for (auto const& lamp : chassis_.lamps()) names.push_back(lamp.name);
  for (auto const& slot : chassis_.portConfigDir().intfConfigMap())
    names.push_back(slot.fwkKey().stringValue());
  for (auto const& slot : chassis_.portStatusDir().intfStatusMap())
    names.push_back(slot.fwkKey().stringValue());
  for (auto const& slot : chassis_.ledConfig()->ledSetMap())
    names.push_back(slot.fwkKey().stringValue());
  for (auto name : settingNames()) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  // unique removes only neighbours, so the sort must come first. A port found in both directories
  // is then offered once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace Lumivar::Sim
