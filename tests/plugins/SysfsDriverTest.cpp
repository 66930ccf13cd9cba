// The sysfs LED driver against a fake LED-class tree with the kernel's rules: what each light
// setting writes, and in which order, on single-colour and multicolour devices; adopting the
// devices' state; unmapped and later LEDs; refusing, vanishing and overwritten devices.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/plugins/sysfs/Driver.h"
#include "platform/qor/Trace.h"
#include "tests/plugins/FakeLedTree.h"

namespace SysfsLed::Test {
namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

Led::LightSetting lit(unsigned flags, double flashRate = 0, std::uint16_t brightness = 100) {
  Led::LightSetting s;
  s.color0 = flags & 1u;
  s.color1 = (flags >> 1) & 1u;
  s.color2 = (flags >> 2) & 1u;
  s.color3 = (flags >> 3) & 1u;
  s.flashRate = flashRate;
  s.rampRate = 0.0104;
  s.maxBrightness = brightness;
  return s;
}
constexpr unsigned kBlue = 1, kGreen = 2, kRed = 4, kAmber = 6, kYellow = 8;

class SysfsDriverTest : public ::testing::Test {
 protected:
  FakeLedTree tree;
  KernelLedFiles files{tree};
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> inventory =
      new Hardware::Led::LedSystemConfigDir("config");
  Settings settings;
  std::unique_ptr<Driver> driver;

  SysfsDriverTest() {
    settings.root = tree.root();
    settings.readback = std::chrono::milliseconds(0);
    settings.retryFirst = std::chrono::milliseconds(2);
    settings.retryLongest = std::chrono::milliseconds(16);
  }
  ~SysfsDriverTest() override {
    driver.reset();
    Qor::Activity::main().runUntilIdle();
  }

  void led(std::string const& name, Led::LightSetting const& s = {}) {
    Qor::Ptr<Hardware::Led::LedConfig> config = new Hardware::Led::LedConfig(name);
    config->lightSettingIs(s);
    inventory->ledsIs(config);
  }
  void start() { driver = std::make_unique<Driver>(inventory, settings, files); }
  // What the agent does: a new light setting for the LED, and nothing else.
  Writes show(std::string const& name, Led::LightSetting const& s) {
    files.writes.clear();
    inventory->leds(Qor::Name(name))->lightSettingIs(s);
    return files.writes;
  }
  // Runs the activity's timers until `done`, for at most a few seconds.
  bool runUntil(std::function<bool()> const& done) {
    auto const deadline = Qor::Activity::Clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (Qor::Activity::Clock::now() > deadline) return false;
      Qor::Activity::main().runUntil(Qor::Activity::Clock::now() + std::chrono::milliseconds(5));
    }
    return true;
  }
  // brightness, trigger and (while flashing) the delays of a device, as one text.
  std::string state(std::string const& device) const {
    std::string s = tree.read(device, "brightness") + " " + tree.read(device, "trigger");
    if (tree.has(device, "delay_on"))
      s += " " + tree.read(device, "delay_on") + "/" + tree.read(device, "delay_off");
    if (tree.has(device, "multi_intensity")) s += " (" + tree.read(device, "multi_intensity") + ")";
    return s;
  }
};

std::string const kNone = "[none] timer heartbeat default-on";
std::string const kTimer = "none [timer] heartbeat default-on";

