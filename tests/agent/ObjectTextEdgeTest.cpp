// The text readers at the edges of their input: a start column at or past the end of the text
// reads nothing and raises nothing (reading from a column past the end used to throw
// std::out_of_range out of the reader).
#include <gtest/gtest.h>

#include <string>

#include "platform/qor/ObjectText.h"
#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

TEST(ObjectTextEdges, AColumnAtOrPastTheEndReadsNothing) {
  Lumivar::Test::Wired w;
  struct Case {
    std::string text;
    std::size_t column;
  };
  Case const cases[] = {
      {"", 0},        {"", 1},         {"null", 4},     {"null", 5},
      {"null", 1000}, {"/lumivar", 8}, {"/lumivar", 9}, {"/lumivar", std::string::npos},
      {"-1 x", 5},    {"\"text\"", 7},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.column));
    Qor::ObjectReadResult const r = Qor::readObject(c.text, c.column);
    EXPECT_FALSE(r.object);
    EXPECT_FALSE(r.readOnly);
    EXPECT_EQ(r.column, c.column);
    EXPECT_TRUE(r.problem.empty()) << r.problem;

    Qor::ValueReadResult const v = Qor::readValue(c.text, c.column);
    EXPECT_TRUE(v.value.isNull());
    EXPECT_EQ(v.column, c.column);
    EXPECT_TRUE(v.problem.empty()) << v.problem;
  }
  // Just before the end, reading still works.
  EXPECT_EQ(Qor::readObject("x/lumivar", 1).object, w.agent);
  EXPECT_EQ(Qor::readValue("x 7", 1).value, Qor::GenericValue(std::uint64_t{7}));
}

}  // namespace
}  // namespace Lumivar
