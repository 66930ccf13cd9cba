// Qor::String8, the framework's string, and Qor::Name, the key type of named things.
//
//   Qor::Name led = "Ethernet3/1";
//   Qor::String8 text = Qor::format("Active%d", 1);
//   std::uint32_t h = led.hash();        // computed once, then cached with the string
//
// Both behave as values. A short text (up to 15 characters) lives within the 24 bytes of the
// string itself; a longer one in a heap buffer that is never written after it is filled, shared
// by every copy and counted: a copy takes a reference, the last copy to go frees it. The count
// changes atomically, so copies of one text may be made and dropped on different threads. The hash
// is the framework's 32-bit string hash, computed on first use and carried along by copies, so a
// key hashed once is never hashed again. A Name is a String8 that names something; the two convert
// freely into each other.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/qor/Hash.h"

namespace Qor {

class String8 {
  static constexpr std::size_t kInline = 16;

 public:
  // The longest text held within the string; longer ones go to the heap.
  static constexpr std::size_t kLongestInline = kInline - 1;

  String8() noexcept { inline_[0] = '\0'; }
  String8(char const* s) : String8(s ? std::string_view(s) : std::string_view()) {}
  String8(char const* s, std::size_t start, std::size_t length)
      : String8(std::string_view(s + start, length)) {}
  String8(std::string const& s) : String8(std::string_view(s)) {}
  String8(std::string_view s) { assign(s.data(), s.size()); }
  String8(String8 const& o) : size_(o.size_), rhash_(o.rhash_) {
    if (o.onHeap()) {
      heap_ = o.heap_;
      references(heap_, size_).fetch_add(1, std::memory_order_relaxed);
    } else {
      std::memcpy(inline_, o.inline_, kInline);  // one fixed-size copy, NUL included
    }
  }
  String8(String8&& o) noexcept : size_(o.size_), rhash_(o.rhash_) {
    std::memcpy(inline_, o.inline_, sizeof inline_);  // the text, or the pointer to it
    o.size_ = 0;
    o.inline_[0] = '\0';
  }
  String8& operator=(String8 const& o) {
    if (this != &o) String8(o).swap(*this);
    return *this;
  }
  String8& operator=(String8&& o) noexcept {
    String8(std::move(o)).swap(*this);
    return *this;
  }
  ~String8() {
    if (onHeap()) release(heap_, size_);
  }

  std::string stringValue() const { return std::string(data(), size_); }
  char const* c_str() const { return data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {data(), size_}; }

  bool startsWith(std::string_view prefix) const {
    return prefix.size() <= size_ && std::memcmp(data(), prefix.data(), prefix.size()) == 0;
  }

  std::uint32_t hash() const { return bitReverse(reversedHash()); }
  // The hash bit-reversed, as keyed collections order by it. Kept in that form, so that a
  // look-up by a string already hashed costs no reversal; 0 stands for "not computed yet" (a
  // text whose reversed hash is 0 is merely hashed again).
  std::uint32_t reversedHash() const {
    if (!rhash_) rhash_ = bitReverse(hashBytes(data(), size_));
    return rhash_;
  }

  // The reversed hash as kept: exact once reversedHash() has run (a 0 kept is then the hash).
  friend std::uint32_t heldReversedHashOf(String8 const& s) { return s.rhash_; }

  friend bool operator==(String8 const& a, String8 const& b) {
    return a.size_ == b.size_ && (!a.rhash_ || !b.rhash_ || a.rhash_ == b.rhash_) &&
           sameBytes(a.data(), b.data(), a.size_);
  }
  // Equality of two strings whose hashes are known to be equal (a keyed collection's look-up
  // compares only entries whose hash matched): the bytes alone.
  friend bool equalsWithSameHash(String8 const& a, String8 const& b) {
    return a.size_ == b.size_ && sameBytes(a.data(), b.data(), a.size_);
  }
  friend bool operator==(String8 const& a, char const* b) {
    return std::string_view(a) == std::string_view(b ? b : "");
  }
  friend std::strong_ordering operator<=>(String8 const& a, String8 const& b) {
    return std::string_view(a) <=> std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& os, String8 const& s) {
    return os << std::string_view(s);
  }

 private:
  // Texts shorter than the inline buffer, kInline (names: "Ethernet12/36/4", "Linecard3"), live in
  // the string itself; longer ones on the heap. Either way the text ends with a NUL.
  //
  // A heap buffer is the text, its NUL, then its reference count at the next multiple of the
  // count's size; heap_ points at the start of the buffer and the text, so reading it costs what
  // reading an inline text does, and a leak checker sees the buffer held, not merely pointed
  // into. Nothing writes the text once assign() has filled it, before any copy can share it.
  using Count = std::atomic<std::uint32_t>;
  static constexpr std::size_t kCountBytes = sizeof(Count);
  static_assert(alignof(Count) <= kCountBytes && alignof(std::max_align_t) % alignof(Count) == 0);

  // Where the count of a text of `n` characters sits in its buffer.
  static std::size_t countOffset(std::size_t n) {
    return (n + 1 + kCountBytes - 1) / kCountBytes * kCountBytes;
  }
  static Count& references(char* text, std::size_t n) {
    return *std::launder(reinterpret_cast<Count*>(text + countOffset(n)));
  }
  static char* allocateText(std::size_t n) {
    char* block = static_cast<char*>(::operator new(countOffset(n) + kCountBytes));
    new (block + countOffset(n)) Count(1);
    return block;
  }
  // Drops one reference; the last one frees the buffer. A count of 1 is this string's alone (no
  // other string holds the buffer to copy it from), so it needs no read-modify-write; the
  // acquire orders the other copies' releases before the free.
  static void release(char* text, std::size_t n);

  bool onHeap() const { return size_ >= kInline; }
  char const* data() const { return onHeap() ? heap_ : inline_; }
  void assign(char const* s, std::size_t n) {
    size_ = static_cast<std::uint32_t>(n);
    char* to = inline_;
    if (onHeap()) to = heap_ = allocateText(n);
    if (n) std::memcpy(to, s, n);
    to[n] = '\0';
  }
  void swap(String8& o) noexcept {
    std::swap(size_, o.size_);
    std::swap(rhash_, o.rhash_);
    char tmp[kInline];
    std::memcpy(tmp, inline_, kInline);
    std::memcpy(inline_, o.inline_, kInline);
    std::memcpy(o.inline_, tmp, kInline);
  }

  // Whether two runs of `n` bytes are equal. Keys are mostly short names, compared here in a
  // few word loads (two overlapping ones cover 8 to 16 bytes) instead of a call to memcmp.
  static bool sameBytes(char const* a, char const* b, std::size_t n) {
    if (n > 16) return a == b || std::memcmp(a, b, n) == 0;  // copies share their text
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

  std::uint32_t size_ = 0;
  mutable std::uint32_t rhash_ = 0;
  union {
    char inline_[kInline];
    char* heap_;
  };
};

class Name : public String8 {
 public:
  using String8::String8;
  Name() = default;
  Name(String8 const& s) : String8(s) {}
  Name(String8&& s) : String8(std::move(s)) {}
};

inline std::uint32_t hashOf(String8 const& s) { return s.hash(); }
inline std::uint32_t reversedHashOf(String8 const& s) { return s.reversedHash(); }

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
