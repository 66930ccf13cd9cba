/*
 * Draws the chassis front as one SVG picture, alone or inside an HTML page. draw() sorts the
 * lamps, goes through the device class groups and hands each to drawRun, or to drawPorts for
 * Ethernet, and adds a legend; all of them draw single lamps through drawLamp. They share a
 * Drawing, whose y moves down as rows are finished and whose width grows with the widest row. The
 * picture's size is known only after the last row, so the body is collected first and the svg
 * element is written around it.
 */
#include "tools/sim/Render.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/model/LightColour.h"
#include "policy/LumivarUtils.h"
#include "tools/sim/DeviceClasses.h"
#include "tools/sim/LampControl.h"
#include "tools/sim/NaturalOrder.h"
#include "tools/sim/SettingNames.h"

namespace Lumivar::Sim {
namespace {

constexpr int kMargin = 24;
constexpr int kPitch = 104;       // between lamps labelled with a name
constexpr int kPortPitch = 46;    // between ports labelled with a number
constexpr int kCaption = 110;     // room for a legend row's caption, left of its lamps
// The tallest mark has to fit above the centre: the triangle's tip lies 23 up and the locate ticks
// end 21 up.
constexpr int kLampY = 24;        // a row's top to its lamps' centre, room for the marks
constexpr int kLabelY = 30;       // a lamp's centre to its label's baseline
constexpr int kRowHeight = 64;    // lamp, marks and label
constexpr int kTitleHeight = 26;  // group title
constexpr int kRadius = 9;        // the lamp
constexpr int kMark = 14;         // a ring's radius, half a square's side
// The diamond's sides pass about 12 from the centre (17 divided by the root of 2), clear of the
// lamp's radius of 9.
constexpr int kDiamond = 17;      // half a diamond's diagonal
constexpr int kCardPad = 10;      // inside a card's frame
constexpr int kCardTitle = 22;    // a card's title line, inside its frame
constexpr int kCardColumn = 90;   // the card's own LED, left of its ports
constexpr int kCardGap = 8;       // between card frames

// Names of the sets whose lamps get a mark of their own (LampControl's and the agent's).
constexpr char kSystemSet[] = "system";
// Has to be spelled as in LampControl.cpp, which keeps its own constant; if the two differ, a lamp
// test is drawn with the triangle of an unknown set.
constexpr char kLampTestSet[] = "lamptest";
constexpr char kBeaconSet[] = "beacon";

// Makes text fit for both element content and quoted attributes. It goes through the input once,
// so the ampersands it writes are not escaped again; text escaped twice by a caller would show its
// entities.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct Look {
  char const* fill;
  char const* letter;  // "" for an off lamp: an empty ring
  char const* ink;     // the letter's colour on that fill
};

// How a lamp is drawn, by its colour's name in the one colour table (Led::colourName); any
// mix of flags without a name of its own is white, M.
Look lookOf(std::string const& colour) {
  static std::map<std::string, Look, std::less<>> const looks = {
      {"green", {"#2ecc40", "G", "#0b2e10"}}, {"red", {"#e0312b", "R", "#ffffff"}},
      {"amber", {"#ffa500", "A", "#3d2700"}}, {"yellow", {"#ffe21f", "Y", "#3d3500"}},
      {"blue", {"#2f7df6", "B", "#ffffff"}},  {"off", {"#263238", "", "#eceff1"}},
  };
  auto it = looks.find(colour);
  return it != looks.end() ? it->second : Look{"#f5f5f5", "M", "#202020"};
}

// Which LED set a lamp shows, as its mark draws it.
enum class Mark { None, Flashing, LampTest, Beacon, Locate, OtherSet };

// The set decides first, and the setting only refines the answer. Flashing has a mark of its own
// only in the system set; for the others drawMark shows it by dashes.
Mark markOf(LampView const& l) {
  bool const flashing = l.setting.flashRate > 0;
  if (!l.set) return Mark::None;  // nothing decides it now (before start)
  if (*l.set == kSystemSet) return flashing ? Mark::Flashing : Mark::None;
  if (*l.set == kLampTestSet) return Mark::LampTest;
  // A locate is told from other beacon entries by its setting alone, so any beacon entry equal to
  // locateSetting() is drawn as one.
  if (*l.set == kBeaconSet)
    return l.setting == LampControl::locateSetting() ? Mark::Locate : Mark::Beacon;
  return Mark::OtherSet;
}

// These words go into the data-mark attribute, and OtherSet becomes "set" there.
char const* markName(Mark m) {
  switch (m) {
    case Mark::None:
      return "none";
    case Mark::Flashing:
      return "flashing";
    case Mark::LampTest:
      return "lamptest";
    case Mark::Beacon:
      return "beacon";
    case Mark::Locate:
      return "locate";
    case Mark::OtherSet:
      return "set";
  }
  return "none";
}

// The outline around a lamp at (x, cy) for `mark`, dashed when the lamp flashes.
void drawMark(std::ostream& out, Mark mark, bool flashing, int x, int cy) {
  // Fill is "none" because the mark is drawn after the lamp and would otherwise cover it.
  std::string const stroke = std::string(" fill=\"none\" stroke=\"#eceff1\" stroke-width=\"1.5\"") +
                             (flashing ? " stroke-dasharray=\"3 2\"" : "");
  std::string const dashed = flashing ? " dashed" : "";
  switch (mark) {
    case Mark::None:
      return;
    case Mark::Flashing:
      out << "<circle class=\"mark ring" << dashed << "\" cx=\"" << x << "\" cy=\"" << cy
          << "\" r=\"" << kMark << '"' << stroke << "/>";
      return;
    case Mark::LampTest:
      out << "<rect class=\"mark square" << dashed << "\" x=\"" << x - kMark << "\" y=\""
          << cy - kMark << "\" width=\"" << 2 * kMark << "\" height=\"" << 2 * kMark << '"'
          << stroke << "/>";
      return;
    case Mark::Beacon:
    case Mark::Locate: {
      int const d = kDiamond;
      out << "<polygon class=\"mark diamond" << dashed << "\" points=\"" << x << ',' << cy - d
          << ' ' << x + d << ',' << cy << ' ' << x << ',' << cy + d << ' ' << x - d << ',' << cy
          << '"' << stroke << "/>";
      if (mark == Mark::Locate) {
        // Four ticks off the diamond's points: cross-hairs on the LED asked for.
        int const t = d + 4;
        // Each tick starts at a corner of the diamond and runs 4 outwards, from 17 to 21 off the
        // centre.
        out << "<path class=\"mark ticks\" d=\"M" << x << ',' << cy - d << "V" << cy - t << "M" << x
            << ',' << cy + d << "V" << cy + t << "M" << x - d << ',' << cy << "H" << x - t << "M"
            << x + d << ',' << cy << "H" << x + t
            << "\" fill=\"none\" stroke=\"#eceff1\" stroke-width=\"2\"/>";
      }
      return;
    }
    case Mark::OtherSet:
      // The tip is 23 above the centre and the base 12 below it, which puts the triangle's middle
      // about on the lamp.
      out << "<polygon class=\"mark triangle" << dashed << "\" points=\"" << x << ',' << cy - 23
          << ' ' << x + 20 << ',' << cy + 12 << ' ' << x - 20 << ',' << cy + 12 << '"' << stroke
          << "/>";
      return;
  }
}

// One lamp at (x, cy) with `label` under it. A legend sample names no LED.
void drawLamp(std::ostream& out, LampView const& l, int x, int cy, std::string const& label,
              RenderFormat format, bool sample = false) {
  auto const& s = l.setting;
  // This one name selects the fill and the letter and is also written as data-colour, so the three
  // agree.
  std::string const colour = Led::colourName(s);
  Look const look = lookOf(colour);
  Mark const mark = markOf(l);
  bool const flashing = s.flashRate > 0;
  out << "<g class=\"lamp" << (sample ? " sample" : "") << (flashing ? " flashing" : "") << '"';
  if (!sample) out << " data-led=\"" << escaped(l.name) << '"';
  out << " data-colour=\"" << colour << "\" data-set=\"" << escaped(l.set ? *l.set : "-")
      << "\" data-mark=\"" << markName(mark) << "\">";
  if (!sample) {
    // The set may be absent, and then the priority means nothing and is left out of the
    // description.
    std::string set = l.set ? "set " + *l.set + " (priority " + std::to_string(l.priority) + ")"
                            : "no set decides it now";
    out << "<title>" << escaped(l.name) << "</title><desc>"
        << escaped(lampText(s) + "; " + set + "; " + settingText(s) + " " + settingFields(s))
        << "</desc>";
  }
  out << "<circle class=\"light\" cx=\"" << x << "\" cy=\"" << cy << "\" r=\"" << kRadius
      << "\" fill=\"" << look.fill << "\" stroke=\"#90a4ae\" stroke-width=\"1\"";
  if (flashing && format == RenderFormat::Html) {
    // One blink lasts 1 / flashRate seconds: a rate of 2 gives 0.5s. The clamp holds extreme rates
    // to periods between 0.1s and 10s. The inline value overrides the 1s in the page's style
    // sheet.
    double period = std::clamp(1.0 / s.flashRate, 0.1, 10.0);
    out << " style=\"animation-duration: " << period << "s\"";
  }
  out << "/>";
  if (*look.letter)
    out << "<text class=\"letter\" x=\"" << x << "\" y=\"" << cy + 4
        << "\" text-anchor=\"middle\" font-size=\"11\" font-weight=\"bold\" fill=\"" << look.ink
        << "\">" << look.letter << "</text>";
  drawMark(out, mark, flashing, x, cy);
  out << "<text class=\"label\" x=\"" << x << "\" y=\"" << cy + kLabelY
      << "\" text-anchor=\"middle\" font-size=\"10\" fill=\"#eceff1\">" << escaped(label)
      << "</text></g>\n";
}

// The picture under construction: y is the top of the next row and width the right edge of the
// widest row so far. Whatever draws a row must move y past it, or the next row lands on top.
struct Drawing {
  std::ostringstream body;
  int y = kMargin;
  int width = 0;

