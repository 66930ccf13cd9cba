// Natural order of LED names: runs of digits compare by value, so Ethernet2/1 comes before
// Ethernet10/1 and Fan9 before Fan10; everything else compares byte by byte. Leading zeros do
// not count ("Fan01" and "Fan1" compare by their remaining text). A strict weak order.
//
//   std::sort(names.begin(), names.end(), Lumivar::Sim::naturalLess);
#pragma once

#include <string_view>

namespace Lumivar::Sim {

bool naturalLess(std::string_view a, std::string_view b);

}  // namespace Lumivar::Sim
