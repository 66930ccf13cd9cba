/*
 * Builds a throwaway directory tree shaped like the LED class in sysfs and imitates in plain files
 * what a write to it sets off. The tree's own methods change files directly and apply no rules,
 * while writes through KernelLedFiles are recorded, checked, stored and then followed by their
 * side effects. The two share no state but the files on disk, so the old trigger has to be read
 * before a write replaces it. The tree must outlive the file access object, which keeps a
 * reference to it.
 */
#include "tests/plugins/FakeLedTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/plugins/sysfs/DeviceState.h"

namespace SysfsLed::Test {

namespace fs = std::filesystem;

namespace {

constexpr char const kTriggers[] = "none timer heartbeat default-on";

// Ends the text with a newline, which get() strips again. A file that cannot be opened raises no
// exception.
void put(fs::path const& path, std::string const& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text << '\n';
}

std::string get(fs::path const& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The triggers a trigger file lists, without the brackets.
std::vector<std::string> triggersOf(std::string const& text) {
  auto names = parseWords(text);
  // "[none] timer" becomes none and timer. The size test leaves a bare "[]" as it is, so no name
  // turns out empty.
  for (auto& n : names)
    if (n.size() > 2 && n.front() == '[' && n.back() == ']') n = n.substr(1, n.size() - 2);
  return names;
}

// The trigger list `names` with `active` in brackets.
std::string triggerList(std::string const& active,
                        std::vector<std::string> const& names = parseWords(kTriggers)) {
  // An `active` that is not among the names leaves the list without brackets, which
  // activeTrigger() reads as "none".
  std::string s;
  for (auto const& name : names)
    s += (s.empty() ? "" : " ") + (name == active ? "[" + name + "]" : name);
  return s;
}

std::string activeTrigger(std::string const& text) {
  // For "none [timer]" the brackets are at 5 and 11, so the result is the 5 characters from 6 on:
  // "timer".
  auto open = text.find('['), close = text.find(']');
  return open == std::string::npos ? "none" : text.substr(open + 1, close - open - 1);
}

// The kernel's trigger change from the trigger file's text `before`.
void triggerIs(fs::path const& dir, std::string const& before, std::string const& trigger) {
  std::string const old = activeTrigger(before);
  // Comes before the early return because a plain write has left only the bare name in the file.
  // The full list must be put back even when the trigger stays the same.
  put(dir / "trigger", triggerList(trigger, triggersOf(before)));
  if (trigger == old) return;
  if (old == "timer") {
    fs::remove(dir / "delay_on");
    fs::remove(dir / "delay_off");
  }
  // Only leaving an active trigger darkens the LED; going from none to timer keeps the brightness.
  if (old != "none") put(dir / "brightness", "0");
  if (trigger == "timer") {
    put(dir / "delay_on", "500");
    put(dir / "delay_off", "500");
  }
}

}  // namespace

FakeLedTree::FakeLedTree() {
  std::string pattern = (fs::path(::testing::TempDir()) / "lumivar-leds-XXXXXX").string();
  // mkdtemp fills in the X's in place and returns a pointer into `pattern`, so base_ takes its
  // copy while that string is alive.
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot make a temporary LED tree");
  base_ = made;
  root_ = base_ / "class" / "leds";
  fs::create_directories(root_);
}

FakeLedTree::~FakeLedTree() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(base_, ec);
}

void FakeLedTree::device(std::string const& name, int maxBrightness) {
  // As in sysfs, the class directory holds a link to the device's own folder.
  fs::path const folder = base_ / "devices" / name;
  fs::create_directories(folder);
  // A name may hold a folder, as in "leds/linecard4:green:status", so the link's parent may not
  // exist yet.
  fs::create_directories((root_ / name).parent_path());
  // The check looks at the link itself, so a second call for the same name keeps it and just
  // resets the files below.
  if (!fs::is_symlink(root_ / name)) fs::create_directory_symlink(folder, root_ / name);
  put(root_ / name / "max_brightness", std::to_string(maxBrightness));
  put(root_ / name / "brightness", "0");
  put(root_ / name / "trigger", triggerList("none"));
}

void FakeLedTree::multicolour(std::string const& name, std::vector<std::string> const& colours,
                              int maxBrightness) {
  device(name, maxBrightness);
  // Colours red and green give "red green" and "0 0", one intensity for each name.
  std::string index, intensity;
  for (auto const& c : colours) {
    index += (index.empty() ? "" : " ") + c;
    intensity += (intensity.empty() ? "0" : " 0");
  }
  put(root_ / name / "multi_index", index);
  put(root_ / name / "multi_intensity", intensity);
}

void FakeLedTree::remove(std::string const& name) {
  fs::remove_all(base_ / "devices" / name);
  fs::remove(root_ / name);
}

std::string FakeLedTree::read(std::string const& device, std::string const& file) const {
  auto const path = root_ / device / file;
  // A file replaced by a directory and a dangling link also read as "(missing)".
  return fs::is_regular_file(path) ? get(path) : "(missing)";
}

bool FakeLedTree::has(std::string const& device, std::string const& file) const {
  return fs::exists(root_ / device / file);
}

void FakeLedTree::write(std::string const& device, std::string const& file,
                        std::string const& text) const {
  put(root_ / device / file, text);
}

void FakeLedTree::refuse(std::string const& device, std::string const& file) const {
  fs::remove(root_ / device / file);
  fs::create_directory(root_ / device / file);
}

void FakeLedTree::restore(std::string const& device, std::string const& file,
                          std::string const& text) const {
  // Whatever stands there goes first: writing through a dangling link would create its target
  // instead of a file here.
  fs::remove_all(root_ / device / file);
  put(root_ / device / file, text);
}

int KernelLedFiles::read(std::string const& path, std::string* text) {
  // Counts the driver's reads only; the checks in write() go to posix_ directly.
  ++reads;
  return posix_.read(path, text);
}

std::vector<std::string> KernelLedFiles::list(std::string const& dir, int* err) {
  return posix_.list(dir, err);
}

int KernelLedFiles::write(std::string const& path, std::string_view text) {
  fs::path const p(path);
  std::string const value(text);
  // Recorded before any check, so refused writes are listed too. The path is taken relative
  // without following the device link, which keeps the "device/file" form that `refusing` uses as
  // its key.
  writes.emplace_back(p.lexically_relative(tree_.root()).string(), value);
  if (auto it = refusing.find(writes.back().first); it != refusing.end()) return it->second;
  std::string const file = p.filename().string();
  std::string before;  // the trigger file before the write
  if (file == "trigger" || file == "brightness") {
    // Brightness needs the old trigger as well, since writing 0 removes it.
    if (int err = posix_.read((p.parent_path() / "trigger").string(), &before)) return err;
  }
  if (file == "trigger") {
    auto const names = triggersOf(before);
    // Refused before the real write, so the trigger file keeps its list.
    if (std::find(names.begin(), names.end(), value) == names.end()) return EINVAL;
  }
  if (file == "multi_intensity") {
    std::string index;
    if (int err = posix_.read((p.parent_path() / "multi_index").string(), &index)) return err;
    if (parseWords(index).size() != parseWords(value).size()) return EINVAL;
  }
  if (int err = posix_.write(path, text)) return err;
  fs::path const dir = p.parent_path();
  if (file == "trigger") {
    triggerIs(dir, before, value);
  } else if (file == "brightness") {
    // With a maximum of 255, a write of 300 leaves 255 in the file, replacing the raw text just
    // written.
    long const max = parseNumber(get(dir / "max_brightness"));
    long const b = std::min(parseNumber(value), max);
    if (b == 0) triggerIs(dir, before, "none");
    put(dir / "brightness", std::to_string(b));
  }
  return 0;
}

}  // namespace SysfsLed::Test
