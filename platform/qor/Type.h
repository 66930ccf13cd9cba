// Qor::QorType: the framework's type objects and the type tree that names them.
//
//   Qor::typeIs("Lumivar::Agent", Lumivar::Agent::_fwkType());   // at library load
//   Qor::QorType* t = Qor::type("Lumivar::Agent");               // a host, by name
//   Qor::Ptr<Qor::Entity> agent = t->newEntity("lumivar", nullptr);
//
// A type object has a short name ("Agent"), a base type (or none) and, for entity types that
// can be built by name, an entity factory. Type objects live for the whole process. The tree
// maps full names to type objects; registering a name twice with the same object is a no-op,
// with another object a Qor::RangeException.
#pragma once

#include <vector>

#include "platform/qor/Entity.h"
#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Qor {

class QorType : public PtrInterface {
 public:
  QorType(String8 name, QorType* base) : name_(std::move(name)), base_(base) {
    isNondestructingIs(true);
  }

  String8 const& name() const { return name_; }
  QorType* base() const { return base_; }
  bool isA(QorType const* t) const {
    for (QorType const* x = this; x; x = x->base_)
      if (x == t) return true;
    return false;
  }

  // Builds an entity of this type named `name` in `dir`; null for types without a factory.
  virtual Ptr<Entity> newEntity(Name const& name, Dir* dir) const;

 private:
  String8 name_;
  QorType* base_;
};

void typeIs(String8 const& fullName, QorType* type);
// The type registered under `fullName`, or null.
QorType* type(String8 const& fullName);
// Every registered full name, in registration order.
std::vector<String8> typeNames();

}  // namespace Qor
