// The daemon tests' wait with a deadline, over RedisServer.h.
//
//   ASSERT_TRUE(waitFor([&] { return ready(); }, "what is awaited", [&] { return seen(); }));
#pragma once

#include <functional>
#include <string>

#include "tests/daemon/RedisServer.h"

namespace Lumivar::Daemon::Test {

// Calls `ready` until it returns true or 10 s passed; a deadline that passes fails the test
// with what was awaited and what `seen` says.
bool waitFor(std::function<bool()> const& ready, std::string const& what,
             std::function<std::string()> const& seen);

}  // namespace Lumivar::Daemon::Test
