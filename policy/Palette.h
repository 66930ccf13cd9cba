// The palette: the nineteen named light settings that every LED decision ends in.
//
//   ledSet->ledIs(name, Lumivar::portLinkUpLight);
//   Lumivar::paletteValue("cardOkLight");   // the constant value, usable before start
//
// Each entry is a distinct process-wide object, so a decision can remember which entry it
// chose by identity even where two entries hold equal values. Entries hold the default
// Led::LightSetting until the first initialisation of a state machine fills them
// (paletteFill) from the constant table kPalette; they never change after that.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/model/LightSetting.h"

namespace Lumivar {

extern Led::LightSetting portDiagsLight;
extern Led::LightSetting cardFaultLight;
extern Led::LightSetting cardOkLight;
extern Led::LightSetting cardTransitionLight;
extern Led::LightSetting statusFlashingLight;
extern Led::LightSetting statusAlarmLight;
extern Led::LightSetting supeOffLight;
extern Led::LightSetting localSupeOnLight;
extern Led::LightSetting statusOkLight;
extern Led::LightSetting powerFaultLight;
extern Led::LightSetting powerOkLight;
extern Led::LightSetting fanFaultLight;
extern Led::LightSetting fanWarningLight;
extern Led::LightSetting fanOkLight;
extern Led::LightSetting portDisabledLight;
extern Led::LightSetting portLinkDownLight;
extern Led::LightSetting portOffLight;
extern Led::LightSetting portLinkUpLight;
extern Led::LightSetting offLight;

struct PaletteEntry {
  std::string_view name;
  Led::LightSetting* entry;  // the process-wide object
  Led::LightSetting value;   // the value it takes at the first initialisation
};

inline constexpr std::size_t kPaletteSize = 19;
extern std::array<PaletteEntry, kPaletteSize> const kPalette;

// Every entry back to the default value (library load).
void paletteDefaultsIs();
// Every entry to its final value (the first initialisation).
void paletteFill();

// The final value of the entry named `name`, whether or not the palette is filled yet.
std::optional<Led::LightSetting> paletteValue(std::string_view name);
// The process-wide entry named `name`, or null.
Led::LightSetting* paletteEntry(std::string_view name);

}  // namespace Lumivar