  void title(std::string const& text) {
    body << "<text class=\"group-title\" x=\"" << kMargin << "\" y=\"" << y + 16
         << "\" font-size=\"14\" fill=\"#cfd8dc\">" << escaped(text) << "</text>\n";
    y += kTitleHeight;
  }
  // `x` is the right edge of the finished row, not the centre of its last lamp.
  void rowEnd(int x) {
    width = std::max(width, x);
    y += kRowHeight;
  }
};

// Draws lamps in rows of at most kLampsPerRow, in the order given. An empty list draws nothing and
// leaves y where it was.
void drawRun(Drawing& d, std::vector<LampView const*> const& lamps, RenderFormat format) {
  for (std::size_t start = 0; start < lamps.size(); start += kLampsPerRow) {
    int x = kMargin;
    for (std::size_t i = start; i < std::min(lamps.size(), start + kLampsPerRow); ++i) {
      drawLamp(d.body, *lamps[i], x + kPitch / 2, d.y + kLampY, lamps[i]->name, format);
      x += kPitch;
    }
    d.rowEnd(x);
  }
}

// The card a port belongs to: its name up to the first '/' ("Ethernet3/"), or "" for none.
std::string cardPrefix(std::string const& port) {
  // The slash stays in the prefix: cardLed counts on it, and cutting the prefix off a port's name
  // leaves just the number for the label.
  auto slash = port.find('/');
  return slash == std::string::npos ? "" : port.substr(0, slash + 1);
}

// The line card's own LED for ports "Ethernet<N>/": "Linecard<N>", or "" when the prefix
// carries no card number.
std::string cardLed(std::string const& prefix) {
  std::string const head = "Ethernet";
  if (!prefix.starts_with(head)) return "";
  // The last 1 drops the slash: "Ethernet12/" has 11 characters, so 11 - 8 - 1 = 2 of them are
  // taken from position 8, giving "12" and so "Linecard12". "Ethernet/" leaves no number and gives
  // "".
  std::string const number = prefix.substr(head.size(), prefix.size() - head.size() - 1);
  bool digits = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
  return digits ? "Linecard" + number : "";
}

// Ports in one framed group per line card, the card's LED at the left of its ports; ports
// without a card in a run of their own after them. Returns the card LEDs drawn so.
std::set<std::string> drawPorts(Drawing& d, std::vector<LampView const*> const& ports,
                                std::map<std::string, LampView const*> const& byName,
                                RenderFormat format) {
  // A vector rather than a map, so that cards stay in the order in which their first port comes.
  // The ports arrive in natural order, which puts Ethernet2/ before Ethernet10/; a map would sort
  // them the other way round.
  std::vector<std::pair<std::string, std::vector<LampView const*>>> cards;
  std::vector<LampView const*> loose;
  for (auto const* l : ports) {
    std::string prefix = cardPrefix(l->name);
    if (prefix.empty()) {
      loose.push_back(l);
      continue;
    }
    auto it = std::find_if(cards.begin(), cards.end(),
                           [&](auto const& card) { return card.first == prefix; });
    if (it == cards.end()) it = cards.insert(cards.end(), {prefix, {}});
    it->second.push_back(l);
  }
  // The fullest row of any card sets the width of all frames, so they line up. With 4 ports in it
  // the frame is 10 + 90 + 4 * 46 + 10 = 294 wide.
  std::size_t widest = 0;
  for (auto const& [prefix, members] : cards)
    widest = std::max(widest, std::min(members.size(), kPortsPerRow));
  int const portsX = kMargin + kCardPad + kCardColumn;
  int const frameWidth = kCardPad + kCardColumn + int(widest) * kPortPitch + kCardPad;

  std::set<std::string> cardsDrawn;
  for (auto const& [prefix, members] : cards) {
    // Rounded up, so a partly filled last row still gets its full height in the frame. The frame
    // is written before its lamps, hence the count in advance.
    int const rows = int((members.size() + kPortsPerRow - 1) / kPortsPerRow);
    int const top = d.y;
    int const height = kCardTitle + rows * kRowHeight;
    // When no LED in byName has the name that cardLed gives, the frame is still drawn, with an
    // empty data-card and no lamp at its left.
    auto card = byName.find(cardLed(prefix));
    d.body << "<g class=\"card\" data-ports=\"" << escaped(prefix) << "\" data-card=\""
           << escaped(card != byName.end() ? card->first : "") << "\">\n"
           << "<rect class=\"card-frame\" x=\"" << kMargin << "\" y=\"" << top << "\" width=\""
           << frameWidth << "\" height=\"" << height
           << "\" rx=\"6\" fill=\"#242a31\" stroke=\"#546e7a\" stroke-width=\"1\"/>\n"
           << "<text class=\"card-title\" x=\"" << kMargin + kCardPad << "\" y=\"" << top + 16
           << "\" font-size=\"12\" fill=\"#cfd8dc\">" << escaped(prefix) << "</text>\n"
           << "<line class=\"card-rule\" x1=\"" << portsX << "\" y1=\"" << top + kCardTitle
           << "\" x2=\"" << portsX << "\" y2=\"" << top + height - 8
           << "\" stroke=\"#546e7a\" stroke-width=\"1\" stroke-dasharray=\"2 3\"/>\n";
    d.y += kCardTitle;
    if (card != byName.end()) {
      drawLamp(d.body, *card->second, kMargin + kCardPad + kCardColumn / 2, d.y + kLampY,
               card->first, format);
      cardsDrawn.insert(card->first);
    }
    for (std::size_t start = 0; start < members.size(); start += kPortsPerRow) {
      int x = portsX;
      for (std::size_t i = start; i < std::min(members.size(), start + kPortsPerRow); ++i) {
        auto const* l = members[i];
        // "Ethernet3/1" in the frame "Ethernet3/" is labelled "1". A port named just "Ethernet3/"
        // would have an empty label, so it shows its whole name.
        std::string label = l->name.substr(prefix.size());
        drawLamp(d.body, *l, x + kPortPitch / 2, d.y + kLampY, label.empty() ? l->name : label,
                 format);
        x += kPortPitch;
      }
      d.y += kRowHeight;
    }
    d.body << "</g>\n";
    d.width = std::max(d.width, kMargin + frameWidth);
    d.y += kCardGap;
  }
  // Loose ports come after the frames with their full names, at the wider pitch of ordinary lamps.
  drawRun(d, loose, format);
  return cardsDrawn;
}

// Builds a setting from the four colour flags in order. As the legend uses them, color0 is blue,
// color1 green, color2 red and color3 yellow, and amber is green and red together.
Led::LightSetting lit(int c0, int c1, int c2, int c3, double flash = 0) {
  Led::LightSetting s;
  s.color0 = static_cast<std::uint8_t>(c0);
  s.color1 = static_cast<std::uint8_t>(c1);
  s.color2 = static_cast<std::uint8_t>(c2);
  s.color3 = static_cast<std::uint8_t>(c3);
  s.flashRate = flash;
  return s;
}

// Draws its samples with drawLamp itself, so the legend follows any change to fills, letters or
// marks. What has to be kept up by hand is the table: a new mark or colour needs a row entry here.
void drawLegend(Drawing& d, RenderFormat format) {
  d.body << "<g class=\"legend\">\n";
  d.title("Legend");
  struct Sample {
    char const* text;
    Led::LightSetting setting;
    char const* set;
  };
  struct Row {
    char const* caption;
    std::vector<Sample> samples;
  };
  Led::LightSetting const green = lit(0, 1, 0, 0);
  Row const rows[] = {
      {"Colour",
       {{"green", green, kSystemSet},
        {"red", lit(0, 0, 1, 0), kSystemSet},
        {"amber", lit(0, 1, 1, 0), kSystemSet},
        {"yellow", lit(0, 0, 0, 1), kSystemSet},
        {"blue", lit(1, 0, 0, 0), kSystemSet},
        {"other mix", lit(1, 0, 0, 1), kSystemSet},
        {"off", lit(0, 0, 0, 0), kSystemSet}}},
      {"Set that won",
       {{"system", green, kSystemSet},
        {"system, flashing", lit(0, 1, 0, 0, 1), kSystemSet},
        {"lamp test", LampControl::lampTestSetting(), kLampTestSet},
        {"beacon", green, kBeaconSet},
        {"beacon, flashing", lit(0, 1, 0, 0, 1), kBeaconSet},
        {"locate", LampControl::locateSetting(), kBeaconSet},
        {"another set", green, "other"}}},
  };
  for (auto const& row : rows) {
    int const cy = d.y + kLampY;
    d.body << "<text class=\"caption\" x=\"" << kMargin << "\" y=\"" << cy + 4
           << "\" font-size=\"12\" fill=\"#cfd8dc\">" << row.caption << "</text>\n";
    int x = kMargin + kCaption;
    for (auto const& s : row.samples) {
      // The sample's text serves as the lamp's name, but drawLamp leaves out data-led and the
      // tooltip for samples, so a search for LEDs in the picture does not find them.
      LampView lamp{s.text, 0, s.setting, std::string(s.set), 0, std::nullopt};
      drawLamp(d.body, lamp, x + kPitch / 2, cy, s.text, format, true);
      x += kPitch;
    }
    d.rowEnd(x);
  }
  d.body << "<text class=\"note\" x=\"" << kMargin << "\" y=\"" << d.y + 8
         << "\" font-size=\"11\" fill=\"#cfd8dc\">A dashed mark: the lamp flashes. "
            "Point at a lamp for its LED's name.</text>\n";
  d.y += 16;
  d.body << "</g>\n";
}

std::string draw(std::vector<LampView> const& lamps, RenderFormat format) {
  // Both collections point into `lamps`, which stays unchanged while they are in use.
  std::vector<LampView const*> sorted;
  std::map<std::string, LampView const*> byName;
  for (auto const& l : lamps) {
    sorted.push_back(&l);
    // If a name occurs twice, emplace keeps the first lamp for the lookup; both are still in
    // `sorted`.
    byName.emplace(l.name, &l);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](auto const* a, auto const* b) { return naturalLess(a->name, b->name); });
  Drawing d;
  // Card LEDs already drawn beside their ports, to be left out of their own group. This works only
  // for groups that classGroups() gives after the Ethernet one; a card group placed before it
  // would show those LEDs twice.
  std::set<std::string> besidePorts;
  for (auto const& group : classGroups()) {
    std::vector<LampView const*> members;
    for (auto const* l : sorted)
      if (inGroup(group, l->deviceClass) && !besidePorts.count(l->name)) members.push_back(l);
    // A group whose LEDs were all drawn beside ports, or that has none, gets no title either.
    if (members.empty()) continue;
    d.body << "<g class=\"group\" data-group=\"" << group.word << "\">\n";
    d.title(std::string(group.title));
    if (group.mask == devEthernet)
      besidePorts = drawPorts(d, members, byName, format);
    else
      drawRun(d, members, format);
    d.body << "</g>\n";
  }
  if (lamps.empty()) d.title("No hardware LEDs");
  drawLegend(d, format);
  // Read after the legend, which therefore sets the least width: its rows of 7 samples end at 24 +
  // 110 + 7 * 104 = 862, so the picture is at least 886 wide.
  int const width = d.width + kMargin;
  int const height = d.y + kMargin;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\">\n"
      << "<title>Chassis front: " << lamps.size() << " LEDs</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#1b1f24\"/>\n"
      << d.body.str() << "</svg>\n";
  return svg.str();
}

}  // namespace

