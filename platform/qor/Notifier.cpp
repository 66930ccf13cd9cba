/*
 * Binds notifiees to the notifier they observe and keeps that notifier's registry of them in step.
 * In a notifiee, registered_ records the wish to be listed, attached_ that it is listed now, and
 * strong_ that it holds a counted reference. The registry stores plain pointers, so whichever side
 * is destroyed first must unlink itself from the other.
 */
#include "platform/qor/Notifier.h"

#include <algorithm>
#include <cassert>

namespace Qor {

NotifieeBase::~NotifieeBase() {
  // Leave the registry before dropping the reference, which may be the last one and destroy the
  // notifier.
  if (attached_ && notifier_) registryOf().detach(this);
  strongIs(false);
}

void NotifieeBase::strongIs(bool strong) {
  if (strong == strong_ || !notifier_) return;
  strong_ = strong;
  if (strong) {
    notifier_->newRef();
  } else {
    notifier_->deleteRef();
  }
}

Notifier const* NotifieeBase::narrowNotifier(PtrInterface const* p) const {
  // An object of another type gives null, which notifierSet treats as unbinding.
  return dynamic_cast<Notifier const*>(p);
}

void NotifieeBase::notifierIs(Ptr<PtrInterface const> const& p) {
  notifierSet(p ? narrowNotifier(p.ptr()) : nullptr);
}

// Narrowed as notifierIs narrows: a notifier tells its notifiees' classes by their level alone,
// which is sound only for notifiees bound to an object of their level's type.
void NotifieeBase::notifierWeakIs(Notifier const* n) {
  notifierSet(n ? narrowNotifier(n) : nullptr, false);
}

void NotifieeBase::notifierSet(Notifier const* n, bool strong) {
  if (n == notifier_) {
    // Same notifier: only the ownership can change, and the registration stays as it is.
    strongIs(strong && n);
    return;
  }
  // The old notifier may die only once this notifiee has left its registry.
  Notifier const* const old = notifier_;
  bool const heldOld = strong_;
  if (attached_) {
    registryOf().detach(this);
    attached_ = false;
  }
  // Cleared without a release so that strongIs takes a fresh reference on the new notifier; the
  // old one is released at the end through heldOld.
  strong_ = false;
  notifier_ = n;
  strongIs(strong && n);
  if (registered_ && notifier_) {
    registryOf().attach(this);
    attached_ = true;
  }
  if (heldOld) old->deleteRef();
}

void NotifieeBase::isRegisteredNotifieeIs(bool b) {
  registered_ = b;
  if (b && notifier_ && !attached_) {
    registryOf().attach(this);
    attached_ = true;
  } else if (!b && attached_) {
    registryOf().detach(this);
    attached_ = false;
  }
}

Notifier::~Notifier() {
  NotifieeBase** const e = entries();
  for (std::uint32_t i = 0; i < size_; ++i) {
    if (!e[i]) continue;
    e[i]->attached_ = false;
    // With strong_ cleared, the notifiee will not later call deleteRef on a destroyed notifier.
    e[i]->strong_ = false;
    e[i]->notifier_ = nullptr;
  }
  if (capShift_) delete[] many_;
}

std::size_t Notifier::notifieeCount() const {
  NotifieeBase* const* const e = entries();
  return static_cast<std::size_t>(
      std::count_if(e, e + size_, [](auto* n) { return n != nullptr; }));
}

void Notifier::attach(NotifieeBase* n) {
  // A capShift_ of 0 means one slot and no heap array; after that capacity runs 4, 8, 16. For
  // example, the fifth attach finds size_ 4 equal to 1 << 2 and moves to shift 3, eight slots.
  std::uint32_t const cap = capShift_ ? std::uint32_t{1} << capShift_ : 1;
  if (size_ == cap) {
    std::uint8_t const shift = capShift_ ? capShift_ + 1 : 2;
    auto* grown = new NotifieeBase*[std::size_t{1} << shift];
    std::copy(entries(), entries() + size_, grown);
    if (capShift_) delete[] many_;
    many_ = grown;
    capShift_ = shift;
  }
  entries()[size_++] = n;
}

void Notifier::detach(NotifieeBase* n) {
  NotifieeBase** const e = entries();
  NotifieeBase** const it = std::find(e, e + size_, n);
  if (it == e + size_) return;
  if (delivering_) {
    *it = nullptr;  // keep indices stable for the delivery in progress
    holes_ = true;
  } else {
    // Closing the gap by shifting keeps the remaining notifiees in order of attachment.
    std::copy(it + 1, e + size_, it);
    --size_;
  }
}

#ifndef NDEBUG
void Notifier::checkOwnerThread() {
  std::thread::id const self = std::this_thread::get_id();
  // The first thread to get here becomes the owner.
  if (owner_ == std::thread::id()) owner_ = self;
  assert(owner_ == self &&
         "Qor::Notifier: notification on a thread other than the one that owns the notifier");
}
#endif

void Notifier::compact() {
  NotifieeBase** const e = entries();
  // Squeezes out the null slots left by detach, keeping order and capacity. Entries move, so
  // indices held by a running delivery would go stale.
  size_ = static_cast<std::uint32_t>(std::remove(e, e + size_, nullptr) - e);
  holes_ = false;
}

}  // namespace Qor
