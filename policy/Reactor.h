// The reactor pattern of the policy state machine, written once.
//
// A reactor is a small nested object of Lumivar::PolicyStateMachine that watches one platform
// object (its notifier) and forwards the changes it cares about to a handler of the state
// machine. Every reactor class derives from Reactor<Self, Notifiee, Hooks>, where Notifiee is
// the platform type's NotifieeConst (or Notifiee for a writable notifier) and Hooks names what
// the class adds to the common pattern (ReactorHooks). It supplies:
//   void reaction();      what a new notifier triggers (notifierIs), may be empty
// and exactly the hooks that Hooks names, which the compiler checks on construction: a hook
// named but not declared (a misspelt resynchronize(), say), or declared but not named, does not
// compile. Entry reactors (members of a keyed collection) derive from EntryReactor instead, which
// links them into the collection, and give their key (`fwkKey()`, and a static `keyOf(watched)`).
//
//   class QorThermostatStatus : public Reactor<QorThermostatStatus,
//                                              Environment::Thermostat::Status::NotifieeConst,
//                                              kNoHooks> {
//     void reaction() { policyStateMachine()->doCalculateStatus(); }
//     void onTemperatureAlarmLevel() override { deliver([this] { reaction(); }); }
//   };
//
// Contract, common to all reactor classes:
// - Construction sets the notifier through the notifiee base (no reaction) and registers.
// - notifierIs(p): narrows p (another type counts as null); nothing when it is the current
//   notifier; otherwise sets it, runs reaction() when it is non-null and the reactor is not a
//   zombie, resynchronises (directory reactors, with a notifier and an owner), re-registers.
// - qorDoZombieReactors(z): on a real change switches notification to !z when there is a
//   notifier, runs zombieChanged() where declared, then records z.
// - hasNotificationActiveIs(b): off remembers the registration and deregisters; on restores it.
// - hearingChanged(owner), where declared, runs before each of these changes what the reactor
//   hears (construction, another notifier, notification switched, zombie state switched).
// - Every notification operation reaches its handlers through deliver(), the one place that
//   keeps a zombie's notifications from any handler.
//
// ReactorInput<R> and ReactorCollection<R, Key> hold the reactors of one input attribute or of
// one keyed collection and implement the state machine's generated mutators over them.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "platform/qor/Exception.h"
#include "platform/qor/HashMap.h"
#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Lumivar {

class PolicyStateMachine;

// "null _<attr> parameter to mutator for Lumivar::<owner>::<attr> not allowed" and one '"'.
[[noreturn]] void throwNullMutatorArgument(char const* owner, char const* attr);
// "null ValidPtr": a generated operation was about to return a null object.
[[noreturn]] void throwNullValidPtr();

// What a reactor class adds to the common pattern. A class declares exactly the hooks it names.
enum ReactorHooks : unsigned {
  kNoHooks = 0,
  // void resynchronise() and resynchronise(key): a directory reactor mirrors its collection.
  kResynchronise = 1u << 0,
  // void zombieChanged(): runs on every zombie transition, before the new state is recorded.
  kZombieChanged = 1u << 1,
  // static void hearingChanged(PolicyStateMachine* owner): runs before anything changes what
  // the reactor hears, while the reactor still has its old notifier, registration and state.
  kHearingChanged = 1u << 2,
};

template <class Derived, class Notifiee, unsigned Hooks>
class Reactor : public Notifiee {
 public:
  // The watched type, const for a read-only notifiee.
  using Watched = typename decltype(std::declval<Notifiee const&>().notifier())::element_type;

  Reactor(Qor::Ptr<Watched> const& notifier, PolicyStateMachine* owner)
      : policyStateMachine_(owner) {
    static_assert(
        bool(Hooks & kResynchronise) == requires(Derived & d) { d.resynchronise(); },
        "a reactor declares resynchronise() exactly when its hooks name kResynchronise");
    static_assert(
        bool(Hooks & kZombieChanged) == requires(Derived & d) { d.zombieChanged(); },
        "a reactor declares zombieChanged() exactly when its hooks name kZombieChanged");
    static_assert(
        bool(Hooks & kHearingChanged) ==
            requires(PolicyStateMachine * sm) { Derived::hearingChanged(sm); },
        "a reactor declares static hearingChanged(owner) exactly when its hooks name "
        "kHearingChanged");
    hearingChanges();
    Notifiee::notifierIs(notifier);
    this->isRegisteredNotifieeIs(true);
  }
  ~Reactor() override {
    // The derived part is gone: only the plain transition (no hooks) is safe here.
    if (!zombie()) {
      if (this->notifierBase()) this->isRegisteredNotifieeIs(false);
      zombieSet(true);
    }
  }

