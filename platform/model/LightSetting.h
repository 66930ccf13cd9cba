// Led::LightSetting: the value that the platform's LED drivers interpret.
//
// Fields in driver order: four colour flags, a flash rate, a ramp rate, two brightnesses and a
// state code. A default value has every flag clear, both rates 0, maxBrightness 100,
// minBrightness 0 and stateCode 0. Compared field by field. In generic access a light setting is
// a plugged value ("light setting").
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/qor/GenericValueTraits.h"

namespace Led {

struct LightSetting {
  std::uint8_t color0 = 0;
  std::uint8_t color1 = 0;
  std::uint8_t color2 = 0;
  std::uint8_t color3 = 0;
  double flashRate = 0.0;
  double rampRate = 0.0;
  std::uint16_t maxBrightness = 100;
  std::uint16_t minBrightness = 0;
  std::uint32_t stateCode = 0;

  friend bool operator==(LightSetting const&, LightSetting const&) = default;
};

// "{c0 c1 c2 c3 flash=F ramp=R max=M min=m state=S}"
std::ostream& operator<<(std::ostream& os, LightSetting const& s);

}  // namespace Led

template <>
struct Qor::GenericValueTraits<Led::LightSetting> {
  static constexpr char const* kindName = "light setting";
};
