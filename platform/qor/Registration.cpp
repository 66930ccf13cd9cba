/*
 * Passes announcements on to the reactor's current handler and puts attributes into types. The
 * type's queue changes first and the announcement follows, so a handler is given a descriptor the
 * type already holds. With no handler the announcement is dropped, yet the queue still changes.
 */
#include "platform/qor/Registration.h"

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

// Either path ends in attrEnq, which drops an attribute of the same name and appends the new one,
// so registering a name again moves it to the back of the queue.
QorAttr* attrRegister(QorType* type, AttrRow const& row, bool announce) {
  QorAttr* a;
  if (!row.hasKeyOrArguments()) {
    a = type->attrDecl(row.name, row.valueType, row.kind, row.keyType, row.properties, row.category,
                       row.id);
  } else {
    type->attrDel(row.name);
    Ptr<QorAttr> p = new QorAttr(row.name, row.valueType, row.kind, row.id, row.properties);
    p->keyTypeIs(row.keyType);
    p->keyNameIs(row.keyName);
    for (ParamRow const& arg : row.arguments) p->argumentEnq(arg.name, arg.typeName);
    p->categoryIs(row.category);
    type->attrEnq(p);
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
    Ptr<QorAttr> copy = a->copy();
    // A copy replaces an attribute of the same name, so the type's own rows must be registered
    // after this call if they are to override the base's.
    type->attrEnq(copy);
    if (announce) introspectionReactor().attrIs(type, copy.ptr());
  }
}

}  // namespace Qor
