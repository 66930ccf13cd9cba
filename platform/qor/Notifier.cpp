#include "platform/qor/Notifier.h"

#include <algorithm>

namespace Qor {

NotifieeBase::~NotifieeBase() {
  if (attached_ && notifier_) notifier_->detach(this);
}

Notifier const* NotifieeBase::narrowNotifier(PtrInterface const* p) const {
  return dynamic_cast<Notifier const*>(p);
}

void NotifieeBase::notifierIs(Ptr<PtrInterface const> const& p) {
  notifierSet(p ? narrowNotifier(p.ptr()) : nullptr);
}

void NotifieeBase::notifierWeakIs(Notifier const* n) { notifierSet(n, false); }

void NotifieeBase::notifierSet(Notifier const* n, bool strong) {
  if (n == notifier_) {
    if (strong && n && !keep_) keep_ = n;
    if (!strong) keep_ = nullptr;
    return;
  }
  Ptr<PtrInterface const> keepOld = std::move(keep_);  // the old one may die only after detach
  if (attached_) {
    notifier_->detach(this);
    attached_ = false;
  }
  notifier_ = n;
  if (strong && n) keep_ = n;
  if (registered_ && notifier_) {
    notifier_->attach(this);
    attached_ = true;
  }
}

void NotifieeBase::isRegisteredNotifieeIs(bool b) {
  registered_ = b;
  if (b && notifier_ && !attached_) {
    notifier_->attach(this);
    attached_ = true;
  } else if (!b && attached_) {
    notifier_->detach(this);
    attached_ = false;
  }
}

Notifier::~Notifier() {
  for (NotifieeBase* n : notifiees_) {
    if (!n) continue;
    n->attached_ = false;
    n->notifier_ = nullptr;
  }
}

std::size_t Notifier::notifieeCount() const {
  return static_cast<std::size_t>(
      std::count_if(notifiees_.begin(), notifiees_.end(), [](auto* n) { return n != nullptr; }));
}

void Notifier::attach(NotifieeBase* n) const { notifiees_.push_back(n); }

void Notifier::detach(NotifieeBase* n) const {
  auto it = std::find(notifiees_.begin(), notifiees_.end(), n);
  if (it == notifiees_.end()) return;
  if (delivering_) {
    *it = nullptr;  // keep indices stable for the delivery in progress
    holes_ = true;
  } else {
    notifiees_.erase(it);
  }
}

void Notifier::compact() const {
  notifiees_.erase(std::remove(notifiees_.begin(), notifiees_.end(), nullptr), notifiees_.end());
  holes_ = false;
}

}  // namespace Qor
