// Qor::GenericValue: a value of generic attribute access, whatever the attribute's type.
//
//   Qor::GenericValue v = Qor::Name("Ethernet1");       // kind name
//   Qor::GenericValue n = std::uint16_t{0xffff};         // kind unsignedInt
//   auto ref = Qor::GenericValue::object(fanStatus);     // read-only: a Ptr<FanStatus const>
//   v.to<Qor::Name>("led");        // the name; GenericIfTypeException "led" for another kind
//
// Kinds: null, boolean, signed and unsigned integers (64-bit; enumerations travel as their
// underlying integer), string, name, object reference (a counted object and whether it may be
// changed through this reference) and plugged: a value of a type that a layer above the
// framework plugs in through Qor::GenericValueTraits (GenericValueTraits.h), such as the data
// model's interface identifiers and light settings. A null Ptr makes a null value.
//
// Conversion (to<T>(what)) accepts, for
//   bool                     a boolean
//   an integer or an enum    an integer of either sign whose value fits T
//   Qor::String8, Qor::Name  a string or a name
//   a plugged type T         a value holding a T, or a string or name when T's traits convert
//                            from one (fromString)
//   Qor::Ptr<T>              null (a null pointer) or an object that is a T; a read-only
//                            reference converts only to a pointer to const
// and raises Qor::GenericIfTypeException with the text `what` otherwise (a parameter's,
// attribute's or key's name, chosen by the caller).
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <ostream>
#include <type_traits>
#include <typeinfo>
#include <variant>

#include "platform/qor/GenericIfException.h"
#include "platform/qor/GenericValueTraits.h"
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
    object,
    plugged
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
  // A value of a plugged type, held in place with the operations of its type.
  class Plugged {
   public:
    template <PluggedValue T>
    explicit Plugged(T v) : ops_(&kOpsOf<T>) {
      static_assert(sizeof(T) <= kPluggedSize && alignof(T) <= kPluggedAlign,
                    "a plugged type must fit GenericValue's inline storage");
      ::new (static_cast<void*>(buf_)) T(std::move(v));
    }
    Plugged(Plugged const& o) : ops_(o.ops_) { ops_->copy(buf_, o.buf_); }
    Plugged(Plugged&& o) noexcept : ops_(o.ops_) { ops_->move(buf_, o.buf_); }
    Plugged& operator=(Plugged const& o) {
      if (this != &o) {
        ops_->destroy(buf_);
        ops_ = o.ops_;
        ops_->copy(buf_, o.buf_);
      }
      return *this;
    }
    Plugged& operator=(Plugged&& o) noexcept {
      if (this != &o) {
        ops_->destroy(buf_);
        ops_ = o.ops_;
        ops_->move(buf_, o.buf_);
      }
      return *this;
    }
    ~Plugged() { ops_->destroy(buf_); }

    // Type identity by type_info, so that modules with their own copies of the operations agree.
    template <class T>
    bool holds() const {
      return *ops_->type == typeid(T);
    }
    template <class T>
    T const& as() const {
      return *std::launder(reinterpret_cast<T const*>(buf_));
    }
    char const* kindName() const { return ops_->kindName; }
    void print(std::ostream& os) const { ops_->print(os, buf_); }
    friend bool operator==(Plugged const& a, Plugged const& b) {
      return *a.ops_->type == *b.ops_->type && a.ops_->equal(a.buf_, b.buf_);
    }

   private:
    struct Ops {
      std::type_info const* type;
      char const* kindName;
      void (*copy)(void* to, void const* from);
      void (*move)(void* to, void* from);
      void (*destroy)(void* p);
      bool (*equal)(void const* a, void const* b);
      void (*print)(std::ostream& os, void const* p);
    };
    template <class T>
    static constexpr Ops kOpsOf{
        &typeid(T),
        GenericValueTraits<T>::kindName,
        [](void* to, void const* from) { ::new (to) T(*static_cast<T const*>(from)); },
        [](void* to, void* from) { ::new (to) T(std::move(*static_cast<T*>(from))); },
        [](void* p) { static_cast<T*>(p)->~T(); },
        [](void const* a, void const* b) {
          return *static_cast<T const*>(a) == *static_cast<T const*>(b);
        },
        [](std::ostream& os, void const* p) { os << *static_cast<T const*>(p); },
    };

    Ops const* ops_;
    alignas(kPluggedAlign) unsigned char buf_[kPluggedSize];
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
  template <PluggedValue T>
  GenericValue(T v) : v_(Plugged(std::move(v))) {}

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
  // Whether the value is a plugged T; the T it holds (requires holds<T>()).
  template <class T>
  bool holds() const {
    return kind() == Kind::plugged && std::get<Plugged>(v_).holds<T>();
  }
  template <PluggedValue T>
  T const& as() const {
    if (!holds<T>()) throw std::bad_variant_access();
    return std::get<Plugged>(v_).as<T>();
  }
  // The plugged type's kind name ("light setting"); requires kind plugged.
  char const* pluggedKindName() const { return std::get<Plugged>(v_).kindName(); }
  Ptr<PtrInterface> const& object() const { return std::get<Object>(v_).ptr; }
  bool readOnly() const { return kind() == Kind::object && std::get<Object>(v_).readOnly; }

  // The value as a T (see the overview); GenericIfTypeException `what` when it is none.
  template <class T>
  T to(char const* what) const;

  friend bool operator==(GenericValue const&, GenericValue const&) = default;
  // A readable form: null, true, 42, "text", the name, a plugged value in its own stream form, or
  // <object TYPE> (TYPE the object's registered type name, or "unregistered").
  friend std::ostream& operator<<(std::ostream& os, GenericValue const& v);

 private:
  // A signed view of an integer when it fits, for range checks.
  bool fitsSigned(std::int64_t lo, std::int64_t hi) const;
  bool fitsUnsigned(std::uint64_t hi) const;

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, String8, NameValue, Object,
               Plugged>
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
  } else if constexpr (PluggedValue<T>) {
    if (holds<T>()) return as<T>();
    if constexpr (PluggedFromString<T>) {
      if (kind() == K::string || kind() == K::name)
        return GenericValueTraits<T>::fromString(string());
    }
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
