/*
 * Maps setting names to values and values back to names through the palette's constant table,
 * keeping no state of its own. The backward functions build on paletteNamesOf, and "default" steps
 * in only where the palette has no name for the value.
 */
#include "tools/sim/SettingNames.h"

#include <sstream>

#include "policy/Palette.h"

namespace Lumivar::Sim {

std::optional<Led::LightSetting> settingNamed(std::string_view name) {
  if (name == "default") return Led::LightSetting{};
  return paletteValue(name);
}

std::vector<std::string_view> paletteNamesOf(Led::LightSetting const& s) {
  std::vector<std::string_view> names;
  for (auto const& e : kPalette)
    if (e.value == s) names.push_back(e.name);
  return names;
}

std::vector<std::string_view> settingNameList(Led::LightSetting const& s) {
  auto names = paletteNamesOf(s);
  // A palette entry equal to the default setting wins over the word "default", which is added only
  // to an empty list.
  if (names.empty() && s == Led::LightSetting{}) names.push_back("default");
  return names;
}

std::string settingText(Led::LightSetting const& s) {
  std::string text;
  for (auto name : paletteNamesOf(s)) {
    if (!text.empty()) text += ',';
    text += name;
  }
  if (!text.empty()) return text;
  return s == Led::LightSetting{} ? "default" : "-";
}

std::string settingFields(Led::LightSetting const& s) {
  std::ostringstream os;
  os << s;
  return os.str();
}

std::vector<std::string_view> settingNames() {
  std::vector<std::string_view> names;
  names.reserve(std::size(kPalette) + 1);
  for (auto const& e : kPalette) names.push_back(e.name);
  names.push_back("default");
  return names;
}

}  // namespace Lumivar::Sim
