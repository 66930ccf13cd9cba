// Kelm::Mounter: what asks the state database for mounts and hears when they are complete.
//
//   class MyAgent : public Qor::Entity, public Kelm::Mounter {
//     void doMountsComplete(Kelm::MountStatus status,
//                           Qor::Ptr<Kelm::EntityManager> const& entityManager) override;
//   };
//   auto group = entityManager->getMountGroup(this);
//
// Contract:
// - doMountsComplete runs once per closed mount group, on the main activity, never inside
//   the call that closed the group.
// - A mounter is not kept alive by its groups: destroying it first detaches it from every
//   group bound to it, whose completions are then dropped (and traced).
#pragma once

#include <vector>

#include "platform/kelm/MountStatus.h"
#include "platform/qor/Ptr.h"

namespace Kelm {

class EntityManager;
class MountGroup;

class Mounter {
 public:
  Mounter() = default;
  // A copy is a new mounter: the groups stay bound to the original.
  Mounter(Mounter const&) {}
  Mounter& operator=(Mounter const&) { return *this; }
  virtual ~Mounter();

  virtual void doMountsComplete(MountStatus status,
                                Qor::Ptr<EntityManager> const& entityManager) = 0;

  // Groups bound to this mounter whose completion has not been delivered yet.
  std::size_t pendingMountGroups() const { return groups_.size(); }

 private:
  friend class MountGroup;
  std::vector<MountGroup*> groups_;  // not owned: each group unlinks itself when it is done
};

}  // namespace Kelm
