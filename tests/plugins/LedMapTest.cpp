// Which devices light an LED: the kernel naming convention, the mapping file and its errors,
// and the settings read from the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/plugins/sysfs/LedMap.h"
#include "platform/plugins/sysfs/Settings.h"

namespace SysfsLed {
namespace {

// The message of the std::invalid_argument that `fn` raises, or "(taken)".
std::string refusal(std::function<void()> const& fn) {
  // Only std::invalid_argument counts as a refusal. Any other exception passes through and fails
  // the test.
  try {
    fn();
  } catch (std::invalid_argument const& e) {
    return e.what();
  }
  return "(taken)";
}

// One bit per flag, bit n for color n: green is 1 << 1 and red is 1 << 2. Amber is both together,
// 2 + 4 = 6.
constexpr unsigned kBlue = 1, kGreen = 2, kRed = 4, kAmber = 6, kYellow = 8;

}  // namespace

// Failures name the devices.
void PrintTo(LedDevices const& d, std::ostream* os) {
  // Stands outside the unnamed namespace because GoogleTest finds PrintTo through the namespace of
  // its argument. The masks print as numbers, so amber shows as 6.
  for (auto const& c : d.colours) *os << c.device << "=" << c.mask << " ";
  *os << "multicolor=" << d.multicolour << " order=";
  for (unsigned m : d.order) *os << m << " ";
}

namespace {

TEST(LedMapTest, TheKernelNamingConvention) {
  struct Case {
    char const* name;
    char const* led;
    std::vector<std::string> devices;
    LedDevices expected;
  };
  // In the first case Ethernet3/1 is looked for as ethernet3_1 before the first colon. ethernet3
  // and ethernet3_10 are other names, white is not a colour of the table, and the bare ethernet3_1
  // has no colour part. The matches keep their own spelling, YELLOW included. In the last case
  // beacon appears only as the third part of a name, which does not make the device one of the
  // LED's.
  Case const cases[] = {
      {"slashes become underscores, compared case-insensitively",
       "Ethernet3/1",
       {"Ethernet3_1:YELLOW:status", "ethernet3:green:status", "ethernet3_1:green:status",
        "ethernet3_10:green:status", "ethernet3_1:white:status", "ethernet3_1"},
       {{{"Ethernet3_1:YELLOW:status", kYellow}, {"ethernet3_1:green:status", kGreen}}, "", {}}},
      {"the colours of the table",
       "Status1",
       {"status1:amber:sys", "status1:blue:sys", "status1:red:sys"},
       {{{"status1:amber:sys", kAmber}, {"status1:blue:sys", kBlue}, {"status1:red:sys", kRed}},
        "",
        {}}},
      {"a colour twice: the first by name serves",
       "Fan1",
       {"fan1:green:a", "fan1:green:b"},
       {{{"fan1:green:a", kGreen}}, "", {}}},
      {"a multicolour device",
       "Active1",
       {"active1:multicolor:status"},
       {{}, "active1:multicolor:status", {}}},
      {"single-colour devices win over a multicolour one",
       "Active1",
       {"active1:green:status", "active1:rgb:status"},
       {{{"active1:green:status", kGreen}}, "", {}}},
      {"none", "Beacon", {"beacon2:green:status", "disk:green:beacon"}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(devicesByName(c.led, c.devices), c.expected);
  }
}

TEST(LedMapTest, AMappingFile) {
  // A key may be a flag name or a colour name in any letter case: color1 and green mean the same
  // mask. The device names need not resemble the LED's name, as they would have to under the
  // naming convention.
  auto const map = LedMap::parse(R"({
    "Ethernet3/1": {"color1": "port17:green:status", "YELLOW": "port17:yellow:status",
                    "amber": "port17:amber:status"},
    "Status1": {"multicolor": "front:rgb:status", "order": ["none", "color1", "red"]},
    "Active1": {"multicolor": "active:multicolor:status"}
  })");
  ASSERT_EQ(map.leds().size(), 3u);
  EXPECT_EQ(*map.find("Ethernet3/1"), (LedDevices{{{"port17:green:status", kGreen},
                                                   {"port17:yellow:status", kYellow},
                                                   {"port17:amber:status", kAmber}},
                                                  "",
                                                  {}}));
  // "none" takes a slot of its own with mask 0, so color1 and red stay in the second and third
  // places. Dropping it would shift both by one.
  EXPECT_EQ(*map.find("Status1"), (LedDevices{{}, "front:rgb:status", {0, kGreen, kRed}}));
  // Without "order" the list stays empty.
  EXPECT_EQ(*map.find("Active1"), (LedDevices{{}, "active:multicolor:status", {}}));
  // An LED the file does not list gives null, even though its neighbour Ethernet3/1 is there.
  EXPECT_EQ(map.find("Ethernet3/2"), nullptr);
}

TEST(LedMapTest, AMappingFileThatIsWrongSaysWhat) {
  struct Case {
    char const* text;
    std::string message;
  };
  // Each text breaks one rule, and the message must name the LED and the offending key or value.
  // "green" and "color1" clash because both stand for the same flag. Device "d" is refused for B
  // because A, earlier in the file, already has it. "../../etc", ".." and the empty name are
  // refused because none of them is a single directory name under the root.
  Case const cases[] = {
      {"{", "map.json: not valid JSON: "},
      {"[]", "map.json: the mapping must be an object from LED name to its devices"},
      {R"({"A": "a:green:x"})", "map.json: LED \"A\": its devices must be an object"},
      {R"({"A": {}})", "map.json: LED \"A\": no device"},
      {R"({"A": {"purple": "d"}})",
       "map.json: LED \"A\": \"purple\" is neither a colour nor \"multicolor\" nor \"order\""},
      {R"({"A": {"color1": 5}})", "map.json: LED \"A\": the device of \"color1\" must be a string"},
      {R"({"A": {"color1": "../../etc"}})",
       "map.json: LED \"A\": \"../../etc\" is no device name (one directory name under the root)"},
      {R"({"A": {"color1": ".."}})",
       "map.json: LED \"A\": \"..\" is no device name (one directory name under the root)"},
      {R"({"A": {"color1": ""}})",
       "map.json: LED \"A\": \"\" is no device name (one directory name under the root)"},
      {R"({"A": {"green": "d", "color1": "e"}})",
       "map.json: LED \"A\": two devices for \"color1\""},
      {R"({"A": {"color1": "d"}, "B": {"color2": "d"}})",
       "map.json: LED \"B\": device \"d\" already serves LED \"A\""},
      {R"({"A": {"multicolor": "m", "color1": "d"}})",
       "map.json: LED \"A\": either single-colour devices or one \"multicolor\" device"},
      {R"({"A": {"color1": "d", "order": ["red"]}})",
       "map.json: LED \"A\": \"order\" belongs to a \"multicolor\" device"},
      {R"({"A": {"multicolor": "m", "order": ["red", "purple"]}})",
       "map.json: LED \"A\": \"purple\" in \"order\" is no colour"},
      {R"({"A": {"multicolor": "m", "order": "red"}})",
       "map.json: LED \"A\": \"order\" must be an array of colour names"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the beginning is compared, since the JSON parser's own words follow "not valid JSON: ".
    // A text that was accepted gives "(taken)", which matches no case.
    EXPECT_EQ(refusal([&] { LedMap::parse(c.text, "map.json"); }).substr(0, c.message.size()),
              c.message);
  }
}

TEST(LedMapTest, SettingsFromTheEnvironment) {
  namespace fs = std::filesystem;
  // A folder of its own: other builds may run the same tests at the same time.
  std::string pattern = (fs::path(::testing::TempDir()) / "lumivar-sysfs-settings-XXXXXX").string();
  // mkdtemp replaces the X's inside `pattern`, so `dir` can be set only after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path const dir = pattern;
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // settings are read.
  std::ofstream(dir / "good.json") << R"({"Status1": {"green": "s:green:x"}})";
  // Valid JSON, but 3 is not an object of devices, so the refusal comes from the mapping's rules
  // and not from the parser.
  std::ofstream(dir / "bad.json") << R"({"Status1": 3})";
  std::string const good = (dir / "good.json").string(), bad = (dir / "bad.json").string();

  using Env = std::map<std::string, std::string>;
  // One type serves both tables: accepted cases leave `error` empty, and refused ones carry
  // fillers in root, readbackMs and map, which are not looked at.
  struct Case {
    char const* name;
    Env env;
    std::string root;
    long readbackMs;
    bool map;
    std::string error;  // the message's beginning, when the settings are refused
  };
  // The variable holds seconds and the setting milliseconds, so "0.5" gives 500, and leaving it
  // unset gives the default of 10 seconds, 10'000. "0" is a value of its own that switches
  // readback off, unlike an empty text, which keeps the default.
  Case const cases[] = {
      {"nothing set", {}, "/sys/class/leds", 10'000, false, ""},
      {"all set",
       {{"LUMIVAR_SYSFS_LED_ROOT", "/tmp/leds"},
        {"LUMIVAR_SYSFS_LED_READBACK", "0.5"},
        {"LUMIVAR_SYSFS_LED_MAP", good}},
       "/tmp/leds",
       500,
       true,
       ""},
      {"readback off", {{"LUMIVAR_SYSFS_LED_READBACK", "0"}}, "/sys/class/leds", 0, false, ""},
      {"empty counts as unset",
       {{"LUMIVAR_SYSFS_LED_ROOT", ""}, {"LUMIVAR_SYSFS_LED_READBACK", ""}},
       "/sys/class/leds",
       10'000,
       false,
       ""},
  };
  // "1e12" reads as a number but lies above the limit of 86400 seconds, while "10s" has letters
  // after its digits; both end in the same message. For the map, a colon right after the
  // variable's name marks a file that cannot be read at all. The variable's name followed by the
  // path marks a file whose contents are wrong.
  Case const refused[] = {
      {"readback words",
       {{"LUMIVAR_SYSFS_LED_READBACK", "10s"}},
       "",
       0,
       false,
       "LUMIVAR_SYSFS_LED_READBACK: \"10s\" is not a number of seconds from 0 (off) to 86400"},
      {"readback negative",
       {{"LUMIVAR_SYSFS_LED_READBACK", "-1"}},
       "",
       0,
       false,
       "LUMIVAR_SYSFS_LED_READBACK: \"-1\" is not a number of seconds"},
      {"readback too long",
       {{"LUMIVAR_SYSFS_LED_READBACK", "1e12"}},
       "",
       0,
       false,
       "LUMIVAR_SYSFS_LED_READBACK: \"1e12\" is not a number of seconds"},
      {"a map that is missing",
       {{"LUMIVAR_SYSFS_LED_MAP", (dir / "none.json").string()}},
       "",
       0,
       false,
       "LUMIVAR_SYSFS_LED_MAP: cannot read \"" + (dir / "none.json").string() +
           "\": No such file or directory"},
      {"a map that is a directory",
       {{"LUMIVAR_SYSFS_LED_MAP", dir.string()}},
       "",
       0,
       false,
       "LUMIVAR_SYSFS_LED_MAP: \"" + dir.string() + "\" is not a file"},
      {"a map that is wrong",
       {{"LUMIVAR_SYSFS_LED_MAP", bad}},
       "",
       0,
       false,
       "LUMIVAR_SYSFS_LED_MAP " + bad + ": LED \"Status1\": its devices must be an object"},
  };
  // The settings get their variables through this function and not from the process, so the
  // machine's own environment cannot change the result. An absent name gives null, as getenv does.
  // The inner lambda holds `env` by reference and hands out pointers into its strings, so the map
  // must outlive the call; here it belongs to a case in the table.
  auto envOf = [](Env const& env) {
    return [&env](char const* name) -> char const* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const s = settingsFromEnvironment(envOf(c.env));
    EXPECT_EQ(s.root, c.root);
    EXPECT_EQ(s.readback.count(), c.readbackMs);
    // Shows only that a map was loaded; what it holds is the business of the mapping tests.
    EXPECT_EQ(s.map.has_value(), c.map);
  }
  for (auto const& c : refused) {
    SCOPED_TRACE(c.name);
    // A setting that was wrongly accepted gives "(taken)", which begins none of the expected
    // messages.
    EXPECT_EQ(refusal([&] { settingsFromEnvironment(envOf(c.env)); }).substr(0, c.error.size()),
              c.error);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace SysfsLed
