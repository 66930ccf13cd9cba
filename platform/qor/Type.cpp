/*
 * Keeps the process's types by name and the attribute queue of each type, and makes generic
 * interfaces for objects. The two built-in types are registered on the first call of
 * ptrInterfaceType and entityType; building the entity type asks for its base, so the base is
 * registered first. Attribute declarations pass through attrEnq, which keeps names unique within a
 * type.
 */
#include "platform/qor/Type.h"

#include <algorithm>
#include <map>

#include "platform/qor/Exception.h"
#include "platform/qor/GenericIf.h"
#include "platform/qor/ObjectText.h"

namespace Qor {
namespace {

struct Tree {
  std::map<std::string, QorType*> byName;
  // Registration order, which the map, sorted by name, cannot give back.
  std::vector<String8> order;
};

Tree& tree() {
  static Tree* t = new Tree;  // outlives every static destructor
  return *t;
}

// The framework's own type objects, with their wrappers.
class PtrInterfaceType : public QorType {
 public:
  PtrInterfaceType() : QorType("PtrInterface", nullptr) {
    objectSizeIs(sizeof(PtrInterface));
    hasGenericIfIs(true);
  }
  Ptr<GenericIf> genericIf_(Ptr<PtrInterface> const& object, bool readOnly) const override {
    return new GenericIfPtrInterface(object, readOnly);
  }
};

class EntityType : public QorType {
 public:
  EntityType() : QorType("Entity", ptrInterfaceType()) {
    objectSizeIs(sizeof(Entity));
    isEntityIs(true);
    hasGenericIfIs(true);
    constructorArgEnq("name", "Qor::Name");
    attrDecl("name", "Qor::Name", AttrKind::value, "", 0, IntrospectionCategory::data,
             kEntityNameAttrId);
    attrDecl("parent", "Qor::Entity", AttrKind::reference, "", 0, IntrospectionCategory::data,
             kEntityParentAttrId);
    attrDecl("isNondestructing", "bool", AttrKind::value, "", 0, IntrospectionCategory::internal,
             kIsNondestructingAttrId);
  }
  Ptr<GenericIf> genericIf_(Ptr<PtrInterface> const& object, bool readOnly) const override {
    return new GenericIfEntity(ptrCast<Entity>(object), readOnly);
  }
};

}  // namespace

QorAttr* QorType::attr(String8 const& name) const {
  for (auto const& a : attrs_)
    if (a->name() == name) return a.ptr();
  return nullptr;
}

QorAttr* QorType::attr(AttributeId id) const {
  // An id of 0 matches nothing, not even an attribute that carries 0 itself.
  if (id == 0) return nullptr;
  for (auto const& a : attrs_)
    if (a->id() == id) return a.ptr();
  return nullptr;
}

void QorType::attrDel(String8 const& name) {
  std::erase_if(attrs_, [&](Ptr<QorAttr> const& a) { return a->name() == name; });
}

// Replaces an attribute of the same name and puts the new one last. Taking the Ptr by value keeps
// the attribute and its name alive even when attrDel drops that very attribute from the queue.
void QorType::attrEnq(Ptr<QorAttr> a) {
  attrDel(a->name());
  attrs_.push_back(std::move(a));
}

QorAttr* QorType::attrDecl(String8 const& name, String8 const& valueType, AttrKind kind,
                           String8 const& keyType, std::uint32_t properties,
                           IntrospectionCategory category, AttributeId id) {
  Ptr<QorAttr> a = new QorAttr(name, valueType, kind, id, properties);
  a->keyTypeIs(keyType);
  a->categoryIs(category);
  attrEnq(a);
  return a.ptr();
}

Ptr<Entity> QorType::newEntity(Name const&, Dir*) const { return nullptr; }

// A type that neither overrides this nor has a factory gives null.
Ptr<GenericIf> QorType::genericIf_(Ptr<PtrInterface> const& object, bool readOnly) const {
  return genericIfFactory_ ? genericIfFactory_(object, readOnly) : nullptr;
}

Ptr<GenericIf> QorType::genericIf(String8 const& text, bool readOnly) const {
  ObjectReadResult r = readObject(text, 0);
  junkCheck(text, r.column);
  if (!r.object) return nullptr;
  QorType const* t = r.object->fwkType();
  if (!t || !t->isA(this)) throw GenericIfTypeException(name());
  // Either source can make the result read-only; a caller's false does not lift the restriction
  // read from the text.
  return genericIf_(r.object, readOnly || r.readOnly);
}

Ptr<GenericIf> QorType::genericIf(Ptr<PtrInterface> const&, bool) const {
  throw GenericIfUnsupportedOperationException(name(), GenericIf::opSet);
}

void typeIs(String8 const& fullName, QorType* type) {
  // Creates a null slot for a new name. The same pair again changes nothing and a different type
  // under a taken name throws, so order lists a name once.
  auto& slot = tree().byName[fullName.stringValue()];
  if (slot == type) return;
  if (slot) throwRangeException("type " + fullName.stringValue() + " is already registered");
  slot = type;
  // A type registered under a second name keeps its first full name.
  if (type && type->fullName_.empty()) type->fullName_ = fullName;
  tree().order.push_back(fullName);
}

QorType* type(String8 const& fullName) {
  // Unlike operator[], find adds no slot for an unknown name.
  auto it = tree().byName.find(fullName.stringValue());
  return it == tree().byName.end() ? nullptr : it->second;
}

std::vector<String8> typeNames() { return tree().order; }

QorType* ptrInterfaceType() {
  // The static's initialiser runs once, on the first call, so the type is created and registered a
  // single time.
  static QorType* t = [] {
    QorType* x = new PtrInterfaceType;
    typeIs("Qor::PtrInterface", x);
    return x;
  }();
  return t;
}

QorType* entityType() {
  static QorType* t = [] {
    QorType* x = new EntityType;
    ptrInterfaceType()->derivedTypeEnq(x);
    typeIs("Qor::Entity", x);
    return x;
  }();
  return t;
}

}  // namespace Qor
