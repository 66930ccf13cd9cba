// Bad script input at the edges of each value's range and of the text a line may hold: a clear
// error, and nothing changed.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/sim/ParseError.h"
#include "tools/sim/Render.h"
#include "tools/sim/Script.h"
#include "tools/sim/Show.h"
#include "tools/sim/Simulator.h"

namespace Lumivar::Sim {
namespace {

using Test::parseError;

// The unsigned 32-bit limit is probed from both sides: 4294967295 parses and one more is refused.
// The larger values catch a reader that wraps: 18446744073709551616 is 2^64 and would become 0 in
// 64 bits, and -65536 would become 0 in 16 bits, both of them in range. Text that is no number at
// all, such as 1e3 or a bare minus, gets its own message, apart from the range errors.
TEST(SimScriptEdges, NumbersJustOutsideTheirRange) {
  struct Case {
    char const* line;
    char const* error;  // null: accepted
  };
  Case const cases[] = {
      {"ledset system 4294967295", nullptr},
      {"ledset system 4294967296", "ledset: PRIORITY 4294967296 is out of range (0 to 4294967295)"},
      {"ledset system 18446744073709551616",
       "ledset: PRIORITY 18446744073709551616 is out of range (0 to 4294967295)"},
      {"ledset system -0", nullptr},
      {"cell 0 fixed", nullptr},
      {"cell -1 fixed", "cell: ID -1 is out of range (0 to 65535)"},
      {"cell -65536 fixed", "cell: ID -65536 is out of range (0 to 65535)"},
      {"cell 1e3 fixed", "cell: ID 1e3 is not a decimal number"},
      {"cell - fixed", "cell: ID - is not a decimal number"},
      {"cell 0x1 fixed", "cell: ID 0x1 is not a decimal number"},
      {"thermostat -2147483649 0",
       "thermostat: TEMP -2147483649 is out of range (-2147483648 to 2147483647)"},
      {"redundancy 2147483648",
       "redundancy: HWMODE 2147483648 is out of range (-2147483648 to 2147483647)"},
      {"card C type=4294967296", "card: type=4294967296 is out of range (0 to 4294967295)"},
      {"psu P state=--1", "psu: state=--1 is not a decimal number"},
      {"fan F hw= 1", "fan: hw= without a value"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    // parseError answers "no error" for a line that parses, so a null row is turned into that text
    // and one comparison serves both kinds of row.
    EXPECT_EQ(parseError(c.line), c.error ? c.error : "no error");
  }
}

// Columns count bytes from 1, and a malformed sequence is reported at its first byte: in "led A"
// followed by 0xc3 that is column 6. The command name leads the message only when the bad byte
// comes after the whole word, so a bad byte inside or before the word is reported without it.
TEST(SimScriptEdges, ALineHoldsOnlyPrintableUtf8Text) {
  struct Case {
    char const* name;
    // A std::string with an explicit length, because the NUL row would end early as a C string.
    // Some literals are split after a hex escape, since a following B or f would be read as one
    // more hex digit.
    std::string line;
    char const* error;  // null: accepted
  };
  // U+FFFF is well-formed UTF-8 but no XML character, and it is refused, while U+10FFFF, the last
  // code point, is accepted. Tab and carriage return pass as separators although they are control
  // characters; a vertical tab does not. Text after # is not checked.
  Case const cases[] = {
      {"a control character in a name", "led Eth\x01x",
       "led: byte 0x01 at column 8 is a control character"},
      {"a NUL byte", std::string("led Eth\0x", 9),
       "led: byte 0x00 at column 8 is a control character"},
      {"DEL", "port E\x7f link=1", "port: byte 0x7f at column 7 is a control character"},
      {"a vertical tab between words",
       "led A\x0b"
       "B",
       "led: byte 0x0b at column 6 is a control character"},
      {"a lone continuation byte", "led \x80", "led: byte 0x80 at column 5 is not UTF-8 text"},
      {"a sequence cut short", "led A\xc3", "led: byte 0xc3 at column 6 is not UTF-8 text"},
      {"an overlong form", "led \xc0\xaf", "led: byte 0xc0 at column 5 is not UTF-8 text"},
      {"an overlong three-byte form", "led \xe0\x80\xaf",
       "led: byte 0xe0 at column 5 is not UTF-8 text"},
      {"a surrogate", "led \xed\xa0\x80", "led: byte 0xed at column 5 is not UTF-8 text"},
      {"above U+10FFFF", "led \xf4\x90\x80\x80", "led: byte 0xf4 at column 5 is not UTF-8 text"},
      {"U+FFFF", "led \xef\xbf\xbf", "led: byte 0xef at column 5 is not UTF-8 text"},
      {"a byte-order mark after the start of the script",
       "\xef\xbb\xbf"
       "led A",
       "byte 0xef at column 1 is a byte-order mark (U+FEFF), which shows as nothing"},
      {"a byte-order mark inside a name",
       "led A\xef\xbb\xbf"
       "B",
       "led: byte 0xef at column 6 is a byte-order mark (U+FEFF), which shows as nothing"},
      {"an option's value", "fan F tray=T\x1b",
       "fan: byte 0x1b at column 13 is a control character"},
      {"the command word itself",
       "le\x01"
       "d X",
       "byte 0x01 at column 3 is a control character"},
      {"UTF-8 names",
       "led L\xc3\xbc"
       "fter1 \xe2\x82\xac \xf0\x9f\x92\xa1",
       nullptr},
      {"the largest character", "led \xf4\x8f\xbf\xbf", nullptr},
      {"tabs and carriage returns separate words", "led\tA\tB\r", nullptr},
      {"anything in a comment", "led A # \x01\xff", nullptr},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseError(c.line), c.error ? c.error : "no error");
  }
}

// Refused lines leave the chassis as it was, and what a name may hold stays valid in every
// output: JSON, and the pictures' XML.
TEST(SimScriptEdges, RefusedLinesChangeNothingAndOutputsStayValid) {
  std::ostringstream out;
  std::ostringstream err;
  Simulator sim({}, out, err);
  // The second LED name holds a two-byte character and the third the five characters XML escapes,
  // for the output checks at the end.
  std::istringstream setup(
      "ledset system 10\nledset beacon 5\nled Status1 L\xc3\xbc"
      "fter1 A&<B>\"'\n");
  ASSERT_TRUE(sim.runStream(setup, "t.lsim", Simulator::OnError::Stop)) << err.str();
  std::string const before = showText(lampViews(sim.chassis(), ""), true);

  std::string const bad[] = {"ledset system 4294967296",
                             "cell -1 fixed",
                             "led Eth\x01x",
                             "led Eth\xc0x",
                             "ledset beacon 5\x7f",
                             "set beacon Status1 off\x01"};
  int line = 0;
  for (auto const& text : bad) {
    SCOPED_TRACE(text);
    // Emptied for each line, so that the file and line number looked for at position 0 belong to
    // this line's message.
    err.str("");
    // GoOn keeps the first refusal from stopping the simulator, so each of the bad lines is really
    // tried.
    EXPECT_EQ(sim.runLine(text, "t.lsim", ++line, Simulator::OnError::GoOn),
              Simulator::LineResult::Error);
    EXPECT_EQ(err.str().rfind("t.lsim:" + std::to_string(line) + ": ", 0), 0u) << err.str();
    EXPECT_EQ(showText(lampViews(sim.chassis(), ""), true), before);
  }
  // The first bad line gives this set 2^32, which would have left priority 0 if it had been cut to
  // 32 bits and stored.
  EXPECT_EQ(sim.chassis().ledSet("system")->priority(), 10u);

  std::string const json = showJson(lampViews(sim.chassis(), ""));
  EXPECT_NE(json.find("\"name\":\"L\xc3\xbc"
                      "fter1\""),
            std::string::npos)
      << json;
  for (auto format : {RenderFormat::Svg, RenderFormat::Html}) {
    std::string const picture = renderChassis(lampViews(sim.chassis(), ""), format);
    EXPECT_NE(picture.find("L\xc3\xbc"
                           "fter1"),
              std::string::npos);
    // Each special character is escaped exactly once; escaping the ampersand last would turn &lt;
    // into &amp;lt; and fail here.
    EXPECT_NE(picture.find("A&amp;&lt;B&gt;&quot;&apos;"), std::string::npos);
  }
}

}  // namespace
}  // namespace Lumivar::Sim
