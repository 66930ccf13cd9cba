/*
 * Keeps two keyed collections: the fan statuses of a tray, and the trays of a directory. Beside
 * its map a tray has a plain list of fan pointers, which gatherFans() fills and fansHold_ marks as
 * current; each mutator that alters the map drops that mark first. The directory is the parent of
 * its trays, so adding a tray sets its parent and removing one clears it.
 */
#include "policy/cooling/FanTray.h"

#include "platform/qor/Type.h"
#include "policy/Reactor.h"
#include "policy/TypeRegistration.h"

namespace Lumivar {
namespace {

// Null until the first _fwkType() call creates the type object.
Qor::QorType* fanTrayType = nullptr;
Qor::QorType* fanTrayDirType = nullptr;

}  // namespace

using Environment::Cooling::FanStatus;

// --- Type objects -------------------------------------------------------------------------------

Qor::QorType* FanTray::_fwkType() {
  return Qor::typeOnFirstUse(fanTrayType, typeRegistration,
                             [] { return new Qor::QorType("FanTray", Qor::entityType()); });
}
Qor::QorType* FanTray::fwkType() const { return _fwkType(); }

Qor::QorType* FanTrayDir::_fwkType() {
  return Qor::typeOnFirstUse(fanTrayDirType, typeRegistration,
                             [] { return new Qor::QorType("FanTrayDir", Qor::entityType()); });
}
Qor::QorType* FanTrayDir::fwkType() const { return _fwkType(); }

FanTray::~FanTray() { fanStatusDelAll(); }

Qor::Ptr<FanStatus const> FanTray::fanStatus(Qor::Name const& name) const {
  auto* e = fanStatus_.find(name);
  return e ? e->value() : nullptr;
}

// Const because it only refreshes a cache. The list holds bare pointers and the map's entries hold
// the references, so the list may be used only while fansHold_ is true.
void FanTray::gatherFans() const {
  fans_.clear();
  fanStatus_.forEach([&](QorFanStatus const& e) { fans_.push_back(e.value().ptr()); });
  fansHold_ = true;
}

// Keyed by the fan's own name: an unknown name gets a new entry, a known one has its value
// replaced, and passing the fan already held changes nothing, so the gathered list stays valid.
void FanTray::fanStatusIs(Qor::Ptr<FanStatus const> const& fan) {
  if (!fan) throwNullMutatorArgument("FanTray", "fanStatus");
  if (auto* e = fanStatus_.find(fan->name())) {
    if (e->value() != fan) {
      // In place: the collection's version stays, the list of fans does not.
      fansHold_ = false;
      e->valueIs(fan);
    }
    return;
  }
  newFanStatus(fan);
}

Qor::Ptr<FanStatus const> FanTray::newFanStatus(Qor::Ptr<FanStatus const> const& fan) {
  if (!fan) throwNullValidPtr();
  fansHold_ = false;
  fanStatus_.insert(new QorFanStatus(fan->name(), fan));
  return fan;
}

// Returns null for an unknown name; the list is marked stale even then, which costs only another
// gathering.
Qor::Ptr<FanStatus const> FanTray::fanStatusDel(Qor::Name const& name) {
  fansHold_ = false;
  auto e = fanStatus_.erase(name);
  return e ? e->value() : nullptr;
}

Qor::Ptr<FanStatus const> FanTray::fanStatusDel(FanStatusMap::ConstIterator const& it) {
  return it ? fanStatusDel(it->fwkKey()) : nullptr;
}

void FanTray::fanStatusDelAll() {
  fansHold_ = false;
  fanStatus_.clear();
}

Qor::String8 FanTray::attributeString(Qor::AttributeId id) const {
  Qor::String8 result = "unknown";
  result = id == fanStatusAttrId ? Qor::String8("fanStatus") : Entity::attributeString(id);
  return result;
}

FanTrayDir::~FanTrayDir() { fanTrayDelAll(); }

Qor::Ptr<FanTray> FanTrayDir::fanTrayIs(Qor::Name const& name) {
  if (FanTray* t = fanTray_.find(name)) return t;
  return newFanTray(name);
}

// Makes a new tray even when the name is taken, unlike fanTrayIs(), which returns the existing
// one.
Qor::Ptr<FanTray> FanTrayDir::newFanTray(Qor::Name const& name) {
  Qor::Ptr<FanTray> tray = new FanTray(name);
  tray->parentAttrIdIs(fanTrayAttrId);
  // A tray replaced under the same name leaves the directory like a deleted one.
  if (Qor::Ptr<FanTray> replaced = fanTray_.insert(tray)) replaced->parentIs(nullptr);
  tray->parentIs(this);
  return tray;
}

Qor::Ptr<FanTray> FanTrayDir::fanTray(Qor::Name const& name) const {
  // A tray is the directory's child, not part of its value: a const directory hands it out.
  return const_cast<FanTray*>(fanTray_.find(name));
}

Qor::Ptr<FanTray> FanTrayDir::fanTrayDel(Qor::Name const& name) {
  // This reference keeps the erased tray alive while its parent is cleared and it is handed back.
  Qor::Ptr<FanTray> tray = fanTray_.erase(name);
  if (tray) tray->parentIs(nullptr);
  return tray;
}

Qor::Ptr<FanTray> FanTrayDir::fanTrayDel(FanTrayMap::ConstIterator const& it) {
  return it ? fanTrayDel(it->fwkKey()) : nullptr;
}

// Deletes tray by tray instead of clearing the map, so that a tray still referenced elsewhere does
// not keep this directory as its parent.
void FanTrayDir::fanTrayDelAll() {
  for (auto it = fanTray_.begin(); it; ++it) fanTrayDel(it->fwkKey());
}

Qor::String8 FanTrayDir::attributeString(Qor::AttributeId id) const {
  Qor::String8 result = "unknown";
  result = id == fanTrayAttrId ? Qor::String8("fanTray") : Entity::attributeString(id);
  return result;
}

}  // namespace Lumivar
