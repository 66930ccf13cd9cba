#include "tools/sim/Render.h"

#include <algorithm>
#include <cctype>
#include <map>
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
constexpr int kPortPitch = 40;    // between ports labelled with a number
constexpr int kRowTitle = 110;    // room for a port row's title, left of its lamps
constexpr int kRowHeight = 54;    // lamp, marks and label
constexpr int kTitleHeight = 26;  // group title
constexpr int kRadius = 9;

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

// How a lamp of colour name `colour` (Led::colourName) is drawn; a mix of flags is white, M.
Look lookOf(std::string const& colour) {
  if (colour == "green") return {"#2ecc40", "G", "#0b2e10"};
  if (colour == "red") return {"#e0312b", "R", "#ffffff"};
  if (colour == "amber") return {"#ffa500", "A", "#3d2700"};
  if (colour == "yellow") return {"#ffe21f", "Y", "#3d3500"};
  if (colour == "blue") return {"#2f7df6", "B", "#ffffff"};
  if (colour == "off") return {"#2b2b2b", "", "#eceff1"};
  return {"#f5f5f5", "M", "#202020"};
}

enum class Mark { None, LampTest, Beacon, Locate };

Mark markOf(LampView const& l) {
  if (!l.set) return Mark::None;
  if (*l.set == "lamptest") return Mark::LampTest;
  if (*l.set == "beacon")
    return l.setting == LampControl::locateSetting() ? Mark::Locate : Mark::Beacon;
  return Mark::None;
}

// One lamp at (x, cy) with `label` under it.
void drawLamp(std::ostream& out, LampView const& l, int x, int cy, std::string const& label,
              RenderFormat format) {
  auto const& s = l.setting;
  std::string const colour = Led::colourName(s);
  Look const look = lookOf(colour);
  Mark const mark = markOf(l);
  // A flashing setting of the policy; the lamp test and the beacon have marks of their own.
  bool const flashing = s.flashRate > 0;
  bool const policyFlash = flashing && mark == Mark::None;
  char const* markName = mark == Mark::LampTest ? "lamptest"
                         : mark == Mark::Beacon ? "beacon"
                         : mark == Mark::Locate ? "locate"
                                                : "none";
  out << "<g class=\"lamp" << (flashing ? " flashing" : "") << "\" data-led=\"" << escaped(l.name)
      << "\" data-colour=\"" << colour << "\" data-set=\"" << escaped(l.set ? *l.set : "-")
      << "\" data-mark=\"" << markName << "\">"
      << "<title>" << escaped(l.name) << "</title><desc>"
      << escaped(lampText(s) + "; " + (l.set ? "set " + *l.set : "no set") + "; " + settingText(s) +
                 " " + settingFields(s))
      << "</desc>";
  out << "<circle class=\"light\" cx=\"" << x << "\" cy=\"" << cy << "\" r=\"" << kRadius
      << "\" fill=\"" << look.fill << "\" stroke=\"#90a4ae\" stroke-width=\"1\"";
  if (flashing && format == RenderFormat::Html) {
    double period = std::clamp(1.0 / s.flashRate, 0.1, 10.0);
    out << " style=\"animation-duration: " << period << "s\"";
  }
  out << "/>";
  if (*look.letter)
    out << "<text class=\"letter\" x=\"" << x << "\" y=\"" << cy + 4
        << "\" text-anchor=\"middle\" font-size=\"11\" font-weight=\"bold\" fill=\"" << look.ink
        << "\">" << look.letter << "</text>";
  int const r = kRadius + 5;
  if (policyFlash)
    out << "<circle class=\"flash-mark\" cx=\"" << x << "\" cy=\"" << cy << "\" r=\"" << r
        << "\" fill=\"none\" stroke=\"#eceff1\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\"/>";
  if (mark == Mark::LampTest)
    out << "<rect class=\"lamptest-mark\" x=\"" << x - r << "\" y=\"" << cy - r << "\" width=\""
        << 2 * r << "\" height=\"" << 2 * r
        << "\" fill=\"none\" stroke=\"#eceff1\" stroke-width=\"1.5\"/>";
  if (mark == Mark::Beacon || mark == Mark::Locate) {
    int const d = r + 3;
    out << "<polygon class=\"beacon-mark\" points=\"" << x << ',' << cy - d << ' ' << x + d << ','
        << cy << ' ' << x << ',' << cy + d << ' ' << x - d << ',' << cy
        << "\" fill=\"none\" stroke=\"#eceff1\" stroke-width=\"1.5\"/>";
    if (mark == Mark::Locate)
      out << "<text class=\"locate-mark\" x=\"" << x + d << "\" y=\"" << cy - d + 4
          << "\" font-size=\"9\" font-weight=\"bold\" fill=\"#eceff1\">L</text>";
  }
  out << "<text class=\"label\" x=\"" << x << "\" y=\"" << cy + kRadius + 20
      << "\" text-anchor=\"middle\" font-size=\"10\" fill=\"#eceff1\">" << escaped(label)
      << "</text></g>\n";
}

