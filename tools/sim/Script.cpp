/*
 * Turns one line of the simulator's script language into a Command, and builds the help text from
 * the same table. The table in syntaxes holds one row per command form: its arguments, options,
 * switches and description. parseLine splits a line into tokens, picks the row, checks the bytes,
 * then sorts each token into switch, option or positional and lets read convert it by its Kind;
 * rules peculiar to one command run last, on the converted values. What is wrong with a line
 * leaves as a ScriptError. Nothing here runs a command, and the constant table is the one thing
 * the functions share.
 */
#include "tools/sim/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/model/ValueNames.h"
#include "tools/sim/SettingNames.h"

namespace Lumivar::Sim {
namespace {

// How one argument is read.
enum class Kind {
  Word,      // any token
  // The parser stays on such an argument once it reaches it, so a positional placed after it in a
  // row would get no token.
  Words,     // one or more tokens, the rest of the line
  // One token alone is the value; with two, the first is the key. The parser leaves this argument
  // after the second token.
  KeyValue,  // one or two tokens: an optional key, then a value
  UInt16,
  Int32,
  UInt32,
  Flag,             // 0 or 1
  Setting,          // a palette name or "default"
  SettingOrAbsent,  // the same, or "absent"
  HwModeOrNone,     // a redundancy mode, or "none"
  PortPart,         // "config" or "status"
  OnOff,            // "on" or "off"
  // Converted to whole milliseconds, so the number stored for 2.5 is 2500.
  Seconds,          // a decimal number of seconds, fractions allowed
  // Platform values, by their words (ValueNames) or by number.
  LinkStatus,
  FanHwStatus,
  SupplyState,
  CardState,
  CardType,
  DiagsMode,
  TemperatureLevel,
  CoolingLevel,
};

// The words and the numeric range of a platform-value kind.
struct NamedValue {
  // Which word list ValueNames searches for this value.
  ValueNames::Kind names;
  // Both bounds are inclusive, and 64 bits wide so that the signed and the unsigned 32-bit ranges
  // fit the same type.
  std::int64_t lo;
  std::int64_t hi;
};

// Gives the word list and bounds for kinds that stand for platform values, and nullopt for the
// rest. A new platform kind needs a case here: without one, read falls through its default branch
// and returns the text with no number and no error.
std::optional<NamedValue> namedValue(Kind kind) {
  // Signed values take the full 32-bit range, negatives included; card states and types are
  // unsigned, so -1 is a legal link status but out of range for a card.
  constexpr std::int64_t i32lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t i32hi = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t u32hi = std::numeric_limits<std::uint32_t>::max();
  switch (kind) {
    case Kind::LinkStatus:
      return NamedValue{ValueNames::Kind::linkStatus, i32lo, i32hi};
    case Kind::FanHwStatus:
      return NamedValue{ValueNames::Kind::fanHwStatus, i32lo, i32hi};
    case Kind::SupplyState:
      return NamedValue{ValueNames::Kind::supplyState, i32lo, i32hi};
    case Kind::CardState:
      return NamedValue{ValueNames::Kind::cardState, 0, u32hi};
    case Kind::CardType:
      return NamedValue{ValueNames::Kind::cardType, 0, u32hi};
    // The word none does not come this far: read takes it before asking for the named value.
    case Kind::HwModeOrNone:
      return NamedValue{ValueNames::Kind::hwMode, i32lo, i32hi};
    case Kind::DiagsMode:
      return NamedValue{ValueNames::Kind::diagsMode, i32lo, i32hi};
    case Kind::TemperatureLevel:
      return NamedValue{ValueNames::Kind::temperatureAlarm, i32lo, i32hi};
    case Kind::CoolingLevel:
      return NamedValue{ValueNames::Kind::coolingAlarm, i32lo, i32hi};
    default:
      return std::nullopt;
  }
}

// One argument told by its place. Tokens fill a row's positionals from left to right, so an
// optional one has to come after the required ones. The label serves both the synopsis and the
// error messages.
struct Positional {
  std::string_view label;
  Kind kind;
  bool optional = false;
};

// One key=value argument. The key is stored without its equals sign, and the placeholder appears
// in the synopsis alone.
struct OptionSpec {
  std::string_view key;
  Kind kind;
  std::string_view placeholder;
  // Affects the synopsis and nothing else: parseLine does not report a missing option, so a phy
  // line without intf= still parses, and whoever runs the command has to decide whether that is
  // enough.
  bool shownOptional = true;  // in brackets in the synopsis
};

// One command form. Empty lists carry meaning for the parser: with no options, a token holding an
// equals sign is an ordinary positional, and with no switches, so is one that starts with two
// dashes. That lets call take such tokens as plain arguments.
struct Syntax {
  std::string_view name;
  Op op;
  std::vector<Positional> positionals;
  std::vector<OptionSpec> options;
  std::string_view help;
  std::vector<std::string_view> switches = {};  // --words the command takes, anywhere
  // Replaces the generated synopsis when set; parsing does not look at it.
  std::string_view usage = {};                  // the synopsis, when the table's would mislead
};

// The table is built on first use and lives until the program ends, so the views into its literals
// and the Syntax pointer held by parseLine stay valid. Row order is the order of the help. A name
// may occur twice, as set does, but then parseLine needs a rule to choose between the rows; two
// names may also share one Op, as exit and quit do.
std::vector<Syntax> const& syntaxes() {
  static std::vector<Syntax> const table = {
      {"cell",
       Op::Cell,
       {{"ID", Kind::UInt16}, {"TYPE", Kind::Word}},
       {},
       "This cell's identifier and type, e.g. `cell 1 supervisor` (before start; default: cell "
       "1, type fixed). Only supervisor changes what the agent does; a type other than "
       "supervisor, linecard, fabric or fixed is taken with a warning."},
      {"redundancy",
       Op::Redundancy,
       {{"HWMODE", Kind::HwModeOrNone}},
       {},
       "Creates or updates the host's redundancy status with hardware mode HWMODE (unknown, "
       "standby, active, failed, or a number); `redundancy none` leaves the host without one "
       "(before "
       "start; the default). After start it updates the status the agent was given, and is an "
       "error when none was given."},
      {"thermostat",
       Op::Thermostat,
       {{"TEMP", Kind::TemperatureLevel}, {"COOLING", Kind::CoolingLevel}},
       {},
       "The thermostat's temperature alarm level (unknown, ok, warm, alarm, critical) and "
       "cooling alarm level (unknown, ok, degraded, warning, alarm, critical), or numbers (both "
       "unknown, 0, until set)."},
      {"ledset",
       Op::LedSet,
       {{"NAME", Kind::Word}, {"PRIORITY", Kind::UInt32}},
       {},
       "Creates an LED set, or changes the priority of an existing one (the smaller number "
       "wins). The agent needs the sets \"system\" and \"beacon\" when it starts."},
      {"ledset-del", Op::LedSetDel, {{"NAME", Kind::Word}}, {}, "Removes an LED set."},
      {"led", Op::Led, {{"NAME", Kind::Words}}, {}, "Adds hardware LEDs to the inventory."},
      {"led-del",
       Op::LedDel,
       {{"NAME", Kind::Words}},
       {},
       "Removes hardware LEDs from the inventory."},
      {"port",
       Op::Port,
       {{"NAME", Kind::Word}},
       {{"enabled", Kind::Flag, "0|1"},
        {"link", Kind::LinkStatus, "up|down|unknown"},
        {"dark", Kind::Flag, "0|1"}},
       "Creates or updates an interface's configuration (enabled: configured up) and status "
       "(link: up, down, unknown, or a number; dark: a down link shows dark). What is missing is "
       "created with the line's values first; then the values are applied, in the order "
       "written, to what already existed."},
      {"port-del",
       Op::PortDel,
       {{"NAME", Kind::Word}, {"config|status", Kind::PortPart, true}},
       {},
       "Removes an interface's configuration, its status, or (without a word) both."},
      {"phy",
       Op::Phy,
       {{"NAME", Kind::Word}},
       {{"intf", Kind::Word, "INTF", false}, {"diags", Kind::DiagsMode, "MODE"}},
       "Creates or updates a PHY status serving interface INTF (needed to create one) in "
       "diagnostics mode MODE (none, loopback, prbs, locate, or a number)."},
      {"phy-del", Op::PhyDel, {{"NAME", Kind::Word}}, {}, "Removes a PHY entry."},
      {"phy-empty",
       Op::PhyEmpty,
       {{"NAME", Kind::Word}},
       {},
       "Leaves an entry NAME that holds no PHY status object."},
      {"fan",
       Op::Fan,
       {{"NAME", Kind::Word}},
       {{"tray", Kind::Word, "TRAY"}, {"hw", Kind::FanHwStatus, "ok|failed|unknown"}},
       "Creates or updates a fan of tray TRAY with hardware status ok, failed, unknown or a "
       "number."},
      {"fan-del", Op::FanDel, {{"NAME", Kind::Word}}, {}, "Removes a fan."},
      {"psu",
       Op::Psu,
       {{"NAME", Kind::Word}},
       {{"state", Kind::SupplyState, "STATE"}},
       "Creates or updates a power supply in state STATE (ok, failed, off, unknown, or a "
       "number)."},
      {"psu-del", Op::PsuDel, {{"NAME", Kind::Word}}, {}, "Removes a power supply."},
      {"card",
       Op::Card,
       {{"NAME", Kind::Word}},
       {{"state", Kind::CardState, "STATE"}, {"type", Kind::CardType, "linecard|fabric"}},
       "Creates or updates a card in state STATE (ok, failed, booting, upgrading, absent, "
       "unknown, or a number) of type linecard or fabric (or a number)."},
      {"card-del", Op::CardDel, {{"NAME", Kind::Word}}, {}, "Removes a card."},
      {"set",
       Op::Set,
       {{"LEDSET", Kind::Word}, {"LED", Kind::Word}, {"SETTING", Kind::Setting}},
       {},
       "Writes an entry into an LED set, as another party would (e.g. the beacon set)."},
      {"unset",
       Op::Unset,
       {{"LEDSET", Kind::Word}, {"LED", Kind::Word}},
       {},
       "Removes an entry from an LED set."},
      {"start",
       Op::Start,
       {},
       {},
       "Loads the agent library, creates the agent by its type name, runs doInit, completes "
       "the mounts and runs the activity until idle. From then on every command changes state "
       "through the platform's mutators, and the activity runs until idle after each."},
      {"show",
       Op::Show,
       {{"PREFIX", Kind::Word, true}},
       {},
       "One line per hardware LED whose name starts with PREFIX (or whose device class is "
       "PREFIX: port, fan, power, card, aggregate, status, supervisor, or other for an LED of no "
       "known class), in natural order "
       "(Ethernet2/1 before Ethernet10/1): the name; the lamp as a person sees it (off, green, "
       "red, amber, yellow, blue, else the lit flags joined by +; then `flashing` and the "
       "rate); the LED set that won and its priority (`-` when the lamp shows what no set "
       "decides, as before start); and what the \"system\" set holds when another set won. "
       "--all-names adds the palette names of the value (`default` for the default setting, "
       "`-` for neither). --json (here or on the command line) prints one JSON object per "
       "LED with the keys name, class, color, flashing (true or false), fields (color0 to "
       "color3, flashRate, rampRate, maxBrightness, minBrightness, stateCode), set and priority "
       "(null as `-` above), system (what the \"system\" set holds, as {color, flashing, "
       "names}, or null) and names.",
       {"--json", "--all-names"}},
      {"expect",
       Op::Expect,
       {{"LED", Kind::Word}, {"SETTING", Kind::Setting}},
       {},
       "Fails unless the LED's hardware configuration shows SETTING (compared by value)."},
      {"expect-set",
       Op::ExpectSet,
       {{"LEDSET", Kind::Word}, {"LED", Kind::Word}, {"SETTING|absent", Kind::SettingOrAbsent}},
       {},
       "Fails unless the LED set holds SETTING for LED (or, with absent, no entry)."},
      {"trace",
       Op::Trace,
       {{"SETTING", Kind::Word}},
       {},
       "Enables tracing: FACILITY[/LEVELS],... with LEVELS digits and ranges joined by '+' "
       "(\"Lumivar/0-3+9\"), \"*\" for every facility, \"FACILITY/-\" to switch one off."},
      {"render",
       Op::Render,
       {{"FILE", Kind::Word}},
       {},
       "Writes the chassis front as SVG (HTML, animated, when FILE ends in .html): every "
       "hardware LED as a lamp, grouped as show's class words group them; ports one row per "
       "line card with the card's LED first and the port numbers under the lamps. Each lamp "
       "is filled with its colour and carries its letter (G green, R red, A amber, Y yellow, B "
       "blue, M another mix; an off lamp is an empty ring); a dashed ring marks a flashing "
       "setting, a square the lamp test, a diamond the beacon set (with L for a locate). A "
       "legend explains them."},
      {"explain",
       Op::Explain,
       {{"LED", Kind::Word}},
       {},
       "Why LED shows what it shows: every LED set that holds it, in the configuration's "
       "order, with its priority and setting (by every palette name of its value), which set "
       "won and why (the smallest priority; a tie, decided by collection order; a set at "
       "4294967295 never wins); the device class; the inputs that decided the \"system\" "
       "entry (a port's config, status and diagnostics mode; a tray's fans; a unit's state; an "
       "aggregate's units and summary; alarm levels, cell type and redundancy mode), the rule "
       "that fired and the palette entry it gave, from the agent's own decisions; and a note "
       "when the agent has not written the LED since its inputs changed. --json prints one "
       "object (name, class, color, flashing, names, sets, set, tie, why, policy, inputs, rule, "
       "decision, system, note).",
       {"--json"}},
      {"lamptest",
       Op::LampTest,
       {{"on|off", Kind::OnOff}, {"SECONDS", Kind::Seconds, true}},
       {},
       "`lamptest on` lights every hardware LED of the inventory, all colour flags on, through "
       "an LED set of its own, \"lamptest\", at priority 0 (the number that wins over every "
       "other set); `lamptest off` removes that set, so every LED shows again exactly what it "
       "showed before. With SECONDS the lamp test ends by itself after that long, on the "
       "host's activity timer (see advance).",
       {},
       "lamptest on [SECONDS] | lamptest off"},
      {"locate",
       Op::Locate,
       {{"LED", Kind::Words}},
       {},
       "`locate LED... [SECONDS]` flashes the LEDs named (shell patterns such as Ethernet3/* "
       "and Fan? are matched against the inventory) blue at rate 2 in the \"beacon\" set, "
       "ending by itself after SECONDS when given; `locate off [LED...]` ends it for the LEDs "
       "named, or for every located LED. Ending restores the beacon entry each LED had before, "
       "unless someone else has written it since.",
       {},
       "locate LED... [SECONDS] | locate off [LED...]"},
      {"advance",
       Op::Advance,
       {{"SECONDS", Kind::Seconds}},
       {},
       "Moves the host's clock forward by SECONDS (fractions allowed) and runs the timers that "
       "fall due, such as the end of a lamp test or a locate. In a script the clock moves only "
       "so, and a timer falls due exactly when the script says; at a terminal it also runs in "
       "real time."},
      {"walk",
       Op::Walk,
       {{"PREFIX", Kind::Word, true}},
       {},
       "Lights the LEDs whose name starts with PREFIX (or of the class word PREFIX, as show "
       "takes it) one at a time in natural order, every other LED dark, printing each name: for "
       "checking which name is which lamp. At a terminal it waits for Enter after each (q "
       "stops); then every LED shows again what it showed before. Nothing to walk is an error."},
      {"record",
       Op::Record,
       {{"FILE", Kind::Word}},
       {},
       "Writes to FILE, as a script that runs on its own, every command that built or changed "
       "the chassis so far, then each such command that follows (not show, expect, explain and "
       "other reading commands). Replaying FILE gives the same show. Prints nothing."},
      {"help",
       Op::Help,
       {{"COMMAND", Kind::Word, true}},
       {},
       "Lists the commands, or describes COMMAND."},
      {"exit",
       Op::Exit,
       {},
       {},
       "Ends the run there, skipping the rest of this script and any scripts after it, or ends "
       "the session; the exit status counts the expects that failed so far."},
      {"quit", Op::Exit, {}, {}, "The same as exit."},
      {"attrs",
       Op::Attrs,
       {{"OBJECT", Kind::Word}},
       {},
       "Lists the attributes registered for OBJECT's type, inherited ones first: identifier, "
       "name, kind, introspection category, and type (a collection's element and key, a "
       "method's parameters) with its properties."},
      {"get",
       Op::Get,
       {{"OBJECT", Kind::Word}, {"ATTR", Kind::Word}, {"KEY", Kind::Word, true}},
       {},
       "Prints the value of attribute ATTR, or of the element under KEY of a collection."},
      {"set",
       Op::SetAttr,
       {{"OBJECT", Kind::Word}, {"ATTR", Kind::Word}, {"[KEY] VALUE", Kind::KeyValue}},
       {},
       "Sets attribute ATTR through its owner's mutator; with KEY, the value under KEY of a "
       "collection of values; a collection of references takes VALUE, an object reference, "
       "under the element's own key. This form is told from the LED-set one by its OBJECT, "
       "which starts with /."},
      {"call",
       Op::Call,
       {{"OBJECT", Kind::Word}, {"METHOD", Kind::Word}, {"ARG", Kind::Words, true}},
       {},
       "Calls a registered method with the arguments, converted to its parameters, and "
       "prints what it returns, if anything."},
      {"list",
       Op::List,
       {{"OBJECT", Kind::Word}, {"ATTR", Kind::Word}},
       {},
       "One line per element of collection ATTR, in the collection's own order: its key and "
       "its value."},
  };
  return table;
}

// Cuts a line into its tokens. They are views into the caller's text and must not outlive it. A
// blank line, or one with nothing but a comment, gives an empty list.
std::vector<std::string_view> tokens(std::string_view line) {
  // There is no quoting at this level, so a hash inside a word also starts the comment: "led A#1"
  // yields led and A.
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // Carriage return counts as a blank in both scans, so a line from a file with CRLF endings
    // does not end in a token with a stray byte.
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // After trailing blanks both positions stand at the end of the line, and this test keeps an
    // empty token out.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Splits help text at spaces, copying each word. Tabs and line breaks are not separators here,
// unlike in tokens.
std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    // Two spaces in a row put end at i, and no empty word is added.
    if (end > i) out.emplace_back(text.substr(i, end - i));
    // Steps over the space. When none was found, end is the text's size, so this goes one past it
    // and the loop ends.
    i = end + 1;
  }
  return out;
}

// Puts the command's name in front of the message. Since it does not return, callers can use a
// value right after the check that rejects the bad case, as parseLine does with the option it
// looked up.
[[noreturn]] void fail(Syntax const& syntax, std::string const& what) {
  throw ScriptError(std::string(syntax.name) + ": " + what);
}

// Reads a whole token as a decimal integer within lo and hi, both inclusive. With the UInt16
// bounds, 65535 passes, 70000 is out of range, and 12x is not a number.
std::int64_t number(Syntax const& syntax, std::string const& shown, std::string_view text,
                    std::int64_t lo, std::int64_t hi) {
  std::int64_t v = 0;
  // from_chars skips no white space, takes no plus sign and ignores the locale. A minus sign is
  // taken, so -5 reaches the range check and gets the range message where lo is 0.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The conversion stops quietly at the first character it cannot use, so the end position has to
  // be compared with the end of the token.
  bool digits = !text.empty() && end == text.data() + text.size();
  if (ec == std::errc::invalid_argument || (ec == std::errc{} && !digits))
    fail(syntax, shown + " is not a decimal number");
  // The error code is tested as well as v, because on overflow from_chars leaves v at 0, which
  // could lie within the bounds. A number too long for 64 bits is thus reported as out of range
  // and not as malformed.
  if (ec == std::errc::result_out_of_range || v < lo || v > hi)
    fail(syntax,
         shown + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
  return v;
}

// A number of seconds, decimal with an optional fraction, from 0 to a billion; in milliseconds.
std::int64_t millisOf(Syntax const& syntax, std::string const& shown, std::string_view text) {
  double v = 0;
  // The fixed format keeps exponents out: for 1e3 the conversion stops at the e, and the end check
  // below refuses the token.
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  // from_chars would also accept a minus sign, inf and nan for a double. Allowing digits and
  // points alone shuts these out, so v cannot be negative or unordered in the range check.
  bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
  if (ec != std::errc{} || end != text.data() + text.size() || !plain)
    fail(syntax, shown + " is not a number of seconds");
  // Checked before the multiplication: a billion seconds is 10^12 milliseconds, well within 64
  // bits.
  if (v > 1e9) fail(syntax, shown + " is out of range (0 to 1000000000 seconds)");
  // Rounds to the nearest millisecond. Truncation would lose one where the product falls just
  // short: 1.005 times 1000 is 1004.9999999999999 in a double, and must give 1005. Anything below
  // half a millisecond, such as 0.0004, becomes 0.
  return static_cast<std::int64_t>(std::llround(v * 1000));
}

// A platform value: one of its words, or a number in its range.
std::int64_t namedNumber(Syntax const& syntax, std::string const& shown, std::string_view text,
                         NamedValue const& named) {
  // Words are tried first, so a token is looked at as a number only when the list does not know
  // it.
  if (auto v = ValueNames::valueOf(named.names, text)) return *v;
  // Looks at the first character merely to choose the message. A token such as 3x passes here and
  // is refused by number; one such as upp gets the list of words instead.
  bool numeric = !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
  if (!numeric)
    fail(syntax, shown + " is not " + std::string(ValueNames::kindName(named.names)) + " (" +
                     ValueNames::wordList(named.names) + ", or a number)");
  return number(syntax, shown, text, named.lo, named.hi);
}

// Reads one token as `kind`; `shown` names it in messages ("link=x", "PRIORITY x").
Value read(Syntax const& syntax, Kind kind, std::string const& shown, std::string_view text) {
  Value v;
  // The text is kept for every kind, also where a number or setting is stored beside it; later
  // steps compare it, for instance with off.
  v.text = std::string(text);
  switch (kind) {
    // These kinds take any token as it is and set neither number nor setting.
    case Kind::Word:
    case Kind::Words:
    case Kind::KeyValue:
      break;
    case Kind::UInt16:
      v.number = number(syntax, shown, text, 0, std::numeric_limits<std::uint16_t>::max());
      break;
    case Kind::Int32:
      v.number = number(syntax, shown, text, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max());
      break;
    case Kind::UInt32:
      v.number = number(syntax, shown, text, 0, std::numeric_limits<std::uint32_t>::max());
      break;
    case Kind::Flag:
      if (text != "0" && text != "1") fail(syntax, shown + " must be 0 or 1");
      // The check above leaves two possible texts, so the comparison gives exactly 0 or 1.
      v.number = text == "1";
      break;
    case Kind::Setting:
      v.setting = settingNamed(text);
      if (!v.setting) fail(syntax, "unknown setting '" + v.text + "' (a palette name or default)");
      break;
    case Kind::SettingOrAbsent:
      // Leaves the setting empty, which is how absent is told from a named setting, since an
      // unknown name throws.
      if (text == "absent") break;
      v.setting = settingNamed(text);
      if (!v.setting)
        fail(syntax, "unknown setting '" + v.text + "' (a palette name, default or absent)");
      break;
    case Kind::PortPart:
      if (text != "config" && text != "status")
        fail(syntax, "'" + v.text + "' must be config or status");
      break;
    case Kind::OnOff:
      if (text != "on" && text != "off") fail(syntax, "'" + v.text + "' must be on or off");
      break;
    case Kind::Seconds:
      v.number = millisOf(syntax, shown, text);
      break;
    default:
      // The mode none carries no number; the text alone tells it.
      if (kind == Kind::HwModeOrNone && text == "none") break;
      // The remaining kinds are platform values, each with an entry in namedValue.
      if (auto named = namedValue(kind)) v.number = namedNumber(syntax, shown, text, *named);
      break;
  }
  return v;
}

// What is wrong with the text of a line (before any comment), or "" when every byte is part of
// printable UTF-8 text: names reach JSON and XML output, which take nothing else.
std::string badText(std::string_view line) {
  // Builds the message. Columns count bytes from 1, not characters, so after a two-byte letter the
  // column is one higher than what an editor may show.
  auto at = [](char const* what, unsigned char byte, std::size_t i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", byte);
    return std::string("byte ") + hex + " at column " + std::to_string(i + 1) + " is " + what;
  };
  for (std::size_t i = 0; i < line.size();) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break every
    // comparison below.
    auto const c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      // Tab and carriage return pass because tokens treats them as blanks. Other control bytes
      // would end up inside a name.
      if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7f) return at("a control character", c, i);
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte (no overlong forms, no
    // surrogates, nothing above U+10FFFF).
    std::size_t n = 0;
    // The usual range of a second byte; four lead bytes narrow it below.
    unsigned char lo = 0x80, hi = 0xbf;
    // 0xc0 and 0xc1 are left out because they could start nothing but overlong forms. For them,
    // for a stray continuation byte and for 0xf5 and above, n stays 0 and the sequence is refused.
    if (c >= 0xc2 && c <= 0xdf) {
      n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 3;
      // Without this, e0 80 80 would pass as a three-byte spelling of U+0000.
      if (c == 0xe0) lo = 0xa0;
      // Surrogates start at ed a0 80, which is U+D800, so the second byte ends at 0x9f.
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 4;
      // A second byte below 0x90 would spell a value under U+10000, which fits in three bytes.
      if (c == 0xf0) lo = 0x90;
      // f4 8f bf bf is U+10FFFF, the last code point; f4 90 would begin at U+110000.
      if (c == 0xf4) hi = 0x8f;
    }
    // The length is checked before any further byte is read, so a sequence cut off by the end of
    // the line is refused without reading past it.
    bool ok = n > 0 && i + n <= line.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      auto const b = static_cast<unsigned char>(line[i + k]);
      // Only the second byte has the narrowed range; later ones take any continuation byte.
      ok = k == 1 ? b >= lo && b <= hi : b >= 0x80 && b <= 0xbf;
    }
    // U+FFFE and U+FFFF are no characters.
    if (ok && n == 3 && c == 0xef && static_cast<unsigned char>(line[i + 1]) == 0xbf &&
        static_cast<unsigned char>(line[i + 2]) >= 0xbe)
      ok = false;
    // The position and byte reported are those of the lead byte, even when a later byte is the
    // wrong one.
    if (!ok) return at("not UTF-8 text", c, i);
    // U+FEFF shows as nothing, so a name or command holding it would look right and not be:
    // the mark that starts a file is skipped, one further in (two files joined) is told.
    if (line.substr(i, 3) == "\xef\xbb\xbf")
      return at("a byte-order mark (U+FEFF), which shows as nothing", c, i);
    // n is at least 2 here, since 0 was refused above, so the loop moves on each time.
    i += n;
  }
  return "";
}

