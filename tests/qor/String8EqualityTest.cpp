#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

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

// Copies, moves and assignments keep the text, its terminating NUL and its hash, for texts held
// within the string and on the heap alike, and leave a moved-from string empty.
TEST(String8Equality, CopyMoveAssignAcrossTheInlineLimit) {
  static_assert(sizeof(Qor::String8) == 24);
  constexpr std::size_t kLimit = Qor::String8::kLongestInline;
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, kLimit - 1, kLimit, kLimit + 1, kLimit + 2,
                        std::size_t{40}}) {
    std::string const text(n, 'e');
    SCOPED_TRACE("length " + std::to_string(n));
    Qor::String8 const original(text);
    std::uint32_t const h = original.hash();

    Qor::String8 copy(original);
    EXPECT_EQ(copy.stringValue(), text);
    EXPECT_EQ(std::strlen(copy.c_str()), n);
    EXPECT_EQ(copy.hash(), h);

    Qor::String8 moved(std::move(copy));
    EXPECT_EQ(moved.stringValue(), text);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a defined, empty state
    EXPECT_STREQ(copy.c_str(), "");

    for (std::string const& before : {std::string("short"), std::string(30, 'x')}) {
      Qor::String8 assigned(before);
      assigned = original;
      EXPECT_EQ(assigned, original);
      Qor::String8 moveAssigned(before);
      moveAssigned = std::move(assigned);
      EXPECT_EQ(moveAssigned.stringValue(), text);
      EXPECT_EQ(moveAssigned.hash(), h);
    }
    Qor::String8 self(original);
    Qor::String8& alias = self;
    self = alias;
    self = std::move(alias);
    EXPECT_EQ(self.stringValue(), text);
    EXPECT_TRUE(Qor::String8(text + "/1").startsWith(text));
    EXPECT_EQ(Qor::String8(text) == text.c_str(), true);
  }
}

}  // namespace
