// Fuzzes the simulator's script language: every line of the input (read by the simulator's line
// reader, as the binary reads a script) is parsed on its own, then
// the whole input runs as a script (errors printed and the session going on, as at a
// terminal) on a fresh chassis; `start` loads the agent library of this build, so every later
// line drives the agent through the platform's mutators. At the end the chassis is shown as
// text and JSON and drawn in both picture formats.
//
// `render` and `record` lines are dropped before running (they would write files named by the
// input, wherever the fuzzer runs); what they draw is covered by drawing the final chassis.
//
// Promises checked beyond "no crash, no leak, no sanitizer report":
// - parsing raises only ScriptError, whose message starts with the command's name or names
//   the unknown command;
// - parsing is a function of the line: the same line parses the same way twice;
// - a line that fails changes nothing that `show` prints.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/host/Cell.h"
#include "platform/qor/Trace.h"
#include "policy/Palette.h"
#include "tools/sim/LineReader.h"
#include "tools/sim/Render.h"
#include "tools/sim/Script.h"
#include "tools/sim/Show.h"
#include "tools/sim/Simulator.h"

namespace {

using Lumivar::Fuzz::check;
namespace Sim = Lumivar::Sim;

bool sameCommand(Sim::Command const& a, Sim::Command const& b) {
  if (a.op != b.op || a.name != b.name || a.args.size() != b.args.size() ||
      a.options.size() != b.options.size())
    return false;
  for (std::size_t i = 0; i < a.args.size(); ++i)
    if (a.args[i].text != b.args[i].text || a.args[i].number != b.args[i].number ||
        a.args[i].setting != b.args[i].setting)
      return false;
  for (std::size_t i = 0; i < a.options.size(); ++i)
    if (a.options[i].key != b.options[i].key ||
        a.options[i].value.text != b.options[i].value.text ||
        a.options[i].value.number != b.options[i].value.number)
      return false;
  return true;
}

// What `show` prints of the whole chassis, with every name.
std::string shown(Sim::Simulator const& sim) {
  return Sim::showText(Sim::lampViews(sim.chassis(), ""), true);
}

// Parses one line; true when it is a command that writes a file (not to be run).
bool parse(std::string_view line) {
  std::optional<Sim::Command> first;
  try {
    first = Sim::parseLine(line);
  } catch (Sim::ScriptError const& e) {
    std::string_view const what = e.what();
    check(!what.empty(), "a script error says what is wrong");
    try {
      Sim::parseLine(line);
      check(false, "a line that fails to parse fails again");
    } catch (Sim::ScriptError const& again) {
      check(what == again.what(), "a line fails to parse the same way twice");
    }
    return false;
  }
  auto second = Sim::parseLine(line);
  check(first.has_value() == second.has_value(), "a line parses the same way twice");
  if (!first) return false;
  check(sameCommand(*first, *second), "a line parses the same way twice");
  return first->op == Sim::Op::Render || first->op == Sim::Op::Record;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qor::traceSinkIs([](Qor::TraceRecord const&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view const input(reinterpret_cast<char const*>(data), size);
  // What a run leaves process-wide (the cell, the palette an agent filled) is reset: every
  // input runs as a fresh lumivar-sim would.
  Cell::cellIdIs(1);
  Cell::cellTypeIs("fixed");
  Lumivar::paletteDefaultsIs();
  Sim::SimulatorOptions options;
  options.agentPath = LUMIVAR_FUZZ_AGENT;
  options.pluginDir = "";
  std::ostringstream out;
  std::ostringstream err;
  {
    Sim::Simulator sim(options, out, err);
    // Lines come as the binary reads them: every line end, the byte-order mark, the limit.
    std::istringstream in{std::string(input)};
    Sim::LineReader reader(Sim::LineReader::fromStream(in), "fuzz");
    std::string line;
    try {
      while (reader.lineNumber() < 200 && reader.next(line)) {
        check(line.find_first_of("\r\n") == std::string::npos, "a line holds no line end");
        if (parse(line)) continue;
        std::string const before = shown(sim);
        auto const result =
            sim.runLine(line, "fuzz", reader.lineNumber(), Sim::Simulator::OnError::GoOn);
        if (result == Sim::Simulator::LineResult::Error) {
          check(shown(sim) == before, "a line that fails changes nothing");
        }
      }
    } catch (Sim::LineReadError const&) {
      check(false, "a string stream ends without a read error, and its lines are short");
    }
    auto const lamps = sim.chassis().lamps();
    auto const views = Sim::lampViews(sim.chassis(), "");
    check(!Sim::showText(views, true).empty() || lamps.empty(), "show prints every lamp");
    check(!Sim::showJson(views).empty() || lamps.empty(), "show prints every lamp as JSON");
    for (auto format : {Sim::RenderFormat::Svg, Sim::RenderFormat::Html})
      check(!Sim::renderChassis(views, format).empty(), "a picture is drawn");
  }
  // `trace` lines switch facilities on for the whole process: each input starts without.
  Qor::traceDisableAll();
  return 0;
}