// Builds the usage line from the row: switches first, then positionals, then options. For phy it
// gives "phy NAME intf=INTF [diags=MODE]", and for show "show [--json] [--all-names] [PREFIX]".
std::string synopsis(Syntax const& syntax) {
  if (!syntax.usage.empty()) return std::string(syntax.usage);
  std::string s(syntax.name);
  for (auto sw : syntax.switches) s += " [" + std::string(sw) + "]";
  for (auto const& p : syntax.positionals) {
    std::string label(p.label);
    if (p.kind == Kind::Words) label += "...";  // a KeyValue label says what it takes
    s += p.optional ? " [" + label + "]" : " " + label;
  }
  for (auto const& o : syntax.options) {
    std::string opt = std::string(o.key) + "=" + std::string(o.placeholder);
    s += o.shownOptional ? " [" + opt + "]" : " " + opt;
  }
  return s;
}

// Names the accepted keys for the unknown-option message, e.g. "enabled=, link=, dark=" for port.
std::string optionList(Syntax const& syntax) {
  std::string s;
  for (auto const& o : syntax.options) {
    if (!s.empty()) s += ", ";
    s += std::string(o.key) + "=";
  }
  return s;
}

// The synopsis, then the description wrapped at 90 columns, indented under it.
std::string described(Syntax const& syntax) {
  std::string s = "  " + synopsis(syntax) + "\n";
  std::string line = "      ";
  for (auto const& word : splitWords(syntax.help)) {
    // The extra 1 is the space before the word. A line of 80 characters still takes a word of 9,
    // which makes 90; a word of 10 starts the next line.
    if (line.size() + word.size() + 1 > 90) {
      s += line + "\n";
      line = "      ";
    }
    // A size of 6 means the line holds just its indent, so its first word needs no space before
    // it.
    if (line.size() > 6) line += ' ';
    line += word;
  }
  // The loop writes a line out when the next word does not fit, so the last one is still pending
  // here.
  return s + line + "\n";
}

}  // namespace

