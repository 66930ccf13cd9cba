/*
 * Holds the out-of-line parts of the string: the hash over raw bytes, the dropping of a shared
 * buffer and printf-style formatting.
 */
#include "platform/qor/String8.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Qor {

std::uint32_t hashBytes(char const* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 16777619u;
  }
  // FNV alone leaves the low bits of similar keys ("Ethernet3/1", "Ethernet3/2") close
  // together; the avalanche spreads every input bit over every output bit.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

void String8::release(char* text, std::size_t n) {
  // The count sits behind the text, so n must be the length the buffer was allocated for.
  Count& count = references(text, n);
  if (count.load(std::memory_order_acquire) == 1 ||
      count.fetch_sub(1, std::memory_order_acq_rel) == 1)
    ::operator delete(text);
}

String8 format(char const* fmt, ...) {
  char small[256];
  va_list args;
  va_start(args, fmt);
  // The first pass uses up args, so a second one needs its own copy, which each return path ends.
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, fmt, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return String8();
  }
  // n is the full length without the NUL: 255 characters fit in small, 256 go to the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(again);
    return String8(std::string_view(small, static_cast<std::size_t>(n)));
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, again);
  va_end(again);
  return String8(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

}  // namespace Qor
