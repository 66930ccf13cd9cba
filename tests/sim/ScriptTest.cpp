/*
 * Feeds single script lines to parseLine and checks what comes back, without a simulator or
 * chassis. A line yields nothing when it is blank or a comment, a command with its operation,
 * arguments and options when it is good, and a ScriptError otherwise, whose text parseError hands
 * back for comparison. Good and bad lines are kept in tables, one row per line, so a change to the
 * language or to a message's wording shows up as a changed row. The last test ties the help text
 * to the command synopses and to the palette.
 */
#include "tools/sim/Script.h"

#include <gtest/gtest.h>

#include "policy/Palette.h"
#include "tests/sim/ParseError.h"

namespace Lumivar::Sim {
namespace {

using Test::parseError;

// Nothing to run is an empty result, not an error. A lone carriage return counts as blank, so an
// empty line from a CR LF text that was cut at LF is skipped too, and a comment may be indented.
TEST(SimScript, BlankAndCommentLinesAreNothing) {
  for (auto const* line : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parseLine(line));
  }
}

TEST(SimScript, ParsesEveryCommandShape) {
  struct Case {
    char const* line;
    Op op;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::int64_t>> options;  // key, number
  };
  // Commands with optional parts appear in a short and a longer form, such as port-del with and
  // without status. Arguments keep the text as written: "-1" for thermostat, and the whole
  // "Lumivar/0-3+9" for trace. The last row mixes leading blanks, a run of blanks, a tab and a
  // trailing comment, and still gives the same parts as a plainly spaced line.
  Case const cases[] = {
      {"cell 2 supervisor", Op::Cell, {"2", "supervisor"}, {}},
      {"redundancy 2", Op::Redundancy, {"2"}, {}},
      {"redundancy none", Op::Redundancy, {"none"}, {}},
      {"thermostat 3 -1", Op::Thermostat, {"3", "-1"}, {}},
      {"ledset beacon 5", Op::LedSet, {"beacon", "5"}, {}},
      {"ledset-del beacon", Op::LedSetDel, {"beacon"}, {}},
      {"led Ethernet1 Fan1 Status1", Op::Led, {"Ethernet1", "Fan1", "Status1"}, {}},
      {"led-del Fan1", Op::LedDel, {"Fan1"}, {}},
      {"port Ethernet1", Op::Port, {"Ethernet1"}, {}},
      {"port Ethernet1 link=2 enabled=1 dark=0",
       Op::Port,
       {"Ethernet1"},
       {{"link", 2}, {"enabled", 1}, {"dark", 0}}},
      {"port-del Ethernet1", Op::PortDel, {"Ethernet1"}, {}},
      {"port-del Ethernet1 status", Op::PortDel, {"Ethernet1", "status"}, {}},
      {"phy Phy1 intf=Ethernet1 diags=3", Op::Phy, {"Phy1"}, {{"intf", 0}, {"diags", 3}}},
      {"phy-del Phy1", Op::PhyDel, {"Phy1"}, {}},
      {"phy-empty Phy1", Op::PhyEmpty, {"Phy1"}, {}},
      {"fan Fan1/1 hw=2 tray=Fan1", Op::Fan, {"Fan1/1"}, {{"hw", 2}, {"tray", 0}}},
      {"fan-del Fan1/1", Op::FanDel, {"Fan1/1"}, {}},
      {"psu PowerSupply1 state=-1", Op::Psu, {"PowerSupply1"}, {{"state", -1}}},
      {"psu-del PowerSupply1", Op::PsuDel, {"PowerSupply1"}, {}},
      {"card Linecard3 state=5 type=1", Op::Card, {"Linecard3"}, {{"state", 5}, {"type", 1}}},
      {"card-del Linecard3", Op::CardDel, {"Linecard3"}, {}},
      {"set beacon Status1 statusAlarmLight",
       Op::Set,
       {"beacon", "Status1", "statusAlarmLight"},
       {}},
      {"unset beacon Status1", Op::Unset, {"beacon", "Status1"}, {}},
      {"start", Op::Start, {}, {}},
      {"show", Op::Show, {}, {}},
      {"show Ethernet", Op::Show, {"Ethernet"}, {}},
      {"expect Ethernet1 default", Op::Expect, {"Ethernet1", "default"}, {}},
      {"expect-set beacon Status1 absent", Op::ExpectSet, {"beacon", "Status1", "absent"}, {}},
      {"trace Lumivar/0-3+9", Op::Trace, {"Lumivar/0-3+9"}, {}},
      {"render front.html", Op::Render, {"front.html"}, {}},
      {"  fan   F1\ttray=T1   # trailing comment", Op::Fan, {"F1"}, {{"tray", 0}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    auto cmd = parseLine(c.line);
    // Stops the test here, because the checks below dereference the result.
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->op, c.op);
    // The counts are asserted before the loops, which index the parsed lists by the expected sizes
    // and would otherwise read past a shorter one.
    ASSERT_EQ(cmd->args.size(), c.args.size());
    for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(cmd->args[i].text, c.args[i]);
    ASSERT_EQ(cmd->options.size(), c.options.size());
    for (std::size_t i = 0; i < c.options.size(); ++i) {
      EXPECT_EQ(cmd->options[i].key, c.options[i].first);  // in the order written
      // A 0 in the table means the number is not compared. Options that take a name, such as
      // intf=Ethernet1 or tray=T1, use it, and for dark=0 the key alone is checked.
      if (c.options[i].second) {
        EXPECT_EQ(cmd->options[i].value.number, c.options[i].second);
      }
    }
  }
}

// One number field serves signed and unsigned values, so it has to be wider than 32 bits: it holds
// both -2147483648 and 4294967295 unchanged.
TEST(SimScript, ReadsNumbersFlagsAndSettings) {
  auto cmd = parseLine("thermostat -2147483648 2147483647");
  EXPECT_EQ(cmd->args[0].number, -2147483648LL);
  EXPECT_EQ(cmd->args[1].number, 2147483647LL);
  EXPECT_EQ(parseLine("card C state=4294967295")->option("state")->number, 4294967295LL);
  EXPECT_EQ(parseLine("cell 65535 fixed")->args[0].number, 65535);
  EXPECT_EQ(parseLine("port E enabled=1")->option("enabled")->number, 1);
  // An option that was not written gives a null pointer, which keeps "not given" apart from a
  // given 0.
  EXPECT_EQ(parseLine("port E link=2")->option("dark"), nullptr);

  auto set = parseLine("set beacon Status1 cardOkLight");
  ASSERT_TRUE(set->args[2].setting);
  // The palette name is looked up while parsing, so the command already carries the light's value
  // and not just its name.
  EXPECT_EQ(*set->args[2].setting, *paletteValue("cardOkLight"));
  // The word default stands for a value-initialized LightSetting, a real setting that can be
  // compared.
  EXPECT_EQ(*parseLine("expect E default")->args[1].setting, Led::LightSetting{});
  // The word absent means that no entry is expected, so the argument has no setting at all. That
  // keeps it apart from default, which has one.
  EXPECT_FALSE(parseLine("expect-set beacon E absent")->args[2].setting);
  EXPECT_FALSE(parseLine("redundancy none")->args[0].setting);
}

// Each row must be refused: parseError returns "no error" for a line that parses, which matches no
// message here. Except for an unknown command, the message starts with the command's name and then
// names the argument or option at fault.
TEST(SimScript, BadLinesSayWhatIsWrong) {
  struct Case {
    char const* line;
    char const* error;
  };
  // For values that may be a name or a number, the first character picks the message: link=0x2 and
  // link=1.5 start with a digit and are "not a decimal number", while link=Up and link=+2 are
  // taken as words and answered with the list of names. Each argument has its own names, so warm
  // is refused for COOLING although TEMP takes it. The twenty nines exceed even 64 bits and must
  // still be reported as out of range. In "locate 5" the 5 is read as SECONDS, which leaves the
  // LED missing. Only expect-set takes absent; set refuses it.
  Case const cases[] = {
      {"frobnicate", "unknown command 'frobnicate'"},
      {"Start", "unknown command 'Start'"},
      {"port", "port: missing NAME"},
      {"cell 1", "cell: missing TYPE"},
      {"led", "led: missing NAME"},
      {"set beacon Status1", "set: missing SETTING"},
      {"start now", "start: unexpected argument 'now'"},
      {"ledset-del a b", "ledset-del: unexpected argument 'b'"},
      {"port E speed=1", "port: unknown option 'speed=1' (port takes enabled=, link=, dark=)"},
      {"port E link=1 link=2", "port: link= given twice"},
      {"port E link=", "port: link= without a value"},
      {"port E link=Up", "port: link=Up is not a link status (unknown, down, up, or a number)"},
      {"port E link=0x2", "port: link=0x2 is not a decimal number"},
      {"port E link=+2", "port: link=+2 is not a link status (unknown, down, up, or a number)"},
      {"port E link=1.5", "port: link=1.5 is not a decimal number"},
      {"port E link=2147483648",
       "port: link=2147483648 is out of range (-2147483648 to 2147483647)"},
      {"port E link=99999999999999999999",
       "port: link=99999999999999999999 is out of range (-2147483648 to 2147483647)"},
      {"port E enabled=2", "port: enabled=2 must be 0 or 1"},
      {"port E dark=yes", "port: dark=yes must be 0 or 1"},
      {"card C state=-1", "card: state=-1 is out of range (0 to 4294967295)"},
      {"cell 65536 fixed", "cell: ID 65536 is out of range (0 to 65535)"},
      {"cell one fixed", "cell: ID one is not a decimal number"},
      {"ledset system -1", "ledset: PRIORITY -1 is out of range (0 to 4294967295)"},
      {"thermostat hot 1",
       "thermostat: TEMP hot is not a temperature alarm level (unknown, ok, warm, alarm, "
       "critical, or a number)"},
      {"thermostat ok warm",
       "thermostat: COOLING warm is not a cooling alarm level (unknown, ok, degraded, warning, "
       "alarm, critical, or a number)"},
      {"redundancy primary",
       "redundancy: HWMODE primary is not a redundancy mode (unknown, standby, active, failed, "
       "or a number)"},
      {"fan F hw=broken",
       "fan: hw=broken is not a fan hardware status (unknown, ok, failed, or a number)"},
      {"psu P state=on",
       "psu: state=on is not a power-supply state (unknown, off, failed, ok, or a number)"},
      {"card C state=dead",
       "card: state=dead is not a card state (unknown, absent, failed, booting, upgrading, ok, "
       "or a number)"},
      {"card C type=line",
       "card: type=line is not a card type (unknown, linecard, fabric, or a number)"},
      {"phy P intf=E diags=on",
       "phy: diags=on is not a diagnostics mode (none, loopback, prbs, locate, or a number)"},
      {"show --yaml", "show: unknown switch '--yaml' (show takes --json, --all-names)"},
      {"advance soon", "advance: SECONDS soon is not a number of seconds"},
      {"advance -1", "advance: SECONDS -1 is not a number of seconds"},
      {"advance 1e3", "advance: SECONDS 1e3 is not a number of seconds"},
      {"advance 1000000001",
       "advance: SECONDS 1000000001 is out of range (0 to 1000000000 seconds)"},
      {"lamptest maybe", "lamptest: 'maybe' must be on or off"},
      {"lamptest off 5", "lamptest: off takes no SECONDS"},
      {"locate off Ethernet1 5", "locate: off takes no SECONDS"},
      {"locate 5", "locate: missing LED"},
      {"locate Ethernet1 1.2.3", "locate: SECONDS 1.2.3 is not a number of seconds"},
      {"set beacon Status1 greenLight",
       "set: unknown setting 'greenLight' (a palette name or default)"},
      {"set beacon Status1 absent", "set: unknown setting 'absent' (a palette name or default)"},
      {"expect Status1 offlight", "expect: unknown setting 'offlight' (a palette name or default)"},
      {"expect-set beacon Status1 gone",
       "expect-set: unknown setting 'gone' (a palette name, default or absent)"},
      {"port-del E both", "port-del: 'both' must be config or status"},
      {"fan F tray=T1 speed=3", "fan: unknown option 'speed=3' (fan takes tray=, hw=)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parseError(c.line), c.error);
  }
}

// A command whose synopsis changes needs the same change in this list.
TEST(SimScript, HelpDescribesTheWholeLanguage) {
  std::string help = languageHelp();
  for (auto const* synopsis : {"cell ID TYPE",
                               "redundancy HWMODE",
                               "thermostat TEMP COOLING",
                               "ledset NAME PRIORITY",
                               "ledset-del NAME",
                               "led NAME...",
                               "led-del NAME...",
                               "port NAME [enabled=0|1] [link=up|down|unknown] [dark=0|1]",
                               "port-del NAME [config|status]",
                               "phy NAME intf=INTF [diags=MODE]",
                               "phy-del NAME",
                               "phy-empty NAME",
                               "fan NAME [tray=TRAY] [hw=ok|failed|unknown]",
                               "fan-del NAME",
                               "psu NAME [state=STATE]",
                               "psu-del NAME",
                               "card NAME [state=STATE] [type=linecard|fabric]",
                               "card-del NAME",
                               "set LEDSET LED SETTING",
                               "unset LEDSET LED",
                               "start",
                               "show [--json] [--all-names] [PREFIX]",
                               "expect LED SETTING",
                               "expect-set LEDSET LED SETTING|absent",
                               "trace SETTING",
                               "render FILE",
                               "explain [--json] LED",
                               "lamptest on [SECONDS] | lamptest off",
                               "locate LED... [SECONDS] | locate off [LED...]",
                               "advance SECONDS",
                               "walk [PREFIX]",
                               "record FILE",
                               "help [COMMAND]",
                               "exit",
                               "quit"}) {
    SCOPED_TRACE(synopsis);
    // The indent before and the newline after make the synopsis run to the end of its line.
    // Without them a short one such as "start" or "exit" would be found inside other text.
    EXPECT_NE(help.find(std::string("  ") + synopsis + "\n"), std::string::npos);
  }
  // Goes through the palette itself, so a new entry is covered without touching this test, and
  // fails it until the help names the entry.
  for (auto const& e : kPalette) EXPECT_NE(help.find(std::string(e.name)), std::string::npos);
  EXPECT_NE(help.find("Exit status 0"), std::string::npos);
}

}  // namespace
}  // namespace Lumivar::Sim
