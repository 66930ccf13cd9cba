// LED device classes: which policy an LED follows, derived from its name alone.
//
//   Lumivar::ledToDevice("Ethernet3/1") == Lumivar::devEthernet
//   Lumivar::ledToDevice("Active1")     == Lumivar::devActiveLocal   // on cell 1
//
// Each class is one bit, so a set of classes is one mask (0xffff: all). The prefixes are
// tested in a fixed order, case-sensitively; the first that matches decides, and a name equal
// to a prefix matches it. "Active" LEDs are local when the name is "Active<cell id>" for this
// cell (Cell::cellId()), remote otherwise. A name of no known class is 0.
#pragma once

#include <cstdint>

#include "platform/qor/String8.h"

namespace Lumivar {

inline constexpr std::uint16_t devEthernet = 1;
inline constexpr std::uint16_t devFan = 2;
inline constexpr std::uint16_t devPowerSupply = 4;
inline constexpr std::uint16_t devStatus = 8;
inline constexpr std::uint16_t devActiveLocal = 16;
inline constexpr std::uint16_t devMultiFan = 32;
inline constexpr std::uint16_t devCard = 64;
inline constexpr std::uint16_t devMultiLineCard = 128;
inline constexpr std::uint16_t devMultiFabricCard = 256;
inline constexpr std::uint16_t devMultiPowerSupply = 512;
inline constexpr std::uint16_t devActiveRemote = 1024;
inline constexpr std::uint16_t devAll = 0xffff;

std::uint16_t ledToDevice(Qor::Name const& led);

}  // namespace Lumivar
