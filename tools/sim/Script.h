// The simulator's script language: one command per line, parsed into a Command.
//
//   auto cmd = Lumivar::Sim::parseLine("port Ethernet1 enabled=1 link=2");
//   cmd->op;                     // Op::Port
//   cmd->args[0].text;           // "Ethernet1"
//   cmd->option("link")->number; // 2
//
// parseLine checks everything a line says on its own: the command name, the number and form of
// its arguments, numbers (decimal, within the platform value's range, negative only where the
// value is signed), 0|1 flags, palette names. What depends on the chassis (whether a name
// exists, whether the agent has started) is checked when the command runs.
//
// Contract:
// - A blank line, or one holding only a comment ('#' to the end of the line), gives nullopt.
// - Bad input raises ScriptError with a message that starts with the command name, e.g.
//   "port: link=x is not a decimal number"; the caller adds the file and line.
// - key=value options keep the order they were written in; each key may appear once.
// - A line's text (before any comment) is printable UTF-8: a control character or a byte that
//   is not UTF-8 is an error naming its column ("led: byte 0x01 at column 8 is a control
//   character").
// - `set` is two commands: with an object reference first ("set /lumivar/... ATTR ...") it is
//   Op::SetAttr, otherwise Op::Set on an LED set.
// - languageHelp() describes every command, generated from the same table the parser uses.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/LightSetting.h"

namespace Lumivar::Sim {

// A script error: the line is wrong or cannot run now; it changes nothing.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Op {
  Cell,
  Redundancy,
  Thermostat,
  LedSet,
  LedSetDel,
  Led,
  LedDel,
  Port,
  PortDel,
  Phy,
  PhyDel,
  PhyEmpty,
  Fan,
  FanDel,
  Psu,
  PsuDel,
  Card,
  CardDel,
  Set,
  Unset,
  Start,
  Show,
  Expect,
  ExpectSet,
  Trace,
  Render,
  Explain,
  LampTest,
  Locate,
  Advance,
  Walk,
  Record,
  Help,
  Exit,
  // Introspection through generic access (GenericCommands.h).
  Attrs,
  Get,
  SetAttr,
  Call,
  List,
};

// One argument as written, with what parsing made of it.
struct Value {
  std::string text;
  // Numbers and 0|1 flags.
  std::int64_t number = 0;
  // A setting name ("default" or a palette name) resolved to its value; empty for the words
  // "absent" and "none", and for arguments that are not settings.
  std::optional<Led::LightSetting> setting;
};

struct Option {
  std::string key;
  Value value;
};

struct Command {
  Op op;
  std::string name;
  // Positional arguments in order; a list argument (led NAME...) gives one Value per name.
  std::vector<Value> args;
  // key=value arguments in the order written.
  std::vector<Option> options;
  // --switches given (each once), in the order written.
  std::vector<std::string> switches;
  // What the line says that is allowed but likely a mistake; the caller prints each.
  std::vector<std::string> warnings;
  // A SECONDS argument (lamptest, locate, advance), in milliseconds.
  std::optional<std::int64_t> millis;

  bool has(std::string_view word) const;

  // The option `key`, or null when the line leaves it out.
  Value const* option(std::string_view key) const;
  // The positional argument at `index`, or null when an optional one was left out.
  Value const* arg(std::size_t index) const { return index < args.size() ? &args[index] : nullptr; }
};

std::optional<Command> parseLine(std::string_view line);

// The whole language, for --help.
std::string languageHelp();
// One command's synopsis and description (`help COMMAND`), or "" for no such command.
std::string commandHelp(std::string_view name);
// Every command name, in the order of the language's help (for completion).
std::vector<std::string_view> commandNames();

}  // namespace Lumivar::Sim