// One LED walked through settings in turn: each step's writes, in order, and what the devices
// show afterwards. Green takes 255 levels, red 100, yellow is on/off (1); there is no amber
// device, so amber lights green and red.
TEST_F(SysfsDriverTest, SettingsOnSingleColourDevices) {
  tree.device("ethernet3_1:green:status", 255);
  tree.device("ethernet3_1:red:status", 100);
  tree.device("ethernet3_1:yellow:status", 1);
  led("Ethernet3/1");
  start();
  EXPECT_TRUE(files.writes.empty()) << "dark devices of a dark LED need no write";

  std::string const g = "ethernet3_1:green:status", r = "ethernet3_1:red:status",
                    y = "ethernet3_1:yellow:status";
  struct Step {
    char const* name;
    Led::LightSetting setting;
    Writes writes;
    std::string green, red, yellow;
  };
  Step const steps[] = {
      {"steady green",
       lit(kGreen),
       {{g + "/brightness", "255"}},
       "255 " + kNone,
       "0 " + kNone,
       "0 " + kNone},
      {"half brightness",
       lit(kGreen, 0, 50),
       {{g + "/brightness", "128"}},
       "128 " + kNone,
       "0 " + kNone,
       "0 " + kNone},
      {"flashing: brightness, then the trigger, then its delays",
       lit(kGreen, 2.0),
       {{g + "/brightness", "255"},
        {g + "/trigger", "timer"},
        {g + "/delay_on", "250"},
        {g + "/delay_off", "250"}},
       "255 " + kTimer + " 250/250",
       "0 " + kNone,
       "0 " + kNone},
      {"another rate: the delays alone",
       lit(kGreen, 1.0),
       {{g + "/delay_on", "500"}, {g + "/delay_off", "500"}},
       "255 " + kTimer + " 500/500",
       "0 " + kNone,
       "0 " + kNone},
      {"steady again: the trigger goes first, as removing it darkens the LED",
       lit(kGreen),
       {{g + "/trigger", "none"}, {g + "/brightness", "255"}},
       "255 " + kNone,
       "0 " + kNone,
       "0 " + kNone},
      {"flashing yellow: brightness 0 alone removes green's timer",
       lit(kYellow, 1.0),
       {{g + "/brightness", "0"},
        {y + "/brightness", "1"},
        {y + "/trigger", "timer"},
        {y + "/delay_on", "500"},
        {y + "/delay_off", "500"}},
       "0 " + kNone,
       "0 " + kNone,
       "1 " + kTimer + " 500/500"},
      {"dark from flashing: brightness 0, which removes the trigger",
       lit(0),
       {{y + "/brightness", "0"}},
       "0 " + kNone,
       "0 " + kNone,
       "0 " + kNone},
      {"amber without an amber device: green and red",
       lit(kAmber),
       {{g + "/brightness", "255"}, {r + "/brightness", "100"}},
       "255 " + kNone,
       "100 " + kNone,
       "0 " + kNone},
      {"the same device state from another setting writes nothing",
       [] {
         auto s = lit(kAmber);
         s.stateCode = 5;
         s.rampRate = 0;
         return s;
       }(),
       {},
       "255 " + kNone,
       "100 " + kNone,
       "0 " + kNone},
      {"blue has no device: the LED goes dark",
       lit(kBlue),
       {{g + "/brightness", "0"}, {r + "/brightness", "0"}},
       "0 " + kNone,
       "0 " + kNone,
       "0 " + kNone},
  };
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(show("Ethernet3/1", step.setting), step.writes);
    EXPECT_EQ(state(g), step.green);
    EXPECT_EQ(state(r), step.red);
    EXPECT_EQ(state(y), step.yellow);
  }
  EXPECT_FALSE(driver->faulty("Ethernet3/1"));
}

// An amber device, where there is one, lights for color1 and color2 together.
TEST_F(SysfsDriverTest, AnAmberDeviceLightsForGreenAndRedTogether) {
  for (char const* colour : {"amber", "green", "red"})
    tree.device(std::string("status1:") + colour + ":status");
  led("Status1", lit(kAmber));
  start();
  EXPECT_EQ(tree.read("status1:amber:status", "brightness"), "255");
  EXPECT_EQ(tree.read("status1:green:status", "brightness"), "0");
  EXPECT_EQ(tree.read("status1:red:status", "brightness"), "0");
  show("Status1", lit(kRed));
  EXPECT_EQ(tree.read("status1:amber:status", "brightness"), "0");
  EXPECT_EQ(tree.read("status1:red:status", "brightness"), "255");
}

