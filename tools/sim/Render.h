// The chassis front as a picture: every hardware LED as a lamp, with a legend.
//
//   std::string svg = renderChassis(lampViews(chassis, ""), RenderFormat::Svg);
//   RenderFormat f = renderFormatFor("front.html");   // Html
//
// Layout: lamps are grouped as show's class words group them (DeviceClasses.h), in that
// order, empty groups left out, names in natural order. Ports come one row per line card (the
// name up to its last '/', wrapping every kPortsPerRow), titled with that prefix, each port
// labelled with its number; the card's own LED (Linecard<N> for Ethernet<N>/...) is drawn at
// the start of its ports' row instead of among the cards. Every other lamp is labelled with its
// name, kLampsPerRow to a row.
//
// A lamp reads without colour vision: it is filled with its colour (Led::colourName) and
// carries that colour's letter (G green, R red, A amber, Y yellow, B blue, M any other mix; an
// off lamp is an empty ring). Marks around a lamp say why it shows what it shows: a dashed
// ring for a flashing setting of the policy, a square for the lamp test (the set "lamptest"),
// a diamond for the beacon set, with an L when the beacon entry is a locate. In HTML a
// flashing lamp blinks at its rate. The legend, inside the SVG, explains letters and marks.
// Each lamp's title is the LED's name; its description the setting, the set and its names.
//
// The output is well-formed XML in both formats (the HTML is XHTML-compatible).
#pragma once

#include <string>
#include <vector>

#include "tools/sim/Show.h"

namespace Lumivar::Sim {

enum class RenderFormat { Svg, Html };

inline constexpr std::size_t kLampsPerRow = 12;
inline constexpr std::size_t kPortsPerRow = 16;

// Html for a file name ending in ".html", otherwise Svg.
RenderFormat renderFormatFor(std::string const& file);

std::string renderChassis(std::vector<LampView> const& lamps, RenderFormat format);

}  // namespace Lumivar::Sim