  PolicyStateMachine* policyStateMachine() const { return policyStateMachine_; }
  void policyStateMachineIs(PolicyStateMachine* owner) { policyStateMachine_ = owner; }
  bool isZombie() const { return zombie(); }
  // The watched object without taking a reference (writable for a writable notifiee).
  Watched* watched() const { return const_cast<Watched*>(this->notifierPtr()); }

  void hasNotificationActiveIs(bool b) override {
    if (b == Notifiee::hasNotificationActive()) return;
    hearingChanges();
    if (!b) {
      wasRegisteredSet(this->isRegisteredNotifiee());
      this->isRegisteredNotifieeIs(false);
    }
    Notifiee::hasNotificationActiveIs(b);
    if (b && wasRegistered()) this->isRegisteredNotifieeIs(true);
  }

  void notifierIs(Qor::Ptr<Qor::PtrInterface const> const& p) override {
    Watched const* n = dynamic_cast<Watched const*>(p.ptr());
    if (n == this->notifierPtr()) return;
    hearingChanges();
    self().bindNotifier(p, n);
    if (n && !zombie()) self().reaction();
    if constexpr (bool(Hooks & kResynchronise)) mirror();
    this->isRegisteredNotifieeIs(true);
  }

  virtual void qorDoZombieReactors(bool z) {
    if (zombie() == z) return;
    hearingChanges();
    if (this->notifierBase()) hasNotificationActiveIs(!z);
    if constexpr (bool(Hooks & kZombieChanged)) self().zombieChanged();
    zombieSet(z);
  }

 protected:
  // Sets the notifier through the notifiee base; an entry reactor also refiles itself.
  void bindNotifier(Qor::Ptr<Qor::PtrInterface const> const& p, Watched const*) {
    Notifiee::notifierIs(p);
  }

  // Where every notification reaches its handlers: each step (a member function of the
  // reactor, or a callable) runs only while the reactor is not a zombie, so a step that
  // retires the reactor keeps the steps after it from running. With more than one step the
  // reactor holds itself meanwhile: a step that retires it may also release it (a unit
  // removed under its own handler), and the next step's zombie test still reads it.
  template <class... Steps>
  void deliver(Steps&&... steps) {
    if constexpr (sizeof...(Steps) > 1) {
      Qor::Ptr<Reactor> const keep(this);
      (void)((!zombie() && (run(steps), true)) && ...);
    } else {
      (void)((!zombie() && (run(steps), true)) && ...);
    }
  }

  // Runs a handler that reads the watched object without a reference of its own, holding the
  // object meanwhile: in a notification the notifier holds itself, but whoever hands a reaction
  // its notifier may let go of it while the handler runs.
  template <class Step>
  void runHoldingWatched(Step step) {
    Qor::Ptr<Watched> const keep = watched();
    run(step);
  }

