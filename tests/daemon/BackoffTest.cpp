// The daemon's wait between connection attempts.
#include <gtest/gtest.h>

#include <vector>

#include "tools/daemon/Daemon.h"

namespace Lumivar::Daemon {
namespace {

using std::chrono::milliseconds;

std::vector<long> waits(Backoff& b, int failures) {
  std::vector<long> out;
  for (int i = 0; i < failures; ++i) out.push_back(static_cast<long>(b.failed().count()));
  return out;
}

TEST(Backoff, DoublesUpToItsCapAndStartsAgainAfterASuccess) {
  struct Case {
    long min, max;
    std::vector<long> waits;
  };
  Case const cases[] = {
      {50, 2000, {50, 100, 200, 400, 800, 1600, 2000, 2000}},
      {50, 120, {50, 100, 120, 120}},  // a cap between two doublings is reached, not skipped
      {30, 30, {30, 30, 30}},
      {40, 10, {40, 40}},  // a cap below the start holds the start
  };
  for (auto const& c : cases) {
    Backoff b{milliseconds(c.min), milliseconds(c.max)};
    EXPECT_EQ(waits(b, static_cast<int>(c.waits.size())), c.waits) << c.min << ".." << c.max;
    b.succeeded();
    EXPECT_EQ(b.wait(), milliseconds(c.min));
    EXPECT_EQ(b.failed(), milliseconds(c.min)) << "the first failure after a success";
  }
}

}  // namespace
}  // namespace Lumivar::Daemon
