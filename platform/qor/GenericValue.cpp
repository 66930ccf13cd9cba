/*
 * Range checks that let to<T> accept an integer of either sign only when its value fits T, plus
 * the text forms of kinds and values. The checks run before to<T> casts, so its narrowing cannot
 * change the number.
 */
#include "platform/qor/GenericValue.h"

#include "platform/qor/Type.h"

namespace Qor {

bool GenericValue::fitsSigned(std::int64_t lo, std::int64_t hi) const {
  if (kind() == Kind::signedInt) return signedInt() >= lo && signedInt() <= hi;
  // Relies on hi being non-negative, as T's maximum is; lo cannot matter for an unsigned value.
  // For std::int8_t, an unsigned 200 exceeds 127 and is refused.
  if (kind() == Kind::unsignedInt) return unsignedInt() <= static_cast<std::uint64_t>(hi);
  return false;
}

bool GenericValue::fitsUnsigned(std::uint64_t hi) const {
  if (kind() == Kind::unsignedInt) return unsignedInt() <= hi;
  if (kind() == Kind::signedInt) {
    // The sign test must come first: -1 cast to unsigned becomes 2^64-1, which would pass when hi
    // is the 64-bit maximum.
    return signedInt() >= 0 && static_cast<std::uint64_t>(signedInt()) <= hi;
  }
  return false;
}

char const* kindName(GenericValue::Kind k) {
  switch (k) {
    case GenericValue::Kind::null:
      return "null";
    case GenericValue::Kind::boolean:
      return "boolean";
    case GenericValue::Kind::signedInt:
      return "signed integer";
    case GenericValue::Kind::unsignedInt:
      return "unsigned integer";
    case GenericValue::Kind::string:
      return "string";
    case GenericValue::Kind::name:
      return "name";
    case GenericValue::Kind::object:
      return "object";
    case GenericValue::Kind::plugged:
      return "plugged value";
  }
  return "unknown";
}

std::ostream& operator<<(std::ostream& os, GenericValue const& v) {
  using K = GenericValue::Kind;
  switch (v.kind()) {
    case K::null:
      return os << "null";
    case K::boolean:
      return os << (v.boolean() ? "true" : "false");
    case K::signedInt:
      return os << v.signedInt();
    case K::unsignedInt:
      return os << v.unsignedInt();
    case K::string:
      return os << '"' << v.string() << '"';
    case K::name:
      return os << v.string();
    case K::plugged:
      std::get<GenericValue::Plugged>(v.v_).print(os);
      return os;
    case K::object: {
      // GenericValue::object stores only non-null pointers, so just the type is tested for null.
      QorType const* t = v.object()->fwkType();
      os << "<object " << (t ? t->fullName().stringValue() : std::string("unregistered"));
      return os << (v.readOnly() ? " const>" : ">");
    }
  }
  return os;
}

}  // namespace Qor
