/*
 * Reads, writes and lists device files through plain POSIX calls. Each call opens what it needs,
 * uses it and closes it again, so calls share no state and can come in any order. Failures come
 * back as errno values, which errorName turns into short text.
 */
#include "platform/plugins/sysfs/LedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace SysfsLed {

namespace {

// A sysfs attribute fits in one memory page, commonly 4096 bytes, so one read takes it whole.
// Longer text in a plain file is cut here without an error.
constexpr std::size_t kMaxRead = 4096;

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd const&) = delete;
  Fd& operator=(Fd const&) = delete;
  ~Fd() {
    // A failed open leaves a negative descriptor, which must not be passed to close.
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

int PosixLedFiles::read(std::string const& path, std::string* text) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  char buf[kMaxRead];
  ssize_t n = ::read(fd.get(), buf, sizeof buf);
  // The return value is copied from errno before fd's destructor runs, so the close cannot change
  // the reported error.
  if (n < 0) return errno;
  text->assign(buf, static_cast<std::size_t>(n));
  return 0;
}

int PosixLedFiles::write(std::string const& path, std::string_view text) {
  // O_TRUNC means nothing to sysfs; a tree of plain files (a demo) keeps no old tail.
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  ssize_t n = ::write(fd.get(), text.data(), text.size());
  if (n < 0) return errno;
  // sysfs takes a value in one write; a short write means the value was not taken.
  if (static_cast<std::size_t>(n) != text.size()) return EIO;
  return 0;
}

std::vector<std::string> PosixLedFiles::list(std::string const& dir, int* err) {
  std::vector<std::string> names;
  *err = 0;
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    *err = errno;
    return names;
  }
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  // readdir promises no order, and devicesByName lets the first name of a colour win, so the sort
  // makes that choice repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string errorName(int err) {
  switch (err) {
    case EACCES:
      return "EACCES";
    case EPERM:
      return "EPERM";
    case EIO:
      return "EIO";
    case ENODEV:
      return "ENODEV";
    case ENOENT:
      return "ENOENT";
    case ENXIO:
      return "ENXIO";
    case EISDIR:
      return "EISDIR";
    case EINVAL:
      return "EINVAL";
    case EBUSY:
      return "EBUSY";
    case ENOTDIR:
      return "ENOTDIR";
    case EROFS:
      return "EROFS";
    case ELOOP:
      return "ELOOP";
    case EAGAIN:
      return "EAGAIN";
    default:
      return "errno " + std::to_string(err);
  }
}

}  // namespace SysfsLed
