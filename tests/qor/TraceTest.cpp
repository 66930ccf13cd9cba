// Tracing: level filtering, the trace macro's cost when off, exact texts through the capture
// sink, the enabling syntax, and the coverage stream.
#include "platform/qor/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// One bit for each of the levels 0 to 9.
constexpr std::uint32_t kAll = 0x3ff;

// Sets bit l for level l, so levels({0, 9}) is 0x201. Each level must lie between 0 and 31 for the
// shift to be defined.
std::uint32_t levels(std::initializer_list<int> ls) {
  std::uint32_t m = 0;
  for (int l : ls) m |= 1u << l;
  return m;
}

// Each test runs inside a capture, which restores every facility's levels afterwards.
TEST(Trace, EnablingSyntax) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  Qor::TraceFacility& g = Qor::traceFacility("QorTestG");
  struct Case {
    char const* setting;
    std::uint32_t f, g;
  };
  // Every row gives the masks both facilities must end with, so a row also shows that a setting
  // leaves the other facility alone. "QorTestF/0-3+9" gives 0x20f for f and 0 for g.
  Case const cases[] = {
      {"QorTestF", kAll, 0},
      {"QorTestF/0-9", kAll, 0},
      {"QorTestF/3", levels({3}), 0},
      {"QorTestF/0-3+9", levels({0, 1, 2, 3, 9}), 0},
      {"QorTestF/9+0", levels({0, 9}), 0},
      {"QorTestF/4-4", levels({4}), 0},
      {"QorTestF/2,QorTestG/7", levels({2}), levels({7})},
      {"*/5", levels({5}), levels({5})},
      {"*", kAll, kAll},
      {"*/1,QorTestF/2", levels({2}), levels({1})},  // later items override earlier ones
      {"QorTestF/2,*/1", levels({1}), levels({1})},
      {"*,QorTestG/-", kAll, 0},
      {"QorTestOther/3", 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.setting);
    // Built anew for each row, so the levels one row turns on are undone before the next. Without
    // it the last row, which expects 0 for both, would still see the kAll that the row before it
    // gave f.
    Qor::TraceCapture capture("QorTestNone/-");
    std::string error;
    EXPECT_TRUE(Qor::traceEnable(c.setting, &error)) << error;
    EXPECT_EQ(f.enabledMask(), c.f);
    EXPECT_EQ(g.enabledMask(), c.g);
    for (int l = 0; l <= 9; ++l) EXPECT_EQ(f.isActive(l), ((c.f >> l) & 1) != 0) << "level " << l;
  }
}

TEST(Trace, MalformedSettingsChangeNothing) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  // The last setting starts with a valid item, and QorTestG must still end at 0: a setting is
  // applied whole or not at all.
  char const* const settings[] = {
      "",
      "QorTestF/",
      "/3",
      "QorTestF/3-1",
      "QorTestF/a",
      "QorTestF/3+",
      "QorTestF/+3",
      "QorTestF/10",
      "QorTestF/3-",
      "QorTestF/1/2",
      "QorTestF,,QorTestG",
      ",QorTestF",
      "QorTestF,",
      "QorTestG/1,QorTestF/x",
  };
  for (char const* setting : settings) {
    SCOPED_TRACE(setting);
    // Starting from level 6 rather than from nothing tells an untouched mask apart from one that
    // the failed call cleared.
    Qor::TraceCapture capture("QorTestF/6");
    std::string error;
    EXPECT_FALSE(Qor::traceEnable(setting, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(f.enabledMask(), levels({6}));
    EXPECT_EQ(Qor::traceFacility("QorTestG").enabledMask(), 0u);
  }
}

TEST(Trace, SettingAppliesToFacilitiesCreatedLater) {
  Qor::TraceCapture capture("QorTestLate/4");
  // This must be the first lookup of the name in the process; otherwise the facility would exist
  // before the setting does and the test would prove less.
  EXPECT_EQ(Qor::traceFacility("QorTestLate").enabledMask(), levels({4}));
  EXPECT_EQ(&Qor::traceFacility("QorTestLate"), &Qor::traceFacility("QorTestLate"));
}

TEST(Trace, CaptureRestoresLevels) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  {
    Qor::TraceCapture outer("QorTestF/1");
    {
      // The inner setting replaces level 1 rather than adding to it, so the mask is 0x4 and not
      // 0x6.
      Qor::TraceCapture inner("QorTestF/2");
      EXPECT_EQ(f.enabledMask(), levels({2}));
    }
    EXPECT_EQ(f.enabledMask(), levels({1}));
  }
  // Expects 0 because the other tests leave no level on: they work inside a capture or end with
  // "QorTestF/-".
  EXPECT_EQ(f.enabledMask(), 0u);
}

TEST(Trace, MacroStreamsOnlyWhenTheLevelIsOn) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  Qor::TraceCapture capture("QorTestF/2+5");
  int evaluated = 0;
  // Counts its own calls, which shows whether the macro evaluates its text argument. Ten levels
  // are traced below with 2 and 5 on, so the count must be 2.
  auto text = [&evaluated](int level) {
    ++evaluated;
    return "at " + std::to_string(level);
  };
  for (int level = 0; level <= 9; ++level) QOR_TRACE(f, level, "QorTest", text(level));
  EXPECT_EQ(evaluated, 2);
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"at 2", "at 5"}));
  EXPECT_EQ(capture.texts(5), std::vector<std::string>{"at 5"});

  Qor::traceEnable("QorTestF/-");
  QOR_TRACE(f, 2, "QorTest", text(2));
  EXPECT_EQ(evaluated, 2);
  EXPECT_EQ(capture.records().size(), 2u);
}

