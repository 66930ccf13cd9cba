// Led::LightSetting: the value that the platform's LED drivers interpret.
//
// Fields in driver order: four colour flags, a flash rate, a ramp rate, two brightnesses and a
// state code. A default value has every flag clear, both rates 0, maxBrightness 100,
// minBrightness 0 and stateCode 0. Compared field by field. In generic access a light setting is
// a plugged value ("light setting").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // Field by field, as a defaulted comparison: the four colour flags as one word and the two
  // brightnesses with the state code as another, the rates as doubles (0.0 equals -0.0, a NaN
  // equals nothing). Every LED write and aggregate recomputation compares.
  friend bool operator==(LightSetting const& a, LightSetting const& b) {
    return a.colours() == b.colours() && a.flashRate == b.flashRate && a.rampRate == b.rampRate &&
           a.levels() == b.levels();
  }

 private:
  std::uint32_t colours() const {
    std::uint32_t w;
    std::memcpy(&w, &color0, sizeof w);
    return w;
  }
  std::uint64_t levels() const {
    std::uint64_t w;
    std::memcpy(&w, &maxBrightness, sizeof w);
    return w;
  }
};
static_assert(offsetof(LightSetting, color3) == 3 && offsetof(LightSetting, minBrightness) == 26 &&
                  offsetof(LightSetting, stateCode) == 28 && sizeof(LightSetting) == 32,
              "the words compared hold exactly the colour flags, and the levels and state code");

// "{c0 c1 c2 c3 flash=F ramp=R max=M min=m state=S}"
std::ostream& operator<<(std::ostream& os, LightSetting const& s);

}  // namespace Led

template <>
struct Qor::GenericValueTraits<Led::LightSetting> {
  static constexpr char const* kindName = "light setting";
};
