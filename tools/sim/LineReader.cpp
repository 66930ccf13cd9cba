/*
 * Turns a byte source into lines, and opens the files that such a source may read. next() scans
 * the buffer for a line end and calls refill() whenever the buffer runs dry, so a line may be
 * pieced together from several reads. The position, the pending CR and the end flag live in the
 * object between calls.
 */
#include "tools/sim/LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>

namespace Lumivar::Sim {
namespace {

constexpr std::size_t kReadBytes = std::size_t{64} * 1024;
constexpr char kByteOrderMark[] = "\xef\xbb\xbf";

// What a file that is not a script is, in words.
char const* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

[[noreturn]] void refuse(std::string const& path, std::string const& why) {
  throw LineReadError("cannot read script " + path + ": " + why);
}

}  // namespace

LineReader::Source LineReader::fromFd(int fd) {
  return [fd](char* buffer, std::size_t size) -> std::size_t {
    for (;;) {
      ssize_t const n = ::read(fd, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor inherited in non-blocking mode: wait until it has something.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      throw LineReadError(std::strerror(errno));
    }
  };
}

LineReader::Source LineReader::fromStream(std::istream& in) {
  return [&in](char* buffer, std::size_t size) -> std::size_t {
    // Reading again at the end would only set the fail bit, so the end is reported as 0 bytes. A
    // short last read sets that bit too, which is why only bad() counts as an error below.
    if (in.eof()) return 0;
    in.read(buffer, static_cast<std::streamsize>(size));
    if (in.bad()) throw LineReadError("the stream failed");
    return static_cast<std::size_t>(in.gcount());
  };
}

LineReader::LineReader(Source source, std::string name)
    : source_(std::move(source)), name_(std::move(name)), buffer_(kReadBytes) {}

// lineNumber_ still counts the finished lines, so the line being read is one more.
void LineReader::fail(std::string const& what) {
  atEnd_ = true;
  throw LineReadError(name_ + ":" + std::to_string(lineNumber_ + 1) + ": " + what);
}

bool LineReader::refill() {
  std::size_t n = 0;
  try {
    n = source_(buffer_.data(), buffer_.size());
  } catch (LineReadError const& e) {
    fail(std::string("cannot read: ") + e.what());
  }
  begin_ = 0;
  end_ = n;
  return n > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  if (atEnd_) return false;
  bool any = false;  // this line has begun (a last line needs no end)
  for (;;) {
    if (begin_ == end_ && !refill()) {
      atEnd_ = true;
      if (!any) return false;
      break;
    }
    // A CR LF pair can be split between two reads: after "a\r" the line is returned at once, and
    // the LF that opens the next buffer is dropped here.
    if (skipLf_) {
      skipLf_ = false;
      // If that LF was the last byte, the loop refills with `any` still false, so an input of
      // "a\r\n" gives one line and no empty second one.
      if (buffer_[begin_] == '\n' && ++begin_ == end_) continue;
    }
    any = true;
    char const* const from = buffer_.data() + begin_;
    char const* const to = buffer_.data() + end_;
    char const* const stop = std::find_if(from, to, [](char c) { return c == '\n' || c == '\r'; });
    auto const length = static_cast<std::size_t>(stop - from);
    // Tested before the append, so `line` never grows past the limit; a line of exactly
    // kMaxLineBytes passes.
    if (line.size() + length > kMaxLineBytes)
      fail("line longer than 1 MiB (" + std::to_string(kMaxLineBytes) + " bytes)");
    line.append(from, length);
    begin_ += length;
    if (stop != to) {
      skipLf_ = *stop == '\r';
      ++begin_;
      break;
    }
  }
  ++lineNumber_;
  // The mark's three bytes are removed once the first line is complete, so they count towards its
  // length.
  if (!started_) {
    started_ = true;
    if (line.starts_with(kByteOrderMark)) line.erase(0, sizeof kByteOrderMark - 1);
  }
  return true;
}

int openScript(std::string const& path) {
  // Decided before opening: opening a device can itself do something.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw LineReadError("cannot open script " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
    refuse(path, std::string(kindOf(st.st_mode)) +
                     " (only regular files, FIFOs and standard input are read)");
  // O_NOCTTY matters if a terminal takes the path's place after the stat: opening it must not make
  // it the controlling terminal.
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw LineReadError("cannot open script " + path + ": " + std::strerror(errno));
  // The path may have changed in between: what was opened is what counts.
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))) {
    ::close(fd);
    refuse(path, "it changed while being opened");
  }
  return fd;
}

}  // namespace Lumivar::Sim
