/*
 * Passes announcements of namespaces, types and attributes to the active handler, and adds
 * attributes to types. attrRegister and attrsInherit change the type first and announce
 * afterwards, so a handler is told of an attribute only once it has been added. With no active
 * handler, announcements are dropped.
 */
#include "platform/qor/Introspection.h"

namespace Qor {

IntrospectionHandler* IntrospectionReactor::defaultHandler() {
  static IntrospectionHandler* h = new IntrospectionHandler;  // ignores every announcement
  return h;
}

void IntrospectionReactor::namespaceIs(String8 const& name) {
  if (active_) active_->onNamespace(name);
}

void IntrospectionReactor::typeIs(QorType* type, QorType* base) {
  if (active_) active_->onType(type, base);
}

void IntrospectionReactor::attrIs(QorType* type, QorAttr const* attr) {
  if (active_) active_->onAttr(type, attr);
}

void IntrospectionReactor::scopeEnd() {
  if (active_) active_->onScopeEnd();
}

IntrospectionReactor& introspectionReactor() {
  static IntrospectionReactor* r = new IntrospectionReactor;  // process lifetime
  return *r;
}

QorAttr* attrRegister(QorType* type, AttrSpec const& spec, bool announce) {
  QorAttr* a;
  if (!spec.hasKeyOrArguments()) {
    // Enough for plain attributes; attrDecl is passed neither a key name nor arguments, so specs
    // with those are built by hand below.
    a = type->attrDecl(spec.name, spec.valueType, spec.kind, spec.keyType, spec.properties,
                       spec.category, spec.id);
  } else {
    type->attrDel(spec.name);
    Ptr<QorAttr> p = new QorAttr(spec.name, spec.valueType, spec.kind, spec.id, spec.properties);
    p->keyTypeIs(spec.keyType);
    p->keyNameIs(spec.keyName);
    for (ParamSpec const& arg : spec.arguments) p->argumentEnq(arg.name, arg.typeName);
    p->categoryIs(spec.category);
    type->attrEnq(p);
    // p goes out of scope here, so the returned raw pointer relies on the type's own reference,
    // taken in attrEnq.
    a = p.ptr();
  }
  if (announce) introspectionReactor().attrIs(type, a);
  return a;
}

void attrsInherit(QorType* type, bool announce) {
  QorType const* base = type->base();
  if (!base) return;
  // A copy of the queue: the base may be the type itself in a malformed tree.
  std::vector<Ptr<QorAttr>> const inherited = base->attrs();
  for (auto const& a : inherited) {
    // Enqueue a copy so that base and derived type do not share one attribute object.
    Ptr<QorAttr> copy = a->copy();
    type->attrEnq(copy);
    if (announce) introspectionReactor().attrIs(type, copy.ptr());
  }
}

}  // namespace Qor
