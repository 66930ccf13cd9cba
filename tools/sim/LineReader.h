// Lumivar::Sim::LineReader: reads a script line by line in bounded memory.
//
//   int fd = openScript("chassis.lsim");          // throws LineReadError for a directory...
//   LineReader reader(LineReader::fromFd(fd), "chassis.lsim");
//   std::string line;
//   while (reader.next(line)) run(line, reader.lineNumber());
//
// A script is text from a person or another program, so nothing about its size is trusted:
// a line holds at most kMaxLineBytes bytes and the reader never holds more than that plus one
// read's worth, whatever the input (an endless line, a device of zeros).
//
// Contract:
// - next() gives the next line without its end and returns true, or returns false at the end
//   of the input. LF, CR LF and a lone CR each end a line; the last line needs no end.
// - A UTF-8 byte-order mark at the very start of the input is skipped.
// - A line longer than kMaxLineBytes raises LineReadError "FILE:LINE: line longer than 1 MiB
//   (1048576 bytes)"; a failed read raises "FILE:LINE: cannot read: REASON". LINE is the line
//   being read. After an error the reader is at its end: next() returns false.
// - Line numbers count from 1 in 64 bits; startLineIs(n) makes the next line number n (the
//   counter's edges can be tried without feeding billions of lines).
// - openScript(path) opens a regular file or a FIFO for reading and raises LineReadError
//   naming the path for anything else (a directory, a device, a socket) or a failed open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lumivar::Sim {

class LineReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LineReader {
 public:
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

  // Fills the buffer with up to `size` bytes and returns how many, 0 at the end of the input;
  // throws LineReadError with the reason alone ("Input/output error") when reading fails.
  using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

  // A file descriptor (not closed by the reader); an interrupted read is retried.
  static Source fromFd(int fd);
  static Source fromStream(std::istream& in);

  LineReader(Source source, std::string name);

  bool next(std::string& line);
  // The number of the line that next() returned last.
  std::uint64_t lineNumber() const { return lineNumber_; }
  void startLineIs(std::uint64_t first) { lineNumber_ = first - 1; }
  std::string const& name() const { return name_; }

 private:
  [[noreturn]] void fail(std::string const& what);
  bool refill();

  Source source_;
  std::string name_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes of buffer_ are [begin_, end_)
  std::size_t end_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool atEnd_ = false;
  bool skipLf_ = false;  // the last line ended in CR: a LF right after it is part of that end
  bool started_ = false;
};

// Opens a script for reading: a regular file or a FIFO. Returns the file descriptor.
int openScript(std::string const& path);

}  // namespace Lumivar::Sim