TEST(Trace, RecordsCarryExactTextsAndSource) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  Qor::TraceCapture capture("QorTestF/9");
  Qor::Name const led = "Ethernet3/12/1";
  // The trace must stay on the line directly after this one, since the expected line number is
  // computed from here.
  int const line = __LINE__ + 1;
  QOR_TRACE(f, 9, "Lumivar2", "handlePortLed " << led << ' ' << 42);
  ASSERT_EQ(capture.records().size(), 1u);
  // Refers into the capture's records, so it is read only before the next trace and before
  // clear().
  Qor::TraceRecord const& r = capture.records()[0];
  EXPECT_EQ(r.facility, "QorTestF");
  EXPECT_EQ(r.level, 9);
  EXPECT_TRUE(r.levelEnabled);
  EXPECT_EQ(r.text, "handlePortLed Ethernet3/12/1 42");
  EXPECT_EQ(r.source, "Lumivar2");
  EXPECT_EQ(r.line, line);
  // GoogleTest compiles the body of a TEST as a member function named TestBody.
  EXPECT_EQ(r.function, "TestBody");
  EXPECT_TRUE(capture.contains("handlePortLed Ethernet3/12/1 42"));
  // A match needs the whole text; a mere prefix of a recorded text does not count.
  EXPECT_FALSE(capture.contains("handlePortLed Ethernet3/12/1"));
  QOR_TRACE(f, 9, "Lumivar2", "handlePortLed " << led << ' ' << 42);
  EXPECT_EQ(capture.count("handlePortLed Ethernet3/12/1 42"), 2u);
  capture.clear();
  EXPECT_TRUE(capture.records().empty());
}

TEST(Trace, CoverageStreamTracesEverything) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  Qor::TraceCapture capture("QorTestF/1");
  std::ostringstream coverage;
  int evaluated = 0;
  // While a stream is set, the macro evaluates its text even for levels that are off, so level 7
  // below raises the count to 2.
  Qor::coverageStreamIs(&coverage);
  QOR_TRACE(f, 1, "QorTest", "on " << ++evaluated);
  QOR_TRACE(f, 7, "QorTest", "off " << ++evaluated);
  // The stream is a local variable, so it has to be unset before the test returns. The trace after
  // this is off again and must leave the count at 2.
  Qor::coverageStreamIs(nullptr);
  QOR_TRACE(f, 7, "QorTest", "off again " << ++evaluated);

  EXPECT_EQ(evaluated, 2);
  EXPECT_EQ(coverage.str(), "QorTestF/1 on 1\nQorTestF/7 off 2\n");
  // The sink still gets only enabled levels.
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"on 1"});
  EXPECT_FALSE(f.isActive(7));
}

TEST(Trace, HelperHonoursLevelEnabled) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  // Turns on every level, so the second call below is dropped because of its false argument alone
  // and not because of the facility's mask.
  Qor::TraceCapture capture("QorTestF");
  Qor::traceHelper(f, "<unknown>", "shown", 3, true, "QorTest", 1, "fn");
  Qor::traceHelper(f, "<unknown>", "dropped", 3, false, "QorTest", 2, "fn");
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"shown"});
}

TEST(Trace, DefaultSinkIsStandardError) {
  Qor::TraceFacility& f = Qor::traceFacility("QorTestF");
  // No capture here, because it would take the trace in place of standard error. The level is
  // therefore switched off by hand below, before the checks.
  Qor::traceEnable("QorTestF/4");
  testing::internal::CaptureStderr();
  QOR_TRACE(f, 4, "QorTest", "to stderr");
  std::string const err = testing::internal::GetCapturedStderr();
  Qor::traceEnable("QorTestF/-");
  EXPECT_NE(err.find("to stderr"), std::string::npos) << err;
  EXPECT_NE(err.find("QorTestF/4"), std::string::npos) << err;
}

// The environment setting is read when the first facility is created, so it is checked in a
// fresh process.
TEST(TraceDeathTest, EnvironmentSettingEnablesAtFirstUse) {
  // The threadsafe style runs the test program again for each child instead of only forking. A
  // plain fork would inherit the facilities that earlier tests created, and the setting would no
  // longer be read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The variable must be set before the first traceFacility call in the child. The child reports
  // through its exit code: 0 when the masks are 0xc and 0x3ff, otherwise 1.
  EXPECT_EXIT(
      {
        setenv("QOR_TRACE", "QorTestEnv/2-3,QorTestOther", 1);
        bool ok = Qor::traceFacility("QorTestEnv").enabledMask() == levels({2, 3}) &&
                  Qor::traceFacility("QorTestOther").enabledMask() == kAll;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // A malformed setting does not stop the process: the mask stays 0, the child exits normally, and
  // its standard error must contain the message given last.
  EXPECT_EXIT(
      {
        setenv("QOR_TRACE", "QorTestEnv/x", 1);
        bool ok = Qor::traceFacility("QorTestEnv").enabledMask() == 0;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "QOR_TRACE ignored");
}

}  // namespace