// A multicolour device: the colours as multi_intensity, always before the brightness.
TEST_F(SysfsDriverTest, SettingsOnAMulticolourDevice) {
  std::string const m = "status1:multicolor:system";
  tree.multicolour(m, {"red", "green", "blue"}, 255);
  led("Status1");
  start();
  struct Step {
    char const* name;
    Led::LightSetting setting;
    Writes writes;
    std::string shows;
  };
  Step const steps[] = {
      {"steady green",
       lit(kGreen),
       {{m + "/multi_intensity", "0 255 0"}, {m + "/brightness", "255"}},
       "255 " + kNone + " (0 255 0)"},
      {"amber: new intensities, then the brightness again",
       lit(kAmber),
       {{m + "/multi_intensity", "255 255 0"}, {m + "/brightness", "255"}},
       "255 " + kNone + " (255 255 0)"},
      {"flashing amber",
       lit(kAmber, 4.0),
       {{m + "/trigger", "timer"}, {m + "/delay_on", "125"}, {m + "/delay_off", "125"}},
       "255 " + kTimer + " 125/125 (255 255 0)"},
      {"dark", lit(0), {{m + "/brightness", "0"}}, "0 " + kNone + " (255 255 0)"},
      {"blue at half",
       lit(kBlue, 0, 50),
       {{m + "/multi_intensity", "0 0 255"}, {m + "/brightness", "128"}},
       "128 " + kNone + " (0 0 255)"},
      {"yellow has no slot: dark",
       lit(kYellow),
       {{m + "/brightness", "0"}},
       "0 " + kNone + " (0 0 255)"},
  };
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(show("Status1", step.setting), step.writes);
    EXPECT_EQ(state(m), step.shows);
  }
}

// A mapping file names devices of any name, and the colour order of a multicolour device.
TEST_F(SysfsDriverTest, AMappingFileNamesTheDevices) {
  tree.device("port17:green:status");
  tree.device("port17:yellow:status");
  tree.multicolour("front:rgb:status", {"blue", "green", "red"});
  tree.device("ethernet3_1:green:status");  // would match by name, but the file decides
  settings.map = LedMap::parse(R"({
    "Ethernet3/1": {"color1": "port17:green:status", "color3": "port17:yellow:status"},
    "Status1": {"multicolor": "front:rgb:status", "order": ["none", "color1", "red"]}
  })");
  led("Ethernet3/1", lit(kYellow));
  led("Status1", lit(kRed));
  start();
  EXPECT_EQ(tree.read("port17:yellow:status", "brightness"), "255");
  EXPECT_EQ(tree.read("port17:green:status", "brightness"), "0");
  EXPECT_EQ(tree.read("ethernet3_1:green:status", "brightness"), "0");
  EXPECT_EQ(tree.read("front:rgb:status", "multi_intensity"), "0 0 255");
  EXPECT_EQ(tree.read("front:rgb:status", "brightness"), "255");
}

