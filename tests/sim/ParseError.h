// The error a script line is refused with, for tests of bad input.
//
//   EXPECT_EQ(parseError("port E link=x"), "port: link=x is not a decimal number");
#pragma once

#include <string>

#include "tools/sim/Script.h"

namespace Lumivar::Sim::Test {

// The text of the ScriptError that parsing `line` raises, or "no error" when it parses.
inline std::string parseError(std::string const& line) {
  try {
    parseLine(line);
  } catch (ScriptError const& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace Lumivar::Sim::Test
