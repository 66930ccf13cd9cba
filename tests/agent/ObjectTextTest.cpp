// Object references as text: reading (and where it stops), writing, and wrappers from text.
#include <gtest/gtest.h>

#include <string>

#include "platform/qor/ObjectText.h"
#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

using Qor::Ptr;
using Qor::PtrInterface;
using Test::expectError;
using Test::Wired;

struct Reading : Wired {
  Reading() {
    tray = c.fanTrayDir->fanTrayIs("Tray1");
    // The bracket and the quote in this name force the key to be quoted in a path; the empty name
    // gives the path fanTray[] with nothing between the brackets.
    odd = c.fanTrayDir->fanTrayIs("odd]\"name");
    unnamed = c.fanTrayDir->fanTrayIs("");
    fan = c.fan("Fan1", "Tray1", Environment::Cooling::hwStatusOk);
    tray->fanStatusIs(fan);
    c.port("Ethernet3/1", true, Interface::linkUp);
  }
  Ptr<FanTray> tray, odd, unnamed;
  Ptr<Environment::Cooling::FanStatus> fan;
};

TEST(ObjectText, ReadingResolvesEachStepAndSaysWhereItStopped) {
  Reading w;
  Vemo::IntfId const port(Qor::String8("Ethernet3/1"));
  struct Case {
    std::string text;
    PtrInterface const* object;
    bool readOnly;
    std::size_t column;  // npos: the whole text
    std::string problem;
  };
  auto const all = std::string::npos;
  Case const cases[] = {
      {"", nullptr, false, all, ""},
      {"null", nullptr, false, all, ""},
      {"/lumivar", w.agent.ptr(), false, all, ""},
      {"/lumivar/policyStateMachine", w.c.sm.ptr(), false, all, ""},
      {"/lumivar/fanTrayDir", w.c.fanTrayDir.ptr(), false, all, ""},
      {"/lumivar/fanTrayDir/fanTray[Tray1]", w.tray.ptr(), false, all, ""},
      {"/lumivar/fanTrayDir/fanTray[Tray1]/fanStatus[Fan1]", w.fan.ptr(), true, all, ""},
      {"/lumivar/fanTrayDir/fanTray[\"odd]\\\"name\"]", w.odd.ptr(), false, all, ""},
      {"/lumivar/fanTrayDir/fanTray[]", w.unnamed.ptr(), false, all, ""},
      {"/lumivar/policyStateMachine/portStatus[Ethernet3/1]",
       w.c.portStatusDir->intfStatus(port).ptr(), true, all, ""},
      {"/lumivar/thermostatStatus", w.c.thermostat.ptr(), true, all, ""},
      {"/lumivar/ledConfig/parent", nullptr, false, all, ""},
      {"/lumivar/fanTrayDir/fanTray[Missing]", nullptr, false, all, ""},
      // Stops at a step it cannot resolve, naming nothing.
      {"/lumivar/fanTrayDir/fanTray[Missing]/fanStatus[Fan1]", nullptr, false, 36,
       "nothing to read fanStatus from"},
      {"/nobody/fanTrayDir", nullptr, false, 0, "unknown root nobody"},
      {"/", nullptr, false, 0, "no root name"},
      {"/lumivar/bogus", nullptr, false, 8, "no attribute bogus in Agent"},
      {"/lumivar/cellId", nullptr, false, 8, "cellId is not a reference"},
      {"/lumivar/doInit", nullptr, false, 8, "doInit: List"},
      {"/lumivar/fanTrayDir[x]", nullptr, false, 8, "fanTrayDir: fanTrayDir"},
      // Stops where no step begins, with what it has read.
      {"/lumivar/fanTrayDir/fanTray[Tray1] x", w.tray.ptr(), false, 34, ""},
      {"/lumivar/fanTrayDir/fanTray[Tray1", w.c.fanTrayDir.ptr(), false, 19, ""},
      {"/lumivar/", w.agent.ptr(), false, 8, ""},
      {"x/lumivar", nullptr, false, 0, ""},
      {"nullx", nullptr, false, 0, ""},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.text);
    Qor::ObjectReadResult const r = Qor::readObject(k.text);
    EXPECT_EQ(r.object.ptr(), k.object);
    // A result is read-only when the path leads through a reference that is itself read-only:
    // thermostatStatus and fanStatus give true, fanTrayDir false.
    EXPECT_EQ(r.readOnly, k.readOnly);
    // The column is where reading stopped. For /lumivar/bogus it is 8, the length of /lumivar,
    // because the failing step is not consumed. For fanTray[Missing]/fanStatus[Fan1] it is 36: a
    // missing key is no error in itself, so that step is consumed and the one after it has nothing
    // to read from.
    EXPECT_EQ(r.column, k.column == all ? k.text.size() : k.column);
    EXPECT_EQ(r.problem.stringValue(), k.problem);
  }
  // Reading may start further on.
  Qor::ObjectReadResult const r = Qor::readObject("get /lumivar/fanTrayDir rest", 4);
  EXPECT_EQ(r.object.ptr(), w.c.fanTrayDir.ptr());
  // The column counts from the start of the text, not from the start column: 4 plus the 19
  // characters of /lumivar/fanTrayDir is 23.
  EXPECT_EQ(r.column, 23u);
}