// The number of the line card a port row belongs to: the digits that end "Ethernet3".
std::string cardNumber(std::string const& prefix) {
  std::size_t i = prefix.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(prefix[i - 1]))) --i;
  return prefix.substr(i);
}

struct Drawing {
  std::ostringstream body;
  int y = kMargin;
  int width = 0;

  void title(std::string const& text) {
    body << "<text class=\"group-title\" x=\"" << kMargin << "\" y=\"" << y + 16
         << "\" font-size=\"14\" fill=\"#cfd8dc\">" << escaped(text) << "</text>\n";
    y += kTitleHeight;
  }
  void rowEnd(int x) {
    width = std::max(width, x);
    y += kRowHeight;
  }
};

// Ports one row per line card, the card's LED first; returns the card LEDs drawn so.
std::set<std::string> drawPorts(Drawing& d, std::vector<LampView const*> const& ports,
                                std::map<std::string, LampView const*> const& byName,
                                RenderFormat format) {
  std::set<std::string> cardsDrawn;
  std::vector<std::pair<std::string, std::vector<LampView const*>>> rows;
  for (auto const* l : ports) {
    auto slash = l->name.rfind('/');
    std::string prefix = slash == std::string::npos ? "" : l->name.substr(0, slash + 1);
    if (rows.empty() || rows.back().first != prefix) rows.push_back({prefix, {}});
    rows.back().second.push_back(l);
  }
  for (auto const& [prefix, members] : rows) {
    for (std::size_t start = 0; start < members.size(); start += kPortsPerRow) {
      int const cy = d.y + kRadius + 6;
      int x = kMargin;
      if (start == 0 && !prefix.empty())
        d.body << "<text class=\"row-title\" x=\"" << x << "\" y=\"" << cy + 4
               << "\" font-size=\"12\" fill=\"#cfd8dc\">" << escaped(prefix) << "</text>\n";
      x += kRowTitle;
      auto card = byName.find("Linecard" + cardNumber(prefix.substr(0, prefix.size() - 1)));
      if (start == 0 && !prefix.empty() && card != byName.end()) {
        drawLamp(d.body, *card->second, x + kPitch / 2 - kPortPitch / 2, cy, card->first, format);
        cardsDrawn.insert(card->first);
        x += kPitch;
      }
      for (std::size_t i = start; i < std::min(members.size(), start + kPortsPerRow); ++i) {
        auto const* l = members[i];
        std::string label = prefix.empty() ? l->name : l->name.substr(prefix.size());
        int const pitch = prefix.empty() ? kPitch : kPortPitch;
        drawLamp(d.body, *l, x + pitch / 2, cy, label, format);
        x += pitch;
      }
      d.rowEnd(x);
    }
  }
  return cardsDrawn;
}

void drawRun(Drawing& d, std::vector<LampView const*> const& lamps, RenderFormat format) {
  for (std::size_t start = 0; start < lamps.size(); start += kLampsPerRow) {
    int x = kMargin;
    for (std::size_t i = start; i < std::min(lamps.size(), start + kLampsPerRow); ++i) {
      drawLamp(d.body, *lamps[i], x + kPitch / 2, d.y + kRadius + 6, lamps[i]->name, format);
      x += kPitch;
    }
    d.rowEnd(x);
  }
}

