// Qor::GenericValue: a value of generic attribute access, whatever the attribute's type.
//
//   Qor::GenericValue v = Qor::Name("Ethernet1");       // kind name
//   Qor::GenericValue n = std::uint16_t{0xffff};         // kind unsignedInt
//   auto ref = Qor::GenericValue::object(fanStatus);     // read-only: a Ptr<FanStatus const>
//   v.to<Qor::Name>("led");        // the name; GenericIfTypeException "led" for another kind
//
// Kinds: null, boolean, signed and unsigned integers (64-bit; enumerations travel as their
// underlying integer), string, name, interface identifier, object reference (a counted object
// and whether it may be changed through this reference) and light setting. A null Ptr makes a
// null value.
//
// Conversion (to<T>(what)) accepts, for
//   bool                     a boolean
//   an integer or an enum    an integer of either sign whose value fits T
//   Qor::String8, Qor::Name  a string or a name
//   Vemo::IntfId             an interface identifier, or a string or name (its string form)
//   Led::LightSetting        a light setting
//   Qor::Ptr<T>              null (a null pointer) or an object that is a T; a read-only
//                            reference converts only to a pointer to const
// and raises Qor::GenericIfTypeException with the text `what` otherwise (a parameter's,
// attribute's or key's name, chosen by the caller).
#pragma once

#include <cstdint>
#include <limits>
#include <ostream>
#include <type_traits>
#include <variant>

#include "platform/model/IntfId.h"
#include "platform/model/LightSetting.h"
#include "platform/qor/GenericIfException.h"
#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Qor {

template <class T>
struct IsPtr : std::false_type {};
template <class T>
struct IsPtr<Ptr<T>> : std::true_type {};

class GenericValue {
 public:
  enum class Kind : std::uint8_t {
    null,
    boolean,
    signedInt,
    unsignedInt,
    string,
    name,
    intfId,
    object,
    lightSetting
  };

  struct Object {
    Ptr<PtrInterface> ptr;
    bool readOnly;
    friend bool operator==(Object const& a, Object const& b) {
      return a.ptr == b.ptr && a.readOnly == b.readOnly;
    }
  };
  struct NameValue {
    Name name;
    friend bool operator==(NameValue const&, NameValue const&) = default;
  };

  GenericValue() = default;
  GenericValue(std::nullptr_t) {}
  GenericValue(bool b) : v_(b) {}
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) GenericValue(T i) {
    if constexpr (std::is_signed_v<T>) {
      v_ = std::int64_t{i};
    } else {
      v_ = std::uint64_t{i};
    }
  }
  template <class T>
  requires std::is_enum_v<T> GenericValue(T e)
      : GenericValue(static_cast<std::underlying_type_t<T>>(e)) {}
  GenericValue(char const* s) : v_(String8(s)) {}
  GenericValue(String8 s) : v_(std::move(s)) {}
  GenericValue(Name n) : v_(NameValue{std::move(n)}) {}
  GenericValue(Vemo::IntfId id) : v_(std::move(id)) {}
  GenericValue(Led::LightSetting s) : v_(s) {}

  // An object reference; read-only when asked or when `p` points to const.
  template <class T>
  static GenericValue object(Ptr<T> const& p, bool readOnly = false) {
    GenericValue v;
    if (p) {
      auto* base = const_cast<PtrInterface*>(static_cast<PtrInterface const*>(p.ptr()));
      v.v_ = Object{base, readOnly || std::is_const_v<T>};
    }
    return v;
  }
  static GenericValue object(std::nullptr_t) { return {}; }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::null; }

  // Accessors; each requires its kind (strings also answer for names).
  bool boolean() const { return std::get<bool>(v_); }
  std::int64_t signedInt() const { return std::get<std::int64_t>(v_); }
  std::uint64_t unsignedInt() const { return std::get<std::uint64_t>(v_); }
  String8 const& string() const {
    return kind() == Kind::name ? std::get<NameValue>(v_).name : std::get<String8>(v_);
  }
  Vemo::IntfId const& intfId() const { return std::get<Vemo::IntfId>(v_); }
  Led::LightSetting const& lightSetting() const { return std::get<Led::LightSetting>(v_); }
  Ptr<PtrInterface> const& object() const { return std::get<Object>(v_).ptr; }
  bool readOnly() const { return kind() == Kind::object && std::get<Object>(v_).readOnly; }

  // The value as a T (see the overview); GenericIfTypeException `what` when it is none.
  template <class T>
  T to(char const* what) const;

  friend bool operator==(GenericValue const&, GenericValue const&) = default;
  // A readable form: null, true, 42, "text", the name, the identifier, the light setting, or
  // <object TYPE> (TYPE the object's registered type name, or "unregistered").
  friend std::ostream& operator<<(std::ostream& os, GenericValue const& v);

 private:
  // A signed view of an integer when it fits, for range checks.
  bool fitsSigned(std::int64_t lo, std::int64_t hi) const;
  bool fitsUnsigned(std::uint64_t hi) const;

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, String8, NameValue, Vemo::IntfId,
               Object, Led::LightSetting>
      v_;
};

char const* kindName(GenericValue::Kind k);

template <class T>
T GenericValue::to(char const* what) const {
  using K = Kind;
  if constexpr (std::is_same_v<T, bool>) {
    if (kind() == K::boolean) return boolean();
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    return static_cast<T>(to<U>(what));
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>) {
      if (fitsSigned(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()))
        return static_cast<T>(kind() == K::signedInt ? signedInt()
                                                     : static_cast<std::int64_t>(unsignedInt()));
    } else {
      if (fitsUnsigned(std::numeric_limits<T>::max()))
        return static_cast<T>(kind() == K::unsignedInt ? unsignedInt()
                                                       : static_cast<std::uint64_t>(signedInt()));
    }
  } else if constexpr (std::is_same_v<T, String8> || std::is_same_v<T, Name>) {
    if (kind() == K::string || kind() == K::name) return T(string());
  } else if constexpr (std::is_same_v<T, Vemo::IntfId>) {
    if (kind() == K::intfId) return intfId();
    if (kind() == K::string || kind() == K::name) return Vemo::IntfId(string());
  } else if constexpr (std::is_same_v<T, Led::LightSetting>) {
    if (kind() == K::lightSetting) return lightSetting();
  } else if constexpr (IsPtr<T>::value) {
    using E = typename T::element_type;
    if (isNull()) return T();
    if (kind() == K::object && (std::is_const_v<E> || !readOnly())) {
      if (E* p = dynamic_cast<E*>(object().ptr())) return T(p);
    }
  } else {
    static_assert(sizeof(T) == 0, "no generic conversion to this type");
  }
  throw GenericIfTypeException(what);
}

}  // namespace Qor
