// SysfsLed::LedFiles: how the sysfs LED driver reaches the files of LED-class devices.
//
//   SysfsLed::PosixLedFiles files;
//   std::string text;
//   int err = files.read("/sys/class/leds/port1:green:status/max_brightness", &text);
//   err = files.write("/sys/class/leds/port1:green:status/brightness", "255");
//   auto names = files.list("/sys/class/leds", &err);
//
// Every call returns 0 or the errno of the failure (ENOENT for a missing file, EACCES, EIO,
// ENODEV, EISDIR...). The driver does all its file access through this interface, so a test
// can give it a double that applies the kernel's rules to a tree of plain files.
//
// Contract of PosixLedFiles:
// - write opens an existing file only (never creates one), replaces its text in one call and
//   closes it: a file that is missing stays missing, as it would in sysfs.
// - Nothing waits: files open non-blocking, so a FIFO or a device put in a file's place fails
//   at once instead of blocking the activity thread; a read takes at most 4096 bytes.
// - list returns the names in a directory (no "." and ".."), sorted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SysfsLed {

class LedFiles {
 public:
  virtual ~LedFiles() = default;
  virtual int read(std::string const& path, std::string* text) = 0;
  virtual int write(std::string const& path, std::string_view text) = 0;
  virtual std::vector<std::string> list(std::string const& dir, int* err) = 0;
};

class PosixLedFiles : public LedFiles {
 public:
  int read(std::string const& path, std::string* text) override;
  int write(std::string const& path, std::string_view text) override;
  std::vector<std::string> list(std::string const& dir, int* err) override;
};

// "EACCES", "ENOENT"... for the errors a device commonly gives, else "errno N".
std::string errorName(int err);

}  // namespace SysfsLed
