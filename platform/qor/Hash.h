// The framework's string hash and the bit reversal that orders every keyed collection.
//
//   std::uint32_t h = Qor::hashBytes("Ethernet3/1", 11);
//   std::uint32_t place = Qor::bitReverse(h);   // what Qor::HashMap orders and buckets by
//
// bitReverse is its own inverse: bitReverse(bitReverse(v)) == v.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qor {

// The framework's string hash (FNV-1a with a final avalanche), as used by every keyed
// collection.
std::uint32_t hashBytes(char const* data, std::size_t size);

// The bits within each byte, then the bytes in one swap.
inline std::uint32_t bitReverse(std::uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
  return __builtin_bswap32(v);
}

}  // namespace Qor
