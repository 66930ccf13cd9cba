/*
 * Works out what an LED-class device should show for a light setting, which file writes take it
 * there, and what the text read from its files means. Nothing here touches a file: the caller
 * reads and writes, and carries the device's state from one planWrites call to the next.
 */
#include "platform/plugins/sysfs/DeviceState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace SysfsLed {

namespace {

// Caps the delay for very small rates, whose quotient could be too large for lround to return as a
// long.
constexpr double kLongestDelayMs = 1e9;

std::string joined(std::vector<int> const& values) {
  std::string s;
  for (int v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

std::string_view trimmed(std::string_view s) {
  auto const first = s.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\n") - first + 1);
}

}  // namespace

int brightnessOf(unsigned percent, int maxBrightness) {
  if (percent == 0 || maxBrightness <= 0) return 0;
  long const b = std::lround(static_cast<double>(percent) * maxBrightness / 100.0);
  // 50 percent of 255 is 127.5 and gives 128. 1 percent of 10 rounds to 0 and is raised to 1, so a
  // dim light stays visible; 150 percent is cut to the maximum.
  return static_cast<int>(std::clamp<long>(b, 1, maxBrightness));
}

long flashDelayOf(double flashRate) {
  if (!(flashRate > 0)) return 0;  // also NaN
  // Two flashes a second give 250 ms on and 250 ms off.
  double const ms = std::min(500.0 / flashRate, kLongestDelayMs);
  return std::max(1L, std::lround(ms));
}

DeviceState wantedState(Led::LightSetting const& s, bool lit, int maxBrightness,
                        std::vector<int> intensity) {
  DeviceState want;
  want.brightness = lit ? brightnessOf(s.maxBrightness, maxBrightness) : 0;
  want.trigger = Trigger::none;
  // A dark state carries no intensity or delays, because planWrites stops after the brightness
  // write.
  if (want.brightness == 0) return want;
  want.intensity = std::move(intensity);
  if (long const delay = flashDelayOf(s.flashRate); delay > 0) {
    want.trigger = Trigger::timer;
    want.delayOn = want.delayOff = delay;
  }
  return want;
}

std::vector<Write> planWrites(DeviceState& known, DeviceState const& want) {
  std::vector<Write> writes;
  auto write = [&writes](char const* file, std::string value) {
    writes.push_back({file, std::move(value)});
  };
  if (want.brightness == 0) {
    // An unknown brightness (-1) or trigger also passes this test, so a device in doubt is
    // switched off explicitly.
    if (known.brightness != 0 || known.trigger != Trigger::none) {
      write("brightness", "0");
      known.brightness = 0;
      known.trigger = Trigger::none;
      known.delayOn = known.delayOff = -1;
    }
    return writes;
  }
  if (want.trigger == Trigger::none && known.trigger != Trigger::none) {
    write("trigger", "none");
    known.trigger = Trigger::none;
    // Writing "none" has put the LED out, so recording 0 here makes the brightness write below
    // happen even if the level itself is unchanged.
    known.brightness = 0;
    known.delayOn = known.delayOff = -1;
  }
  bool const newIntensity = !want.intensity.empty() && known.intensity != want.intensity;
  if (newIntensity) {
    write("multi_intensity", joined(want.intensity));
    known.intensity = want.intensity;
  }
  // New intensities take effect only with a brightness write, so an unchanged brightness is
  // written again.
  if (newIntensity || known.brightness != want.brightness) {
    write("brightness", std::to_string(want.brightness));
    known.brightness = want.brightness;
  }
  if (want.trigger == Trigger::timer) {
    // From dark to flashing at 255 with 250 ms delays, the plan is brightness 255, trigger timer,
    // delay_on 250, delay_off 250.
    if (known.trigger != Trigger::timer) {
      write("trigger", "timer");
      known.trigger = Trigger::timer;
      known.delayOn = known.delayOff = -1;
    }
    if (known.delayOn != want.delayOn) write("delay_on", std::to_string(want.delayOn));
    if (known.delayOff != want.delayOff) write("delay_off", std::to_string(want.delayOff));
    known.delayOn = want.delayOn;
    known.delayOff = want.delayOff;
  }
  return writes;
}

bool shows(DeviceState const& seen, DeviceState const& want) {
  if (seen.trigger != want.trigger) return false;
  if (want.trigger == Trigger::timer)
    return seen.delayOn == want.delayOn && seen.delayOff == want.delayOff &&
           (want.intensity.empty() || seen.intensity == want.intensity);
  if (seen.brightness != want.brightness) return false;
  // The intensities of a dark device do not matter, as none of them can be seen.
  return want.brightness == 0 || want.intensity.empty() || seen.intensity == want.intensity;
}

Trigger parseTrigger(std::string const& text) {
  std::string_view active = trimmed(text);
  if (auto open = active.find('['); open != std::string_view::npos) {
    auto close = active.find(']', open);
    if (close == std::string_view::npos) return Trigger::unknown;
    active = active.substr(open + 1, close - open - 1);
  } else if (active.find_first_of(" \t\n") != std::string_view::npos) {
    return Trigger::unknown;  // a list without an active entry
  }
  if (active == "none") return Trigger::none;
  if (active == "timer") return Trigger::timer;
  return active.empty() ? Trigger::unknown : Trigger::other;
}

long parseNumber(std::string const& text) {
  auto const t = trimmed(text);
  long v = -1;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be one number: "12 x", a negative number, an empty text and one too large
  // for a long all give -1.
  if (ec != std::errc() || end != t.data() + t.size() || v < 0) return -1;
  return v;
}

std::vector<int> parseNumbers(std::string const& text) {
  std::vector<int> values;
  for (auto const& word : parseWords(text)) {
    long const v = parseNumber(word);
    // One bad word discards the whole list, and the empty result then counts as unknown.
    if (v < 0 || v > std::numeric_limits<int>::max()) return {};
    values.push_back(static_cast<int>(v));
  }
  return values;
}

std::vector<std::string> parseWords(std::string const& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace SysfsLed