// At start the driver reads what the devices show and writes only the difference.
TEST_F(SysfsDriverTest, StartAdoptsWhatTheDevicesShow) {
  std::string const g = "ethernet3_1:green:status";
  struct Case {
    char const* name;
    std::function<void()> before;  // what the devices show when the driver starts
    Led::LightSetting setting;
    Writes writes;
  };
  Case const cases[] = {
      {"already lit as decided", [&] { tree.write(g, "brightness", "255"); }, lit(kGreen), {}},
      {"already flashing as decided",
       [&] {
         tree.write(g, "brightness", "0");  // the timer's dark half
         tree.write(g, "trigger", kTimer);
         tree.write(g, "delay_on", "500");
         tree.write(g, "delay_off", "500");
       },
       lit(kGreen, 1.0),
       {{g + "/brightness", "255"}}},  // the level it flashes at cannot be read
      {"flashing, to be dark",
       [&] {
         tree.write(g, "trigger", kTimer);
         tree.write(g, "delay_on", "500");
         tree.write(g, "delay_off", "500");
       },
       lit(0),
       {{g + "/brightness", "0"}}},
      {"lit by another trigger, to be steady",
       [&] {
         tree.write(g, "brightness", "255");
         tree.write(g, "trigger", "none timer [heartbeat] default-on");
       },
       lit(kGreen),
       {{g + "/trigger", "none"}, {g + "/brightness", "255"}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    driver.reset();
    tree.remove(g);
    tree.device(g);
    c.before();
    inventory->ledsDelAll();
    led("Ethernet3/1", c.setting);
    files.writes.clear();
    start();
    EXPECT_EQ(files.writes, c.writes);
  }
}

// An LED without devices is named once at start and written never; the devices that no LED
// uses are listed at level 1.
TEST_F(SysfsDriverTest, AnUnmappedLedIsReportedAndLeftAlone) {
  tree.device("ethernet3_1:green:status");
  tree.device("disk:green:activity");
  led("Ethernet3/1", lit(kGreen));
  led("Beacon", lit(kGreen));
  Qor::TraceCapture capture("SysfsLed");
  start();
  EXPECT_EQ(capture.texts(0), std::vector<std::string>{"LEDs without devices (1): Beacon"});
  EXPECT_EQ(capture.texts(1), std::vector<std::string>{"devices no LED uses (1): "
                                                       "disk:green:activity"});
  EXPECT_TRUE(show("Beacon", lit(kRed)).empty());
  EXPECT_TRUE(driver->devicesOf("Beacon").empty());
  EXPECT_EQ(tree.read("disk:green:activity", "brightness"), "0");
}

// LEDs that enter the inventory after start are lit at once; those that leave are let go.
TEST_F(SysfsDriverTest, LedsAddedAndRemovedAfterStart) {
  tree.device("ethernet3_1:green:status");
  tree.device("ethernet3_2:green:status");
  led("Ethernet3/1", lit(kGreen));
  start();
  Qor::TraceCapture capture("SysfsLed/0");
  led("Ethernet3/2", lit(kGreen));
  EXPECT_EQ(tree.read("ethernet3_2:green:status", "brightness"), "255");
  led("Fabric9", lit(kGreen));
  EXPECT_EQ(capture.texts(0), std::vector<std::string>{"no devices for LED Fabric9"});

  Qor::Ptr<Hardware::Led::LedConfig> gone = inventory->ledsDel(Qor::Name("Ethernet3/1"));
  files.writes.clear();
  gone->lightSettingIs(lit(0));
  EXPECT_TRUE(files.writes.empty());
  EXPECT_EQ(tree.read("ethernet3_1:green:status", "brightness"), "255");
  EXPECT_TRUE(driver->devicesOf("Ethernet3/1").empty());

  // A new object for an LED that is there: the driver follows the new one.
  Qor::Ptr<Hardware::Led::LedConfig> old = inventory->leds(Qor::Name("Ethernet3/2"));
  led("Ethernet3/2", lit(0));
  EXPECT_EQ(tree.read("ethernet3_2:green:status", "brightness"), "0");
  old->lightSettingIs(lit(kGreen));
  EXPECT_EQ(tree.read("ethernet3_2:green:status", "brightness"), "0");

  inventory->ledsDelAll();
  EXPECT_TRUE(driver->devicesOf("Ethernet3/2").empty());
}

// A device that refuses: one level-0 line per error kind however often it is tried, tries on
// the timer until it works, then one level-1 line. The ways to refuse work for root too: the
// tree's files, or the errors a device driver gives through the fake.
TEST_F(SysfsDriverTest, ARefusingDeviceIsLoggedOnceRetriedAndRecovers) {
  std::string const g = "ethernet3_1:green:status";
  std::string const brightness = tree.root() + "/" + g + "/brightness";
  struct Case {
    char const* name;
    std::function<void()> refuse;
    std::function<void()> heal;
    std::string error;
  };
  Case const cases[] = {
      {"a directory in place of brightness", [&] { tree.refuse(g, "brightness"); },
       [&] { tree.restore(g, "brightness", "0"); }, "EISDIR (Is a directory)"},
      {"brightness a dangling link",
       [&] {
         std::filesystem::remove(brightness);
         std::filesystem::create_symlink("nowhere", brightness);
       },
       [&] { tree.restore(g, "brightness", "0"); }, "ENOENT (No such file or directory)"},
      {"the device gone", [&] { tree.remove(g); }, [&] { tree.device(g); },
       "ENOENT (No such file or directory)"},
      {"no write access", [&] { files.refusing[g + "/brightness"] = EACCES; },
       [&] { files.refusing.clear(); }, "EACCES (Permission denied)"},
      {"the driver's I/O fails", [&] { files.refusing[g + "/brightness"] = EIO; },
       [&] { files.refusing.clear(); }, "EIO (Input/output error)"},
      {"the device unbound", [&] { files.refusing[g + "/brightness"] = ENODEV; },
       [&] { files.refusing.clear(); }, "ENODEV (No such device)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    driver.reset();
    inventory->ledsDelAll();
    tree.remove(g);
    tree.device(g);
    led("Ethernet3/1");
    start();
    c.refuse();
    Qor::TraceCapture capture("SysfsLed");
    show("Ethernet3/1", lit(kGreen));
    EXPECT_TRUE(driver->faulty("Ethernet3/1"));
    std::size_t const readsBefore = files.reads;
    ASSERT_TRUE(runUntil([&] { return files.reads >= readsBefore + 4; }))
        << "the driver did not try again";
    EXPECT_EQ(capture.texts(0),
              std::vector<std::string>{"LED Ethernet3/1: cannot write 255 to " + brightness + ": " +
                                       c.error + "; trying again"});
    c.heal();
    ASSERT_TRUE(runUntil([&] { return !driver->faulty("Ethernet3/1"); }))
        << "the driver did not recover";
    EXPECT_EQ(tree.read(g, "brightness"), "255");
    EXPECT_EQ(capture.count("LED Ethernet3/1 recovered"), 1u);
    EXPECT_EQ(capture.texts(0).size(), 1u);
  }
}

// The fault lines are kept apart by error kind: another kind is reported at once, the same
// kind again only once faultLogEvery has passed.
TEST_F(SysfsDriverTest, FaultLinesComeOncePerErrorKindAndQuietTime) {
  std::string const g = "ethernet3_1:green:status";
  std::string const brightness = tree.root() + "/" + g + "/brightness";
  tree.device(g);
  settings.faultLogEvery = std::chrono::milliseconds(40);
  led("Ethernet3/1");
  start();
  Qor::TraceCapture capture("SysfsLed/0");
  tree.refuse(g, "brightness");
  show("Ethernet3/1", lit(kGreen));
  std::string const isDir = "LED Ethernet3/1: cannot write 255 to " + brightness +
                            ": EISDIR (Is a directory); trying again";
  std::string const noFile = "LED Ethernet3/1: cannot read " + brightness +
                             ": ENOENT (No such file or directory); trying again";
  EXPECT_EQ(capture.texts(0), std::vector<std::string>{isDir});
  std::filesystem::remove(brightness);
  std::filesystem::create_symlink("nowhere", brightness);
  ASSERT_TRUE(runUntil([&] { return capture.texts(0).size() == 2; }));
  EXPECT_EQ(capture.texts(0), (std::vector<std::string>{isDir, noFile}));
  ASSERT_TRUE(runUntil([&] { return capture.count(noFile) == 2; }))
      << "the same kind was not reported again after the quiet time";
  EXPECT_EQ(capture.count(isDir), 1u);
}

// Tries come retryFirst after the failure, each delay twice the last up to retryLongest, on the
// activity's own clock (held here, so only advance moves it); the same fault is told again
// once faultLogEvery has passed on that clock.
TEST_F(SysfsDriverTest, RetriesBackOffUpToTheLongestDelayOnTheActivitysClock) {
  using std::chrono::milliseconds;
  Qor::Activity& activity = Qor::Activity::main();
  struct Held {
    Qor::Activity& a;
    ~Held() { a.clockHeldIs(false); }
  } held{activity};
  activity.clockHeldIs(true);
  std::string const g = "ethernet3_1:green:status";
  tree.device(g);
  settings.faultLogEvery = milliseconds(100);  // tries come after 2, 4, 8, 16, 16... ms
  led("Ethernet3/1");
  start();
  Qor::TraceCapture capture("SysfsLed/0");
  files.refusing[g + "/brightness"] = EIO;
  show("Ethernet3/1", lit(kGreen));
  auto const failed = activity.now();
  std::vector<long> tries;         // when each try wrote, in ms after the failure
  std::vector<std::size_t> lines;  // fault lines told by then
  for (int ms = 1; ms <= 112; ++ms) {
    std::size_t const before = files.writes.size();
    activity.advance(milliseconds(1));
    if (files.writes.size() > before) {
      tries.push_back(std::chrono::duration_cast<milliseconds>(activity.now() - failed).count());
      lines.push_back(capture.texts(0).size());
    }
  }
  EXPECT_EQ(tries, (std::vector<long>{2, 6, 14, 30, 46, 62, 78, 94, 110}));
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 1, 1, 1, 1, 1, 1, 1, 2}));
  EXPECT_TRUE(driver->faulty("Ethernet3/1"));
}