// The comparison is exact: "front.HTML" or a name without an ending gives SVG.
RenderFormat renderFormatFor(std::string const& file) {
  return file.ends_with(".html") ? RenderFormat::Html : RenderFormat::Svg;
}

std::string renderChassis(std::vector<LampView> const& lamps, RenderFormat format) {
  std::string const svg = draw(lamps, format);
  // The XML declaration may stand only at the very start of a document, so it is added for a lone
  // SVG and left out when the picture sits inside the page.
  if (format == RenderFormat::Svg) return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg;
  // The style rules rely on the "flashing" and "light" classes that drawLamp writes. Where reduced
  // motion is asked for, lamps stay still and the dashed marks alone show flashing.
  return "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
         "<head>\n<meta charset=\"utf-8\"/>\n<title>Chassis front</title>\n"
         "<style>\n"
         "body { background: #111417; color: #eceff1; font-family: sans-serif; }\n"
         "@keyframes blink { 0%, 49% { opacity: 1; } 50%, 100% { opacity: 0.15; } }\n"
         ".flashing .light { animation: blink 1s step-end infinite; }\n"
         "@media (prefers-reduced-motion: reduce) { .flashing .light { animation: none; } }\n"
         "</style>\n</head>\n<body>\n<h1>Chassis front</h1>\n" +
         svg + "</body>\n</html>\n";
}

}  // namespace Lumivar::Sim
