// A fake LED-class tree in a temporary folder, and KernelLedFiles, the driver's file access
// with the kernel's rules applied to it.
//
//   FakeLedTree tree;
//   tree.device("ethernet3_1:green:status");           // brightness 0, trigger none, max 255
//   KernelLedFiles files(tree);
//   SysfsLed::Driver driver(inventory, settings, files);
//   tree.read("ethernet3_1:green:status", "brightness");   // "255"
//   files.writes;                                       // every write, in order
//
// Each device is a folder of plain files under devices/, reached as in sysfs through a link in
// the class directory (the root). KernelLedFiles does the real file access (PosixLedFiles), so
// a file replaced by a directory or a dangling link fails as it would, also for root, and
// after each write that succeeded applies what the kernel does on its own:
// - trigger: only a name the file lists is taken (EINVAL otherwise); the file then lists the
//   same triggers with the active one in brackets (none in brackets counts as "none"); "timer"
//   creates delay_on and delay_off (500), leaving it removes them, and removing any trigger
//   switches the LED off (brightness 0);
// - brightness: values above max_brightness are taken as max_brightness; 0 also removes the
//   trigger as above;
// - multi_intensity: takes exactly as many values as multi_index lists colours (EINVAL
//   otherwise);
// - delay_on / delay_off: exist only while the trigger is "timer" (the real tree refuses a
//   write to a missing file).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/plugins/sysfs/LedFiles.h"

namespace SysfsLed::Test {

class FakeLedTree {
 public:
  FakeLedTree();
  ~FakeLedTree();
  FakeLedTree(FakeLedTree const&) = delete;
  FakeLedTree& operator=(FakeLedTree const&) = delete;

  std::string root() const { return root_.string(); }
  // A single-colour device, dark and without trigger.
  void device(std::string const& name, int maxBrightness = 255);
  // A multicolour device whose multi_index lists `colours`, all intensities 0.
  void multicolour(std::string const& name, std::vector<std::string> const& colours,
                   int maxBrightness = 255);
  void remove(std::string const& name);

  // A file's text without the trailing newline; "(missing)" when there is none.
  std::string read(std::string const& device, std::string const& file) const;
  bool has(std::string const& device, std::string const& file) const;
  // Another writer: puts `text` in the file as is.
  void write(std::string const& device, std::string const& file, std::string const& text) const;
  // Makes the file refuse to be written and read, also for root: a directory in its place.
  void refuse(std::string const& device, std::string const& file) const;
  // Undoes refuse: a file again, holding `text`.
  void restore(std::string const& device, std::string const& file, std::string const& text) const;

 private:
  std::filesystem::path base_;  // the temporary folder: class/leds (the root) and devices
  std::filesystem::path root_;
};

class KernelLedFiles : public LedFiles {
 public:
  explicit KernelLedFiles(FakeLedTree const& tree) : tree_(tree) {}

  int read(std::string const& path, std::string* text) override;
  int write(std::string const& path, std::string_view text) override;
  std::vector<std::string> list(std::string const& dir, int* err) override;

  // Every write the driver asked for, as ("device/file", value), whether it succeeded or not.
  std::vector<std::pair<std::string, std::string>> writes;
  // Files whose writes a device driver refuses, as "device/file" -> the errno it gives
  // (EACCES, EIO, ENODEV: what plain files cannot be made to give, also for root).
  std::map<std::string, int> refusing;
  std::size_t reads = 0;

 private:
  FakeLedTree const& tree_;
  PosixLedFiles posix_;
};

}  // namespace SysfsLed::Test