void drawLegend(Drawing& d, RenderFormat format) {
  d.body << "<g class=\"legend\">\n";
  d.title("Legend");
  struct Sample {
    char const* text;
    LampView lamp;
  };
  auto lit = [](int c0, int c1, int c2, int c3, double flash = 0) {
    Led::LightSetting s;
    s.color0 = static_cast<std::uint8_t>(c0);
    s.color1 = static_cast<std::uint8_t>(c1);
    s.color2 = static_cast<std::uint8_t>(c2);
    s.color3 = static_cast<std::uint8_t>(c3);
    s.flashRate = flash;
    return s;
  };
  auto sample = [](char const* text, Led::LightSetting s, std::optional<std::string> set) {
    return Sample{text, LampView{text, 0, s, std::move(set), 0, std::nullopt}};
  };
  Sample const rows[2][6] = {
      {sample("green", lit(0, 1, 0, 0), "system"), sample("red", lit(0, 0, 1, 0), "system"),
       sample("amber", lit(0, 1, 1, 0), "system"), sample("yellow", lit(0, 0, 0, 1), "system"),
       sample("blue", lit(1, 0, 0, 0), "system"), sample("off", lit(0, 0, 0, 0), "system")},
      {sample("other mix", lit(1, 0, 0, 1), "system"),
       sample("flashing", lit(0, 1, 0, 0, 1), "system"),
       sample("lamp test", LampControl::lampTestSetting(), "lamptest"),
       sample("beacon", lit(0, 1, 0, 0), "beacon"),
       sample("locate", LampControl::locateSetting(), "beacon"),
       sample("no set", lit(0, 0, 0, 0), std::nullopt)},
  };
  for (auto const& row : rows) {
    int x = kMargin;
    for (auto const& s : row) {
      drawLamp(d.body, s.lamp, x + kPitch / 2, d.y + kRadius + 6, s.text, format);
      x += kPitch;
    }
    d.rowEnd(x);
  }
  d.body << "</g>\n";
}

std::string draw(std::vector<LampView> const& lamps, RenderFormat format) {
  std::vector<LampView const*> sorted;
  std::map<std::string, LampView const*> byName;
  for (auto const& l : lamps) {
    sorted.push_back(&l);
    byName.emplace(l.name, &l);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](auto const* a, auto const* b) { return naturalLess(a->name, b->name); });
  Drawing d;
  std::set<std::string> besidePorts;
  for (auto const& group : classGroups()) {
    std::vector<LampView const*> members;
    for (auto const* l : sorted)
      if (inGroup(group, ledToDevice(Qor::Name(l->name))) && !besidePorts.count(l->name))
        members.push_back(l);
    if (members.empty()) continue;
    d.body << "<g class=\"group\">\n";
    d.title(std::string(group.title));
    if (group.mask == devEthernet)
      besidePorts = drawPorts(d, members, byName, format);
    else
      drawRun(d, members, format);
    d.body << "</g>\n";
  }
  if (lamps.empty()) d.title("No hardware LEDs");
  drawLegend(d, format);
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

RenderFormat renderFormatFor(std::string const& file) {
  return file.ends_with(".html") ? RenderFormat::Html : RenderFormat::Svg;
}

std::string renderChassis(std::vector<LampView> const& lamps, RenderFormat format) {
  std::string const svg = draw(lamps, format);
  if (format == RenderFormat::Svg) return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg;
  return "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
         "<head>\n<meta charset=\"utf-8\"/>\n<title>Chassis front</title>\n"
         "<style>\n"
         "body { background: #111417; color: #eceff1; font-family: sans-serif; }\n"
         "@keyframes blink { 0%, 49% { opacity: 1; } 50%, 100% { opacity: 0.15; } }\n"
         ".flashing .light { animation: blink 1s step-end infinite; }\n"
         "</style>\n</head>\n<body>\n<h1>Chassis front</h1>\n" +
         svg + "</body>\n</html>\n";
}

}  // namespace Lumivar::Sim
