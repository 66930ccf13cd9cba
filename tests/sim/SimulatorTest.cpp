// The simulator's runs without an agent: results, messages, stopping at errors. Runs that start
// the agent go through the real binary (tests/scripts).
#include "tools/sim/Simulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qor/Activity.h"
#include "tools/sim/LineReader.h"

namespace Lumivar::Sim {
namespace {

// A simulator together with the streams it writes to. The streams stand before sim because members
// are built in declaration order and destroyed in reverse: sim is given both in its constructor,
// so they must exist before it and outlast it.
struct SimRun {
  explicit SimRun(SimulatorOptions options = {}) : sim(std::move(options), out, err) {}
  std::ostringstream out;
  std::ostringstream err;
  Simulator sim;

  // May be called again on the same object: the chassis, the exit status and a stop carry over
  // from one script to the next. The result of runStream is dropped, as the tests read the outcome
  // from the simulator and the streams.
  SimRun& script(std::string const& text, Simulator::OnError onError = Simulator::OnError::Stop) {
    std::istringstream in(text);
    sim.runStream(in, "t.lsim", onError);
    return *this;
  }
};

constexpr char kSetup[] =
    "ledset system 10\n"
    "ledset beacon 5\n"
    "led Status1 Ethernet1\n";

// The status is 0 when all expectations hold, 1 when one fails, which does not end the run, and 2
// when an error stops it. The error wins when both happen, as in the third row, where the line
// after bogus is not run.
TEST(SimSimulator, ExitStatusesAndMessages) {
  struct Case {
    char const* name;
    std::string script;
    int status;
    std::string err;
  };
  // Settings are compared by value: statusAlarmLight and fanWarningLight are the same light, so an
  // entry set under one name satisfies an expectation of the other, and messages list both names.
  // An entry that holds default is not the same as no entry, which is why expecting default for
  // Ethernet1 fails.
  Case const cases[] = {
      {"all held", std::string(kSetup) + "expect Status1 default\n# comment\n\n", 0, ""},
      {"a failed expect goes on",
       std::string(kSetup) + "expect Status1 offLight\nexpect Ethernet1 portLinkUpLight\n", 1,
       "t.lsim:4: expected Status1 to show offLight, shows default\n"
       "t.lsim:5: expected Ethernet1 to show portLinkUpLight, shows default\n"},
      {"an error stops the run", std::string(kSetup) + "expect Status1 offLight\nbogus\nled X\n", 2,
       "t.lsim:4: expected Status1 to show offLight, shows default\n"
       "t.lsim:5: unknown command 'bogus'\n"},
      {"an LED that does not exist", std::string(kSetup) + "expect Status9 offLight\n", 2,
       "t.lsim:4: expect: no hardware LED Status9\n"},
      {"expect-set holds",
       std::string(kSetup) + "set beacon Status1 statusAlarmLight\n"
                             "expect-set beacon Status1 fanWarningLight\n"
                             "expect-set beacon Ethernet1 absent\n",
       0, ""},
      {"expect-set fails",
       std::string(kSetup) + "set beacon Status1 statusAlarmLight\n"
                             "expect-set beacon Status1 absent\n"
                             "expect-set beacon Status1 offLight\n"
                             "expect-set beacon Ethernet1 default\n",
       1,
       "t.lsim:5: expected LED set beacon to hold no entry for Status1, holds "
       "statusAlarmLight,fanWarningLight\n"
       "t.lsim:6: expected LED set beacon to hold offLight for Status1, holds "
       "statusAlarmLight,fanWarningLight\n"
       "t.lsim:7: expected LED set beacon to hold default for Ethernet1, holds no entry\n"},
      {"expect-set of a missing set", std::string(kSetup) + "expect-set other Status1 absent\n", 2,
       "t.lsim:4: expect-set: no LED set other\n"},
      {"a bad trace setting", "trace Lumivar/x\n", 2,
       "t.lsim:1: trace: malformed trace item 'Lumivar/x' (expected FACILITY[/LEVELS])\n"},
      {"a walk with nothing to walk", std::string(kSetup) + "walk Fan\n", 2,
       "t.lsim:4: walk: no hardware LED starts with Fan or is of that class\n"},
      {"a walk of an empty inventory", "walk\n", 2, "t.lsim:1: walk: the inventory holds no LED\n"},
      {"render to a directory that does not exist", "render /nonexistent/dir/front.svg\n", 2,
       "t.lsim:1: render: cannot write /nonexistent/dir/front.svg: No such file or directory\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    SimRun r;
    r.script(c.script);
    EXPECT_EQ(r.sim.exitStatus(), c.status);
    // The whole text is compared, so an extra warning fails the row as well.
    EXPECT_EQ(r.err.str(), c.err);
    EXPECT_EQ(r.out.str(), "");
  }
}

// A line number past 32 bits reaches the messages whole.
TEST(SimSimulator, MessagesNameLinesPastThirtyTwoBits) {
  SimRun run;
  std::istringstream in(std::string(kSetup) + "expect Status1 offLight\nbogus\n");
  LineReader reader(LineReader::fromStream(in), "t.lsim");
  reader.startLineIs(std::uint64_t{1} << 32);
  EXPECT_FALSE(run.sim.runLines(reader, Simulator::OnError::Stop));
  EXPECT_EQ(run.err.str(),
            "t.lsim:4294967299: expected Status1 to show offLight, shows default\n"
            "t.lsim:4294967300: unknown command 'bogus'\n");
}

// The stop outlasts the stream it happened in. The second "led A" is refused, "led B" is not
// reached, and the later script adds nothing and prints nothing, which leaves one lamp and one
// message.
TEST(SimSimulator, AStoppedRunRunsNothingMore) {
  SimRun r;
  r.script("led A\nled A\nled B\n");
  r.script("led C\n");
  EXPECT_TRUE(r.sim.stopped());
  EXPECT_EQ(r.sim.chassis().lamps().size(), 1u);
  EXPECT_EQ(r.err.str(), "t.lsim:2: led: A is already in the inventory\n");
}

TEST(SimSimulator, AnInteractiveSessionGoesOnAfterAnError) {
  SimRun r;
  r.script("led A\nfrobnicate\nled B\nexpect B offLight\n", Simulator::OnError::GoOn);
  EXPECT_FALSE(r.sim.stopped());
  EXPECT_EQ(r.sim.chassis().lamps().size(), 2u);
  // The unknown command does not raise the status to 2 when the session goes on; the 1 comes from
  // the failed expect.
  EXPECT_EQ(r.sim.exitStatus(), 1);
  EXPECT_EQ(r.err.str(),
            "t.lsim:2: unknown command 'frobnicate'\n"
            "t.lsim:4: expected B to show offLight, shows default\n");
}

TEST(SimSimulator, ShowPrintsTextOrJson) {
  SimRun text;
  // "show None" matches no LED and prints nothing, not even the heading, so only two tables are
  // expected. Ethernet1 comes first although it was added second.
  text.script("led Status1 Ethernet1\nshow\nshow Stat\nshow None\n");
  EXPECT_EQ(text.out.str(),
            "LED        LAMP  SET  PRIORITY  SYSTEM\n"
            "Ethernet1  off   -    -\n"
            "Status1    off   -    -\n"
            "LED      LAMP  SET  PRIORITY  SYSTEM\n"
            "Status1  off   -    -\n");
  SimRun other;
  // The word after show also selects by class: no name starts with "other", yet Widget1 is shown
  // because that is its class.
  other.script("led Widget1 Status1\nshow other\n");
  EXPECT_EQ(other.out.str(),
            "LED      LAMP  SET  PRIORITY  SYSTEM\n"
            "Widget1  off   -    -\n");
  SimulatorOptions options;
  options.json = true;
  SimRun json(options);
  json.script("led Status1\nshow\n");
  EXPECT_EQ(json.out.str(),
            "{\"name\":\"Status1\",\"class\":\"status\",\"color\":\"off\",\"flashing\":false,"
            "\"fields\":{\"color0\":false,\"color1\":false,\"color2\":false,\"color3\":false,"
            "\"flashRate\":0.0,\"rampRate\":0.0,\"maxBrightness\":100,\"minBrightness\":0,"
            "\"stateCode\":0},\"set\":null,\"priority\":null,\"system\":null,"
            "\"names\":[\"default\"]}\n");
}

TEST(SimSimulator, AnAgentThatCannotBeLoadedIsAPlainError) {
  SimulatorOptions options;
  options.agentPath = "/nonexistent/libLumivar2.so";
  SimRun r(options);
  r.script(std::string(kSetup) + "start\n");
  EXPECT_EQ(r.sim.exitStatus(), 2);
  // The end of this message is the dynamic loader's own wording, so the comparison depends on the
  // C library as well as on the simulator.
  EXPECT_EQ(r.err.str(),
            "t.lsim:4: start: cannot load the agent library: /nonexistent/libLumivar2.so: cannot "
            "open shared object file: No such file or directory\n");
  EXPECT_FALSE(r.sim.chassis().started());
}

// A handler that throws while a change is delivered, as a faulty agent would.
struct ThrowingFanWatch : Environment::Cooling::Status::NotifieeConst {
  // Runs while the fan line is still being carried out, so the exception passes up through that
  // command and is reported under its line.
  void onFan(Qor::Name) override { throw std::runtime_error("boom"); }
};

TEST(SimSimulator, AnExceptionFromANotifiedHandlerIsAScriptError) {
  SimRun r;
  auto cooling = Qor::ptrCast<Environment::Cooling::Status>(
      r.sim.chassis().entityManager()->getEntity("environment/cooling/status"));
  Qor::Ptr<ThrowingFanWatch> w = new ThrowingFanWatch;
  w->notifierIs(cooling);
  // Registered before the script runs, so that the new fan is delivered to this watch.
  w->isRegisteredNotifieeIs(true);
  r.script("fan Fan1/1 tray=FanTray1\nled After\n");
  EXPECT_EQ(r.sim.exitStatus(), 2);
  EXPECT_EQ(r.err.str(), "t.lsim:1: fan: the agent raised an exception: boom\n");
  EXPECT_TRUE(r.sim.chassis().lamps().empty());
}

// At a terminal the clock runs in real time, and a recording keeps the time that passed while a
// timer was pending as advance lines, before reading commands and at the end of the session
// too, so that a replay, whose clock only moves by advance, finds the timers where the session
// did. The activity's advance stands in for real time here: released, the clock moves by it.
TEST(SimSimulator, ARecordingAtATerminalKeepsTheRealTimeThatPassedWhileTimersWerePending) {
  std::string const file =
      ::testing::TempDir() + "lumivar-sim-record-" + std::to_string(::getpid()) + ".lsim";
  auto& activity = Qor::Activity::main();
  auto passes = [&](int seconds) { activity.advance(std::chrono::seconds(seconds)); };
  {
    // The inner block ends the session before the file is read: no command follows the last pause,
    // so it is kept only when the session closes.
    SimulatorOptions options;
    options.holdClock = false;
    SimRun r(options);
    auto type = [&](std::string const& line) {
      r.sim.runLine(line, "-", 1, Simulator::OnError::GoOn);
    };
    type("ledset beacon 5");
    type("led A B");
    passes(60);  // no timer pending: nothing to keep
    // The recording also holds the two commands typed before it, but no advance for the 60 seconds
    // between them and this line.
    type("record " + file);
    type("locate A 10");
    passes(4);
    type("show");
    passes(3);
    // The 3 seconds are written as an advance of their own ahead of this command. After it the
    // locate has run 4 + 3 + 1 = 8 of its 10 seconds, and the pause that follows is kept as the
    // full 5, not as the 2 that were left.
    type("advance 1");
    passes(5);  // the locate ends here, after 10 seconds in all
    EXPECT_EQ(r.err.str(), "");
  }
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("#")) lines.push_back(line);
  // Removed before the checks, so a failed one leaves no file behind.
  std::remove(file.c_str());
  // Real time of the machine's own adds a little to each pause: the seconds of each kept
  // advance are the pause's, to within half a second.
  struct Line {
    char const* text;
    int pause;  // > 0: an advance of about that many seconds
  };
  Line const expected[] = {{"ledset beacon 5", 0}, {"led A B", 0}, {"locate A 10", 0},
                           {"advance", 4},         {"advance", 3}, {"advance 1", 0},
                           {"advance", 5}};
  // Asserted because the loop indexes expected by the number of lines read.
  ASSERT_EQ(lines.size(), std::size(expected)) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // The typed "advance 1" has pause 0 too: it is a command and must come back word for word.
    if (expected[i].pause == 0) {
      EXPECT_EQ(lines[i], expected[i].text);
      continue;
    }
    // Starts at -1 so that a line that does not scan fails the range check as well.
    double seconds = -1;
    EXPECT_EQ(std::sscanf(lines[i].c_str(), "advance %lf", &seconds), 1);
    EXPECT_GE(seconds, expected[i].pause);
    EXPECT_LT(seconds, expected[i].pause + 0.5);
  }
  // The activity is shared beyond this test, so its clock is held again for whatever runs next in
  // the process.
  activity.clockHeldIs(true);
}

}  // namespace
}  // namespace Lumivar::Sim