// A write that fails part-way: the next try starts from what the device then shows.
TEST_F(SysfsDriverTest, AWriteRefusedPartWayIsCompletedByTheRetry) {
  std::string const g = "ethernet3_1:green:status";
  tree.device(g);
  led("Ethernet3/1", lit(kGreen));
  start();
  tree.write(g, "trigger", "none heartbeat");  // a kernel without the timer trigger, for now
  Qor::TraceCapture capture("SysfsLed/0");
  show("Ethernet3/1", lit(kGreen, 1.0));
  EXPECT_TRUE(driver->faulty("Ethernet3/1"));
  EXPECT_EQ(capture.count("LED Ethernet3/1: cannot write timer to " + tree.root() + "/" + g +
                          "/trigger: EINVAL (Invalid argument); trying again"),
            1u);
  tree.write(g, "trigger", kNone);
  ASSERT_TRUE(runUntil([&] { return !driver->faulty("Ethernet3/1"); }));
  EXPECT_EQ(state(g), "255 " + kTimer + " 500/500");
}

// A device that goes away (a card pulled) and comes back new is lit again: found by the next
// write, or by readback while nothing changes.
TEST_F(SysfsDriverTest, ADeviceRemovedAndRecreatedIsPickedUpAgain) {
  std::string const g = "ethernet3_1:green:status";
  std::string const y = "ethernet3_1:yellow:status";
  settings.readback = std::chrono::milliseconds(5);
  for (bool changeWhileGone : {true, false}) {
    SCOPED_TRACE(changeWhileGone ? "a change while it is gone" : "no change while it is gone");
    driver.reset();
    inventory->ledsDelAll();
    tree.device(g);
    tree.device(y);
    led("Ethernet3/1", lit(kGreen));
    start();
    tree.remove(g);
    tree.remove(y);
    if (changeWhileGone) show("Ethernet3/1", lit(kYellow, 1.0));
    ASSERT_TRUE(runUntil([&] { return driver->faulty("Ethernet3/1"); }));
    tree.device(g);
    tree.device(y);
    ASSERT_TRUE(runUntil([&] { return !driver->faulty("Ethernet3/1"); }));
    if (changeWhileGone) {
      EXPECT_EQ(state(y), "255 " + kTimer + " 500/500");
      EXPECT_EQ(state(g), "0 " + kNone);
    } else {
      ASSERT_TRUE(runUntil([&] { return tree.read(g, "brightness") == "255"; }));
    }
  }
}

