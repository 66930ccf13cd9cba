/*
 * Turns the chassis into a lamp listing. lampViews picks and sorts the lamps and joins each with
 * the LED set it follows; showText and showJson then format those views without going back to the
 * chassis. Text output goes through table, which measures all rows before it writes the first
 * line. A view carries settings rather than words: colours and palette names are worked out when
 * it is printed.
 */
#include "tools/sim/Show.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/model/LightColour.h"
#include "policy/LumivarUtils.h"
#include "tools/sim/Arbitration.h"
#include "tools/sim/DeviceClasses.h"
#include "tools/sim/NaturalOrder.h"
#include "tools/sim/SettingNames.h"

namespace Lumivar::Sim {
namespace {

// Characters, not bytes: a UTF-8 continuation byte adds no column.
std::size_t displayWidth(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx: "é" is 0xC3 0xA9, and only 0xC3 counts, giving 1.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

nlohmann::ordered_json namesJson(Led::LightSetting const& s) {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (auto name : settingNameList(s)) names.push_back(name);
  return names;
}

}  // namespace

std::vector<LampView> lampViews(Chassis const& chassis, std::string_view prefix) {
  ClassGroup const* group = classGroup(prefix);
  auto systemSet = chassis.ledSet("system");
  std::vector<LampView> out;
  auto lamps = chassis.lamps();
  std::sort(lamps.begin(), lamps.end(),
            [](auto const& a, auto const& b) { return naturalLess(a.name, b.name); });
  for (auto const& lamp : lamps) {
    std::uint16_t cls = ledToDevice(Qor::Name(lamp.name));
    // A class word decides alone: when prefix names a group, lamp names are not compared with it.
    // Otherwise an empty prefix matches every lamp.
    if (group ? !inGroup(*group, cls) : !lamp.name.starts_with(prefix)) continue;
    LampView v;
    v.name = lamp.name;
    v.deviceClass = cls;
    v.setting = lamp.setting;
    Arbitration a = arbitrate(*chassis.ledConfig(), lamp.name);
    // The winner is credited only if its result is what the lamp shows now. Otherwise set stays
    // empty, which the printers turn into "-" or null for both set and priority.
    if (a.winner && a.result == lamp.setting) {
      v.set = a.holdings[*a.winner].set;
      v.priority = a.holdings[*a.winner].priority;
    }
    if (systemSet)
      if (auto const* entry = systemSet->led(Qor::String8(lamp.name))) v.system = *entry;
    out.push_back(std::move(v));
  }
  return out;
}

std::string lampText(Led::LightSetting const& s) {
  std::string text = Led::colourName(s);
  if (s.flashRate > 0) text += " flashing (rate " + number(s.flashRate) + ")";
  return text;
}

std::string table(std::vector<std::vector<std::string>> const& rows) {
  std::vector<std::size_t> widths;
  for (auto const& row : rows) {
    // Rows may differ in length, so widths grows to the longest one.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], displayWidth(row[i]));
  }
  std::string out;
  for (auto const& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Two blanks part the columns: a 5-wide cell in an 11-wide column gets 8. The last cell gets
      // none, but when it is empty the padding before it ends the line, hence the trimming below.
      if (i + 1 < row.size()) line += std::string(widths[i] - displayWidth(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string showText(std::vector<LampView> const& lamps, bool allNames) {
  if (lamps.empty()) return "";
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"LED", "LAMP", "SET", "PRIORITY", "SYSTEM"});
  if (allNames) rows.back().push_back("NAMES");
  for (auto const& l : lamps) {
    // A lamp that follows no set counts as won by another, so its system entry is shown too.
    bool otherWon = !l.set || *l.set != "system";
    rows.push_back({l.name, lampText(l.setting), l.set ? *l.set : "-",
                    l.set ? std::to_string(l.priority) : "-",
                    otherWon && l.system ? lampText(*l.system) : ""});
    if (allNames) rows.back().push_back(settingText(l.setting));
  }
  return table(rows);
}

std::string showJson(std::vector<LampView> const& lamps) {
  std::string out;
  for (auto const& l : lamps) {
    auto const& s = l.setting;
    nlohmann::ordered_json fields = {
        {"color0", s.color0 != 0},          {"color1", s.color1 != 0},
        {"color2", s.color2 != 0},          {"color3", s.color3 != 0},
        {"flashRate", s.flashRate},         {"rampRate", s.rampRate},
        {"maxBrightness", s.maxBrightness}, {"minBrightness", s.minBrightness},
        {"stateCode", s.stateCode},
    };
    // Stays null when the system set holds no entry. Unlike the text column, it is also filled
    // when that set is the one followed.
    nlohmann::ordered_json system = nullptr;
    if (l.system)
      system = {{"color", Led::colourName(*l.system)},
                {"flashing", l.system->flashRate > 0},
                {"names", namesJson(*l.system)}};
    nlohmann::ordered_json j = {
        {"name", l.name},
        {"class", deviceClassName(l.deviceClass)},
        {"color", Led::colourName(s)},
        {"flashing", s.flashRate > 0},
        {"fields", fields},
        {"set", l.set ? nlohmann::ordered_json(*l.set) : nlohmann::ordered_json(nullptr)},
        {"priority", l.set ? nlohmann::ordered_json(l.priority) : nlohmann::ordered_json(nullptr)},
        {"system", system},
        {"names", namesJson(s)},
    };
    out += j.dump() + "\n";
  }
  return out;
}

}  // namespace Lumivar::Sim
