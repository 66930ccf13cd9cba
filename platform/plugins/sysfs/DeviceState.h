// SysfsLed::DeviceState: what one LED-class device shows, and the writes that change it.
//
//   SysfsLed::DeviceState known = ...;                 // read at start, then kept up to date
//   auto want = SysfsLed::wantedState(setting, lit, maxBrightness, {});
//   for (auto const& w : SysfsLed::planWrites(known, want)) files.write(dir + w.file, w.value);
//
// The kernel's rules that the plan follows:
// - Writing brightness 0 switches the LED off and removes its trigger: a dark device needs that
//   one write, and afterwards its trigger is "none".
// - Removing a trigger (writing "none" over another) switches the LED off as well.
// - delay_on and delay_off exist only while the trigger is "timer": they are written after it.
// - A non-zero brightness written while the timer runs sets the level it flashes at; writing
//   "timer" starts flashing at the brightness the LED had, so a flashing LED takes its
//   brightness first.
// - A multicolour device takes multi_intensity before brightness: its brightness spreads over
//   the colours by the intensities in place when it is written.
// planWrites writes only what differs from what the device is known to show; a value unknown
// (-1, an empty intensity list, an unknown trigger) counts as different.
#pragma once

#include <string>
#include <vector>

#include "platform/model/LightSetting.h"

namespace SysfsLed {

enum class Trigger { unknown, none, timer, other };

struct DeviceState {
  int brightness = -1;  // unknown also while the timer flashes it (it reads 0 or the level)
  Trigger trigger = Trigger::unknown;
  long delayOn = -1;
  long delayOff = -1;
  std::vector<int> intensity;  // a multicolour device's multi_intensity; empty: unknown or none
  friend bool operator==(DeviceState const&, DeviceState const&) = default;
};

struct Write {
  std::string file;  // "brightness", "trigger", "delay_on", "delay_off", "multi_intensity"
  std::string value;
  friend bool operator==(Write const&, Write const&) = default;
};

// `percent` (a light setting's maxBrightness) of `maxBrightness`, rounded, at least 1 while
// `percent` is not 0, at most `maxBrightness`.
int brightnessOf(unsigned percent, int maxBrightness);
// The timer's delay_on (and delay_off) in milliseconds for `flashRate` flashes a second:
// 500 / flashRate, rounded, at least 1; 0 for a steady light (a rate that is not positive).
long flashDelayOf(double flashRate);

// What a device lit (or not) by `s` shows: dark, or steady or flashing at the setting's
// brightness; `intensity` is a multicolour device's multi_intensity (empty for others).
DeviceState wantedState(Led::LightSetting const& s, bool lit, int maxBrightness,
                        std::vector<int> intensity);

// The writes, in order, that take a device from `known` to `want`; `known` becomes what the
// device shows once they are done. `want` is a result of wantedState.
std::vector<Write> planWrites(DeviceState& known, DeviceState const& want);

// Whether a device read back as `seen` shows `want` (a flashing device's brightness is not
// compared: it changes with every flash).
bool shows(DeviceState const& seen, DeviceState const& want);

// The active trigger in a trigger file's text ("none [timer] heartbeat" -> timer; a file that
// holds just a name counts as that name).
Trigger parseTrigger(std::string const& text);
// A number in a file's text, or -1 when it holds none.
long parseNumber(std::string const& text);
// The numbers of a multi_intensity text, or empty when one is malformed.
std::vector<int> parseNumbers(std::string const& text);
// The words of a text (multi_index).
std::vector<std::string> parseWords(std::string const& text);

}  // namespace SysfsLed