// Readback puts back what another writer changed, counts it, and leaves a flashing device's
// changing brightness alone.
TEST_F(SysfsDriverTest, ReadbackRepairsWhatAnotherWriterChanged) {
  std::string const g = "ethernet3_1:green:status", y = "ethernet3_1:yellow:status";
  std::string const s = "status1:green:status";
  tree.device(g);
  tree.device(y);
  tree.device(s);
  settings.readback = std::chrono::milliseconds(5);
  led("Ethernet3/1", lit(kGreen));
  led("Status1", lit(kGreen, 1.0));
  start();
  auto readbacks = [&](std::size_t n) {
    std::size_t const target = files.reads + n * 7;  // a readback reads at least 7 files
    return runUntil([&] { return files.reads >= target; });
  };
  ASSERT_TRUE(readbacks(3));
  EXPECT_EQ(driver->repairs(), 0u);

  Qor::TraceCapture capture("SysfsLed/1");
  tree.write(s, "brightness", "0");  // the timer's dark half: no difference
  tree.write(g, "brightness", "0");
  tree.write(y, "trigger", "none timer [heartbeat] default-on");
  ASSERT_TRUE(runUntil([&] { return driver->repairs() == 1; }));
  EXPECT_EQ(state(g), "255 " + kNone);
  EXPECT_EQ(state(y), "0 " + kNone);
  EXPECT_EQ(capture.texts(1),
            std::vector<std::string>{"LED Ethernet3/1 repaired: devices (2): " + g + ", " + y +
                                     " showed what another writer set"});
  ASSERT_TRUE(readbacks(3));
  EXPECT_EQ(driver->repairs(), 1u);
}

