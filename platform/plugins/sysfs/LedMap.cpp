/*
 * Decides which devices light an LED, by two routes that both end in a LedDevices: LedMap::parse
 * builds a table from JSON text for find to look up, and devicesByName matches device names
 * against the LED's name. Both turn colour words into masks of four flags through colourMask.
 * litColourDevices then works on those masks to choose the single-colour devices to light. No file
 * is opened here: the text and the names are passed in.
 */
#include "platform/plugins/sysfs/LedMap.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/model/LightColour.h"

namespace SysfsLed {

namespace {

constexpr unsigned kAllFlags = 0xf;

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, and a plain char above 127
           // may be negative, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Unpacks a mask into the flags colourName looks at: mask 6 (binary 0110) sets color1 and color2
// and clears the other two.
Led::LightSetting settingOf(unsigned mask) {
  Led::LightSetting s;
  s.color0 = mask & 1u;
  s.color1 = (mask >> 1) & 1u;
  s.color2 = (mask >> 2) & 1u;
  s.color3 = (mask >> 3) & 1u;
  return s;
}

bool isMulticolourName(std::string_view colour) {
  return sameText(colour, "multicolor") || sameText(colour, "rgb");
}

void requireDeviceName(std::string const& device, std::string const& where) {
  // The length 2 keeps the NUL in the searched set. A JSON string can hold a NUL, and a path
  // passed on through c_str() would end there and name another file.
  if (device.empty() || device == "." || device == ".." ||
      device.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
    throw std::invalid_argument(where + ": \"" + device +
                                "\" is no device name (one directory name under the root)");
}

}  // namespace

// Flag names are tried before the colour table, and masks in rising order, so the lowest mask wins
// if names repeat. "color2" gives 1 << 2 = 4; "amber", the name of color1 with color2, gives 2 + 4
// = 6.
unsigned colourMask(std::string_view name) {
  for (int i = 0; i < 4; ++i)
    if (sameText(name, Led::colourFlagName(i))) return 1u << i;
  // The colour table names masks, not the reverse: find the mask whose name this is.
  for (unsigned mask = 1; mask <= kAllFlags; ++mask)
    if (sameText(name, Led::colourName(settingOf(mask)))) return mask;
  return 0;
}

std::vector<std::string> LedDevices::deviceNames() const {
  std::vector<std::string> names;
  for (auto const& c : colours) names.push_back(c.device);
  if (!multicolour.empty()) names.push_back(multicolour);
  return names;
}

// Goes greedily through the devices, largest mask first, and returns one entry per device in the
// caller's order. With green 2, red 4 and amber 6, lit 6 turns on amber alone, since it covers
// both flags; lit 2 turns on green alone, since amber's mask is not wholly lit. A lit flag that no
// device fits is passed over silently.
std::vector<bool> litColourDevices(std::vector<ColourDevice> const& colours, unsigned lit) {
  std::vector<std::size_t> byFlags(colours.size());
  for (std::size_t i = 0; i < byFlags.size(); ++i) byFlags[i] = i;
  // The sort is stable, so among masks of equal size that overlap, the device listed first wins.
  std::stable_sort(byFlags.begin(), byFlags.end(), [&](std::size_t a, std::size_t b) {
    return std::popcount(colours[a].mask) > std::popcount(colours[b].mask);
  });
  std::vector<bool> on(colours.size(), false);
  unsigned covered = 0;
  for (std::size_t i : byFlags) {
    unsigned const m = colours[i].mask;
    // A zero mask would pass the other two tests whatever is lit, so it is ruled out first.
    if (m != 0 && (m & lit) == m && (m & covered) == 0) {
      on[i] = true;
      covered |= m;
    }
  }
  return on;
}

// Stops with an exception at the first bad entry, so a caller gets a whole map or none. An empty
// object is valid and gives an empty map.
LedMap LedMap::parse(std::string const& text, std::string const& source) {
  using json = nlohmann::ordered_json;  // devices in the order the file gives them
  json doc;
  try {
    doc = json::parse(text);
  } catch (json::parse_error const& e) {
    throw std::invalid_argument(source + ": not valid JSON: " + e.what());
  }
  if (!doc.is_object())
    throw std::invalid_argument(source +
                                ": the mapping must be an object from LED name to its "
                                "devices");
  LedMap map;
  std::map<std::string, std::string> owner;  // device -> LED, so no device serves two LEDs
  for (auto const& [led, entry] : doc.items()) {
    std::string const where = source + ": LED \"" + led + "\"";
    if (!entry.is_object()) throw std::invalid_argument(where + ": its devices must be an object");
    LedDevices devs;
    // An empty "order" array leaves devs.order empty, so this flag is what shows that the key was
    // present.
    bool hasOrder = false;
    for (auto const& [key, value] : entry.items()) {
      if (key == "order") {
        if (!value.is_array())
          throw std::invalid_argument(where + ": \"order\" must be an array of colour names");
        for (auto const& slot : value) {
          if (!slot.is_string())
            throw std::invalid_argument(where + ": \"order\" must be an array of colour names");
          auto const name = slot.get<std::string>();
          unsigned const mask = colourMask(name);
          // Mask 0 stands both for an unlit slot and for an unknown word. Only the exact
          // lower-case "none" is let through, so a misspelt colour is reported.
          if (mask == 0 && name != "none")
            throw std::invalid_argument(where + ": \"" + name + "\" in \"order\" is no colour");
          devs.order.push_back(mask);
        }
        hasOrder = true;
        continue;
      }
      if (!value.is_string())
        throw std::invalid_argument(where + ": the device of \"" + key + "\" must be a string");
      auto const device = value.get<std::string>();
      requireDeviceName(device, where);
      // emplace inserts nothing when the device is already there, and `it` then points at the
      // earlier owner for the message. This also catches one device given twice within the same
      // LED.
      if (auto [it, fresh] = owner.emplace(device, led); !fresh)
        throw std::invalid_argument(where + ": device \"" + device + "\" already serves LED \"" +
                                    it->second + "\"");
      if (key == "multicolor") {
        devs.multicolour = device;
        continue;
      }
      unsigned const mask = colourMask(key);
      if (mask == 0)
        throw std::invalid_argument(where + ": \"" + key +
                                    "\" is neither a colour nor \"multicolor\" nor \"order\"");
      // Masks are compared, not words, so "color1" and "green", both mask 2, clash as two devices
      // for one colour.
      for (auto const& c : devs.colours)
        if (c.mask == mask)
          throw std::invalid_argument(where + ": two devices for \"" + key + "\"");
      devs.colours.push_back({device, mask});
    }
    // Keys may come in any order, so the rules on how they combine can only be checked after the
    // whole entry is read.
    if (!devs.multicolour.empty() && !devs.colours.empty())
      throw std::invalid_argument(where +
                                  ": either single-colour devices or one \"multicolor\" device");
    if (hasOrder && devs.multicolour.empty())
      throw std::invalid_argument(where + ": \"order\" belongs to a \"multicolor\" device");
    if (devs.empty()) throw std::invalid_argument(where + ": no device");
    map.leds_.emplace(led, std::move(devs));
  }
  return map;
}

// The pointer leads into the map itself, so it must not outlive it.
LedDevices const* LedMap::find(std::string_view led) const {
  auto it = leds_.find(led);
  return it == leds_.end() ? nullptr : &it->second;
}

// "Ethernet3/1" becomes "Ethernet3_1", which matches "ethernet3_1:green:status"; the part between
// the colons, "green", gives mask 2. Names without a colon or with an unknown colour are skipped.
LedDevices devicesByName(std::string_view led, std::vector<std::string> const& names) {
  std::string wanted(led);
  std::replace(wanted.begin(), wanted.end(), '/', '_');
  LedDevices devs;
  std::string multicolour;
  for (auto const& name : names) {
    auto const first = name.find(':');
    if (first == std::string::npos || !sameText(std::string_view(name).substr(0, first), wanted))
      continue;
    auto const second = name.find(':', first + 1);
    // Without a second colon the rest of the name is the colour. In "eth:green:status" the colons
    // are at 3 and 9, so the length is 9 - 3 - 1 = 5.
    auto const colour = std::string_view(name).substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (isMulticolourName(colour)) {
      if (multicolour.empty()) multicolour = name;
      continue;
    }
    unsigned const mask = colourMask(colour);
    if (mask == 0) continue;
    bool const taken = std::any_of(devs.colours.begin(), devs.colours.end(),
                                   [mask](ColourDevice const& c) { return c.mask == mask; });
    if (!taken) devs.colours.push_back({name, mask});
  }
  // Held back until now because a single-colour device may come later in the list; the result
  // never has both kinds.
  if (devs.colours.empty()) devs.multicolour = multicolour;
  return devs;
}

}  // namespace SysfsLed
