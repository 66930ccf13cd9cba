// Qor::GenericValueTraits<T>: how a value type of a layer above the framework travels in a
// Qor::GenericValue. The layer that owns the type specialises the traits beside it:
//
//   template <>
//   struct Qor::GenericValueTraits<Geo::Point> {
//     static constexpr char const* kindName = "point";
//     // Optional: the value a string or a name converts to.
//     static Geo::Point fromString(Qor::String8 const& s) { return Geo::Point::parsed(s); }
//   };
//   Qor::GenericValue v = Geo::Point{1, 2};   // kind plugged, holds<Geo::Point>()
//
// Contract: T is copyable, compares with ==, prints with operator<< on a std::ostream and fits
// the value's inline storage (kPluggedSize bytes, aligned to at most kPluggedAlign). Values are
// told apart by their C++ type, in every module of the process alike.
#pragma once

#include <concepts>
#include <cstddef>

#include "platform/qor/String8.h"

namespace Qor {

template <class T>
struct GenericValueTraits;

inline constexpr std::size_t kPluggedSize = 32;
inline constexpr std::size_t kPluggedAlign = alignof(double);

// A type whose layer has specialised GenericValueTraits.
template <class T>
concept PluggedValue = requires {
  { GenericValueTraits<T>::kindName } -> std::convertible_to<char const*>;
};

// A plugged type that also converts from a string or a name.
template <class T>
concept PluggedFromString = PluggedValue<T> && requires(String8 const& s) {
  { GenericValueTraits<T>::fromString(s) } -> std::same_as<T>;
};

}  // namespace Qor