TEST(ObjectText, WritingGivesTextThatReadsBackAsTheSameObject) {
  Reading w;
  struct Case {
    PtrInterface const* object;
    std::string text;
  };
  Case const cases[] = {
      {w.agent.ptr(), "/lumivar"},
      {w.c.fanTrayDir.ptr(), "/lumivar/fanTrayDir"},
      {w.tray.ptr(), "/lumivar/fanTrayDir/fanTray[Tray1]"},
      {w.odd.ptr(), "/lumivar/fanTrayDir/fanTray[\"odd]\\\"name\"]"},
      {w.unnamed.ptr(), "/lumivar/fanTrayDir/fanTray[]"},
      {w.c.sm.ptr(), "/lumivar/policyStateMachine"},
      {w.c.system.ptr(), "/lumivar/ledSystemSet"},
      {w.c.thermostat.ptr(), "/lumivar/thermostatStatus"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(Qor::writeObject(k.object), k.text);
    // Reading the text back checks that the quoting done by the writer is undone by the reader,
    // which matters for the tray with a bracket and a quote in its name.
    EXPECT_EQ(Qor::readObject(k.text).object.ptr(), k.object);
  }
  EXPECT_EQ(Qor::writeObject(nullptr), "null");
  Ptr<FanTray> stray = new FanTray("stray");
  // A tray in no directory has no path, which gives empty text; a null pointer gives the word
  // null, so a caller can tell the two apart.
  EXPECT_EQ(Qor::writeObject(stray.ptr()), "");
  EXPECT_EQ(Qor::keyText("plain/key"), "plain/key");
  // A slash needs no quotes inside the brackets, but a backslash does: the three characters a\b
  // become six, with the backslash doubled and a quote at either end.
  EXPECT_EQ(Qor::keyText("a\\b"), "\"a\\\\b\"");
}

TEST(ObjectText, WrappersFromText) {
  Reading w;
  auto g = FanTray::_fwkType()->genericIf("/lumivar/fanTrayDir/fanTray[Tray1]", false);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->objBase(), w.tray);
  EXPECT_FALSE(g->readOnly());
  EXPECT_TRUE(FanTrayDir::_fwkType()->genericIf("/lumivar/fanTrayDir", true)->readOnly());
  EXPECT_EQ(Agent::_fwkType()->genericIf("/lumivar", false)->objBase(), w.agent);
  EXPECT_EQ(
      PolicyStateMachine::_fwkType()->genericIf("/lumivar/policyStateMachine", false)->objBase(),
      w.c.sm);
  // Text that reads to no object without a problem gives an empty wrapper instead of an exception;
  // a missing key in the last step counts as such.
  EXPECT_FALSE(FanTray::_fwkType()->genericIf("null", false));
  EXPECT_FALSE(FanTray::_fwkType()->genericIf("/lumivar/fanTrayDir/fanTray[Missing]", false));

  std::string const junk = "/lumivar/fanTrayDir/fanTray[Tray1] x";
  // The whole text must be used up. Here the tray itself is read, and the space at column 34 is
  // what remains, so the error gives that column.
  expectError<Qor::RangeException>(
      [&] { FanTray::_fwkType()->genericIf(junk, false); },
      "junk at column " + std::to_string(junk.find(' ')) + " deserializing " + junk);
  // A step that cannot be resolved is reported as junk too, from the column where reading stopped.
  expectError<Qor::RangeException>([&] { FanTray::_fwkType()->genericIf("/lumivar/bogus", false); },
                                   "junk at column 8 deserializing /lumivar/bogus");
  // These paths do resolve, but to an object of another type; the error carries the name of the
  // type that was asked for.
  expectError<Qor::GenericIfTypeException>(
      [&] { FanTray::_fwkType()->genericIf("/lumivar/fanTrayDir", false); }, "FanTray");
  expectError<Qor::GenericIfTypeException>(
      [&] { FanTrayDir::_fwkType()->genericIf("/lumivar/ledConfig", false); }, "FanTrayDir");
}