// Joins the help of every row with this name, so set describes both its forms. An unknown name
// gives an empty string rather than an error.
std::string commandHelp(std::string_view name) {
  std::string s;
  for (auto const& syntax : syntaxes())
    if (syntax.name == name) s += described(syntax);
  return s;
}

// Lists each name once, in table order, although set has two rows. The views point at the table's
// literals and stay valid.
std::vector<std::string_view> commandNames() {
  std::vector<std::string_view> names;
  for (auto const& syntax : syntaxes())
    if (std::find(names.begin(), names.end(), syntax.name) == names.end())
      names.push_back(syntax.name);
  return names;
}

// The word is compared whole, dashes included: "--json", not "json".
bool Command::has(std::string_view word) const {
  for (auto const& s : switches)
    if (s == word) return true;
  return false;
}

// Returns a pointer into this command's own options, or null when the key was not given. It holds
// until the options change or the command goes away; parseLine uses it to spot a repeated key.
Value const* Command::option(std::string_view key) const {
  for (auto const& o : options)
    if (o.key == key) return &o.value;
  return nullptr;
}

// Parses one line: nullopt when it holds no command, otherwise a complete Command or a
// ScriptError. The steps after the token loop index into args without checking, so they have to
// stay behind the test for missing arguments.
std::optional<Command> parseLine(std::string_view line) {
  auto words = tokens(line);
  if (words.empty()) return std::nullopt;

  // Two commands are named set: an object reference as the first argument picks the generic
  // one.
  bool const objectFirst = words.size() > 1 && words[1].starts_with('/');
  Syntax const* syntax = nullptr;
  for (auto const& s : syntaxes())
    if (s.name == words[0] && (s.name != "set" || (s.op == Op::SetAttr) == objectFirst))
      syntax = &s;
  // Runs after the lookup so that the message can name the command, but before the unknown-command
  // error: a word spoiled by an invisible mark would otherwise be called unknown while looking
  // right. Bytes in a comment are not checked.
  if (auto bad = badText(line.substr(0, line.find('#'))); !bad.empty())
    throw ScriptError(syntax ? std::string(syntax->name) + ": " + bad : bad);
  if (!syntax) throw ScriptError("unknown command '" + std::string(words[0]) + "'");

  // The initialisers follow the order of Command's members, so adding or moving a member means
  // changing this line too.
  Command cmd{syntax->op, std::string(syntax->name), {}, {}, {}, {}, {}};
  std::size_t next = 0;    // the next positional to fill
  // Matters for KeyValue alone, which may take one token or two.
  std::size_t filled = 0;  // tokens given to it so far
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string_view w = words[i];
    // The first equals sign splits key from value, so a value may itself contain more of them.
    auto eq = w.find('=');
    // Tested before options and positionals, so a switch may stand anywhere after the command's
    // name.
    if (!syntax->switches.empty() && w.starts_with("--")) {
      bool known = false;
      for (auto sw : syntax->switches) known = known || sw == w;
      if (!known) {
        std::string takes;
        for (auto sw : syntax->switches) takes += (takes.empty() ? "" : ", ") + std::string(sw);
        fail(*syntax,
             "unknown switch '" + std::string(w) + "' (" + cmd.name + " takes " + takes + ")");
      }
      // A repeated switch is harmless and recorded once, unlike a repeated option.
      if (!cmd.has(w)) cmd.switches.emplace_back(w);
      continue;
    }
    // For a command with options, each token holding an equals sign is taken as one, so "port a=b"
    // is an unknown option and not a port named a=b.
    if (!syntax->options.empty() && eq != std::string_view::npos) {
      std::string key(w.substr(0, eq));
      OptionSpec const* opt = nullptr;
      for (auto const& o : syntax->options)
        if (o.key == key) opt = &o;
      if (!opt)
        fail(*syntax, "unknown option '" + std::string(w) + "' (" + cmd.name + " takes " +
                          optionList(*syntax) + ")");
      // Neither the first nor the last value wins silently: "link=up link=down" is an error.
      if (cmd.option(key)) fail(*syntax, key + "= given twice");
      std::string_view text = w.substr(eq + 1);
      if (text.empty()) fail(*syntax, key + "= without a value");
      // Options are kept in the order written, which is the order an update applies them in. The
      // whole token goes along so that messages can quote "link=x".
      cmd.options.push_back({key, read(*syntax, opt->kind, std::string(w), text)});
      continue;
    }
    if (next >= syntax->positionals.size())
      fail(*syntax, "unexpected argument '" + std::string(w) + "'");
    Positional const& p = syntax->positionals[next];
    cmd.args.push_back(read(*syntax, p.kind, std::string(p.label) + " " + std::string(w), w));
    ++filled;
    // Decides whether this positional is done. Words never is, so it takes every token left over.
    // For "set /lumivar a k v", k makes filled 1 and the position stays; v makes it 2 and the
    // parser moves on.
    if (p.kind != Kind::Words && (p.kind != Kind::KeyValue || filled == 2)) {
      ++next;
      filled = 0;
    }
  }
  // A list argument is satisfied by one token; any other missing one must be optional.
  for (std::size_t i = next; i < syntax->positionals.size(); ++i) {
    auto const& p = syntax->positionals[i];
    // Each positional before a list gives exactly one argument, so more than i arguments mean the
    // list at i has at least one token. "led" alone has none and is refused; "set /lumivar a v"
    // has three arguments, enough for the KeyValue at position 2.
    bool filledList = (p.kind == Kind::Words || p.kind == Kind::KeyValue) && cmd.args.size() > i;
    if (!p.optional && !filledList)
      fail(*syntax, "missing " + std::string(p.kind == Kind::KeyValue ? "VALUE" : p.label));
  }
  if (cmd.op == Op::LampTest || cmd.op == Op::Advance) {
    // The number is already in milliseconds: "lamptest on 2.5" gives 2500. advance requires its
    // argument, so there is one to read; lamptest without SECONDS leaves millis unset.
    if (cmd.args.size() > 1 || cmd.op == Op::Advance) cmd.millis = cmd.args.back().number;
    if (cmd.op == Op::LampTest && cmd.args[0].text == "off" && cmd.millis)
      fail(*syntax, "off takes no SECONDS");
  }
  // LED is a required list, so at least one argument is present here.
  if (cmd.op == Op::Locate) {
    // A last argument made of digits is SECONDS: no LED of the inventory is named so.
    std::string_view last = cmd.args.back().text;
    // "locate Fan1 Fan2 5" ends up with millis 5000 and the arguments Fan1 and Fan2. Just the last
    // argument is looked at; digits earlier in the list stay names.
    bool seconds = last.find_first_not_of("0123456789.") == std::string_view::npos;
    if (seconds && cmd.args[0].text == "off") fail(*syntax, "off takes no SECONDS");
    if (seconds) {
      cmd.millis = millisOf(*syntax, "SECONDS " + std::string(last), last);
      // Takes SECONDS off the list so that what remains is names. The view last pointed into the
      // argument removed here and must not be used below.
      cmd.args.pop_back();
      // "locate 5" passed the missing-argument test because 5 counted as an LED, so the list has
      // to be checked again.
      if (cmd.args.empty()) fail(*syntax, "missing LED");
    }
  }
  // Both arguments are required, so the second exists. An unusual type adds a warning to the
  // command instead of throwing, and the line still takes effect.
  if (cmd.op == Op::Cell) {
    std::string const& type = cmd.args[1].text;
    bool usual = false;
    for (auto t : {"supervisor", "linecard", "fabric", "fixed"}) usual = usual || type == t;
    if (!usual)
      cmd.warnings.push_back("cell type '" + type +
                             "' is none of supervisor, linecard, fabric, fixed: the agent runs it "
                             "as a cell that is not a supervisor");
  }
  return cmd;
}

