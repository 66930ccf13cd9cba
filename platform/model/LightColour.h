// The colour a person sees on a lamp lit with a Led::LightSetting, by name.
//
//   Led::colourName(s);   // "off", "green", "red", "amber", "yellow", "blue" or "color0+color3"
//
// One table for every place that names a lamp's colour (the simulator's show and render, the
// daemon's published status, the LED plugins' colour devices), so they never disagree:
//   no flag lit             off
//   color1 alone            green
//   color2 alone            red
//   color1 and color2       amber
//   color3 alone            yellow
//   color0 alone            blue
//   any other mix           the lit flags joined by '+', in flag order ("color0+color3")
// A flag counts as lit when it is non-zero. Flashing is not part of the colour.
#pragma once

#include <string>

#include "platform/model/LightSetting.h"

namespace Led {

std::string colourName(LightSetting const& s);

// The name of colour flag `index` (0 to 3): "color0".."color3".
char const* colourFlagName(int index);

// Whether flag `index` (0 to 3) of `s` is lit.
bool colourFlagLit(LightSetting const& s, int index);

}  // namespace Led
