#include "tools/sim/Show.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tools/sim/SettingNames.h"

namespace Lumivar::Sim {

std::vector<Chassis::Lamp> lampsWithPrefix(std::vector<Chassis::Lamp> lamps,
                                           std::string_view prefix) {
  std::erase_if(lamps, [&](Chassis::Lamp const& l) { return !l.name.starts_with(prefix); });
  return lamps;
}

std::string showText(std::vector<Chassis::Lamp> const& lamps) {
  std::size_t nameWidth = 0;
  std::size_t namesWidth = 0;
  for (auto const& l : lamps) {
    nameWidth = std::max(nameWidth, l.name.size());
    namesWidth = std::max(namesWidth, settingText(l.setting).size());
  }
  std::string out;
  for (auto const& l : lamps) {
    std::string names = settingText(l.setting);
    out += l.name + std::string(nameWidth - l.name.size() + 2, ' ');
    out += names + std::string(namesWidth - names.size() + 2, ' ');
    out += settingFields(l.setting) + "\n";
  }
  return out;
}

std::string showJson(std::vector<Chassis::Lamp> const& lamps) {
  std::string out;
  for (auto const& l : lamps) {
    auto const& s = l.setting;
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (auto name : paletteNamesOf(s)) names.push_back(name);
    if (names.empty() && s == Led::LightSetting{}) names.push_back("default");
    nlohmann::ordered_json j = {
        {"led", l.name},
        {"names", names},
        {"color0", s.color0 != 0},
        {"color1", s.color1 != 0},
        {"color2", s.color2 != 0},
        {"color3", s.color3 != 0},
        {"flashRate", s.flashRate},
        {"rampRate", s.rampRate},
        {"maxBrightness", s.maxBrightness},
        {"minBrightness", s.minBrightness},
        {"stateCode", s.stateCode},
    };
    out += j.dump() + "\n";
  }
  return out;
}

}  // namespace Lumivar::Sim
