// Qor::IntrospectionReactor: where type registrations announce what they register.
//
//   auto& r = Qor::introspectionReactor();
//   if (!r.activeHandler()) return;             // registration waits for a handler
//   r.namespaceIs("Lumivar");
//   r.typeIs(trayType, Qor::entityType());
//   Qor::attrsInherit(trayType);                // the base's attributes again, announced
//   Qor::attrRegister(trayType, fanStatusSpec); // one attribute, announced
//   r.scopeEnd();                               // the type
//   r.scopeEnd();                               // the namespace
//
// The process has one reactor. It forwards each announcement to its active handler, an
// Qor::IntrospectionHandler (browsers, schema dumps, tests). A built-in handler that ignores
// announcements is active from the start; activeHandlerIs(nullptr) switches handling off, and
// registrations that find no active handler do nothing and try again later.
//
// Registering an attribute (attrRegister) follows the row: one without key name or arguments is
// declared in one step (QorType::attrDecl); one with them first removes any attribute of that
// name, then is created, given its key type and key name, its arguments and its category, and
// finally enqueued. Both are announced to the reactor.
#pragma once

#include "platform/qor/Attr.h"
#include "platform/qor/Type.h"

namespace Qor {

class IntrospectionHandler {
 public:
  virtual ~IntrospectionHandler() = default;
  virtual void onNamespace(String8 const&) {}
  virtual void onType(QorType*, QorType* /*base*/) {}
  virtual void onAttr(QorType*, QorAttr const*) {}
  virtual void onScopeEnd() {}
};

class IntrospectionReactor {
 public:
  IntrospectionHandler* activeHandler() const { return active_; }
  // Not owned; the caller keeps it alive while it is active.
  void activeHandlerIs(IntrospectionHandler* h) { active_ = h; }
  // The handler that is active from the start.
  static IntrospectionHandler* defaultHandler();

  void namespaceIs(String8 const& name);
  void typeIs(QorType* type, QorType* base);
  void attrIs(QorType* type, QorAttr const* attr);
  void scopeEnd();

 private:
  IntrospectionHandler* active_ = defaultHandler();
};

// The process's reactor.
IntrospectionReactor& introspectionReactor();

// Registers `row` in `type` and announces it (unless `announce` is false, as the framework's own
// types do); returns the new descriptor.
QorAttr* attrRegister(QorType* type, AttrRow const& row, bool announce = true);
// Registers a copy of every attribute of type's base, in the base's order, each announced.
void attrsInherit(QorType* type, bool announce = true);

// Descriptors of a table of rows, looked up by name once, then reached by row.
template <std::size_t N>
class AttrCache {
 public:
  // Looks up every row's attribute in `type`, in table order (null where none is registered).
  // The table is a constant one (an array or a std::array of N rows) that outlives the cache.
  void fill(QorType const* type, std::span<AttrRow const* const, N> rows) {
    rows_ = rows.data();
    for (std::size_t i = 0; i < N; ++i) attrs_[i] = type->attr(rows[i]->name);
  }
  QorAttr* operator[](std::size_t row) const { return attrs_[row].ptr(); }
  // The descriptor cached for `row`, one of the rows; null for another.
  QorAttr* of(AttrRow const& row) const {
    for (std::size_t i = 0; rows_ && i < N; ++i)
      if (rows_[i] == &row) return attrs_[i].ptr();
    return nullptr;
  }
  static constexpr std::size_t size() { return N; }

 private:
  AttrRow const* const* rows_ = nullptr;
  Ptr<QorAttr> attrs_[N];  // kept alive even if the type lets go of one
};

}  // namespace Qor
