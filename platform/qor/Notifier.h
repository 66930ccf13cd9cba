// Change notification: notifiers, notifiees and their registration.
//
// A notifying object derives from Qor::Notifier (entities do). Each notifying type T declares
// (through QOR_NOTIFYING, see Declare.h) a nested T::NotifieeConst, a read-only notifiee with
// one virtual `on<Attr>()` per notifying attribute, and T::Notifiee, the same for a writable
// notifier. A reactor derives from one of them:
//
//   struct LinkReactor : Interface::EthPhyIntfStatus::NotifieeConst {
//     void onLinkStatus() override { ... }
//   };
//   Qor::Ptr<LinkReactor> r = new LinkReactor;
//   r->notifierIs(status);            // binds; keeps `status` alive
//   r->isRegisteredNotifieeIs(true);  // now hears every change of linkStatus
//
// Contract:
// - Delivery is synchronous, inside the mutator that changed the attribute, to every
//   notifiee that is registered with the notifier and has notification active, in order of
//   registration.
// - During delivery handlers may register or deregister notifiees, mutate the notifier, or drop
//   the last reference to it: a notifiee registered when delivery began and still registered
//   when its turn comes is called exactly once; one registered during delivery is not called
//   for that change; a deregistered one is not called.
// - A notifiee holds its notifier alive. A notifier that is destroyed anyway (a weakly bound
//   notifiee) detaches its notifiees first, so a notifiee whose notifier is gone is never called.
// - A handler that throws does not stop the delivery: the change is already complete when
//   notifiees are called, every remaining notifiee is still called, and the first exception
//   is rethrown from the mutator once delivery has finished.
// - Notification is single-threaded: a notifier delivers on the thread of its first delivery
//   (the activity thread that owns it) and on no other; a debug build checks it.
// - Dispatch by attribute identifier (`onAttribute(id)`) calls the matching `on<Attr>()`;
//   kAllAttributes (-1) and kAllAttributesImmediate (-2) call every handler in declaration order,
//   a keyed collection's through its `on<Attr>qorImmediate()`.
#pragma once

#include <cassert>
#include <cstdint>
#include <exception>
#ifndef NDEBUG
#include <thread>
#endif

#include "platform/qor/Export.h"
#include "platform/qor/Ptr.h"

namespace Qor {

using AttributeId = int;
inline constexpr AttributeId kAllAttributes = -1;
inline constexpr AttributeId kAllAttributesImmediate = -2;

class Notifier;

// A notifiee class level: the notifiee class of one notifying type, one below the level of
// that type's notifying base. Its depth tells a notifier which of its notifiees implement the
// handlers of a given level (see Notifier::qorNotify).
struct NotifieeTag {
  std::uint8_t level;
  // The level of a notifiee class whose notifying base's level is `base`.
  static constexpr NotifieeTag under(NotifieeTag base) {
    return {static_cast<std::uint8_t>(base.level + 1)};
  }
};

class QOR_EXPORT NotifieeBase : public PtrInterface {
  // First, so that they fill the tail of PtrInterface; one byte holds every flag.
  bool registered_ : 1 = false;
  bool active_ : 1 = true;
  bool attached_ : 1 = false;  // present in notifier_'s registry
  bool strong_ : 1 = false;    // holds a reference to notifier_
  bool spare0_ : 1 = false;
  bool spare1_ : 1 = false;
  bool spare2_ : 1 = false;
  // The notifiee's class level, set by each level's constructor: a byte in the tail of
  // PtrInterface, where a pointer to the level's tag would cost every notifiee a word.
  std::uint8_t level_ = tag.level;

 public:
  static constexpr NotifieeTag tag{0};

  NotifieeBase() = default;
  NotifieeBase(NotifieeBase const&) = delete;
  NotifieeBase& operator=(NotifieeBase const&) = delete;
  ~NotifieeBase() override;

  Notifier const* notifierBase() const { return notifier_; }

  // Binds to `p` (narrowed to the notifier type of this notifiee class; another type counts as
  // null). A registered notifiee moves its registration to the new notifier.
  virtual void notifierIs(Ptr<PtrInterface const> const& p);

  bool isRegisteredNotifiee() const { return registered_; }
  // Registers with, or deregisters from, the current notifier. Registering without a notifier
  // remembers the wish; it takes effect when a notifier is set.
  void isRegisteredNotifieeIs(bool b);

  bool hasNotificationActive() const { return active_; }
  virtual void hasNotificationActiveIs(bool b) { active_ = b; }

  // Dispatch by attribute identifier; the generated notifiee classes override it.
  virtual void onAttribute(AttributeId) {}

  // Binds without keeping the notifier alive (for notifiees owned by their notifier); narrowed
  // as notifierIs narrows.
  void notifierWeakIs(Notifier const* n);

