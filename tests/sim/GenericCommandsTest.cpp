// The introspection commands: how they parse, that they need a started agent, and what they
// print and refuse on a framework entity reached from an object root. Runs on the agent's own
// types go through the real binary (tests/scripts/generic*.lsim).
#include "tools/sim/GenericCommands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/qor/ObjectText.h"
#include "tests/sim/ParseError.h"
#include "tools/sim/Simulator.h"

namespace Lumivar::Sim {
namespace {

using Test::parseError;

// Takes the introspection commands through three stages: parsing alone, running in a script before
// any agent exists, and running against a small object tree. The first two tests compare tables of
// lines with the parsed command or the error text. The third feeds a whole script to a Simulator
// and reads its error stream. The fixture tests skip the Simulator: run() hands one parsed line to
// introspect(), and failures come back as ScriptError exceptions.
TEST(SimIntrospect, ParsesEveryShape) {
  struct Case {
    char const* line;
    Op op;
    std::vector<std::string> args;
  };
  // Two commands share the word `set`, and these rows keep them apart: an object path as first
  // operand gives Op::SetAttr, the LED set name `system` gives Op::Set. The text `a=b` stays one
  // argument.
  Case const cases[] = {
      {"attrs /lumivar", Op::Attrs, {"/lumivar"}},
      {"get /lumivar/policyStateMachine initialised",
       Op::Get,
       {"/lumivar/policyStateMachine", "initialised"}},
      {"get /lumivar/policyStateMachine portStatus Ethernet3/1",
       Op::Get,
       {"/lumivar/policyStateMachine", "portStatus", "Ethernet3/1"}},
      {"set /lumivar/policyStateMachine initialised true",
       Op::SetAttr,
       {"/lumivar/policyStateMachine", "initialised", "true"}},
      {"set /lumivar/policyStateMachine fanToFanTray Fan1 FanTray1",
       Op::SetAttr,
       {"/lumivar/policyStateMachine", "fanToFanTray", "Fan1", "FanTray1"}},
      {"set system /Status1 offLight", Op::Set, {"system", "/Status1", "offLight"}},
      {"call /lumivar/policyStateMachine doDisplayAllLeds",
       Op::Call,
       {"/lumivar/policyStateMachine", "doDisplayAllLeds"}},
      {"call /lumivar/policyStateMachine doDisplayLed a=b c",
       Op::Call,
       {"/lumivar/policyStateMachine", "doDisplayLed", "a=b", "c"}},
      {"list /lumivar/fanTrayDir fanTray", Op::List, {"/lumivar/fanTrayDir", "fanTray"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    auto cmd = parseLine(c.line);
    // A fatal check, because the next lines dereference cmd; it ends the whole test, so later rows
    // don't run.
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->op, c.op);
    std::vector<std::string> args;
    for (auto const& a : cmd->args) args.push_back(a.text);
    EXPECT_EQ(args, c.args);
  }
}

TEST(SimIntrospect, BadLinesSayWhatIsWrong) {
  struct Case {
    char const* line;
    char const* error;
  };
  // `set` takes three or four arguments, the key being optional: `initialised` alone leaves no
  // value, while `a k v` is complete and makes `extra` the fifth and unexpected one.
  Case const cases[] = {
      {"attrs", "attrs: missing OBJECT"},
      {"get /lumivar", "get: missing ATTR"},
      {"get /lumivar a k extra", "get: unexpected argument 'extra'"},
      {"set /lumivar initialised", "set: missing VALUE"},
      {"set /lumivar a k v extra", "set: unexpected argument 'extra'"},
      {"call /lumivar", "call: missing METHOD"},
      {"list /lumivar a b", "list: unexpected argument 'b'"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parseError(c.line), c.error);
  }
}

TEST(SimIntrospect, BeforeStartEachCommandIsAnError) {
  std::ostringstream out, err;
  Simulator sim({}, out, err);
  std::istringstream in(
      "attrs /lumivar\n"
      "get /lumivar name\n"
      "set /lumivar name x\n"
      "call /lumivar doInit\n"
      "list /lumivar fanTray\n");
  // GoOn carries the stream past each failed line, so one script reaches all five commands and the
  // errors are numbered 1 to 5.
  sim.runStream(in, "t.lsim", Simulator::OnError::GoOn);
  EXPECT_EQ(err.str(),
            "t.lsim:1: attrs: no agent yet (start it first)\n"
            "t.lsim:2: get: no agent yet (start it first)\n"
            "t.lsim:3: set: no agent yet (start it first)\n"
            "t.lsim:4: call: no agent yet (start it first)\n"
            "t.lsim:5: list: no agent yet (start it first)\n");
  EXPECT_EQ(out.str(), "");
}

// A framework entity as an object root: its type is the entity's own, with read-only `name`,
// `parent` and `isNondestructing`.
class SimIntrospectOnEntity : public ::testing::Test {
 protected:
  // The entity is reachable in two ways: as the root `led` and through its directory. That is why
  // `/led` has a parent to print, and why that parent has the short path `/panel`.
  void SetUp() override {
    dir_ = new Qor::Dir("panel");
    led_ = new Qor::Entity("Status1");
    dir_->entityIs(led_);
    Qor::objectRootIs("panel", dir_);
    Qor::objectRootIs("led", led_);
  }
  // The roots are registered by name outside the fixture, so they are removed here before the next
  // test's SetUp registers the same names for new objects. This runs after a failed assertion too.
  void TearDown() override {
    Qor::objectRootDel("panel");
    Qor::objectRootDel("led");
  }
  // The line must parse to a command, since the result is dereferenced unchecked. No agent is
  // needed on this path. When introspect() throws, whatever it had printed is dropped with the
  // local stream.
  std::string run(char const* line) {
    std::ostringstream out;
    introspect(*parseLine(line), out);
    return out.str();
  }

  Qor::Ptr<Qor::Dir> dir_;
  Qor::Ptr<Qor::Entity> led_;
};

TEST_F(SimIntrospectOnEntity, ListsAndReadsAttributes) {
  EXPECT_EQ(run("attrs /led"),
            "1  name              value      data      Qor::Name\n"
            "2  parent            reference  data      Qor::Entity\n"
            "6  isNondestructing  value      internal  bool\n");
  EXPECT_EQ(run("get /led name"), "Status1\n");
  // A reference prints as the path of the object it names, and the next check walks through that
  // same reference as a step of a path.
  EXPECT_EQ(run("get /led parent"), "/panel\n");
  EXPECT_EQ(run("get /led/parent name"), "panel\n");
  EXPECT_EQ(run("get /led isNondestructing"), "false\n");
}

TEST_F(SimIntrospectOnEntity, ErrorsChangeNothing) {
  struct Case {
    char const* line;
    char const* error;
  };
  // Columns count from 0 within the text being read: in `/led/name` column 4 is the second slash,
  // in `/led]` it is the bracket, and in `"a"b` column 3 is the b after the closing quote.
  Case const cases[] = {
      {"set /led name Status2", "set: unsupported operation 128: name"},
      {"get /led name key", "get: bad index: name"},
      {"get /led colour", "get: Qor::Entity has no attribute colour"},
      {"call /led name", "call: name is not a method"},
      {"list /led name", "list: name is not a collection"},
      {"get /led/name name",
       "get: junk at column 4 deserializing /led/name (name is not a reference)"},
      {"attrs /led]", "attrs: junk at column 4 deserializing /led]"},
      {"attrs /nowhere", "attrs: junk at column 0 deserializing /nowhere (unknown root nowhere)"},
      {"attrs null", "attrs: null names nothing"},
      {"set /led name \"Status2", "set: \"Status2: no closing quote"},
      {"set /led name /nowhere", "set: /nowhere: unknown root nowhere"},
      {"set /led name \"a\"b", "set: junk at column 3 deserializing \"a\"b"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      run(c.line);
      // Reached only when the command went through. It marks the row as failed and lets the loop
      // go on to the next.
      ADD_FAILURE() << "no error";
    } catch (ScriptError const& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // Four rows above try to set the name, with a plain value, an open quote, an unknown path and
  // trailing junk; after all of them the entity must still have its first name.
  EXPECT_EQ(led_->name(), Qor::Name("Status1"));
}

}  // namespace
}  // namespace Lumivar::Sim
