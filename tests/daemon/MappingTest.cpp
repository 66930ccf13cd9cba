// The mapping of Redis hashes to platform objects: the shipped files, values, and errors.
#include "tools/daemon/Mapping.h"

#include <gtest/gtest.h>

namespace Lumivar::Daemon {
namespace {

// LUMIVAR_SOURCE_DIR must be a string literal set by the build, since it is joined to the path at
// compile time.
constexpr char kPlatformDaemons[] =
    LUMIVAR_SOURCE_DIR "/tools/daemon/mappings/platform-daemons.json";

// Gives one line to compare, such as "Ethernet1: dark=1 link=1". An attribute shows its text when
// that is not empty and its number otherwise. The order is that of t.attributes, not of the hash:
// oper_status comes first in that case's hash, yet dark is printed before link. Without attributes
// the line ends at the colon, as in "Ethernet1:".
std::string attributesText(Translation const& t) {
  std::string s = t.name + ":";
  for (auto const& [name, v] : t.attributes)
    s += " " + name + "=" + (v.text.empty() ? std::to_string(v.number) : v.text);
  return s;
}

// A key without an entry is reported here and gives an empty Translation, so the null entry is not
// dereferenced and the remaining cases still run. The check is an EXPECT because gtest's ASSERT
// macros need a function that returns void.
Translation translated(Mapping const& m, std::string const& key, Hash const& hash) {
  auto const* entry = m.find(key);
  EXPECT_TRUE(entry) << key;
  return entry ? m.translate(*entry, key, hash) : Translation{};
}

// Each case goes through find and translate. A word becomes the attribute's number, a number is
// taken as it is, and a rejected value leaves its attribute out and adds one problem.
TEST(DaemonMapping, TheBuiltInSchemaTakesWordsAndNumbersOfTheAttributesType) {
  Mapping m = Mapping::builtIn();
  struct Case {
    char const* key;
    Hash hash;
    char const* attributes;  // what the hash sets
    char const* problem;     // the logged problem, or empty
  };
  // The numbers sit at the edges of each type: -2147483648 still fits the signed link state, while
  // 2147483648 is one past its maximum; 4294967295 fits priority and -1 does not; color3 takes 255
  // and color1 refuses 256. The problem text also lists the accepted words, so a new word in the
  // schema changes these strings.
  Case const cases[] = {
      {"PORT_STATUS|Ethernet1",
       {{"oper_status", "down"}, {"link_down_dark", "true"}},
       "Ethernet1: dark=1 link=1",
       ""},
      {"PORT_STATUS|Ethernet1", {{"oper_status", "7"}}, "Ethernet1: link=7", ""},
      {"PORT_STATUS|Ethernet1",
       {{"oper_status", "-2147483648"}},
       "Ethernet1: link=-2147483648",
       ""},
      {"PORT_STATUS|Ethernet1",
       {{"oper_status", "2147483648"}},
       "Ethernet1:",
       "PORT_STATUS|Ethernet1: field oper_status: bad value '2147483648' (expected unknown, down, "
       "up or a whole number from -2147483648 to 2147483647)"},
      {"PORT_STATUS|Ethernet1",
       {{"link_down_dark", "256"}},
       "Ethernet1:",
       "PORT_STATUS|Ethernet1: field link_down_dark: bad value '256' (expected false, true or a "
       "whole number from 0 to 255)"},
      {"LED_SET|beacon", {{"priority", "4294967295"}}, "beacon: priority=4294967295", ""},
      {"LED_SET|beacon",
       {{"priority", "-1"}},
       "beacon:",
       "LED_SET|beacon: field priority: bad value '-1' (expected a whole number from 0 to "
       "4294967295)"},
      {"LED_SET|beacon",
       {{"priority", "1.5"}},
       "beacon:",
       "LED_SET|beacon: field priority: bad value '1.5' (expected a whole number from 0 to "
       "4294967295)"},
      {"LED_SET|beacon",
       {{"priority", ""}},
       "beacon:",
       "LED_SET|beacon: field priority: bad value '' (expected a whole number from 0 to "
       "4294967295)"},
      {"LED_SET_ENTRY|beacon|Fan1",
       {{"color3", "255"}, {"setting", "fanOkLight"}},
       "beacon|Fan1: color3=255 setting=fanOkLight",
       ""},
      {"LED_SET_ENTRY|beacon|Fan1",
       {{"color1", "256"}},
       "beacon|Fan1:",
       "LED_SET_ENTRY|beacon|Fan1: field color1: bad value '256' (expected a whole number from 0 "
       "to 255)"},
      {"LED_SET_ENTRY|beacon|Fan1",
       {{"setting", "brightLight"}},
       "beacon|Fan1:",
       "LED_SET_ENTRY|beacon|Fan1: field setting: bad value 'brightLight' (expected a palette name "
       "or default)"},
      {"LED_SET_ENTRY|beacon|Fan1",
       {{"flash_rate", "-1"}},
       "beacon|Fan1:",
       "LED_SET_ENTRY|beacon|Fan1: field flash_rate: bad value '-1' (expected a number, 0 or "
       "more)"},
      {"CARD_STATUS|Linecard3",
       {{"state", "booting"}, {"type", "fabric"}},
       "Linecard3: state=3 type=2",
       ""},
      {"CARD_STATUS|Linecard3",
       {{"state", "-1"}},
       "Linecard3:",
       "CARD_STATUS|Linecard3: field state: bad value '-1' (expected unknown, absent, failed, "
       "booting, upgrading, ok or a whole number from 0 to 4294967295)"},
      {"FAN_STATUS|Fan1/1",
       {{"tray", "FanTray1"}, {"status", "failed"}},
       "Fan1/1: hw=2 tray=FanTray1",
       ""},
      {"REDUNDANCY|local", {{"hw_mode", "standby"}}, "local: mode=1", ""},
  };
  for (auto const& c : cases) {
    // Several cases share a key, so the expected attributes are added to tell them apart in a
    // failure.
    SCOPED_TRACE(c.key + std::string(" ") + c.attributes);
    auto t = translated(m, c.key, c.hash);
    EXPECT_EQ(attributesText(t), c.attributes);
    std::vector<std::string> problems;
    // An empty string stands for no problem at all. Comparing whole vectors also catches a second,
    // unexpected problem.
    if (*c.problem) problems.push_back(c.problem);
    EXPECT_EQ(t.problems, problems);
  }
  EXPECT_FALSE(m.find("THERMOSTAT|rack")) << "a singleton takes its one name only";
  EXPECT_FALSE(m.find("LED_STATUS|Fan1"));
  // A field the table does not know is listed in unknownFields, while the known status beside it
  // is not.
  auto t = translated(m, "FAN_STATUS|Fan1/1", {{"speed", "9000"}, {"status", "ok"}});
  EXPECT_EQ(t.unknownFields, std::vector<std::string>{"speed"});
}

// Here the names and some attributes do not come straight from the hash: "PSU 1" becomes
// PowerSupply1, drawer2 becomes FanTray2, and a card's type follows from its key, as its hash
// holds only oper_status.
TEST(DaemonMapping, ThePlatformDaemonsMappingRenamesAndDerives) {
  Mapping m = Mapping::load(kPlatformDaemons);
  struct Case {
    char const* key;
    Hash hash;
    Object object;
    char const* attributes;
  };
  // The three PSU_INFO cases fix the precedence of the derived state: presence and status both
  // true give 3, presence without status gives 2, and a missing supply gives 1 even though its
  // status says true. Likewise fan4 has no status field, and its absence alone gives hw=2.
  Case const cases[] = {
      {"PORT_TABLE|Ethernet0",
       {{"admin_status", "up"}, {"oper_status", "down"}},
       Object::Port,
       "Ethernet0: enabled=1 link=1"},
      {"PSU_INFO|PSU 1",
       {{"presence", "true"}, {"status", "true"}},
       Object::Psu,
       "PowerSupply1: state=3"},
      {"PSU_INFO|PSU 2",
       {{"presence", "true"}, {"status", "false"}},
       Object::Psu,
       "PowerSupply2: state=2"},
      {"PSU_INFO|PSU 2",
       {{"presence", "false"}, {"status", "true"}},
       Object::Psu,
       "PowerSupply2: state=1"},
      {"FAN_INFO|fan3",
       {{"presence", "true"}, {"status", "true"}, {"drawer_name", "drawer2"}},
       Object::Fan,
       "fan3: hw=1 tray=FanTray2"},
      {"FAN_INFO|fan4",
       {{"presence", "false"}, {"drawer_name", "drawer2"}},
       Object::Fan,
       "fan4: hw=2 tray=FanTray2"},
      {"CHASSIS_MODULE_TABLE|LINE-CARD3",
       {{"oper_status", "Online"}},
       Object::Card,
       "Linecard3: state=5 type=1"},
      {"CHASSIS_MODULE_TABLE|FABRIC-CARD1",
       {{"oper_status", "Empty"}},
       Object::Card,
       "Fabric1: state=1 type=2"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.key);
    auto t = translated(m, c.key, c.hash);
    EXPECT_EQ(t.object, c.object);
    EXPECT_EQ(attributesText(t), c.attributes);
    // Fields used only to derive a value, such as presence, must count as known too.
    EXPECT_TRUE(t.problems.empty() && t.unknownFields.empty());
  }
  // The table alone does not decide: LINE-CARD3 and FABRIC-CARD1 of the same table are found
  // above, so find also looks at the name after the separator.
  EXPECT_FALSE(m.find("CHASSIS_MODULE_TABLE|SUPERVISOR0")) << "no entry takes a supervisor";
}

// The second argument of parse is only the name that messages start with; the JSON itself comes
// from the string.
TEST(DaemonMapping, AnErrorNamesTheFileTheEntryAndTheReason) {
  struct Case {
    char const* json;
    char const* error;
  };
  // A message narrows down from file to entry to field. The entry shows its index and, in
  // parentheses, its table, so the entry without a table is just "tables[0]". The value -1 for low
  // is refused while parsing, before any hash arrives, because priority starts at 0.
  Case const cases[] = {
      {"[1]", "m.json: not a JSON object"},
      {"{}", "m.json: no \"tables\""},
      {R"({"tables": [{"table": "X", "object": "rack"}]})",
       "m.json: tables[0] (X): unknown object 'rack'"},
      {R"({"tables": [{"object": "fan"}]})", "m.json: tables[0]: no \"table\""},
      {R"({"tables": [{"table": "F", "object": "fan", "fields": {"rpm": {"attribute": "speed"}}}]})",
       "m.json: tables[0] (F): field rpm: no attribute speed of fan"},
      {R"({"tables": [{"table": "S", "object": "led-set",
           "fields": {"p": {"attribute": "priority", "values": {"low": -1}}}}]})",
       "m.json: tables[0] (S): field p: value low: -1 lies outside priority's type"},
      {R"({"tables": [{"table": "P", "object": "psu",
           "fields": {"s": {"attribute": "state", "rename": {"a": "b"}}}}]})",
       "m.json: tables[0] (P): field s: rename needs a text attribute, state is not one"},
      {R"({"tables": [{"table": "P", "object": "psu", "derived": {"state": [{"value": 1}]}}]})",
       "m.json: tables[0] (P): no \"when\""},
      {R"({"separator": "", "tables": []})", "m.json: \"separator\" is empty"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      Mapping::parse(c.json, "m.json");
      // Reached only when parse returns normally. The failure is not fatal, so the other cases
      // still run.
      ADD_FAILURE() << "no error";
    } catch (MappingError const& e) {
      // Both sides are C strings, so EXPECT_EQ would compare their addresses instead of their
      // text.
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  try {
    Mapping::parse("{", "m.json");
    ADD_FAILURE() << "no error";
  } catch (MappingError const& e) {
    // Only the start is compared, because the rest of the message is the detail of the syntax
    // error.
    EXPECT_TRUE(std::string(e.what()).starts_with("m.json: not JSON: ")) << e.what();
  }
}

}  // namespace
}  // namespace Lumivar::Daemon
