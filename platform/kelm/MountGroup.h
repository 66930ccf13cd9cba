// Kelm::MountGroup: mounts requested together and completed together.
//
//   Qor::Ptr<Kelm::MountGroup> group = entityManager->getMountGroup(agent);
//   group->doMount(Kelm::Mount("led/config", "Led::Config", "w"));
//   group->doMount(Kelm::Mount("hardware/cell", "Qor::Dir", "r"));
//   group->doClose(false, "", 0.0);
//   // later, on Qor::Activity::main(): agent->doMountsComplete(status, entityManager)
//
// doClose(cancel, label, delay):
// - cancel: true abandons the group; its completion reports mountCancelled_ and checks nothing.
// - label: names the group in traces and in the entity manager's mount log.
// - delay: seconds (>= 0) before the completion is posted; 0 posts it for the next turn of the
//   activity. A negative or non-finite delay raises Qor::RangeException.
//
// Completion, on the main activity: each mount is checked, in request order, against the
// entities present at that moment: a valid path and mode, a known type name, an entity at the
// path, of that type (Kelm::entityIsA). The status is mountSuccess_ when all pass, otherwise
// the status of the first failure (misuse of the group, see below, comes first). Every mount
// is recorded (results(), EntityManager::mountLog()); failures are traced on facility "Kelm".
// Then the mounter's doMountsComplete(status, entityManager) is called, once.
//
// Contract:
// - The pending completion keeps the group alive; the caller may drop its pointer right after
//   doClose. The group keeps its entity manager alive, not its mounter (see Kelm::Mounter).
// - doMount after doClose, or a second doClose, does not throw: before the completion it makes
//   the group fail with mountAfterClose_ or mountClosedTwice_; after it, it is only traced.
// - A group dropped without doClose never completes.
#pragma once

#include <vector>

#include "platform/kelm/Mount.h"
#include "platform/kelm/Mounter.h"
#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Kelm {

class EntityManager;

class MountGroup : public Qor::PtrInterface {
 public:
  void doMount(Mount const& mount);
  void doClose(bool cancel, Qor::String8 label, double delay);

  // mountPending_ while open, mountInProgress_ once closed, then the reported status.
  MountStatus status() const { return status_; }
  bool isClosed() const { return closed_; }
  bool isComplete() const { return complete_; }
  Qor::String8 const& label() const { return label_; }

  // The mounts requested, in order (including any requested after doClose).
  std::vector<Mount> const& mounts() const { return mounts_; }
  // One record per mount of mounts() checked at completion, in request order (none for a
  // cancelled group).
  std::vector<MountRecord> const& results() const { return results_; }
  // The error texts of the failures, in the order found.
  std::vector<Qor::String8> const& errors() const { return errors_; }

  // Null once the completion was delivered or the mounter destroyed.
  Mounter* mounter() const { return mounter_; }
  Qor::Ptr<EntityManager> const& entityManager() const { return entityManager_; }

 protected:
  ~MountGroup() override;

 private:
  friend class EntityManager;
  friend class Mounter;
  MountGroup(Qor::Ptr<EntityManager> entityManager, Mounter* mounter);
  void misuseIs(MountStatus status, Qor::String8 const& error);
  void doComplete();
  void unlinkFromMounter();

  Qor::Ptr<EntityManager> entityManager_;
  Mounter* mounter_;
  std::vector<Mount> mounts_;
  std::vector<MountRecord> results_;
  std::vector<Qor::String8> errors_;
  Qor::String8 label_;
  MountStatus status_ = mountPending_;
  MountStatus misuse_ = mountUnknown_;
  bool closed_ = false;
  bool cancelled_ = false;
  bool complete_ = false;
};

}  // namespace Kelm
