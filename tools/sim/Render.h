// The chassis front as a picture: every hardware LED as a labelled lamp.
//
//   std::string svg = renderChassis(chassis.lamps(), RenderFormat::Svg);
//   RenderFormat f = renderFormatFor("front.html");   // Html
//
// Lamps are grouped by device class, in this order: ports (one row per line card, i.e. per
// name up to its last '/', wrapping every kLampsPerRow), fans, power supplies, cards,
// aggregates, status, supervisor, then LEDs of no known class; empty groups are left out and
// names within a group sort naturally (Ethernet2 before Ethernet10). A lamp's colour follows
// its colour flags: color1 and color2 amber, color1 green, color2 red, color3 yellow, none
// dark. A flashing lamp (flashRate above 0) carries a dashed ring, and in HTML it blinks at
// its rate. Each lamp is labelled with its name and titled with its setting.
//
// The output is well-formed XML in both formats (the HTML is XHTML-compatible).
#pragma once

#include <string>
#include <vector>

#include "tools/sim/Chassis.h"

namespace Lumivar::Sim {

enum class RenderFormat { Svg, Html };

inline constexpr std::size_t kLampsPerRow = 12;

// Html for a file name ending in ".html", otherwise Svg.
RenderFormat renderFormatFor(std::string const& file);

std::string renderChassis(std::vector<Chassis::Lamp> const& lamps, RenderFormat format);

}  // namespace Lumivar::Sim