  // A directory reactor mirrors its collection, as a whole or one key, only while it watches
  // something and has an owner. Mirroring may create, re-point or retire entry reactors, and
  // it follows a change of the collection that no entry reactor may hear (an entry refiled
  // under another key): a change of what the reactors hear.
  void mirror() {
    if (!this->notifierPtr() || !policyStateMachine_) return;
    hearingChanges();
    self().resynchronise();
  }
  template <class Key>
  void mirror(Key const& key) {
    if (!this->notifierPtr() || !policyStateMachine_) return;
    hearingChanges();
    self().resynchronise(key);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  template <class Step>
  void run(Step& step) {
    if constexpr (std::is_member_function_pointer_v<std::remove_cvref_t<Step>>) {
      (self().*step)();
    } else {
      step();
    }
  }
  void hearingChanges() {
    if constexpr (bool(Hooks & kHearingChanged)) Derived::hearingChanged(policyStateMachine_);
  }
  // The zombie state and the remembered registration live in the notifiee's spare flags.
  bool zombie() const { return this->spareFlag(0); }
  void zombieSet(bool z) { this->spareFlagIs(0, z); }
  bool wasRegistered() const { return this->spareFlag(1); }
  void wasRegisteredSet(bool b) { this->spareFlagIs(1, b); }
  PolicyStateMachine* policyStateMachine_;
};

// A reactor that is an entry of a keyed collection (ReactorCollection), linked into it by one
// word: whether it is in the collection is a spare flag of the notifiee, and its hash is that of
// its key, which the watched object keeps with its name once hashed. So an entry reactor spends
// no word on either; a look-up reads the hash through the watched object, and the collections
// are looked up on construction, resynchronisation and deletion, not on a watched change.
//
// Its collection's chains are kept in the order of those hashes, read afresh at every step, so
// a reactor's key never changes while it is filed: a reactor pointed at an object of another key
// (by hand; the collection's setters re-point a reactor only to an object of its key) leaves the
// collection and is filed again under the new key, before its reaction.
template <class Derived, class Notifiee, unsigned Hooks>
class EntryReactor : public Reactor<Derived, Notifiee, Hooks> {
  using Base = Reactor<Derived, Notifiee, Hooks>;

 public:
  using Base::Base;
  using Watched = typename Base::Watched;
  struct HashMapNodes;
  bool isInHashMap() const { return this->spareFlag(kInCollection); }

 protected:
  friend Base;
  void bindNotifier(Qor::Ptr<Qor::PtrInterface const> const& p, Watched const* n) {
    Watched const* const now = this->notifierPtr();
    if (!isInHashMap() || !this->policyStateMachine() ||
        (n && now && Derived::keyOf(*n) == Derived::keyOf(*now))) {
      Base::bindNotifier(p, n);
      return;
    }
    this->policyStateMachine()
        ->collectionOf(static_cast<Derived const*>(this))
        .refile(static_cast<Derived&>(*this), [&] { Base::bindNotifier(p, n); });
  }

 private:
  static constexpr int kInCollection = 2;  // the reactor's own flags are 0 and 1
  EntryReactor* next_ = nullptr;
};

// How Qor::HashMap walks a collection of entry reactors (see Qor::LinkNodes).
template <class Derived, class Notifiee, unsigned Hooks>
struct EntryReactor<Derived, Notifiee, Hooks>::HashMapNodes
    : Qor::LinkNodesOf<Derived, EntryReactor> {
  using Link = EntryReactor;
  // Four reactors a bucket: the collections are looked up on construction, resynchronisation
  // and deletion only, and their bucket arrays are a word or two of every port's heap.
  static constexpr unsigned kLoadShift = 2;
  static Link* next(Link const* l) { return l->next_; }
  static void nextIs(Link* l, Link* n) { l->next_ = n; }
  // The key's own hash, read from the watched object's name, which is the key or what the key
  // is made of (an interface identifier hashes as its name), so no key is built to hash it;
  // computed when it is not yet: another object of the same name that a reactor is pointed at
  // may not have been hashed.
  static std::uint32_t rhash(Link const* l) {
    static Qor::Name const none;
    auto const* watched = static_cast<Derived const*>(l)->notifierPtr();
    return Qor::reversedHash(watched ? watched->name() : none);
  }
  static bool linked(Link const* l) { return l->isInHashMap(); }
  static void linkIn(Link* l, std::uint32_t) { l->spareFlagIs(kInCollection, true); }
  static void unlink(Link* l) {
    l->spareFlagIs(kInCollection, false);
    l->next_ = nullptr;
  }
};

// An entry reactor keyed by the name of the object it watches (the empty name without one).
template <class Derived, class Notifiee, unsigned Hooks>
class NamedReactor : public EntryReactor<Derived, Notifiee, Hooks> {
 public:
  using EntryReactor<Derived, Notifiee, Hooks>::EntryReactor;
  using Watched = typename EntryReactor<Derived, Notifiee, Hooks>::Watched;
  static Qor::Name const& keyOf(Watched const& w) { return w.name(); }
  Qor::Name const& name() const {
    static Qor::Name const none;
    auto const* n = this->notifierPtr();
    return n ? n->name() : none;
  }
  Qor::Name const& fwkKey() const { return name(); }
};

// One input attribute watched by a single reactor.
template <class R>
class ReactorInput {
 public:
  using Watched = typename R::Watched;

