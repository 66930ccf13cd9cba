// A text longer than the inline limit lives in one buffer that every copy shares: what sharing
// could get wrong. Copies and assignments must keep value semantics (a string never sees another
// string's change), the last copy must free the buffer (the sanitizer build checks use after free
// and leaks), copies may be made on several threads at once, and equality, ordering and hashing
// must not depend on whether two strings share a buffer.
#include <gtest/gtest.h>

#include <compare>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/qor/String8.h"

namespace {

using Qor::String8;

constexpr std::size_t kLimit = String8::kLongestInline;

// A text of `n` characters that differs from others of its length in the last character.
std::string textOf(std::size_t n, char last = 'z') {
  std::string t;
  for (std::size_t i = 0; i < n; ++i) t += static_cast<char>('A' + i % 26);
  if (n) t.back() = last;
  return t;
}

// Whether `s` holds exactly `text`, its terminating NUL included.
void expectHolds(String8 const& s, std::string const& text) {
  EXPECT_EQ(s.size(), text.size());
  EXPECT_EQ(std::string_view(s), text);
  EXPECT_EQ(std::strlen(s.c_str()), text.size());
}

std::vector<std::size_t> const kLengths = {kLimit, kLimit + 1, kLimit + 2, 40, 300};

// A copy of a long text shares its buffer; a string built from the same characters does not; a
// short text is always within the string.
TEST(String8SharedText, CopiesShareLongTextsOnly) {
  for (std::size_t n : kLengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    String8 const original(textOf(n));
    String8 const copy(original);
    Qor::Name const name(original);
    String8 const separate(textOf(n));
    bool const onHeap = n > kLimit;
    EXPECT_EQ(copy.c_str() == original.c_str(), onHeap);
    EXPECT_EQ(name.c_str() == original.c_str(), onHeap);
    EXPECT_NE(separate.c_str(), original.c_str());
    expectHolds(copy, textOf(n));
    expectHolds(name, textOf(n));
  }
}

// Every way of giving a string a new value leaves the strings that shared its old text as they
// were, and the last holder of a text can still read it after all the others went.
TEST(String8SharedText, AssignmentsKeepValueSemantics) {
  for (std::size_t n : kLengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    std::string const a = textOf(n, 'a'), b = textOf(n + 3, 'b');
    std::optional<String8> first(std::in_place, a);
    String8 shared(*first);
    String8 other(b);
    String8 otherCopy(other);

    String8& alias = shared;
    shared = alias;  // self-assignment of a shared text
    expectHolds(shared, a);
    shared = std::move(alias);  // self-move keeps the value
    expectHolds(shared, a);

    shared = *first;  // between two copies of one text
    expectHolds(shared, a);
    EXPECT_EQ(shared.c_str() == first->c_str(), n > kLimit);

    shared = other;  // onto a shared copy: the other holder keeps its text
    expectHolds(shared, b);
    expectHolds(*first, a);
    other = String8(a);
    expectHolds(shared, b);
    expectHolds(otherCopy, b);
    expectHolds(other, a);

    otherCopy = std::move(shared);  // move between two copies of one text
    expectHolds(otherCopy, b);
    EXPECT_TRUE(shared.empty());  // NOLINT(bugprone-use-after-move): a defined, empty state
    EXPECT_STREQ(shared.c_str(), "");
    shared = *first;  // a moved-from string takes a value again
    expectHolds(shared, a);

    first.reset();  // the buffer's other holder goes; this one still reads it
    expectHolds(shared, a);
    shared = String8("short");
    expectHolds(shared, "short");
    expectHolds(otherCopy, b);
  }
}

// Swapping exchanges values, short or long, shared or not, and keeps every holder's text.
TEST(String8SharedText, Swap) {
  std::string const longA = textOf(kLimit + 1, 'a'), longB = textOf(50, 'b');
  for (std::string const& x : {std::string("x"), longA}) {
    for (std::string const& y : {std::string("yy"), longB, longA}) {
      SCOPED_TRACE(x + " with " + y);
      String8 s(x), t(y);
      String8 const keepS(s), keepT(t);
      std::swap(s, t);
      expectHolds(s, y);
      expectHolds(t, x);
      expectHolds(keepS, x);
      expectHolds(keepT, y);
      String8 u(s);
      std::swap(s, u);  // two holders of one text
      expectHolds(s, y);
      expectHolds(u, y);
    }
  }
}

// The text outlives every copy but the last, whichever order the copies go in; a leak or an early
// free shows in the sanitizer build.
TEST(String8SharedText, LastCopyFreesTheText) {
  std::string const text = textOf(64);
  for (bool fromFront : {true, false}) {
    std::vector<std::optional<String8>> copies;
    copies.reserve(8);
    copies.emplace_back(std::in_place, text);
    for (int i = 1; i < 8; ++i) copies.emplace_back(*copies[static_cast<std::size_t>(i / 2)]);
    for (std::size_t gone = 0; gone < copies.size(); ++gone) {
      copies[fromFront ? gone : copies.size() - 1 - gone].reset();
      for (auto const& c : copies)
        if (c) expectHolds(*c, text);
    }
  }
  std::vector<String8> grown;  // copies moved about as a vector grows
  for (int i = 0; i < 100; ++i) grown.push_back(i % 2 ? grown.front() : String8(textOf(20 + i)));
  for (std::size_t i = 0; i < grown.size(); ++i) expectHolds(grown[i], textOf(i % 2 ? 20 : 20 + i));
}

// Threads copy, compare and drop copies of one text at once, and each drops the copies it was
// handed; the text stays whole and is freed once, after the last.
TEST(String8SharedText, CopiedOnSeveralThreadsAtOnce) {
  std::string const text = textOf(48);
  String8 const original(text);
  original.hash();
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::vector<String8>> handed(kThreads, std::vector<String8>(16, original));
  std::vector<int> mismatches(kThreads, 0);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        std::vector<String8>& mine = handed[static_cast<std::size_t>(t)];
        for (int i = 0; i < kRounds; ++i) {
          String8 copy(original);
          String8 again = mine[static_cast<std::size_t>(i) % mine.size()];
          again = copy;
          if (!(again == original) || again.hash() != original.hash() ||
              std::string_view(copy) != text)
            ++mismatches[static_cast<std::size_t>(t)];
        }
        mine.clear();
      });
    }
    for (auto& th : threads) th.join();
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0);
  expectHolds(original, text);
}

