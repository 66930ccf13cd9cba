/*
 * Defines the light settings as separate global objects, plus one constant table that ties each
 * object's name and address to its final value. The table drives all four functions: two walk it
 * to write the globals, two search it by name. Until paletteFill has run, a global holds the
 * default while the table already has the final value, so paletteValue and the object from
 * paletteEntry can differ.
 */
#include "policy/Palette.h"

namespace Lumivar {

Led::LightSetting portDiagsLight;
Led::LightSetting cardFaultLight;
Led::LightSetting cardOkLight;
Led::LightSetting cardTransitionLight;
Led::LightSetting statusFlashingLight;
Led::LightSetting statusAlarmLight;
Led::LightSetting supeOffLight;
Led::LightSetting localSupeOnLight;
Led::LightSetting statusOkLight;
Led::LightSetting powerFaultLight;
Led::LightSetting powerOkLight;
Led::LightSetting fanFaultLight;
Led::LightSetting fanWarningLight;
Led::LightSetting fanOkLight;
Led::LightSetting portDisabledLight;
Led::LightSetting portLinkDownLight;
Led::LightSetting portOffLight;
Led::LightSetting portLinkUpLight;
Led::LightSetting offLight;

namespace {

// Every entry shares offLight's rates and brightnesses; only flags, flash and state differ.
constexpr Led::LightSetting light(int c1, int c2, int c3, double flash, std::uint32_t state) {
  // light(1, 1, 0, 0, 5), for example, sets color1 and color2 to 1, leaves color3 at 0, and gives
  // no flash and state code 5.
  Led::LightSetting s;
  s.color0 = 0;
  s.color1 = static_cast<std::uint8_t>(c1);
  s.color2 = static_cast<std::uint8_t>(c2);
  s.color3 = static_cast<std::uint8_t>(c3);
  s.flashRate = flash;
  s.rampRate = 0.0104;
  s.maxBrightness = 100;
  s.minBrightness = 0;
  s.stateCode = state;
  return s;
}

}  // namespace

// Names must stay unique, since both searches stop at the first match. kPaletteSize has to change
// with the rows: an extra row does not compile, and a missing one leaves a null entry pointer that
// the two walks would write through.
std::array<PaletteEntry, kPaletteSize> const kPalette = {{
    {"portDiagsLight", &portDiagsLight, light(1, 0, 0, 1.0, 5)},
    {"cardFaultLight", &cardFaultLight, light(0, 1, 0, 0, 3)},
    {"cardOkLight", &cardOkLight, light(1, 0, 0, 0, 1)},
    {"cardTransitionLight", &cardTransitionLight, light(1, 1, 0, 0, 5)},
    {"statusFlashingLight", &statusFlashingLight, light(1, 0, 0, 1.0, 5)},
    {"statusAlarmLight", &statusAlarmLight, light(1, 1, 0, 0, 2)},
    {"supeOffLight", &supeOffLight, light(0, 0, 0, 0, 0)},
    {"localSupeOnLight", &localSupeOnLight, light(1, 0, 0, 0, 1)},
    {"statusOkLight", &statusOkLight, light(1, 0, 0, 0, 1)},
    {"powerFaultLight", &powerFaultLight, light(0, 1, 0, 0, 3)},
    {"powerOkLight", &powerOkLight, light(1, 0, 0, 0, 1)},
    {"fanFaultLight", &fanFaultLight, light(0, 1, 0, 0, 3)},
    {"fanWarningLight", &fanWarningLight, light(1, 1, 0, 0, 2)},
    {"fanOkLight", &fanOkLight, light(1, 0, 0, 0, 1)},
    {"portDisabledLight", &portDisabledLight, light(0, 0, 1, 0, 4)},
    {"portLinkDownLight", &portLinkDownLight, light(0, 0, 1, 0, 4)},
    {"portOffLight", &portOffLight, light(0, 0, 0, 0, 0)},
    {"portLinkUpLight", &portLinkUpLight, light(1, 0, 0, 0, 1)},
    {"offLight", &offLight, light(0, 0, 0, 0, 0)},
}};

void paletteDefaultsIs() {
  for (auto const& e : kPalette) *e.entry = Led::LightSetting{};
}

// Assigns into the existing objects, so a pointer taken from paletteEntry earlier stays valid and
// sees the new value.
void paletteFill() {
  for (auto const& e : kPalette) *e.entry = e.value;
}

std::optional<Led::LightSetting> paletteValue(std::string_view name) {
  for (auto const& e : kPalette)
    if (e.name == name) return e.value;
  return std::nullopt;
}

Led::LightSetting* paletteEntry(std::string_view name) {
  for (auto const& e : kPalette)
    if (e.name == name) return e.entry;
  return nullptr;
}

}  // namespace Lumivar
