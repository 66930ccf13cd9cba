// The script reader: every line end, the byte-order mark, the length limit at its edge, read
// failures, and line numbers past 32 bits.
#include "tools/sim/LineReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace Lumivar::Sim {
namespace {

// A source that hands out `text` at most `step` bytes a read, then fails with `error` if set.
LineReader::Source pieces(std::string text, std::size_t step, char const* error = nullptr) {
  return [text = std::move(text), step, error, at = std::size_t{0}](char* buffer,
                                                                    std::size_t size) mutable {
    std::size_t const n = std::min({step, size, text.size() - at});
    if (n == 0 && error) throw LineReadError(error);
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return n;
  };
}

// Every line the reader gives, as "NUMBER:TEXT", then the error if one ended the reading.
std::vector<std::string> readAll(LineReader& reader) {
  std::vector<std::string> seen;
  std::string line;
  try {
    while (reader.next(line)) seen.push_back(std::to_string(reader.lineNumber()) + ":" + line);
  } catch (LineReadError const& e) {
    seen.push_back(std::string("error ") + e.what());
  }
  EXPECT_FALSE(reader.next(line)) << "a reader at its end stays there";
  return seen;
}

TEST(SimLineReader, LineEndsAndTheByteOrderMark) {
  struct Case {
    char const* name;
    std::string input;
    std::vector<std::string> lines;
  };
  Case const cases[] = {
      {"nothing", "", {}},
      {"LF", "a\nb\n", {"1:a", "2:b"}},
      {"a last line without its end", "a\nb", {"1:a", "2:b"}},
      {"CR LF", "a\r\nb\r\n", {"1:a", "2:b"}},
      {"CR alone", "a\rb\r", {"1:a", "2:b"}},
      {"blank lines of every end", "\n\r\n\r\r\n", {"1:", "2:", "3:", "4:"}},
      {"LF CR is two ends", "a\n\rb", {"1:a", "2:", "3:b"}},
      {"a byte-order mark is skipped", "\xef\xbb\xbfled A\nled B", {"1:led A", "2:led B"}},
      {"only at the start",
       "a\n\xef\xbb\xbf"
       "b",
       {"1:a",
        "2:\xef\xbb\xbf"
        "b"}},
      {"a mark alone", "\xef\xbb\xbf", {"1:"}},
      {"half a mark is text",
       "\xef\xbb"
       "a\n",
       {"1:\xef\xbb"
        "a"}},
  };
  for (auto const& c : cases) {
    // Whole, and a byte a read: a CR LF or a mark split between reads is still one.
    for (std::size_t step : {std::size_t{1} << 20, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + (step == 1 ? ", a byte a read" : ""));
      LineReader reader(pieces(c.input, step), "t.lsim");
      EXPECT_EQ(readAll(reader), c.lines);
    }
  }
}

TEST(SimLineReader, LinesUpToTheLimitAndFailures) {
  std::string const full(LineReader::kMaxLineBytes, 'x');
  std::string const tooLong = "error t.lsim:2: line longer than 1 MiB (1048576 bytes)";
  struct Case {
    char const* name;
    std::string input;
    char const* error;  // the source's failure at the end of the input, if any
    std::vector<std::string> lines;
  };
  Case const cases[] = {
      {"a line of exactly the limit", "a\n" + full + "\nb", nullptr, {"1:a", "2:" + full, "3:b"}},
      {"a line of the limit ended by CR LF", "a\n" + full + "\r\n", nullptr, {"1:a", "2:" + full}},
      {"one byte more", "a\n" + full + "x\nb\n", nullptr, {"1:a", tooLong}},
      {"one byte more without an end", "a\n" + full + "x", nullptr, {"1:a", tooLong}},
      {"a read that fails",
       "a\nb",
       "Input/output error",
       {"1:a", "error t.lsim:2: cannot read: Input/output error"}},
      {"a read that fails after a line end",
       "a\n",
       "Input/output error",
       {"1:a", "error t.lsim:2: cannot read: Input/output error"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader reader(pieces(c.input, 4096, c.error), "t.lsim");
    EXPECT_EQ(readAll(reader), c.lines);
  }
}

TEST(SimLineReader, LineNumbersPastThirtyTwoBits) {
  std::uint64_t const first = (std::uint64_t{1} << 31) - 1;  // the largest int
  std::string input = "a\nb\r\nc\r";
  input += std::string(LineReader::kMaxLineBytes + 1, 'x');
  LineReader reader(pieces(input, 1 << 16), "t.lsim");
  reader.startLineIs(first);
  EXPECT_EQ(readAll(reader),
            (std::vector<std::string>{"2147483647:a", "2147483648:b", "2147483649:c",
                                      "error t.lsim:2147483650: line longer than 1 MiB "
                                      "(1048576 bytes)"}));
  LineReader far(pieces("a\n", 1), "t.lsim");
  far.startLineIs(std::uint64_t{1} << 40);
  EXPECT_EQ(readAll(far), std::vector<std::string>{"1099511627776:a"});
}

TEST(SimLineReader, AStreamThatFailsIsAnError) {
  std::istringstream in("a\nb\n");
  in.setstate(std::ios::badbit);
  LineReader reader(LineReader::fromStream(in), "t.lsim");
  std::string line;
  // A stream already bad has failed: its end is no end of the script.
  EXPECT_THROW(reader.next(line), LineReadError);
}

}  // namespace
}  // namespace Lumivar::Sim
