// Qor::prefetch: asks the cache for memory that a walk is about to read, without waiting for it.
//
//   Qor::prefetch(entry);                     // the cache line that holds *entry
//   Qor::prefetch(object, sizeof(*object));   // every line the object covers
//
// Contract: a hint and nothing more. Nothing is read through the address, so any address (null,
// freed, never mapped) is allowed and none faults. It is written as an instruction the compiler
// must keep: GCC deletes a call to a function whose only effect is __builtin_prefetch, since it
// counts such a function as pure, which would silently drop every hint given through a helper.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qor {

inline void prefetch(void const* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#elif defined(__aarch64__)
  asm volatile("prfm pldl1keep, [%0]" : : "r"(p));
#else
  __builtin_prefetch(p);
#endif
}

inline void prefetch(void const* p, std::size_t bytes) {
  constexpr std::uintptr_t kLine = 64;
  std::uintptr_t const end = reinterpret_cast<std::uintptr_t>(p) + bytes;
  for (std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p) & ~(kLine - 1); a < end; a += kLine)
    prefetch(reinterpret_cast<void const*>(a));  // NOLINT(performance-no-int-to-ptr): a hint only
}

}  // namespace Qor
