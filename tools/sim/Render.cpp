#include "tools/sim/Render.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/model/LightColour.h"
#include "policy/LumivarUtils.h"
#include "tools/sim/NaturalOrder.h"
#include "tools/sim/SettingNames.h"

namespace Lumivar::Sim {
namespace {

constexpr int kMargin = 24;
constexpr int kPitch = 104;       // horizontal distance between lamps: room for a long label
constexpr int kRowHeight = 50;    // lamp and label
constexpr int kTitleHeight = 26;  // group title
constexpr int kRadius = 9;

struct Group {
  char const* title;
  std::uint16_t classes;  // device classes of its LEDs; 0 for the LEDs of no known class
};

constexpr Group kGroups[] = {
    {"Ports", devEthernet},
    {"Fans", devFan},
    {"Power supplies", devPowerSupply},
    {"Cards", devCard},
    {"Aggregates", devMultiFan | devMultiLineCard | devMultiFabricCard | devMultiPowerSupply},
    {"Status", devStatus},
    {"Supervisor", devActiveLocal | devActiveRemote},
    {"Other", 0},
};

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

// The fill of a lamp by its colour name (Led::colourName); a mix of flags is drawn white.
char const* fill(std::string const& colour) {
  if (colour == "green") return "#2ecc40";
  if (colour == "red") return "#e0312b";
  if (colour == "amber") return "#ffa500";
  if (colour == "yellow") return "#ffe21f";
  if (colour == "blue") return "#2f7df6";
  if (colour == "off") return "#2b2b2b";
  return "#f5f5f5";
}

// The rows of one group: ports by line card, everything else in one run; each wrapped.
std::vector<std::vector<Chassis::Lamp const*>> rowsOf(std::vector<Chassis::Lamp const*> lamps,
                                                      bool byCard) {
  std::sort(lamps.begin(), lamps.end(),
            [](auto const* a, auto const* b) { return naturalLess(a->name, b->name); });
  std::vector<std::vector<Chassis::Lamp const*>> rows;
  std::string currentCard;
  for (auto const* l : lamps) {
    auto slash = l->name.rfind('/');
    std::string card = byCard && slash != std::string::npos ? l->name.substr(0, slash) : "";
    if (rows.empty() || rows.back().size() == kLampsPerRow || card != currentCard)
      rows.emplace_back();
    currentCard = card;
    rows.back().push_back(l);
  }
  return rows;
}

struct Drawing {
  std::string svg;
  int width = 0;
  int height = 0;
};

Drawing draw(std::vector<Chassis::Lamp> const& lamps, RenderFormat format) {
  std::ostringstream body;
  int y = kMargin;
  std::size_t widest = 1;
  for (auto const& group : kGroups) {
    std::vector<Chassis::Lamp const*> members;
    for (auto const& l : lamps) {
      std::uint16_t cls = ledToDevice(Qor::Name(l.name));
      if (group.classes ? (cls & group.classes) != 0 : cls == 0) members.push_back(&l);
    }
    if (members.empty()) continue;
    body << "<g class=\"group\"><text class=\"group-title\" x=\"" << kMargin << "\" y=\"" << y + 16
         << "\" font-size=\"14\" fill=\"#cfd8dc\">" << escaped(group.title) << "</text>\n";
    y += kTitleHeight;
    for (auto const& row : rowsOf(members, group.classes == devEthernet)) {
      widest = std::max(widest, row.size());
      int x = kMargin + kPitch / 2;
      for (auto const* l : row) {
        auto const& s = l->setting;
        std::string const colour = Led::colourName(s);
        bool flashing = s.flashRate > 0;
        int cy = y + kRadius + 4;
        body << "<g class=\"lamp" << (flashing ? " flashing" : "") << "\" data-led=\""
             << escaped(l->name) << "\" data-colour=\"" << colour << "\">"
             << "<title>" << escaped(l->name + ": " + settingText(s) + " " + settingFields(s))
             << "</title>";
        body << "<circle class=\"light\" cx=\"" << x << "\" cy=\"" << cy << "\" r=\"" << kRadius
             << "\" fill=\"" << fill(colour) << "\" stroke=\"#607d8b\" stroke-width=\"1\"";
        if (flashing && format == RenderFormat::Html) {
          double period = std::clamp(1.0 / s.flashRate, 0.1, 10.0);
          body << " style=\"animation-duration: " << period << "s\"";
        }
        body << "/>";
        if (flashing)
          body << "<circle class=\"flash-mark\" cx=\"" << x << "\" cy=\"" << cy << "\" r=\""
               << kRadius + 4 << "\" fill=\"none\" stroke=\"" << fill(colour)
               << "\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\"/>";
        body << "<text x=\"" << x << "\" y=\"" << cy + kRadius + 16
             << "\" text-anchor=\"middle\" font-size=\"10\" fill=\"#eceff1\">" << escaped(l->name)
             << "</text></g>\n";
        x += kPitch;
      }
      y += kRowHeight;
    }
    body << "</g>\n";
  }
  if (lamps.empty()) {
    body << "<text x=\"" << kMargin << "\" y=\"" << y + 16
         << "\" font-size=\"14\" fill=\"#cfd8dc\">No hardware LEDs</text>\n";
    y += kTitleHeight;
  }
  Drawing d;
  d.width = 2 * kMargin + static_cast<int>(widest) * kPitch;
  d.height = y + kMargin;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << d.width << "\" height=\""
      << d.height << "\" viewBox=\"0 0 " << d.width << ' ' << d.height
      << "\" font-family=\"sans-serif\">\n"
      << "<title>Chassis front: " << lamps.size() << " LEDs</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#1b1f24\"/>\n"
      << body.str() << "</svg>\n";
  d.svg = svg.str();
  return d;
}

}  // namespace

RenderFormat renderFormatFor(std::string const& file) {
  return file.ends_with(".html") ? RenderFormat::Html : RenderFormat::Svg;
}

std::string renderChassis(std::vector<Chassis::Lamp> const& lamps, RenderFormat format) {
  Drawing d = draw(lamps, format);
  if (format == RenderFormat::Svg) return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + d.svg;
  return "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
         "<head>\n<meta charset=\"utf-8\"/>\n<title>Chassis front</title>\n"
         "<style>\n"
         "body { background: #111417; color: #eceff1; font-family: sans-serif; }\n"
         "@keyframes blink { 0%, 49% { opacity: 1; } 50%, 100% { opacity: 0.15; } }\n"
         ".flashing .light { animation: blink 1s step-end infinite; }\n"
         "</style>\n</head>\n<body>\n<h1>Chassis front</h1>\n" +
         d.svg +
         "<p>Lamps: green color1, red color2, amber both, yellow color3, dark none; a dashed "
         "ring marks a flashing lamp.</p>\n</body>\n</html>\n";
}

}  // namespace Lumivar::Sim