// Joins fixed prose with two generated parts, the commands from the table and the palette names
// from settingNames, so a new row or setting appears in the help by itself. Rules stated in the
// prose have to be kept in step by hand.
std::string languageHelp() {
  std::string s =
      "Script language\n"
      "  One command per line; '#' starts a comment; blank lines are ignored; names are\n"
      "  case-sensitive. key=value options may come in any order and may be left out when\n"
      "  updating: a value left out keeps its current value (the platform's default for a\n"
      "  new object). A command that creates an object builds it with all its values before\n"
      "  it enters its collection; one that updates an object applies its values in the\n"
      "  order written, each as its own change. Numbers are decimal; negative only where the\n"
      "  platform value is signed. Before start the host holds every entity the agent\n"
      "  mounts, all empty, and the thermostat at levels 0 and 0.\n"
      "\n"
      "Commands\n";
  for (auto const& syntax : syntaxes()) s += described(syntax);
  s +=
      "\nObjects (OBJECT)\n"
      "  attrs, get, set OBJECT, call and list reach the agent's objects after start, through\n"
      "  the framework's generic access only. OBJECT is an object reference in the framework's\n"
      "  text form, written without white space:\n"
      "    /ROOT          an object root; the agent is the root named after it: /lumivar\n"
      "    .../ATTR       a reference attribute of the object so far: /lumivar/policyStateMachine\n"
      "    .../ATTR[KEY]  the element under KEY of a collection:\n"
      "                   /lumivar/fanTrayDir/fanTray[FanTray1], .../portStatus[Ethernet3/1]\n"
      "  ROOT and ATTR are letters, digits, _, - and .; KEY is any characters but ] and \"\n"
      "  (possibly none), or \"quoted\" with \\ taking the next character as it is.\n"
      "  KEY, VALUE and ARG are generic values: null, true, false, a decimal integer, \"text\",\n"
      "  an object reference (/...), or else a name (Ethernet1). Values print in the same form,\n"
      "  light settings by their palette names. A generic-access error (const instance, bad\n"
      "  index, unsupported operation, wrong type, unknown argument, junk at a column of a\n"
      "  reference) prints its text and changes nothing. Before start they are errors.\n";
  s += "\nSettings (SETTING)\n  ";
  // Counts the two-space indent already written.
  std::size_t column = 2;
  for (auto name : settingNames()) {
    // Each name is written with a space after it, hence the 1. At column 80 a name of 9 characters
    // still fits, and one of 10 goes to a new line.
    if (column + name.size() + 1 > 90) {
      s += "\n  ";
      column = 2;
    }
    s += std::string(name) + " ";
    column += name.size() + 1;
  }
  s += "\n\nResults\n"
       "  Exit status 0 when every script ran and every expect held; 1 when an expect failed\n"
       "  (each printed as FILE:LINE: expected LED to show X, shows Y; the run goes on); 2 for\n"
       "  a script error, printed as FILE:LINE: and what is wrong: the line changes nothing\n"
       "  and the run stops there. A failed agent start also exits 2. Without a script,\n"
       "  commands are read from standard input; at a terminal with a prompt and line editing,\n"
       "  where an error is printed and the session goes on (the exit status then counts\n"
       "  only failed expects).\n";
  return s;
}

}  // namespace Lumivar::Sim
