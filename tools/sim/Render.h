// The chassis front as a picture: every hardware LED as a lamp, with a legend.
//
//   std::string svg = renderChassis(lampViews(chassis, ""), RenderFormat::Svg);
//   RenderFormat f = renderFormatFor("front.html");   // Html
//
// Layout: lamps are grouped as show's class words group them (DeviceClasses.h), in that
// order, empty groups left out, names in natural order. Ports sit in one framed group per line
// card, <g class="card" data-ports="Ethernet3/">: the ports whose name begins with that prefix
// (up to the first '/'), kPortsPerRow to a row, each labelled under its lamp with the rest of
// its name ("1", or "1/2" for a sub-port), and the card's own LED (Linecard3 for Ethernet3/...)
// at the left of its ports instead of among the cards. A port without a '/' and every other
// lamp is labelled with its name, kLampsPerRow to a row.
//
// A lamp reads without colour vision: it is filled with its colour (Led::colourName) and
// carries that colour's letter (G green, R red, A amber, Y yellow, B blue, M any other mix; an
// off lamp is an empty ring). The mark around a lamp says which LED set it shows, by the set
// that won: none for the agent's "system" set, a ring when that setting flashes; a square for
// the lamp test (the set "lamptest"); a diamond for the "beacon" set, with four ticks when its
// entry is a locate (LampControl::locateSetting); a triangle for any other set. A mark is dashed
// when the lamp flashes. In HTML a flashing lamp also blinks at its rate, unless the reader
// asks for reduced motion. The legend, inside the SVG so both formats carry it, shows every
// letter and mark. Each lamp's <title> is the LED's name; its <desc> the lamp, the set and the
// setting's names and fields. Each lamp's group carries data-led, data-colour, data-set and
// data-mark (none, flashing, lamptest, beacon, locate, set).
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
