/*
 * Lets a caller that holds only a numeric identifier read, change and walk the fan statuses of a
 * tray and the trays of a directory. Each attributeOp checks the operation, bundles it with its
 * arguments and the wrapper's read-only state, and gives a generic helper small callbacks onto the
 * typed object. Identifier 258 means fanStatus on a tray but fanTray on a directory; other
 * identifiers go on to GenericIfEntity. The iterator methods pair the same maps with a function
 * that turns an entry into a GenericValue.
 */
#include "schema/FanTrayGenericIf.h"

#include "platform/qor/GenericAccess.h"
#include "schema/Schema.h"

namespace Lumivar {

namespace A = Schema::FanTrayAttrs;
namespace D = Schema::FanTrayDirAttrs;
using Environment::Cooling::FanStatus;
using Qor::GenericValue;
namespace generic = Qor::generic;

// --- FanTray ------------------------------------------------------------------------------------

GenericValue FanTray::GenericIf_::attributeOp(Op op, GenericValue const& keyOrArguments,
                                              GenericValue const& value) {
  // Has to stay ahead of the dereference of objPtr() below, which needs a non-null object.
  opCheck(op);
  generic::Call const c{op, keyOrArguments, value, readOnly()};
  FanTray& tray = *objPtr();
  switch (op.attr) {
    case A::kFanStatus.id:
      // The add callback receives no key, only the fan, while lookup and deletion take the name.
      // The result of fanStatusDel goes back to the helper.
      return generic::referenceCollection<Qor::Name>(
          c, A::kFanStatus, tray.fanStatusMap(),
          [&](Qor::Name const& k) { return tray.fanStatus(k); },
          [&](Qor::Ptr<FanStatus const> const& fan) { tray.fanStatusIs(fan); },
          [&](Qor::Name const& k) { return tray.fanStatusDel(k); });
  }
  return GenericIfEntity::attributeOp(op, keyOrArguments, value);
}

namespace {
// Shared by both iterator methods, so a walk from the start and one from a key yield the same kind
// of value. It captures nothing and can outlive the call that passes it on.
auto const fanOf = [](FanTray::QorFanStatus const& e) { return GenericValue::object(e.value()); };
}

FanTray::GenericIf_::Iter FanTray::GenericIf_::attributeIteratorConst(Qor::AttributeId id) const {
  if (!objPtr() || id != A::kFanStatus.id) return GenericIfEntity::attributeIteratorConst(id);
  return generic::mapIterator(objBase(), objPtr()->fanStatusMap(), fanOf);
}

FanTray::GenericIf_::Iter FanTray::GenericIf_::attributeIteratorKeyConst(
    Qor::AttributeId id, GenericValue const& key) const {
  if (!objPtr() || id != A::kFanStatus.id)
    return GenericIfEntity::attributeIteratorKeyConst(id, key);
  return generic::mapIteratorAt(objBase(), objPtr()->fanStatusMap(), key,
                                generic::keyWhat(A::kFanStatus), fanOf);
}

// --- FanTrayDir ---------------------------------------------------------------------------------

GenericValue FanTrayDir::GenericIf_::attributeOp(Op op, GenericValue const& keyOrArguments,
                                                 GenericValue const& value) {
  opCheck(op);
  generic::Call const c{op, keyOrArguments, value, readOnly()};
  FanTrayDir& dir = *objPtr();
  switch (op.attr) {
    case D::kFanTray.id:
      // The create callback takes the one `name` argument that the kFanTray row lists and returns
      // the tray, whereas a FanTray's add callback is given a finished object.
      return generic::instantiatingCollection<Qor::Name, Qor::Name>(
          c, D::kFanTray, dir.fanTrayMap(), [&](Qor::Name const& k) { return dir.fanTray(k); },
          [&](Qor::Name const& name) { return dir.fanTrayIs(name); },
          [&](Qor::Name const& k) { return dir.fanTrayDel(k); });
  }
  return GenericIfEntity::attributeOp(op, keyOrArguments, value);
}

FanTrayDir::GenericIf_::Iter FanTrayDir::GenericIf_::attributeIteratorConst(
    Qor::AttributeId id) const {
  if (!objPtr() || id != D::kFanTray.id) return GenericIfEntity::attributeIteratorConst(id);
  // The captures are by value because the returned iterator runs the function after this method
  // has ended. Each tray is looked up again by its key to get the directory's own pointer to it,
  // which is then wrapped with the read-only state taken now.
  return generic::mapIterator(objBase(), objPtr()->fanTrayMap(),
                              [ro = readOnly(), dir = objPtr()](FanTray const& t) {
                                return GenericValue::object(dir->fanTray(t.fwkKey()), ro);
                              });
}

FanTrayDir::GenericIf_::Iter FanTrayDir::GenericIf_::attributeIteratorKeyConst(
    Qor::AttributeId id, GenericValue const& key) const {
  if (!objPtr() || id != D::kFanTray.id) return GenericIfEntity::attributeIteratorKeyConst(id, key);
  // Uses the same element function as the walk from the start, so a tray reached by key is wrapped
  // with the same read-only state.
  return generic::mapIteratorAt(objBase(), objPtr()->fanTrayMap(), key,
                                generic::keyWhat(D::kFanTray),
                                [ro = readOnly(), dir = objPtr()](FanTray const& t) {
                                  return GenericValue::object(dir->fanTray(t.fwkKey()), ro);
                                });
}

}  // namespace Lumivar