TEST(ObjectText, ValuesForToolsToReadAndPrint) {
  Reading w;
  using Qor::GenericValue;
  struct Case {
    std::string text;
    GenericValue value;
    std::size_t column;
    // The written form can differ from the input: the spaces around false are lost, while the
    // quotes around two words return, since a String8 is written quoted and the Names here are
    // not.
    std::string written;  // how writeValue gives it back
  };
  Case const cases[] = {
      {"null", {}, 4, "null"},
      {"true", true, 4, "true"},
      {"  false  ", false, 7, "false"},
      {"65535", std::uint64_t{65535}, 5, "65535"},
      {"-3 more", std::int64_t{-3}, 2, "-3"},
      {"18446744073709551615", ~std::uint64_t{0}, 20, "18446744073709551615"},
      {"18446744073709551616", Qor::Name("18446744073709551616"), 20, "18446744073709551616"},
      {"-9223372036854775809", Qor::Name("-9223372036854775809"), 20, "-9223372036854775809"},
      {"-", Qor::Name("-"), 1, "-"},
      {"3a", Qor::Name("3a"), 2, "3a"},
      {"Ethernet3/1", Qor::Name("Ethernet3/1"), 11, "Ethernet3/1"},
      {"\"two words\" x", Qor::String8("two words"), 11, "\"two words\""},
      {"\"a\\\"b\"", Qor::String8("a\"b"), 6, "\"a\\\"b\""},
      {"/lumivar/fanTrayDir", GenericValue::object(w.c.fanTrayDir), 19, "/lumivar/fanTrayDir"},
      {"/lumivar/thermostatStatus",
       GenericValue::object(Ptr<Environment::Thermostat::Status const>(w.c.thermostat)), 25,
       "/lumivar/thermostatStatus"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.text);
    Qor::ValueReadResult const r = Qor::readValue(k.text);
    EXPECT_EQ(r.value, k.value);
    // Leading spaces are skipped and counted, trailing ones left: false with two spaces on either
    // side stops at 2 + 5 = 7. A whole number too large for 64 bits is not cut short or refused
    // but becomes a Name, as with 18446744073709551616.
    EXPECT_EQ(r.column, k.column);
    EXPECT_TRUE(r.problem.empty());
    EXPECT_EQ(Qor::writeValue(r.value), k.written);
  }
  EXPECT_EQ(Qor::readValue("\"open").problem, "no closing quote");
  EXPECT_EQ(Qor::readValue("/lumivar/bogus").problem, "no attribute bogus in Agent");
  // With no path to write, the value falls back to the full type name in angle brackets.
  EXPECT_EQ(Qor::writeValue(GenericValue::object(Ptr<FanTray>(new FanTray("stray")))),
            "<object Lumivar::FanTray>");

  // A wrapper by the object's own type.
  auto g = Qor::genericIfOfText("/lumivar/policyStateMachine", false);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->type(), PolicyStateMachine::_fwkType());
  // False asks for a writable wrapper, yet the thermostat is reached by a read-only reference, and
  // that wins.
  EXPECT_TRUE(Qor::genericIfOfText("/lumivar/thermostatStatus", false)->readOnly());
  EXPECT_FALSE(Qor::genericIfOfText("null", false));
  expectError<Qor::RangeException>([] { Qor::genericIfOfText("/lumivar x", false); },
                                   "junk at column 8 deserializing /lumivar x");
}

}  // namespace
}  // namespace Lumivar
