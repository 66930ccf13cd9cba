// What a host traces from the start: level 0 of every facility, with QOR_TRACE and then the
// host's --trace option on top.
#include "tools/host/HostTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/qor/Trace.h"

namespace Lumivar::Host {
namespace {

TEST(HostTrace, LevelZeroOfEveryFacilityUnlessToldOtherwise) {
  struct Case {
    char const* name;
    char const* env;  // QOR_TRACE, null: unset
    char const* option;
    std::uint32_t lumivar;  // the levels each facility then traces
    std::uint32_t plugin;
  };
  Case const cases[] = {
      {"the default", nullptr, "", 0x1, 0x1},
      {"QOR_TRACE switches one off", "Lumivar/-", "", 0x0, 0x1},
      {"QOR_TRACE chooses levels", "Plugin/0-3", "", 0x1, 0xf},
      {"the option switches every one off", nullptr, "*/-", 0x0, 0x0},
      {"the option over QOR_TRACE", "Lumivar/0-9", "Lumivar/9", 0x200, 0x1},
      {"a malformed QOR_TRACE is left out", "Lumivar/x", "", 0x1, 0x1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Qor::traceDisableAll();
    if (c.env)
      setenv("QOR_TRACE", c.env, 1);
    else
      unsetenv("QOR_TRACE");
    std::string error;
    EXPECT_TRUE(hostTraceIs(c.option, &error)) << error;
    EXPECT_EQ(Qor::traceFacility("Lumivar").enabledMask(), c.lumivar);
    EXPECT_EQ(Qor::traceFacility("Plugin").enabledMask(), c.plugin);
  }
  unsetenv("QOR_TRACE");
  Qor::traceDisableAll();
}

TEST(HostTrace, AMalformedOptionIsRefused) {
  Qor::traceDisableAll();
  std::string error;
  EXPECT_FALSE(hostTraceIs("Lumivar/x", &error));
  EXPECT_EQ(error, "malformed trace item 'Lumivar/x' (expected FACILITY[/LEVELS])");
  Qor::traceDisableAll();
}

}  // namespace
}  // namespace Lumivar::Host