  R* reactor() const { return reactor_.ptr(); }
  Qor::Ptr<R> const& reactorPtr() const { return reactor_; }
  Qor::Ptr<Watched> notifier() const {
    return reactor_ ? Qor::Ptr<Watched>(reactor_->watched()) : nullptr;
  }
  Watched* notifierPtr() const { return reactor_ ? reactor_->watched() : nullptr; }

  static Qor::Ptr<R> create(Qor::Ptr<Watched> const& p, PolicyStateMachine* owner) {
    Qor::Ptr<R> r = new R(p, owner);
    r->hasNotificationActiveIs(true);
    return r;
  }

  void install(Qor::Ptr<R> r) { reactor_ = std::move(r); }

  // The input setter: re-points, creates or retires the reactor.
  void is(Qor::Ptr<Watched> const& p, PolicyStateMachine* owner, bool zombie) {
    if (reactor_ && reactor_->notifierPtr() == p.ptr()) return;
    if (reactor_) {
      if (!p) {
        Qor::Ptr<R> old = std::move(reactor_);
        old->qorDoZombieReactors(true);
        old->policyStateMachineIs(nullptr);
        return;
      }
      Qor::Ptr<R> keep = reactor_;
      keep->notifierIs(p);
    } else {
      if (!p) return;
      reactor_ = create(nullptr, owner);
      Qor::Ptr<R> keep = reactor_;
      keep->notifierIs(p);
    }
    if (reactor_) reactor_->qorDoZombieReactors(zombie);
  }

  // Removes the reactor; returns what it watched.
  Qor::Ptr<Watched> del() {
    if (!reactor_) return nullptr;
    Qor::Ptr<R> old = std::move(reactor_);
    Qor::Ptr<Watched> watched = old->watched();
    old->qorDoZombieReactors(true);
    old->policyStateMachineIs(nullptr);
    old->hasNotificationActiveIs(false);
    return watched;
  }

 private:
  Qor::Ptr<R> reactor_;
};

// A keyed collection of entry reactors mirroring a platform collection.
template <class R, class Key>
class ReactorCollection {
 public:
  using Watched = typename R::Watched;
  using Map = Qor::HashMap<R, Key>;
  using Iterator = typename Map::ConstIterator;

  Map const& map() const { return map_; }
  std::size_t size() const { return map_.size(); }
  // The reactors are driven through the collection, const or not: the state machine's const
  // accessors hand them out to be registered, switched and inspected.
  R* find(Key const& key) const { return const_cast<R*>(map_.find(key)); }
  Qor::Ptr<Watched> lookup(Key const& key) const {
    R const* r = map_.find(key);
    return r ? Qor::Ptr<Watched>(r->watched()) : nullptr;
  }

  // The factory: a new reactor watching `p`, inserted under its key.
  Qor::Ptr<R> create(Qor::Ptr<Watched> const& p, PolicyStateMachine* owner) {
    if (!p) throwNullValidPtr();
    Qor::Ptr<R> r = new R(p, owner);
    r->hasNotificationActiveIs(true);
    map_.insert(r);
    return r;
  }

  // The collection setter. `create` is the owner's named factory (newPowerStatus, ...).
  template <class Create>
  void is(Qor::Ptr<Watched> const& p, char const* attr, bool zombie, Create&& create) {
    if (!p) throwNullMutatorArgument("PolicyStateMachine", attr);
    Qor::Ptr<R> r = map_.find(R::keyOf(*p));
    if (!r) {
      r = create(p);
    } else if (r->notifierPtr() != p.ptr()) {
      r->notifierIs(p);
    }
    r->qorDoZombieReactors(zombie);
  }

