// Qor::QorType: the framework's type objects and the type tree that names them.
//
//   Qor::typeIs("Lumivar::Agent", Lumivar::Agent::_fwkType());   // at library load
//   Qor::QorType* t = Qor::type("Lumivar::Agent");               // a host, by name
//   Qor::Ptr<Qor::Entity> agent = t->newEntity("lumivar", nullptr);
//   t->attr("policyStateMachine")->id();                         // 527
//   auto g = t->genericIf_(agent, false);                        // generic access (GenericIf.h)
//
// A type object has a short name ("Agent"), a base type (or none), flags (object size, entity,
// generic access), constructor arguments (name and type-name pairs, in order), a queue of
// attribute descriptors in registration order and a queue of the types derived from it. Types
// that can be built by name provide an entity factory; types with generic access provide a
// generic interface for their instances (genericIf_) and build one from text (genericIf).
//
// Contract:
// - Type objects are non-destructing: they live for the whole process.
// - The tree maps full names to type objects; registering a name twice with the same object is
//   a no-op, with another object a Qor::RangeException. A type's fullName() is the first name
//   it was registered under ("" before).
// - Attribute names are unique within a type: attrEnq and attrDecl first remove any attribute of
//   the same name, then append, so a redeclared attribute moves behind the ones before it.
// - attr(id) never answers identifier 0 (framework-internal attributes).
//
// The framework's own types: ptrInterfaceType() ("Qor::PtrInterface", no attributes) and
// entityType() ("Qor::Entity", base the counted object: `name` 1, `parent` 2 and
// `isNondestructing` 6, all read-only through generic access).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/qor/Attr.h"
#include "platform/qor/Entity.h"
#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Qor {

class GenericIf;

class QorType : public PtrInterface {
 public:
  QorType(String8 name, QorType* base) : name_(std::move(name)), base_(base) {
    isNondestructingIs(true);
  }

  String8 const& name() const { return name_; }
  String8 const& fullName() const { return fullName_; }
  QorType* base() const { return base_; }
  bool isA(QorType const* t) const {
    for (QorType const* x = this; x; x = x->base_)
      if (x == t) return true;
    return false;
  }

  // --- Flags ---------------------------------------------------------------------------------
  std::size_t objectSize() const { return objectSize_; }
  void objectSizeIs(std::size_t s) { objectSize_ = s; }
  bool isEntity() const { return isEntity_; }
  void isEntityIs(bool b) { isEntity_ = b; }
  bool hasGenericIf() const { return hasGenericIf_; }
  void hasGenericIfIs(bool b) { hasGenericIf_ = b; }

  // --- Constructor arguments, in order -------------------------------------------------------
  std::vector<Param> const& constructorArgs() const { return constructorArgs_; }
  void constructorArgEnq(String8 name, String8 typeName) {
    constructorArgs_.push_back({std::move(name), std::move(typeName)});
  }

  // --- Attribute queue -----------------------------------------------------------------------
  std::vector<Ptr<QorAttr>> const& attrs() const { return attrs_; }
  // The attribute registered under `name` in this type (not its bases), or null.
  QorAttr* attr(String8 const& name) const;
  // The attribute with identifier `id` (not 0) in this type, or null.
  QorAttr* attr(AttributeId id) const;
  // Removes the attribute named `name`, if any.
  void attrDel(String8 const& name);
  // Appends `a`, replacing any attribute of the same name.
  void attrEnq(Ptr<QorAttr> a);
  // Declares a data attribute in one step (no key name, no arguments); returns it.
  QorAttr* attrDecl(String8 const& name, String8 const& valueType, AttrKind kind,
                    String8 const& keyType, std::uint32_t properties,
                    IntrospectionCategory category, AttributeId id);

  // --- Derived types -------------------------------------------------------------------------
  std::vector<QorType*> const& derivedTypes() const { return derived_; }
  void derivedTypeEnq(QorType* t) { derived_.push_back(t); }

  // --- Instances -----------------------------------------------------------------------------
  // Builds an entity of this type named `name` in `dir`; null for types without a factory.
  virtual Ptr<Entity> newEntity(Name const& name, Dir* dir) const;

  // A generic interface around `object` (narrowed to this type: an object of another type gives
  // a wrapper around null); null for a type without generic access. By default the installed
  // factory builds it, so that the layer that knows a type's generic interface can give it to a
  // type object made below it (Qor::genericIfOfType<T>, GenericIf.h).
  virtual Ptr<GenericIf> genericIf_(Ptr<PtrInterface> const& object, bool readOnly) const;
  using GenericIfFactory = Ptr<GenericIf> (*)(Ptr<PtrInterface> const& object, bool readOnly);
  void genericIfFactoryIs(GenericIfFactory f) { genericIfFactory_ = f; }
  // Reads one object reference from `text` (ObjectText.h) and wraps it. Null when the text names
  // nothing. Qor::RangeException "junk at column <c> deserializing <text>" when reading stops
  // before the end; Qor::GenericIfTypeException with this type's name for an object of another
  // type. The wrapper is read-only when asked or when the reference was reached read-only.
  Ptr<GenericIf> genericIf(String8 const& text, bool readOnly) const;
  // Builds a new object from an argument list (a GenericIf::List_ in `arguments`). By default
  // types cannot: Qor::GenericIfUnsupportedOperationException with the type's name.
  virtual Ptr<GenericIf> genericIf(Ptr<PtrInterface> const& arguments, bool readOnly) const;

 private:
  friend void typeIs(String8 const& fullName, QorType* type);

  String8 name_;
  String8 fullName_;
  QorType* base_;
  std::size_t objectSize_ = 0;
  bool isEntity_ = false;
  bool hasGenericIf_ = false;
  GenericIfFactory genericIfFactory_ = nullptr;
  std::vector<Param> constructorArgs_;
  std::vector<Ptr<QorAttr>> attrs_;
  std::vector<QorType*> derived_;
};

void typeIs(String8 const& fullName, QorType* type);
// The type registered under `fullName`, or null.
QorType* type(String8 const& fullName);
// Every registered full name, in registration order.
std::vector<String8> typeNames();

// The type object on first use: returns `singleton` when set; otherwise runs `registration`
// (which may create it, by asking for it); otherwise stores create(), marks it non-destructing
// and enqueues it with its base.
template <class T, class Create>
T* typeOnFirstUse(T*& singleton, void (*registration)(), Create&& create) {
  if (singleton) return singleton;
  registration();
  if (singleton) return singleton;
  T* t = create();
  singleton = t;
  t->isNondestructingIs(true);
  if (QorType* base = t->base()) base->derivedTypeEnq(t);
  return t;
}

// The framework's own types.
QorType* ptrInterfaceType();
QorType* entityType();

// Identifiers of the entity type's attributes.
inline constexpr AttributeId kEntityNameAttrId = 1;
inline constexpr AttributeId kEntityParentAttrId = 2;
inline constexpr AttributeId kIsNondestructingAttrId = 6;

}  // namespace Qor
