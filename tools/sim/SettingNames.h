// Light settings by name, as scripts and the simulator's output write them.
//
//   settingNamed("portLinkUpLight");        // the palette's constant value, also before start
//   settingNamed("default");                // Led::LightSetting{}
//   settingText(hw->lightSetting());        // "cardOkLight,localSupeOnLight,..." or "default"
//
// Names resolve through the palette's one constant table (kPalette), never through the
// process-wide entries, so they mean the same before and after the agent starts. Several
// entries share a value (portLinkUpLight and cardOkLight, for one); a value is named by every
// entry that holds it, in palette order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/LightSetting.h"

namespace Lumivar::Sim {

// The value of a palette name or of "default"; nullopt for any other name.
std::optional<Led::LightSetting> settingNamed(std::string_view name);

// The palette names whose value equals `s`, in palette order.
std::vector<std::string_view> paletteNamesOf(Led::LightSetting const& s);

// The palette names of `s`; {"default"} for the default value; none for any other value.
std::vector<std::string_view> settingNameList(Led::LightSetting const& s);

// The palette names of `s` joined by ','; "default" for the default value; "-" for a value
// that is neither.
std::string settingText(Led::LightSetting const& s);

// The fields of `s` in the platform's form: "{0 1 0 0 flash=0 ramp=0.0104 ...}".
std::string settingFields(Led::LightSetting const& s);

// Every name settingNamed accepts, in palette order, "default" last.
std::vector<std::string_view> settingNames();

}  // namespace Lumivar::Sim
