// Vemo::IntfId: the platform's interface identifier, the key of the port collections.
//
//   Vemo::IntfId id(Qor::String8("Ethernet3/1"));
//   id.stringValue();   // "Ethernet3/1"
//
// An identifier is its interface name; the one built from the empty string is the empty
// identifier. Ordering, equality and hash are those of the name. In generic access an identifier
// is a plugged value ("interface identifier") that also converts from its string form.
#pragma once

#include <ostream>

#include "platform/qor/GenericValueTraits.h"
#include "platform/qor/HashMap.h"
#include "platform/qor/String8.h"

namespace Vemo {

class IntfId {
 public:
  IntfId() = default;
  explicit IntfId(Qor::String8 name) : name_(std::move(name)) {}
  explicit IntfId(char const* name) : name_(name) {}

  Qor::String8 const& stringValue() const { return name_; }
  bool empty() const { return name_.empty(); }

  friend bool operator==(IntfId const& a, IntfId const& b) { return a.name_ == b.name_; }
  friend auto operator<=>(IntfId const& a, IntfId const& b) { return a.name_ <=> b.name_; }
  // An identifier compares with a name as with the identifier of that name, so a collection
  // keyed by identifiers can be searched by name without building one.
  friend bool operator==(IntfId const& a, Qor::String8 const& b) { return a.name_ == b; }
  friend bool equalsWithSameHash(IntfId const& a, IntfId const& b) {
    return equalsWithSameHash(a.name_, b.name_);
  }
  friend bool equalsWithSameHash(IntfId const& a, Qor::String8 const& b) {
    return equalsWithSameHash(a.name_, b);
  }
  friend auto operator<=>(IntfId const& a, Qor::String8 const& b) { return a.name_ <=> b; }
  friend std::ostream& operator<<(std::ostream& os, IntfId const& id) {
    return os << (id.empty() ? "<empty>" : id.name_.stringValue());
  }

 private:
  Qor::String8 name_;
};

inline std::uint32_t hashOf(IntfId const& id) { return id.stringValue().hash(); }
inline std::uint32_t reversedHashOf(IntfId const& id) { return id.stringValue().reversedHash(); }
inline std::uint32_t heldReversedHashOf(IntfId const& id) {
  return heldReversedHashOf(id.stringValue());
}

}  // namespace Vemo

// A collection keyed by identifiers holds its objects' names, which are their identifiers.
template <>
struct Qor::HeldKey<Vemo::IntfId> {
  using type = Qor::String8;
  static Qor::String8 const& held(Vemo::IntfId const& id) { return id.stringValue(); }
  static Vemo::IntfId key(Qor::String8 const& name) { return Vemo::IntfId(name); }
};

template <>
struct Qor::GenericValueTraits<Vemo::IntfId> {
  static constexpr char const* kindName = "interface identifier";
  static Vemo::IntfId fromString(Qor::String8 const& s) { return Vemo::IntfId(s); }
};
