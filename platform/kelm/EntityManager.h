// Kelm::EntityManager: the state database's tree of named entities, addressed by path.
//
//   Qor::Ptr<Kelm::EntityManager> em = new Kelm::EntityManager;
//   em->entityIs("led/config", new Led::Config("config"));    // host side; creates "led"
//   auto cfg = Qor::ptrCast<Led::Config>(em->getEntity("led/config"));
//   auto group = em->getMountGroup(agent);                    // see Kelm::MountGroup
//
// A path is one or more names joined by single slashes ("hardware/phy/status/generic/all"):
// no leading or trailing slash, no empty name. Every name but the last is a Qor::Dir; the
// entity at a path is the child of that directory keyed by its own name, so an entity placed
// at a path must be named like the path's last name.
//
// Contract:
// - getEntity returns the entity at a path, or null (also for a malformed path, or when a
//   name on the way is not a directory).
// - entityIs creates the missing directories on the way and replaces an entity already at the
//   path (unlinking it). It raises Qor::RangeException, changing nothing, for a null entity, a
//   malformed path, a name that differs from the path's last name, or a name on the way that
//   holds something other than a Qor::Dir.
// - Completed mounts are appended to mountLog(); mountModeOf(path) is the mode of the latest
//   successful mount of `path` by any group, or "" when there was none.
#pragma once

#include <vector>

#include "platform/kelm/Mount.h"
#include "platform/kelm/MountGroup.h"
#include "platform/kelm/Mounter.h"
#include "platform/qor/Entity.h"

namespace Kelm {

class EntityManager : public Qor::PtrInterface {
 public:
  EntityManager();

  Qor::Ptr<Qor::Entity> getEntity(Qor::String8 const& path) const;
  void entityIs(Qor::String8 const& path, Qor::Ptr<Qor::Entity> const& entity);
  // Removes the entity at `path` (directories on the way stay); returns it, or null.
  Qor::Ptr<Qor::Entity> entityDel(Qor::String8 const& path);
  // The unnamed directory that holds the first names of all paths.
  Qor::Ptr<Qor::Dir> const& root() const { return root_; }

  // A new, open group bound to `mounter` (not null: raises Qor::RangeException).
  Qor::Ptr<MountGroup> getMountGroup(Mounter* mounter);

  std::vector<MountRecord> const& mountLog() const { return mountLog_; }
  Qor::String8 mountModeOf(Qor::String8 const& path) const;

  static bool isValidPath(Qor::String8 const& path);

 private:
  friend class MountGroup;
  Qor::Ptr<Qor::Dir> root_;
  std::vector<MountRecord> mountLog_;
};

}  // namespace Kelm
