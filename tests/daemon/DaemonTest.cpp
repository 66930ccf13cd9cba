// lumivard against a real redis-server: the same chassis as the simulator, changes, faults.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include "tests/daemon/Twin.h"
#include "tools/daemon/Mapping.h"

namespace Lumivar::Daemon::Test {
namespace {

constexpr char kDemo[] = LUMIVAR_SOURCE_DIR "/examples/demo-chassis.lsim";

// A file that cannot be opened gives an empty vector and no error, since getline fails at once.
std::vector<std::string> linesOf(char const* file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The demo chassis cut at its `start`: the state before, and the steps after.
struct Demo {
  std::vector<std::string> before, after;
  std::vector<std::string> daemonArgs;
  // Sorts the file's lines in one pass. Lines that parse to nothing are dropped, `start` only
  // flips the side that later lines go to, and the cell line becomes the daemon's arguments: "cell
  // 1 supervisor" would give --cell 1 --cell-type supervisor. The rest stay as text, to be played
  // again later.
  Demo() {
    bool started = false;
    for (auto const& l : linesOf(kDemo)) {
      auto cmd = Sim::parseLine(l);
      if (!cmd) continue;
      if (cmd->op == Sim::Op::Start) {
        started = true;
        continue;
      }
      if (cmd->op == Sim::Op::Cell) {
        daemonArgs = {"--cell", cmd->args[0].text, "--cell-type", cmd->args[1].text};
        continue;
      }
      (started ? after : before).push_back(l);
    }
  }
};

// Gives each test a Redis server of its own, a client on it and, once the test asks for them, a
// daemon and a twin. Tests start the daemon themselves because many of them need data, options or
// files in place first.
struct DaemonTest : ::testing::Test {
  void SetUp() override {
    // GTEST_SKIP and FAIL both return from SetUp, so the client below is made only for a server
    // that started. A missing server skips the test; any other failure to start fails it.
    if (!server.start()) {
      if (server.missing()) GTEST_SKIP() << server.why();
      FAIL() << server.why();
    }
    redis.emplace(server.client());
  }
  void TearDown() override {
    // Empty when SetUp gave up, when a test only used runLumivard, and when a test stopped its
    // daemon and reset it. Otherwise the clean exit is checked here for the tests that leave their
    // daemon running.
    if (daemon) {
      EXPECT_EQ(daemon->stop(), 0) << "lumivard did not exit 0 on SIGTERM\n" << log();
    }
  }
  std::string log() const { return daemon ? daemon->log() : ""; }
  std::string state() { return hashOf(*redis, "LUMIVARD|status")["state"]; }
  bool running() {
    return waitFor([&] { return state() == "running"; }, "LUMIVARD|status state=running",
                   [&] { return describe(hashOf(*redis, "LUMIVARD|status")) + "\n" + log(); });
  }
  // A twin holding the demo chassis as it stands at its start, with the daemon running on it.
  Twin& startedDemo() {
    twin.emplace(*redis);
    // Demo keeps the file's cell line only as daemon arguments, so the simulator is told its cell
    // here. Both must name the same cell for the two sides to be comparable.
    twin->simulatorOnly("cell 1 supervisor");
    for (auto const& l : demo.before) twin->play(l);
    twin->simulatorOnly("start");
    // Started after the `before` lines are in Redis, so the daemon meets them in its first scan
    // and not as changes. The simulator's counterpart of this moment is the "start" above.
    daemon.emplace(server, demo.daemonArgs);
    running();
    return *twin;
  }

  // Members are destroyed in reverse order: the twin goes before the client it was given, and the
  // daemon before the server it talks to. Keep the server first.
  RedisServer server;
  std::optional<Redis> redis;
  std::optional<DaemonProcess> daemon;
  std::optional<Twin> twin;
  Demo demo;
};

// Walks the second half of the demo file on both sides. An `expect` line is not played but marks
// an LED to compare at that point, and lines that change no state are passed over.
TEST_F(DaemonTest, EveryStepOfTheDemoChassisShowsWhatTheSimulatorShows) {
  Twin& t = startedDemo();
  ASSERT_TRUE(t.allSameAsSimulator()) << log();
  for (auto const& l : demo.after) {
    SCOPED_TRACE(l);
    // The result is used without a check because Demo kept only lines that parse.
    auto cmd = Sim::parseLine(l);
    if (cmd->op == Sim::Op::Expect) {
      ASSERT_TRUE(t.sameAsSimulator(cmd->args[0].text)) << log();
      continue;
    }
    if (Sim::Chassis::changesState(cmd->op)) t.play(l);
  }
  EXPECT_TRUE(t.allSameAsSimulator()) << log();
  // Agreement alone would not show that the simulator accepted the lines, so its own exit status
  // is checked too.
  EXPECT_EQ(t.sim().exitStatus(), 0) << t.simErrors();
}

TEST_F(DaemonTest, ChangesReachLedStatus) {
  Twin& t = startedDemo();
  struct Case {
    char const* name;
    char const* line;
    char const* led;
    char const* set;  // the set that wins afterwards
  };
  // The cases run in order on one chassis and build on each other: the beacon entry on Ethernet4/2
  // is added by one and removed by the next, and PowerSupply1 changes state when PowerSupply2 is
  // already gone.
  Case const cases[] = {
      {"a link going down", "port Ethernet3/1 link=1", "Ethernet3/1", "system"},
      {"a fan failing", "fan Fan1/2 hw=2", "FanTray1", "system"},
      {"a supply removed", "psu-del PowerSupply2", "PowerSupply2", "system"},
      {"the aggregate of the supplies", "psu PowerSupply1 state=2", "MultiPowerSupply", "system"},
      {"a beacon entry added", "set beacon Ethernet4/2 statusAlarmLight", "Ethernet4/2", "beacon"},
      {"a beacon entry removed", "unset beacon Ethernet4/2", "Ethernet4/2", "system"},
      {"a card rebooting", "card Linecard3 state=3", "Linecard3", "system"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    t.play(c.line);
    ASSERT_TRUE(t.sameAsSimulator(c.led)) << log();
    // Matching the simulator says that both sides agree; this also pins which set won, read
    // straight from the published hash.
    EXPECT_EQ(hashOf(*redis, std::string("LED_STATUS|") + c.led)["set"], c.set);
  }
  // A key that expires is a key deleted.
  t.simulatorOnly("psu-del PowerSupply1");
  // Redis announces an expiry as an `expired` event, not as `del`, so a daemon that listened for
  // deletions alone would miss this one. The simulator was told of a plain removal, the result
  // expected from both.
  redis->command({"PEXPIRE", "PSU_STATUS|PowerSupply1", "1"});
  EXPECT_TRUE(t.sameAsSimulator("MultiPowerSupply")) << log();
}

TEST_F(DaemonTest, OnlyTheLedsThatChangedAreWrittenAndOneThatLeavesLosesItsKey) {
  Twin& t = startedDemo();
  ASSERT_TRUE(t.allSameAsSimulator()) << log();
  // A connection of its own, because one in subscribe mode takes no ordinary commands in the
  // classic protocol. It subscribes only after both sides agree, so the writes of the daemon's
  // start are not counted.
  Redis events = server.client();
  events.command({"PSUBSCRIBE", "__keyspace@0__:LED_STATUS|*", "__keyspace@0__:TEST|sentinel"});
  t.play("port Ethernet3/1 link=1");
  t.play("port Ethernet3/1 link=1");        // the same value again
  t.redisOnly("fan Fan1/1 tray=FanTray1");  // the same value again
  // Every LED is looked at again, and none changes: a set's priority that wins nowhere it
  // did not already, and a new set that wins nothing.
  t.play("ledset beacon 6");
  t.play("ledset other 20");
  t.play("led-del Fabric2");  // its key goes
  t.play("port Ethernet3/2 link=1");
  // The last change sent serves as the wait: its LED can match only when the daemon has got as far
  // as this change.
  ASSERT_TRUE(t.sameAsSimulator("Ethernet3/2")) << log();
  // Every write of the daemon so far is ahead of the sentinel's notification.
  redis->command({"HSET", "TEST|sentinel", "x", "1"});
  std::set<std::string> written;
  for (;;) {
    auto m = events.replies(1).front();
    // A pmessage has four parts: kind, pattern, channel and event. Subscription confirmations have
    // three, and as two patterns were asked for, one of them can still be waiting to be read here.
    if (m.size() != 4 || m[0].str() != "pmessage") continue;
    // Cuts the channel down to the key: "__keyspace@0__:LED_STATUS|Fabric2" with the event "del"
    // is recorded as "LED_STATUS|Fabric2 del".
    std::string key = m[2].str().substr(std::string("__keyspace@0__:").size());
    if (key == "TEST|sentinel") break;
    written.insert(key + " " + m[3].str());
  }
  // FanTray1 and the LEDs under the beacon set must be absent: their inputs were written again,
  // but their result stayed the same.
  EXPECT_EQ(written, (std::set<std::string>{"LED_STATUS|Ethernet3/1 hset", "LED_STATUS|Fabric2 del",
                                            "LED_STATUS|Ethernet3/2 hset"}));
  EXPECT_TRUE(t.allSameAsSimulator()) << log();
}

TEST_F(DaemonTest, StatusPrintsThePublishedStateAsATable) {
  startedDemo();
  ASSERT_TRUE(twin->allSameAsSimulator()) << log();
  // A second lumivard process on the same server, run to its end while the daemon goes on.
  auto all = runLumivard(server, {"--status"});
  EXPECT_EQ(all.status, 0) << all.output;
  EXPECT_TRUE(all.output.starts_with("lumivard: running\nled ")) << all.output;
  auto one = runLumivard(server, {"--status", "Active1"});
  EXPECT_EQ(one.status, 0) << one.output;
  std::istringstream lines(one.output);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    // Splitting on white space makes the check independent of column widths. It also relies on no
    // value being empty or holding a space, or the row and its header would differ in length.
    rows.emplace_back(std::istream_iterator<std::string>(words),
                      std::istream_iterator<std::string>());
  }
  // The state line, the header and the one LED asked for.
  ASSERT_EQ(rows.size(), 3u) << one.output;
  auto status = hashOf(*redis, "LED_STATUS|Active1");
  ASSERT_EQ(rows[1].size(), rows[2].size());
  EXPECT_EQ(rows[2][0], "Active1");
  // Column names are the hash's field names, so each cell is looked up under its heading. Column 0
  // is the LED's name, which is not compared as a field, hence the start at 1.
  for (std::size_t c = 1; c < rows[1].size(); ++c)
    EXPECT_EQ(rows[2][c], status[rows[1][c]]) << rows[1][c];
  auto none = runLumivard(server, {"--status", "Nope1"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, "lumivard: no LED_STATUS|Nope1\n");
}

TEST_F(DaemonTest, HelpDocumentsTheKeySchema) {
  auto help = runLumivard(server, {"--help"});
  EXPECT_EQ(help.status, 0) << help.output;
  // Every table of the built-in mapping, and the daemon's own hashes.
  std::vector<std::string> names{"LED_STATUS|<led>", "LUMIVARD|status"};
  // Taken from the mapping itself, so a table added there must appear in the help as well. The
  // closing bar keeps LED_SET from being found inside LED_SET_ENTRY|, and the two spaces tie the
  // match to an indented entry.
  for (auto const& table : Mapping::builtIn().tables()) names.push_back("  " + table + "|");
  for (auto const& n : names) EXPECT_NE(help.output.find(n), std::string::npos) << n;
}

TEST_F(DaemonTest, WaitsForBothAgentSetsAndKeepsThemWhenTheirKeysGo) {
  // In a database of its own, to hear that one's notifications.
  redis->command({"SELECT", "2"});
  auto args = demo.daemonArgs;
  // SELECT holds for the whole connection, so state() and running(), which read through the same
  // client, look in database 2 along with the daemon.
  args.insert(args.end(), {"--db", "2"});
  daemon.emplace(server, args);
  auto reason = [&] { return hashOf(*redis, "LUMIVARD|status")["reason"]; };
  ASSERT_TRUE(
      waitFor([&] { return state() == "waiting"; }, "state=waiting", [&] { return log(); }));
  EXPECT_EQ(reason(), "waiting for the LED sets LED_SET|system and LED_SET|beacon");
  redis->command({"HSET", "LED_SET|system", "priority", "10"});
  ASSERT_TRUE(waitFor([&] { return reason() == "waiting for the LED set LED_SET|beacon"; },
                      "the reason to name only the beacon set", reason));
  redis->command({"HSET", "LED_INVENTORY|Status1", "present", "1"});
  // Written before the beacon set exists: the daemon has to apply the entry once the set arrives,
  // whichever key came first.
  redis->command({"HSET", "LED_SET_ENTRY|beacon|Status1", "setting", "fanFaultLight"});
  redis->command({"HSET", "LED_SET|beacon", "priority", "5"});
  ASSERT_TRUE(running());
  // First and last position are equal when the text occurs no more than once. The later reason,
  // "the LED set LED_SET|beacon", is singular and does not match.
  EXPECT_EQ(log().find("waiting for the LED sets"), log().rfind("waiting for the LED sets"))
      << "the wait is logged once";
  auto status = [&] { return hashOf(*redis, "LED_STATUS|Status1"); };
  // The lower number wins: beacon at 5 beats system at 10. Further down, system comes back with 1
  // and beats beacon in turn.
  ASSERT_TRUE(waitFor([&] { return status()["set"] == "beacon"; },
                      "the entry written once its set came", [&] { return describe(status()); }));

  // The system set's key goes: the set stays, and its priority follows the key's return.
  redis->command({"DEL", "LED_SET|system"});
  ASSERT_TRUE(waitFor(
      [&] { return log().find("LED_SET|system deleted: the set stays") != std::string::npos; },
      "the deletion logged", [&] { return log(); }));
  // Losing the system key must not disturb an LED that the beacon set decides.
  EXPECT_EQ(status()["set"], "beacon");
  redis->command({"HSET", "LED_SET|system", "priority", "1"});
  ASSERT_TRUE(waitFor([&] { return status()["set"] == "system" && status()["priority"] == "1"; },
                      "the system set winning at priority 1", [&] { return describe(status()); }));
}

TEST_F(DaemonTest, AMappingErrorStopsTheStartNamingFileEntryAndReason) {
  std::string const file = server.dir() + "/bad.json";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // lumivard reads it. Its first table is valid and the second is not, which is why the message
  // names tables[1], counted from zero.
  std::ofstream(file) << R"({"tables": [{"table": "LED_SET", "object": "led-set"},
                                        {"table": "RACK", "object": "rack"}]})";
  auto run = runLumivard(server, {"--cell", "1", "--cell-type", "fixed", "--mapping", file});
  // Exit status 2 marks a bad configuration, against 1 for an agent that cannot start.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "lumivard: " + file + ": tables[1] (RACK): unknown object 'rack'\n");
  EXPECT_TRUE(hashOf(*redis, "LUMIVARD|status").empty()) << "it never connected";
}

TEST_F(DaemonTest, AnAgentThatCannotStartEndsTheDaemonWithExit1) {
  // Both sets have to be there first; without them the daemon would stay in "waiting" and not
  // reach the loading of the agent library.
  redis->command({"HSET", "LED_SET|system", "priority", "10"});
  redis->command({"HSET", "LED_SET|beacon", "priority", "5"});
  auto run = runLumivard(
      server, {"--cell", "1", "--cell-type", "fixed", "--agent", server.dir() + "/libNone.so"});
  EXPECT_EQ(run.status, 1) << run.output;
  // The hash outlives the process, so the reason can still be read after the exit, and it must be
  // the same text that was printed.
  auto status = hashOf(*redis, "LUMIVARD|status");
  EXPECT_EQ(status["state"], "failed");
  EXPECT_TRUE(status["reason"].starts_with("cannot load the agent library: ")) << status["reason"];
  EXPECT_NE(run.output.find(status["reason"]), std::string::npos) << run.output;
}

TEST_F(DaemonTest, LoadsTheLedPluginsOfPluginsDirWithTheAgentsContext) {
  redis->command({"HSET", "LED_SET|system", "priority", "10"});
  redis->command({"HSET", "LED_SET|beacon", "priority", "5"});
  // Cell 7 differs from the cell 1 used elsewhere, so finding it in the plugin's message shows
  // that the number came from this command line.
  daemon.emplace(server,
                 std::vector<std::string>{"--cell", "7", "--cell-type", "fixed", "--plugins",
                                          LUMIVAR_PLUGIN_BUILD_DIR "/led", "--trace", "Plugin/3"});
  ASSERT_TRUE(running());
  EXPECT_NE(log().find("ExampleLedPlugin: cell 7, LED set system"), std::string::npos) << log();
  // Covers SIGINT; TearDown covers SIGTERM. The reset that follows keeps TearDown from stopping
  // the same daemon again.
  EXPECT_EQ(daemon->stop(SIGINT), 0) << "lumivard did not exit 0 on SIGINT\n" << log();
  daemon.reset();
}

// Without --trace the daemon shows level 0: a refused plugin directory is told and the daemon
// runs without it; an entry that takes the daemon down was named just before.
TEST_F(DaemonTest, PluginRefusalsAndEntriesAreToldByDefault) {
  namespace fs = std::filesystem;
  redis->command({"HSET", "LED_SET|system", "priority", "10"});
  redis->command({"HSET", "LED_SET|beacon", "priority", "5"});
  std::string const open = server.dir() + "/open", crashing = server.dir() + "/crashing";
  fs::create_directory(open);
  // Set explicitly because the umask would trim the mode given at creation. perms::all is 0777,
  // the mode quoted in the refusal.
  fs::permissions(open, fs::perms::all);
  fs::copy_file(LUMIVAR_PLUGIN_BUILD_DIR "/led/libExampleLedPlugin.so",
                open + "/libExampleLedPlugin.so");
  fs::create_directory(crashing);
  // Mode 0755, writable by the owner alone, so this directory passes the check that `open` fails
  // and the loader goes on to the plugin's entry.
  fs::permissions(crashing, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  fs::copy_file(LUMIVAR_PLUGIN_BUILD_DIR "/crashing/libCrashingLedPlugin.so",
                crashing + "/libCrashingLedPlugin.so");

  daemon.emplace(
      server, std::vector<std::string>{"--cell", "1", "--cell-type", "fixed", "--plugins", open});
  ASSERT_TRUE(running());
  EXPECT_NE(log().find("Plugin/0 <unknown> Plugin reportError: refusing plugin directory \"" +
                       open + "\": it is world-writable (mode 0777)\n"),
            std::string::npos)
      << log();
  // The refusal has to come before any plugin of that directory is entered, not merely be
  // reported.
  EXPECT_EQ(log().find("calling the entry of"), std::string::npos) << log();
  EXPECT_EQ(daemon->stop(), 0) << log();
  daemon.reset();

  auto run = runLumivard(server, {"--cell", "1", "--cell-type", "fixed", "--plugins", crashing});
  EXPECT_EQ(run.status, -1) << "the plugin's abort ends lumivard\n" << run.output;
  std::string const last = "Plugin/0 <unknown> Plugin loadPlugins: calling the entry of " +
                           crashing + "/libCrashingLedPlugin.so\n";
  // The line must be the very last output: text still sitting in a buffer can be lost in an abort,
  // so it has to be written out before the entry is called.
  EXPECT_TRUE(run.output.ends_with(last)) << run.output;
}

TEST_F(DaemonTest, DrivesLedsThroughTheSysfsPlugin) {
  namespace fs = std::filesystem;
  std::string const leds = server.dir() + "/leds", plugins = server.dir() + "/plugins";
  std::string const tree = std::string("sh ") + LUMIVAR_SOURCE_DIR +
                           "/platform/plugins/sysfs/fake-led-tree.sh " + leds + " -c " + kDemo;
  ASSERT_EQ(std::system(tree.c_str()), 0) << tree;
  // A plugin directory writable by nobody else, as the loader asks.
  fs::create_directory(plugins);
  fs::permissions(plugins, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  fs::copy_file(LUMIVAR_PLUGIN_BUILD_DIR "/sysfs/libSysfsLedPlugin.so",
                plugins + "/libSysfsLedPlugin.so");
  // Set in the test's own environment for the daemon to inherit when it is launched. Both are
  // removed right after the launch, so that daemons of later tests in this process do not see
  // them.
  setenv("LUMIVAR_SYSFS_LED_ROOT", leds.c_str(), 1);
  setenv("LUMIVAR_SYSFS_LED_READBACK", "0", 1);
  auto args = demo.daemonArgs;
  args.insert(args.end(), {"--plugins", plugins});
  twin.emplace(*redis);
  // Only Redis is fed, since this test looks at device files and compares nothing with the
  // simulator.
  for (auto const& l : demo.before) twin->redisOnly(l);
  daemon.emplace(server, args);
  unsetenv("LUMIVAR_SYSFS_LED_ROOT");
  unsetenv("LUMIVAR_SYSFS_LED_READBACK");
  ASSERT_TRUE(running());
  // Gives an empty string while the file is absent or unreadable, which equals neither "255" nor
  // "0", so the waits below simply go on.
  auto brightness = [&](char const* device) {
    std::ifstream in(leds + "/" + device + "/brightness");
    std::string b;
    in >> b;
    return b;
  };
  // A link up is green; its going down shows yellow, the LED's color3.
  ASSERT_TRUE(waitFor([&] { return brightness("ethernet3_2:green:status") == "255"; },
                      "Ethernet3/2 green", [&] { return log(); }));
  twin->redisOnly("port Ethernet3/2 link=1");
  ASSERT_TRUE(waitFor(
      [&] {
        // Both files are awaited together, because each colour has its own file and a moment
        // between the two writes may be seen.
        return brightness("ethernet3_2:yellow:status") == "255" &&
               brightness("ethernet3_2:green:status") == "0";
      },
      "Ethernet3/2 yellow", [&] { return log(); }));
  EXPECT_EQ(log().find("SysfsLed/"), std::string::npos) << log();
}

TEST_F(DaemonTest, ConvergesAfterTheServerIsKilledAndStartedEmpty) {
  Twin& t = startedDemo();
  ASSERT_TRUE(t.allSameAsSimulator()) << log();
  server.kill();
  ASSERT_TRUE(server.start());
  // The old connection died with the server. emplace rebuilds the client in the same storage, so a
  // reference the twin took to it now reaches the new connection.
  redis.emplace(server.client());
  ASSERT_TRUE(waitFor(
      [&] {
        // All three are needed: the log shows that the daemon came back, the empty LED_STATUS that
        // it noticed the loss of the data, and the state that it is at work again.
        return log().find("reconnected to Redis at") != std::string::npos &&
               ledStatus(*redis).empty() && state() == "running";
      },
      "the daemon back on the empty server, every LED_STATUS gone", [&] { return log(); }));
  auto lostAt = log().find("lost Redis at");
  EXPECT_NE(lostAt, std::string::npos) << log();
  // The new server has its keyspace notifications off: switched on again, and told.
  auto toldAt = log().rfind("switched on keyspace notifications for hashes");
  // The daemon logs this at its first start too, so the last occurrence must lie behind the loss
  // of the connection.
  EXPECT_TRUE(toldAt != std::string::npos && toldAt > lostAt) << log();

  // What the daemon did on finding the server empty, done to the simulator: every object
  // gone but the agent's two sets; the thermostat and the redundancy status back to unknown.
  std::set<std::string> gone;
  for (auto const& l : demo.before) {
    auto cmd = Sim::parseLine(l);
    std::string const name = cmd->args.empty() ? "" : cmd->args[0].text;
    switch (cmd->op) {
      case Sim::Op::Led:
        // One `led` line can name several LEDs, so each argument gives a deletion. The other kinds
        // use only their first argument, the object's name.
        for (auto const& a : cmd->args) gone.insert("led-del " + a.text);
        break;
      case Sim::Op::Port:
      case Sim::Op::Phy:
      case Sim::Op::Fan:
      case Sim::Op::Psu:
      case Sim::Op::Card:
        // "port Ethernet3/1 link=2" becomes "port-del Ethernet3/1". Several lines may describe one
        // object; the set then keeps a single deletion.
        gone.insert(cmd->name + "-del " + name);
        break;
      default:
        break;
    }
  }
  for (auto const& g : gone) t.simulatorOnly(g);
  t.simulatorOnly("thermostat 0 0");
  t.simulatorOnly("redundancy 0");

  // The state written again, with changes, one step at a time: after each step a sentinel
  // LED of its own shows that the daemon has applied it.
  t.play("led Status9");
  int step = 0;
  auto stepwise = [&](std::string const& line) {
    t.play(line);
    // The setting alternates so that each step really changes Status9: step 1 sets
    // statusAlarmLight, step 2 statusOkLight, step 3 statusAlarmLight again. With the same value
    // twice there would be no new result to wait for.
    t.play(std::string("set beacon Status9 ") +
           (++step % 2 ? "statusAlarmLight" : "statusOkLight"));
    return t.sameAsSimulator("Status9");
  };
  for (auto const& l : demo.before) ASSERT_TRUE(stepwise(l)) << l << "\n" << log();
  for (auto const* c :
       {"port Ethernet3/1 link=1", "psu-del PowerSupply2", "fan Fan2/1 hw=2", "led-del Linecard4",
        "led Status2", "set beacon Ethernet4/1 portDiagsLight"})
    ASSERT_TRUE(stepwise(c)) << c << "\n" << log();
  EXPECT_TRUE(t.allSameAsSimulator()) << log();
}

TEST_F(DaemonTest, BadValuesAndUnknownFieldsAreLoggedAndTheRestApplied) {
  Twin& t = startedDemo();
  struct Case {
    // The key followed by field and value pairs, ready to stand behind HSET.
    std::vector<std::string> hset;
    char const* logged;
  };
  // The bad values sit next to good ones on purpose: "sideways" comes with link_down_dark 1, and
  // color2 300 with a valid setting. The good field must still take effect.
  Case const cases[] = {
      {{"LED_SET|beacon", "priority", "-5"},
       "LED_SET|beacon: field priority: bad value '-5' (expected a whole number from 0 to "
       "4294967295)"},
      {{"LED_SET_ENTRY|beacon|Status1", "setting", "statusAlarmLight", "color2", "300"},
       "LED_SET_ENTRY|beacon|Status1: field color2: bad value '300'"},
      {{"PORT_STATUS|Ethernet3/4", "oper_status", "sideways", "link_down_dark", "1"},
       "PORT_STATUS|Ethernet3/4: field oper_status: bad value 'sideways' (expected unknown, down, "
       "up or a whole number from -2147483648 to 2147483647)"},
      {{"PORT_STATUS|Ethernet3/5", "link_down_dark", "256"},
       "PORT_STATUS|Ethernet3/5: field link_down_dark: bad value '256'"},
      {{"CARD_STATUS|Fabric1", "state", "-1"}, "CARD_STATUS|Fabric1: field state: bad value '-1'"},
      {{"FAN_STATUS|Fan1/1", "speed", "9000"}, "FAN_STATUS|Fan1/1: unknown field speed; ignored"},
      {{"FOO|bar", "x", "1"}, "FOO|bar: not in the mapping; ignored"},
  };
  // Sent twice, so that a message meant to appear once per key has the chance to appear a second
  // time.
  for (int round = 0; round < 2; ++round)
    for (auto const& c : cases) {
      std::vector<std::string> argv{"HSET"};
      argv.insert(argv.end(), c.hset.begin(), c.hset.end());
      redis->command(argv);
    }
  // What the good fields of those hashes say, and a last change to wait on.
  t.simulatorOnly("set beacon Status1 statusAlarmLight");
  t.simulatorOnly("port Ethernet3/4 dark=1");
  t.play("port Ethernet3/6 link=1");
  ASSERT_TRUE(t.sameAsSimulator("Ethernet3/6")) << log();
  EXPECT_TRUE(t.sameAsSimulator("Status1")) << log();
  // The priority stays at 5; the refused -5 neither replaces it nor resets it.
  EXPECT_EQ(hashOf(*redis, "LED_STATUS|Status1")["priority"], "5") << "the bad priority ignored";
  std::string text = log();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.logged);
    auto first = text.find(c.logged);
    EXPECT_NE(first, std::string::npos) << text;
    // True for the last two cases, the unknown field and the unmapped key, whose messages may
    // appear only once. Bad values may be reported on each write, so for them one occurrence or
    // more is enough.
    bool once = std::string(c.logged).find("bad value") == std::string::npos;
    if (once) {
      EXPECT_EQ(first, text.rfind(c.logged)) << "logged once per key\n" << text;
    }
  }
}

TEST_F(DaemonTest, RunsOnAServerThatRefusesConfigWithItsOwnNotifications) {
  // SetUp has already started a server with default options; it has to go before one with these
  // options can take its place.
  server.kill();
  // Renaming CONFIG to an empty name disables it, so the daemon can neither read nor change the
  // notification setting. Kghx therefore turns on beforehand what it needs: keyspace channels for
  // generic, hash and expiry events.
  ASSERT_TRUE(server.start({"--rename-command", "CONFIG", "", "--notify-keyspace-events", "Kghx"}))
      << server.why();
  redis.emplace(server.client());
  redis->command({"HSET", "LED_SET|system", "priority", "10"});
  redis->command({"HSET", "LED_SET|beacon", "priority", "5"});
  daemon.emplace(server, std::vector<std::string>{"--cell", "1", "--cell-type", "fixed"});
  ASSERT_TRUE(running());
  EXPECT_NE(log().find("CONFIG GET notify-keyspace-events refused (ERR unknown command"),
            std::string::npos)
      << log();
  // Written after the start, so only a notification can bring it to the daemon.
  redis->command({"HSET", "LED_INVENTORY|Status1", "present", "1"});
  EXPECT_TRUE(waitFor([&] { return !hashOf(*redis, "LED_STATUS|Status1").empty(); },
                      "LED_STATUS|Status1 of an LED written after the start",
                      [&] { return log(); }));
}

TEST_F(DaemonTest, AKeyWrittenWhileTheDaemonScansIsNotLost) {
  redis->command({"HSET", "LED_SET|system", "priority", "10"});
  redis->command({"HSET", "LED_SET|beacon", "priority", "5"});
  // Keys of no table make every table's scan walk the whole key space, so the scan lasts.
  constexpr int kFill = 100000;
  // Queued without waiting for replies, which saves 100000 round trips. The replies must all be
  // read below, or later commands on this connection would get them as their own.
  for (int i = 0; i < kFill; ++i) redis->append({"SET", "FILL:" + std::to_string(i), "1"});
  redis->replies(kFill);
  // MONITOR turns its connection into a stream of commands, hence a separate one. It is on before
  // the daemon starts, so the scan awaited below cannot slip past.
  Redis monitor = server.client();
  monitor.command({"MONITOR"});
  daemon.emplace(server, std::vector<std::string>{"--cell", "1", "--cell-type", "fixed"});
  // Once the daemon scans the port configurations, the inventory's scan is behind it: a new
  // LED now is found only by what the daemon hears.
  for (;;) {
    auto line = monitor.replies(1).front().str();
    // MONITOR prints arguments in double quotes; searching with the quotes matches whole
    // arguments.
    if (line.find(R"("SCAN")") != std::string::npos &&
        line.find(R"("PORT_CONFIG|*")") != std::string::npos)
      break;
  }
  redis->command({"HSET", "LED_INVENTORY|Late1", "present", "1"});
  ASSERT_TRUE(waitFor([&] { return !hashOf(*redis, "LED_STATUS|Late1").empty(); },
                      "LED_STATUS|Late1 of the LED written during the scan",
                      [&] { return log(); }));
  EXPECT_TRUE(running());
}

TEST_F(DaemonTest, ABurstOfChangesEndsAsAFreshStartOnTheSameData) {
  // The burst starts with the daemon, so that it meets the daemon's first scan and start.
  twin.emplace(*redis);
  for (auto const& l : demo.before) twin->redisOnly(l);
  daemon.emplace(server, demo.daemonArgs);
  // A fixed seed, used with plain remainders and no library distribution, gives the same burst on
  // each run.
  std::mt19937 random(24);
  std::vector<std::string> ports, fans{"Fan1/1", "Fan1/2", "Fan2/1", "Fan2/2", "Fan3/1", "Fan3/2"};
  for (int card : {3, 4})
    for (int p = 1; p <= 8; ++p)
      ports.push_back("Ethernet" + std::to_string(card) + "/" + std::to_string(p));
  constexpr int kChanges = 10000;
  // Each pass queues exactly one command, whichever branch it takes, so kChanges replies are due.
  // The branches cover ports, port configurations, fans, supplies and beacon entries, the last set
  // or deleted at even odds.
  for (int i = 0; i < kChanges; ++i) {
    switch (random() % 5) {
      case 0:
        redis->append({"HSET", "PORT_STATUS|" + ports[random() % ports.size()], "oper_status",
                       std::to_string(random() % 3)});
        break;
      case 1:
        redis->append({"HSET", "PORT_CONFIG|" + ports[random() % ports.size()], "admin_status",
                       random() % 2 ? "up" : "down"});
        break;
      case 2:
        redis->append({"HSET", "FAN_STATUS|" + fans[random() % fans.size()], "status",
                       std::to_string(random() % 3)});
        break;
      case 3:
        redis->append({"HSET", "PSU_STATUS|PowerSupply" + std::to_string(1 + random() % 2), "state",
                       std::to_string(random() % 4)});
        break;
      default:
        if (random() % 2)
          redis->append({"HSET", "LED_SET_ENTRY|beacon|" + ports[random() % ports.size()],
                         "setting", "portDiagsLight"});
        else
          redis->append({"DEL", "LED_SET_ENTRY|beacon|" + ports[random() % ports.size()]});
    }
  }
  // The burst touches beacon entries of ports only, so an amber Status1 can come from nothing but
  // this final command. It adds the one extra reply read below.
  redis->append({"HSET", "LED_SET_ENTRY|beacon|Status1", "setting", "cardTransitionLight"});
  redis->replies(kChanges + 1);
  auto status = [&] { return hashOf(*redis, "LED_STATUS|Status1"); };
  ASSERT_TRUE(waitFor([&] { return status()["color"] == "amber"; }, "the burst's last change",
                      [&] { return describe(status()); }));
  ASSERT_TRUE(running());
  // Taken while the first daemon still runs; this is the result that many small changes led to.
  auto afterBurst = ledStatus(*redis);
  EXPECT_EQ(daemon->stop(), 0);
  daemon.reset();

  // Clears what the first daemon published, so the final comparison sees only what the second one
  // works out from the input keys. The status hash goes too, so running() cannot be satisfied by
  // an old one.
  for (auto const& [led, fields] : afterBurst) redis->command({"DEL", "LED_STATUS|" + led});
  redis->command({"DEL", "LUMIVARD|status"});
  daemon.emplace(server, demo.daemonArgs);
  ASSERT_TRUE(running());
  EXPECT_EQ(ledStatus(*redis), afterBurst);
}

}  // namespace
}  // namespace Lumivar::Daemon::Test