// Equality, ordering and hashing give the same results for two holders of one buffer, for two
// buffers of the same text and for texts that differ, hashed or not.
TEST(String8SharedText, CompareSharedAndSeparateAlike) {
  for (std::size_t n : kLengths) {
    std::string const text = textOf(n, 'm');
    struct Case {
      char const* what;
      std::string other;
      std::strong_ordering order;
    };
    std::string firstDiffers = text;
    firstDiffers.front() = '#';
    std::vector<Case> const cases = {
        {"same text", text, std::strong_ordering::equal},
        {"last greater", textOf(n, 'n'), std::strong_ordering::less},
        {"last smaller", textOf(n, 'l'), std::strong_ordering::greater},
        {"first smaller", firstDiffers, std::strong_ordering::greater},
        {"longer", text + "a", std::strong_ordering::less},
        {"shorter", text.substr(0, n - 1), std::strong_ordering::greater},
    };
    for (Case const& c : cases) {
      for (bool hashed : {false, true}) {
        SCOPED_TRACE("length " + std::to_string(n) + ", " + c.what + (hashed ? ", hashed" : ""));
        String8 const s(text), separate(c.other);
        String8 const copiedUnhashed(s), otherCopiedUnhashed(separate);
        if (hashed) {
          s.hash();
          separate.hash();
        }
        String8 const copied(s), otherCopied(separate);  // carry the hash when there is one
        bool const equal = c.order == std::strong_ordering::equal;
        for (String8 const* other : {&separate, &otherCopied, &otherCopiedUnhashed}) {
          EXPECT_EQ(s == *other, equal);
          EXPECT_EQ(*other == s, equal);
          EXPECT_EQ(copied == *other, equal);
          EXPECT_EQ(copiedUnhashed == *other, equal);
          EXPECT_EQ(s <=> *other, c.order);
          EXPECT_EQ(copied <=> *other, c.order);
          EXPECT_EQ(s == other->c_str(), equal);
          EXPECT_EQ(other->hash(), String8(c.other).hash());
        }
        for (String8 const* copy : {&copied, &copiedUnhashed}) {
          EXPECT_TRUE(s == *copy);
          EXPECT_TRUE(*copy == s);
          EXPECT_TRUE(equalsWithSameHash(s, *copy));
          EXPECT_EQ(s <=> *copy, std::strong_ordering::equal);
          EXPECT_EQ(copy->hash(), String8(text).hash());
          EXPECT_EQ(std::hash<String8>()(*copy), std::hash<String8>()(String8(text)));
        }
        if (equal) {
          EXPECT_TRUE(equalsWithSameHash(s, separate));
          EXPECT_EQ(s.hash(), separate.hash());
        }
      }
    }
  }
}

// Formatting builds short and long texts alike, longer ones than its own first buffer too.
TEST(String8SharedText, FormatLongTexts) {
  std::string const big = textOf(400);
  EXPECT_EQ(std::string_view(Qor::format("%s/%d", "MultiPowerSupply", 1)), "MultiPowerSupply/1");
  String8 const formatted = Qor::format("<%s>", big.c_str());
  expectHolds(formatted, "<" + big + ">");
  String8 const copy(formatted);
  expectHolds(copy, "<" + big + ">");
}

}  // namespace
