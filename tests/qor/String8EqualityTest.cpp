#include <gtest/gtest.h>

#include <string>

#include "platform/qor/String8.h"

namespace {

// Equality at every length around the word sizes it is compared in, with one differing byte at
// every position, hashed or not.
TEST(String8Equality, EveryLengthEveryPosition) {
  for (std::size_t n = 0; n <= 24; ++n) {
    std::string base;
    for (std::size_t i = 0; i < n; ++i) base += static_cast<char>('a' + i % 26);
    for (bool hashed : {false, true}) {
      SCOPED_TRACE("length " + std::to_string(n) + (hashed ? ", hashed" : ""));
      Qor::String8 const a(base), same(base);
      if (hashed) {
        a.hash();
        same.hash();
      }
      EXPECT_TRUE(a == same);
      for (std::size_t at = 0; at < n; ++at) {
        std::string other = base;
        other[at] = '#';
        Qor::String8 const b(other);
        if (hashed) b.hash();
        EXPECT_FALSE(a == b) << "differs at " << at;
        EXPECT_FALSE(b == a) << "differs at " << at;
      }
      Qor::String8 const longer(base + "z");
      EXPECT_FALSE(a == longer);
      EXPECT_FALSE(longer == a);
    }
  }
}

TEST(String8Equality, NamesAndEmbeddedZeros) {
  EXPECT_TRUE(Qor::Name("Ethernet3/1/1") == Qor::String8("Ethernet3/1/1"));
  EXPECT_FALSE(Qor::Name("Ethernet3/1/1") == Qor::Name("Ethernet3/1/2"));
  std::string const zeros("ab\0cd\0ef\0gh", 11);
  std::string zeros2 = zeros;
  zeros2[5] = 'x';
  EXPECT_TRUE(Qor::String8(zeros) == Qor::String8(zeros));
  EXPECT_FALSE(Qor::String8(zeros) == Qor::String8(zeros2));
  EXPECT_TRUE(Qor::String8() == Qor::String8(""));
}

}  // namespace
