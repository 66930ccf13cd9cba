/*
 * Packs the four colour flags of a light setting into a four-bit mask and matches it against the
 * mixes that have a name of their own.
 */
#include "platform/model/LightColour.h"

namespace Led {

namespace {
constexpr char const* kFlagNames[] = {"color0", "color1", "color2", "color3"};
}

// The mask wraps an index outside 0 to 3 into the table: 5 gives "color1".
char const* colourFlagName(int index) { return kFlagNames[index & 3]; }

bool colourFlagLit(LightSetting const& s, int index) {
  switch (index) {
    case 0:
      return s.color0 != 0;
    case 1:
      return s.color1 != 0;
    case 2:
      return s.color2 != 0;
    case 3:
      return s.color3 != 0;
    default:
      return false;
  }
}

std::string colourName(LightSetting const& s) {
  unsigned lit = 0;
  for (int i = 0; i < 4; ++i) lit |= colourFlagLit(s, i) ? 1u << i : 0u;
  switch (lit) {
    case 0b0000:
      return "off";
    case 0b0010:
      return "green";
    case 0b0100:
      return "red";
    case 0b0110:
      return "amber";
    case 0b1000:
      return "yellow";
    case 0b0001:
      return "blue";
    default:
      break;
  }
  // Flags 0 and 3 make 0b1001, which no case matches, so the loop builds "color0+color3".
  std::string name;
  for (int i = 0; i < 4; ++i) {
    if (!(lit & (1u << i))) continue;
    if (!name.empty()) name += '+';
    name += kFlagNames[i];
  }
  return name;
}

}  // namespace Led
