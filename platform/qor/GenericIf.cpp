/*
 * Carries out generic operations on counted objects and entities through their wrappers. An
 * operation first passes opCheck, then the entity level handles the attributes it knows and hands
 * others down to the counted-object level, which throws. Name look-ups and pointer requests fall
 * back the same way, but end in 0 or an empty optional. genericIfOf chooses the wrapper by the
 * object's type.
 */
#include "platform/qor/GenericIf.h"

#include "platform/qor/GenericAccess.h"

namespace Qor {

// --- GenericIf ----------------------------------------------------------------------------------

void* GenericIf::voidPtrIs(QorType const* t) const {
  // An engaged optional is a match even if the pointer in it is null. The error names the
  // wrapper's own type, not the requested one.
  if (std::optional<void*> p = voidPtrOf(t)) return *p;
  throw GenericIfTypeException(type()->name());
}

std::optional<void*> GenericIf::voidPtrOf(QorType const*) const { return std::nullopt; }

// A result of 0 means that the type has no attribute of that name.
AttributeId GenericIf::attributeId(String8 const& name) const {
  QorAttr const* a = type()->attr(name);
  return a ? a->id() : 0;
}

GenericIf::Iter GenericIf::attributeIteratorConst(AttributeId) const { return nullptr; }

GenericIf::Iter GenericIf::attributeIteratorKeyConst(AttributeId, GenericValue const&) const {
  return nullptr;
}

void GenericIf::opCheck(Op op) const {
  // The read-only test comes first, so a write through a read-only wrapper without an object
  // raises the const error, not the type error.
  if (isModifying(op.code) && readOnly_) throw GenericIfConstException();
  if (!obj_) throw GenericIfTypeException(type()->name());
}

// Counts the call even while a notification is active, when it returns false.
bool GenericIf::notificationRecord(AttributeId) {
  ++recorded_;
  return !notificationActive_;
}

void GenericIf::notificationReport(AttributeId id) {
  if (changeHandler_) changeHandler_(id);
}

// --- GenericIfPtrInterface ----------------------------------------------------------------------

AttributeId GenericIfPtrInterface::attributeId(String8 const& name) const {
  QorAttr const* a = ptrInterfaceType()->attr(name);
  return a ? a->id() : 0;
}

GenericValue GenericIfPtrInterface::attributeOp(Op op, GenericValue const&, GenericValue const&) {
  // Checking first means that a write to an unknown attribute of a read-only wrapper reports the
  // const error. A read of unknown attribute 999 gets past it and throws with the text "999".
  opCheck(op);
  throw GenericIfUnknownArgumentException(format("%d", op.attr));
}

std::optional<void*> GenericIfPtrInterface::voidPtrOf(QorType const* t) const {
  if (t == ptrInterfaceType()) return objBase().ptr();
  return std::nullopt;
}

// --- GenericIfEntity ----------------------------------------------------------------------------

namespace {

constexpr AttrRow kName{"name",
                        AttrKind::value,
                        "Qor::Name",
                        "",
                        "",
                        {},
                        kEntityNameAttrId,
                        IntrospectionCategory::data,
                        0};
constexpr AttrRow kParent{"parent",
                          AttrKind::reference,
                          "Qor::Entity",
                          "",
                          "",
                          {},
                          kEntityParentAttrId,
                          IntrospectionCategory::data,
                          0};
constexpr AttrRow kIsNondestructing{"isNondestructing",
                                    AttrKind::value,
                                    "bool",
                                    "",
                                    "",
                                    {},
                                    kIsNondestructingAttrId,
                                    IntrospectionCategory::internal,
                                    0};

}  // namespace

AttributeId GenericIfEntity::attributeId(String8 const& name) const {
  if (QorAttr const* a = entityType()->attr(name)) return a->id();
  return GenericIfPtrInterface::attributeId(name);
}

GenericValue GenericIfEntity::attributeOp(Op op, GenericValue const& keyOrArguments,
                                          GenericValue const& value) {
  // Must precede the switch, whose lambdas dereference the entity: a wrapper without an object
  // throws here.
  opCheck(op);
  generic::Call const c{op, keyOrArguments, value, readOnly()};
  Entity* e = entity();
  switch (op.attr) {
    case kEntityNameAttrId:
      return generic::readOnlyValue(c, kName, [&] { return e->name(); });
    case kEntityParentAttrId:
      // The plain parent pointer becomes a counted one, so result() returns an object reference
      // that keeps the wrapper's read-only flag.
      return generic::readOnlyValue(c, kParent, [&] { return Ptr<Entity>(e->parent()); });
    case kIsNondestructingAttrId:
      return generic::readOnlyValue(c, kIsNondestructing, [&] { return e->isNondestructing(); });
  }
  return GenericIfPtrInterface::attributeOp(op, keyOrArguments, value);
}

String8 GenericIfEntity::attributeString(AttributeId id) const {
  // Works without opCheck, so a wrapper without an entity answers "unknown" instead of throwing.
  return entity() ? entity()->attributeString(id) : String8("unknown");
}

std::optional<void*> GenericIfEntity::voidPtrOf(QorType const* t) const {
  // The types are compared for identity, and the pointer is an Entity's before it loses its type.
  // A caller must cast it back to that same class, since base subobjects can lie at other
  // addresses.
  if (t == entityType()) return static_cast<void*>(entity());
  return GenericIfPtrInterface::voidPtrOf(t);
}

// --- Finding a wrapper --------------------------------------------------------------------------

Ptr<GenericIf> genericIfOf(Ptr<PtrInterface> const& obj, bool readOnly) {
  if (!obj) return nullptr;
  QorType const* t = obj->fwkType();
  // Objects of unregistered types are still entities or counted objects.
  if (!t) t = dynamic_cast<Entity*>(obj.ptr()) ? entityType() : ptrInterfaceType();
  return t->genericIf_(obj, readOnly);
}

Ptr<GenericIf> genericIfOf(GenericValue const& v) {
  // A value of another kind gives null, while a read-only reference asks for a read-only wrapper.
  if (v.kind() != GenericValue::Kind::object) return nullptr;
  return genericIfOf(v.object(), v.readOnly());
}

}  // namespace Qor
