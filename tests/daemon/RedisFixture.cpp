/*
 * Wraps waitUntil so that a passed deadline becomes a recorded test failure, with `seen` evaluated
 * only then.
 */
#include "tests/daemon/RedisFixture.h"

#include <gtest/gtest.h>

namespace Lumivar::Daemon::Test {

bool waitFor(std::function<bool()> const& ready, std::string const& what,
             std::function<std::string()> const& seen) {
  if (waitUntil(ready)) return true;
  ADD_FAILURE() << "waited 10 s for " << what << "; seen: " << seen();
  return false;
}

}  // namespace Lumivar::Daemon::Test
