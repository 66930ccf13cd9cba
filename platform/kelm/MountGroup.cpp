/*
 * Carries a group of mounts from request to reported outcome. Requests queue up until the group is
 * closed, which posts a task to the main activity; that task checks each queued mount against the
 * entity manager, records the results there and in the group, and finally calls the mounter. The
 * group and its mounter hold raw pointers to each other, so whichever goes first must clear the
 * other's. Misuse is remembered rather than thrown, and outranks the other outcomes.
 */
#include "platform/kelm/MountGroup.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/kelm/EntityManager.h"
#include "platform/kelm/EntityType.h"
#include "platform/qor/Activity.h"
#include "platform/qor/Exception.h"
#include "platform/qor/Trace.h"

namespace Kelm {
namespace {

Qor::TraceFacility& tr() {
  static Qor::TraceFacility& f = Qor::traceFacility("Kelm");
  return f;
}

// The pointer may refer into the label's own storage, so use it only while that string lives.
char const* shown(Qor::String8 const& label) {
  return label.empty() ? "(unlabelled)" : label.c_str();
}

// The status and error text of one mount, checked against the entities present now.
std::pair<MountStatus, Qor::String8> check(EntityManager const& em, Mount const& m) {
  // The request itself is validated before any entity is looked up, and the first failure wins: a
  // bad mode on a missing path gives mountModeInvalid_, not mountPathMissing_.
  if (!EntityManager::isValidPath(m.path()))
    return {mountPathInvalid_, Qor::format("\"%s\" is not a valid entity path", m.path().c_str())};
  if (!m.isValidMode()) {
    return {mountModeInvalid_,
            Qor::format("mount of \"%s\": mode \"%s\" is not one of \"r\", \"w\", \"ri\"",
                        m.path().c_str(), m.mode().c_str())};
  }
  // Tested before the lookup so that a misspelt type name is not reported as a mismatch with the
  // entity found.
  if (!isEntityTypeName(m.typeName())) {
    return {mountTypeUnknown_,
            Qor::format("mount of \"%s\": \"%s\" is not a known entity type name", m.path().c_str(),
                        m.typeName().c_str())};
  }
  auto entity = em.getEntity(m.path());
  if (!entity) return {mountPathMissing_, Qor::format("no entity at \"%s\"", m.path().c_str())};
  if (!entityIsA(entity.ptr(), m.typeName())) {
    return {mountTypeMismatch_,
            Qor::format("the entity at \"%s\" is a %s, not a %s", m.path().c_str(),
                        entityTypeName(entity.ptr()).c_str(), m.typeName().c_str())};
  }
  return {mountSuccess_, ""};
}

}  // namespace

// The mounter must not be null: it is dereferenced here to register the group.
MountGroup::MountGroup(Qor::Ptr<EntityManager> entityManager, Mounter* mounter)
    : entityManager_(std::move(entityManager)), mounter_(mounter) {
  mounter_->groups_.push_back(this);
}

// Covers a group dropped before it completed, whose pointer would otherwise dangle in the
// mounter's list.
MountGroup::~MountGroup() { unlinkFromMounter(); }

void MountGroup::unlinkFromMounter() {
  if (!mounter_) return;
  auto& gs = mounter_->groups_;
  gs.erase(std::remove(gs.begin(), gs.end(), this), gs.end());
}

// Only the first misuse sets the status, with mountUnknown_ standing for none so far, while every
// error text is kept. After completion the reported status can no longer change.
void MountGroup::misuseIs(MountStatus status, Qor::String8 const& error) {
  if (complete_) {
    QOR_TRACE(tr(), 1, "Kelm",
              "mount group " << shown(label_) << ": " << error << " after its completion; ignored");
    return;
  }
  if (misuse_ == mountUnknown_) misuse_ = status;
  errors_.push_back(error);
  QOR_TRACE(tr(), 1, "Kelm", "mount group " << shown(label_) << ": " << error);
}

void MountGroup::doMount(Mount const& mount) {
  if (closed_) {
    misuseIs(mountAfterClose_, Qor::format("mount of \"%s\" requested after the group was closed",
                                           mount.path().c_str()));
  }
  // A late mount is still queued, so it is checked and recorded although the group already fails.
  if (!complete_) mounts_.push_back(mount);
}

void MountGroup::doClose(bool cancel, Qor::String8 label, double delay) {
  if (closed_) {
    misuseIs(mountClosedTwice_, "closed twice");
    return;
  }
  // Validated before any state changes, so a throw leaves the group open and it can be closed
  // again.
  if (!std::isfinite(delay) || delay < 0) {
    Qor::throwRangeException(
        Qor::format("mount group delay must be a finite number of seconds >= 0, not %g", delay));
  }
  closed_ = true;
  cancelled_ = cancel;
  label_ = std::move(label);
  status_ = mountInProgress_;
  Qor::Ptr<MountGroup> self(this);  // the pending completion keeps the group alive
  auto task = [self] { self->doComplete(); };
  if (delay > 0) {
    Qor::Activity::main().postAfter(std::chrono::duration_cast<Qor::Activity::Clock::duration>(
                                        std::chrono::duration<double>(delay)),
                                    std::move(task));
  } else {
    Qor::Activity::main().post(std::move(task));
  }
}

void MountGroup::doComplete() {
  MountStatus status = mountSuccess_;
  if (!cancelled_) {
    for (auto const& m : mounts_) {
      // Plain names: the trace below formats its text in a lambda, and not every compiler the
      // project is checked with captures a structured binding.
      auto const checked = check(*entityManager_, m);
      MountStatus const s = checked.first;
      Qor::String8 const& error = checked.second;
      if (s != mountSuccess_) {
        // Later failures are recorded but don't replace the status: success, mountPathMissing_,
        // mountTypeMismatch_ reports mountPathMissing_, with three results and two errors.
        if (status == mountSuccess_) status = s;
        errors_.push_back(error);
        QOR_TRACE(tr(), 1, "Kelm", "mount group " << shown(label_) << ": " << error);
      }
      results_.push_back({m, s, error, label_});
      entityManager_->mountLog_.push_back(results_.back());
    }
  } else {
    status = mountCancelled_;
  }
  // Misuse replaces even mountCancelled_: cancelling a group and then closing it again reports
  // mountClosedTwice_.
  if (misuse_ != mountUnknown_) status = misuse_;
  status_ = status;
  complete_ = true;
  QOR_TRACE(tr(), 3, "Kelm",
            "mount group " << shown(label_) << " complete: " << status << " (" << mounts_.size()
                           << " mounts)");
  // Unlinking before the callback means the mounter no longer counts this group as pending while
  // it runs, and may destroy itself there without the group touching it later.
  Mounter* mounter = mounter_;
  unlinkFromMounter();
  mounter_ = nullptr;
  if (!mounter) {
    QOR_TRACE(tr(), 1, "Kelm",
              "mount group " << shown(label_) << ": its mounter is gone; completion dropped");
    return;
  }
  mounter->doMountsComplete(status, entityManager_);
}

}  // namespace Kelm
