// SysfsLed::LedDevices and SysfsLed::LedMap: which LED-class devices light an LED of the
// hardware LED inventory.
//
//   auto map = SysfsLed::LedMap::parse(R"({"Ethernet3/1": {"color1": "port17:green:status"}})");
//   SysfsLed::LedDevices const* devs = map.find("Ethernet3/1");
//   auto byName = SysfsLed::devicesByName("Ethernet3/1", files.list("/sys/class/leds", &err));
//
// An LED is lit either by single-colour devices, each lighting for a set of colour flags (a
// mask, bit i for colour flag i: a green device for color1, an amber device for color1 and
// color2 together), or by one multicolour device whose multi_intensity slots each light for a
// mask. Colours are named by the one colour table (Led::colourName): "blue" color0, "green"
// color1, "red" color2, "amber" color1 and color2, "yellow" color3; the flag names "color0" to
// "color3" name one flag each.
//
// The mapping file (JSON) is an object from LED name to an object that is either
//   {"color1": "port17:green:status", "color3": "port17:yellow:status", "amber": "..."}
// (keys: flag or colour names, values: device names) or
//   {"multicolor": "port17:rgb:status", "order": ["red", "green", "blue"]}
// ("order", optional, gives the colour of each multi_intensity slot, "none" for a slot never
// lit; without it the device's multi_index says). A device name is one directory name under
// the LED-class root: never empty, ".", ".." or holding '/'. A device serves one LED only.
//
// Without a mapping file, devicesByName follows the kernel naming convention
// DEVICENAME:COLOUR:FUNCTION: DEVICENAME is the LED name with every '/' written as '_',
// compared case-insensitively; COLOUR a colour name of the table, or "multicolor" / "rgb" for a
// multicolour device (used only when no single-colour device matches). Where one LED has
// several devices of a colour, the first by name serves.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace SysfsLed {

// The colour flags that colour `name` lights (a flag or colour name, case-insensitive); 0 for
// a name that is no colour ("none", "white", "off").
unsigned colourMask(std::string_view name);

struct ColourDevice {
  std::string device;
  unsigned mask = 0;
  friend bool operator==(ColourDevice const&, ColourDevice const&) = default;
};

struct LedDevices {
  std::vector<ColourDevice> colours;
  std::string multicolour;      // a multicolour device, or ""
  std::vector<unsigned> order;  // the masks of its slots; empty: read from multi_index

  bool empty() const { return colours.empty() && multicolour.empty(); }
  // Every device name, in the order above.
  std::vector<std::string> deviceNames() const;
  friend bool operator==(LedDevices const&, LedDevices const&) = default;
};

// Which of `colours` light for the lit flags `lit`: a device whose whole mask is lit, the
// devices of more flags first, each flag lit by one device at most (an amber device, where
// there is one, lights for color1 and color2 instead of the green and the red ones).
std::vector<bool> litColourDevices(std::vector<ColourDevice> const& colours, unsigned lit);

class LedMap {
 public:
  // Raises std::invalid_argument naming what is wrong (and where) for anything but a valid
  // mapping; `source` names the text in the message (the file's path).
  static LedMap parse(std::string const& text, std::string const& source = "mapping");

  LedDevices const* find(std::string_view led) const;
  std::map<std::string, LedDevices, std::less<>> const& leds() const { return leds_; }

 private:
  std::map<std::string, LedDevices, std::less<>> leds_;
};

// The devices of `led` among the LED-class device names `names` by the kernel convention.
LedDevices devicesByName(std::string_view led, std::vector<std::string> const& names);

}  // namespace SysfsLed