  // The depth of the class level this notifiee implements (its NotifieeTag's level).
  std::uint8_t notifieeLevel() const { return level_; }

 protected:
  // The notifier type of this class level, or null when `p` is not one.
  virtual Notifier const* narrowNotifier(PtrInterface const* p) const;
  // Sets the notifier without any reaction of a derived class.
  void notifierSet(Notifier const* n, bool strong = true);
  // Three flags in the byte of the notifiee's own, free for a derived class: a reactor keeps its
  // state there instead of growing every reactor by a word.
  bool spareFlag(int i) const {
    switch (i) {
      case 0:
        return spare0_;
      case 1:
        return spare1_;
      default:
        return spare2_;
    }
  }
  void spareFlagIs(int i, bool b) {
    switch (i) {
      case 0:
        spare0_ = b;
        break;
      case 1:
        spare1_ = b;
        break;
      default:
        spare2_ = b;
    }
  }
  // Each level's notifiee class sets its level on construction.
  void notifieeLevelIs(NotifieeTag const& t) { level_ = t.level; }

 private:
  friend class Notifier;
  // Takes or drops the reference that keeps notifier_ alive.
  void strongIs(bool strong);
  // The registry of the notifier this notifiee binds to, which it changes by registering even
  // when it may only read the notifier.
  Notifier& registryOf() const { return const_cast<Notifier&>(*notifier_); }
  Notifier const* notifier_ = nullptr;
};

class Notifier : public PtrInterface {
 public:
  Notifier() = default;
  // A copy is a new object: a count of its own, no notifiees.
  // NOLINTNEXTLINE(bugprone-copy-constructor-init)
  Notifier(Notifier const& o) : PtrInterface(), derivedTail_(o.derivedTail_) {}
  // The registry belongs to the object, not to its value: assignment keeps it.
  Notifier& operator=(Notifier const& o) {
    derivedTail_ = o.derivedTail_;
    return *this;
  }
  ~Notifier() override;

  std::size_t notifieeCount() const;

  // Calls `fn(args...)` on every registered, active notifiee of class level N. Only a mutable
  // notifier notifies: delivery follows a change.
  template <class N, class... P, class... A>
  void qorNotify(void (N::*fn)(P...), A const&... args) {
    if (size_ == 0) return;
    checkOwnerThread();
    Ptr<Notifier> keep(this);  // a handler may drop the last outside reference
    ++delivering_;
    std::exception_ptr failure;
    std::uint32_t const n = size_;
    for (std::uint32_t i = 0; i < n; ++i) {
      NotifieeBase* x = entries()[i];  // a handler that registers may move the entries
      if (!x || !x->active_) continue;
      // The level decides. A notifiee is bound to an object of its level's notifying type,
      // and this one is of N's: both types lie on this object's one chain of notifying bases,
      // so the notifiee's class derives from N exactly when its level is at least N's. A
      // depth, unlike the address of a tag, is the same in every module that holds a copy.
      assert((x->level_ >= N::tag.level) == (dynamic_cast<N*>(x) != nullptr) &&
             "Qor::Notifier: a notifiee level off its notifier's chain");
      if (x->level_ < N::tag.level) continue;
      N* const target = static_cast<N*>(x);
      try {
        (target->*fn)(args...);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (--delivering_ == 0 && holes_) compact();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  friend class NotifieeBase;
  // The registry is the object's, not its value's: a notifiee binds to a notifier it may only
  // read, so registration goes through NotifieeBase::registryOf, the one place that sheds the
  // const of its notifier.
  void attach(NotifieeBase* n);
  void detach(NotifieeBase* n);
  void compact();
  NotifieeBase** entries() { return capShift_ ? many_ : &one_; }
  NotifieeBase* const* entries() const { return capShift_ ? many_ : &one_; }
#ifndef NDEBUG
  void checkOwnerThread();
  std::thread::id owner_;  // the thread of the first delivery
#else
  void checkOwnerThread() {}
#endif

  // The registry in order of registration. Most notifiers have a single notifiee, held in
  // place; more go to an array of 1 << capShift_ entries. The two bytes come first, to fill
  // the tail of PtrInterface.
  std::uint8_t capShift_ = 0;
  bool holes_ = false;

 protected:
  // One byte for a derived class's flags about the object itself (not its value: a copy
  // starts with none), in the tail of PtrInterface.
  std::uint8_t derivedFlags_ = 0;

 private:
  union {
    NotifieeBase* one_ = nullptr;
    NotifieeBase** many_;
  };
  std::uint32_t size_ = 0;
  std::uint16_t delivering_ = 0;  // depth of nested deliveries

 protected:
  // The two bytes at the end, for a derived class: members a derived class declares itself
  // come after its other bases, so a field it keeps here costs it no word of its own.
  std::int16_t derivedTail_ = 0;
};

}  // namespace Qor