  // Removes the reactor of `key`; returns what it watched, or null.
  Qor::Ptr<Watched> del(Key const& key) {
    Qor::Ptr<R> r = map_.erase(key);
    return r ? retire(r) : nullptr;
  }
  Qor::Ptr<Watched> del(Iterator const& it) { return it ? del(it->fwkKey()) : nullptr; }
  void delAll() {
    for (auto it = map_.begin(); it; ++it) del(it->fwkKey());
  }

  // Full resynchronisation against `platform` (a collection of entries with fwkKey(), value()):
  // the setter for every present object in the platform's order, then the deleter for every
  // reactor whose key holds no object any more.
  template <class PlatformMap, class Is, class Del>
  void resynchronise(PlatformMap const& platform, Is&& is, Del&& del) {
    for (auto it = platform.begin(); it; ++it)
      if (it->value()) is(it->value());
    for (auto it = map_.begin(); it; ++it) {
      auto slot = platform.find(it->fwkKey());
      if (!slot || !slot->value()) del(it->fwkKey());
    }
  }

  // Resynchronisation of one key: the setter when `platform` holds an object under it,
  // otherwise the deleter.
  template <class PlatformMap, class Is, class Del>
  void resynchronise(PlatformMap const& platform, Key const& key, Is&& is, Del&& del) {
    auto slot = platform.find(key);
    if (slot && slot->value()) {
      is(slot->value());
    } else {
      del(key);
    }
  }

  template <class F>
  void forEach(F&& f) {
    for (auto it = map_.begin(); it; ++it) f(*it);
  }

  // Files `r` again around `change`, which gives it another key: out from where it is, in under
  // the key it has after, behind a reactor of that key, which stays the one found under it. A
  // reactor that is not in this collection is only changed.
  template <class Change>
  void refile(R& r, Change&& change) {
    Qor::Ptr<R> const keep = map_.extract(&r);
    change();
    if (keep) map_.insertBeside(keep);
  }

 private:
  static Qor::Ptr<Watched> retire(Qor::Ptr<R> const& r) {
    Qor::Ptr<Watched> watched = r->watched();
    r->qorDoZombieReactors(true);
    r->policyStateMachineIs(nullptr);
    r->hasNotificationActiveIs(false);
    return watched;
  }
  Map map_;
};

// What a keyed collection of plain values reports to a watch of its own: stored(value) before
// a value goes in, and removed(empty) after an entry goes, with whether none is left. Every
// mutator of the collection reports, so a watch sees each change whichever mutator made it.
struct NoValueWatch {
  template <class Value>
  void stored(Value const&) {}
  void removed(bool) {}
};

// A keyed collection of plain values (fan to fan tray, diagnostics mode per interface).
template <class Entry, class Key, class Value, class Watch = NoValueWatch>
class ValueCollection {
 public:
  using Map = Qor::HashMap<Entry, Key>;
  Map const& map() const { return map_; }
  Watch const& watch() const { return watch_; }
  Value const* find(Key const& key) const {
    Entry const* e = map_.find(key);
    return e ? &e->value() : nullptr;
  }
  void create(Key const& key, Value const& value) {
    watch_.stored(value);
    map_.insert(new Entry(key, value));
  }
  // `create` is the owner's named factory, which inserts through create(). Returns the entry
  // that holds the value.
  template <class Create>
  Entry* is(Key const& key, Value const& value, Create&& create) {
    if (Entry* e = map_.find(key)) {
      watch_.stored(value);
      e->valueIs(value);
      return e;
    }
    // Out of line: a key seen before is the hot case of every caller.
    return [&]() __attribute__((noinline, cold)) {
      create();
      return map_.find(key);
    }
    ();
  }
  // Writes `value` into `e`, an entry of this collection, as `is` does.
  void is(Entry& e, Value const& value) {
    assert(e.isInHashMap() && map_.find(e.fwkKey()) == &e && "ValueCollection: not its entry");
    watch_.stored(value);
    e.valueIs(value);
  }
  Value del(Key const& key) {
    Qor::Ptr<Entry> e = map_.erase(key);
    if (!e) return Value{};
    watch_.removed(map_.empty());
    return e->value();
  }
  void delAll() {
    map_.clear();
    watch_.removed(true);
  }

 private:
  Map map_;
  [[no_unique_address]] Watch watch_;
};

}  // namespace Lumivar
