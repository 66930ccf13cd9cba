// Qor::String8, the framework's string, and Qor::Name, the key type of named things.
//
//   Qor::Name led = "Ethernet3/1";
//   Qor::String8 text = Qor::format("Active%d", 1);
//   std::uint32_t h = led.hash();        // computed once, then cached with the string
//
// Both hold their text by value. The hash is the framework's 32-bit string hash, computed on
// first use and carried along by copies, so a key hashed once is never hashed again.
// A Name is a String8 that names something; the two convert freely into each other.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace Qor {

// The framework's string hash (FNV-1a with a final avalanche), as used by every keyed
// collection.
std::uint32_t hashBytes(char const* data, std::size_t size);

class String8 {
 public:
  String8() = default;
  String8(char const* s) : s_(s ? s : "") {}
  String8(char const* s, std::size_t start, std::size_t length) : s_(s + start, length) {}
  String8(std::string s) : s_(std::move(s)) {}
  String8(std::string_view s) : s_(s) {}

  std::string const& stringValue() const { return s_; }
  char const* c_str() const { return s_.c_str(); }
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  operator std::string_view() const { return s_; }

  bool startsWith(std::string_view prefix) const { return s_.starts_with(prefix); }

  std::uint32_t hash() const {
    if (!hashValid_) {
      hash_ = hashBytes(s_.data(), s_.size());
      hashValid_ = true;
    }
    return hash_;
  }

  friend bool operator==(String8 const& a, String8 const& b) {
    return a.s_.size() == b.s_.size() && (!a.hashValid_ || !b.hashValid_ || a.hash_ == b.hash_) &&
           sameBytes(a.s_.data(), b.s_.data(), a.s_.size());
  }
  friend bool operator==(String8 const& a, char const* b) { return a.s_ == b; }
  friend std::strong_ordering operator<=>(String8 const& a, String8 const& b) {
    return a.s_ <=> b.s_;
  }
  friend std::ostream& operator<<(std::ostream& os, String8 const& s) { return os << s.s_; }

 private:
  // Whether two runs of `n` bytes are equal. Keys are mostly short names, compared here in a
  // few word loads (two overlapping ones cover 8 to 16 bytes) instead of a call to memcmp.
  static bool sameBytes(char const* a, char const* b, std::size_t n) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) return word<std::uint64_t>(a, b, 0) == 0 && word<std::uint64_t>(a, b, n - 8) == 0;
    if (n >= 4) return word<std::uint32_t>(a, b, 0) == 0 && word<std::uint32_t>(a, b, n - 4) == 0;
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // The difference of the words of a and b at byte `at`: 0 when they are equal.
  template <class W>
  static W word(char const* a, char const* b, std::size_t at) {
    W x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x ^ y;
  }

  std::string s_;
  mutable std::uint32_t hash_ = 0;
  mutable bool hashValid_ = false;
};

class Name : public String8 {
 public:
  using String8::String8;
  Name() = default;
  Name(String8 const& s) : String8(s) {}
  Name(String8&& s) : String8(std::move(s)) {}
};

inline std::uint32_t hashOf(String8 const& s) { return s.hash(); }

// printf-style formatting into a String8; the compiler checks the arguments.
String8 format(char const* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Qor

template <>
struct std::hash<Qor::String8> {
  std::size_t operator()(Qor::String8 const& s) const noexcept { return s.hash(); }
};
template <>
struct std::hash<Qor::Name> {
  std::size_t operator()(Qor::Name const& s) const noexcept { return s.hash(); }
};