// The inventory belongs to its host: the driver holds no reference to it or its LEDs, and once
// the host drops it the driver's timers find nothing to do.
TEST_F(SysfsDriverTest, TheDriverKeepsNoPlatformObjectAlive) {
  tree.device("ethernet3_1:green:status");
  settings.readback = std::chrono::milliseconds(2);
  led("Ethernet3/1", lit(kGreen));
  Qor::Ptr<Hardware::Led::LedConfig> config = inventory->leds(Qor::Name("Ethernet3/1"));
  auto const before = std::pair(inventory->references(), config->references());
  start();
  EXPECT_EQ(std::pair(inventory->references(), config->references()), before);
  ASSERT_TRUE(runUntil([&, reads = files.reads] { return files.reads > reads; }));
  config = nullptr;
  inventory = nullptr;
  std::size_t const reads = files.reads;
  Qor::Activity::main().runUntil(Qor::Activity::Clock::now() + std::chrono::milliseconds(20));
  EXPECT_EQ(files.reads, reads);
}

// Readback with the kernel naming convention also lights an LED whose devices appear later,
// even under a root that appears later; the root's absence is told once.
TEST_F(SysfsDriverTest, ReadbackFindsDevicesThatAppearLater) {
  settings.readback = std::chrono::milliseconds(2);
  settings.root = tree.root() + "/leds";
  led("Linecard4", lit(kGreen));
  Qor::TraceCapture capture("SysfsLed/0");
  start();
  EXPECT_TRUE(driver->devicesOf("Linecard4").empty());
  Qor::Activity::main().runUntil(Qor::Activity::Clock::now() + std::chrono::milliseconds(20));
  tree.device("leds/linecard4:green:status");
  ASSERT_TRUE(
      runUntil([&] { return tree.read("leds/linecard4:green:status", "brightness") == "255"; }));
  EXPECT_EQ(driver->devicesOf("Linecard4"), std::vector<std::string>{"linecard4:green:status"});
  EXPECT_EQ(capture.texts(0),
            (std::vector<std::string>{"cannot list the LED-class devices in " + settings.root +
                                          ": ENOENT (No such file or directory)",
                                      "LEDs without devices (1): Linecard4"}));
}

}  // namespace
}  // namespace SysfsLed::Test
