/*
 * Builds the driver's settings from environment variables, looked up through the function passed
 * in. An unset or empty variable leaves its default, and a bad value raises std::invalid_argument
 * naming the variable, so no partly filled settings are returned.
 */
#include "platform/plugins/sysfs/Settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace SysfsLed {

namespace {

// The error message below repeats this number as text, so change both together.
constexpr double kLongestReadbackSeconds = 86400;

std::string valueOf(Environment const& env, char const* name) {
  char const* v = env(name);
  return v ? v : "";
}

}  // namespace

Settings settingsFromEnvironment(Environment const& env) {
  Settings s;
  if (auto root = valueOf(env, "LUMIVAR_SYSFS_LED_ROOT"); !root.empty()) s.root = root;

  if (auto text = valueOf(env, "LUMIVAR_SYSFS_LED_READBACK"); !text.empty()) {
    double seconds = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // "5s" parses as 5 but leaves `end` short of the text's end, so it is refused. from_chars also
    // accepts "nan", which would slip past both range comparisons, hence isfinite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > kLongestReadbackSeconds)
      throw std::invalid_argument("LUMIVAR_SYSFS_LED_READBACK: \"" + text +
                                  "\" is not a number of seconds from 0 (off) to 86400");
    // Rounds to whole milliseconds: 1.5 gives 1500, while 0.0004 gives 0, the same as off.
    s.readback = std::chrono::milliseconds(std::llround(seconds * 1000));
  }

  if (auto path = valueOf(env, "LUMIVAR_SYSFS_LED_MAP"); !path.empty()) {
    // A FIFO or a device in its place would block the loading thread: regular files only.
    std::error_code ec;
    // A missing path passes this test and is reported by the failed open below.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
      throw std::invalid_argument("LUMIVAR_SYSFS_LED_MAP: \"" + path + "\" is not a file");
    std::ifstream in(path);
    if (!in)
      throw std::invalid_argument("LUMIVAR_SYSFS_LED_MAP: cannot read \"" + path +
                                  "\": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
      throw std::invalid_argument("LUMIVAR_SYSFS_LED_MAP: cannot read \"" + path + "\"");
    // An empty file arrives here as empty text, which parse refuses as invalid JSON.
    s.map = LedMap::parse(text.str(), "LUMIVAR_SYSFS_LED_MAP " + path);
  }
  return s;
}

}  // namespace SysfsLed
