// What a fuzz target does when the code it drives breaks a promise: print what was promised and
// abort, so that libFuzzer records the input as a crash.
//
//   Lumivar::Fuzz::check(r.column <= text.size(), "reading stops within the text");
#pragma once

#include <cstdio>
#include <cstdlib>

namespace Lumivar::Fuzz {

inline void check(bool holds, char const* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace Lumivar::Fuzz
