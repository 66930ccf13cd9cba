// Entities: named, counted, notifying framework objects that form the platform's trees.
//
//   Qor::Ptr<Qor::Dir> cell = new Qor::Dir("cell");
//   Qor::Ptr<Qor::Entity> led = new Qor::Entity("Status1");
//   cell->entityIs(led);              // led's parent is now `cell`
//   cell->entity("Status1");          // the child, or null
//
// An entity knows its parent by a plain pointer (a parent owns its children, not the reverse)
// and the attribute identifier under which the parent records it.
// Qor::Slot<Key, Value> is the plain entry of a keyed collection: a key and a value;
// Qor::ValueSlot the leaner one of a declared collection of values; Qor::RefSlot the entry of a
// collection of counted objects, most often the object itself.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/qor/HashMap.h"
#include "platform/qor/Notifier.h"
#include "platform/qor/String8.h"

namespace Qor {

template <class Key, class Value>
class Slot : public PtrInterface, public HashMapLink {
 public:
  Slot(Key key, Value value) : key_(std::move(key)), value_(std::move(value)) {}
  Key const& fwkKey() const { return key_; }
  Value const& value() const { return value_; }
  Value& value() { return value_; }
  void valueIs(Value v) { value_ = std::move(v); }

 private:
  Key key_;
  Value value_;
};

// Qor::ValueSlot<Key, Value> is the entry of a declared collection of values (Declare.h's V):
// a key and a value, counted without a virtual table, linked by one word, its hash the key's
// own cached one. It holds what a Slot holds in two words less (a "system" entry of a light
// setting: 72 bytes, not 88). Final, so that its count can destroy it by its own type.
template <class Key, class Value>
class ValueSlot final {
 public:
  struct HashMapNodes;

  ValueSlot(Key key, Value value) : key_(std::move(key)), value_(std::move(value)) {}
  ValueSlot(ValueSlot const&) = delete;
  ValueSlot& operator=(ValueSlot const&) = delete;
  ~ValueSlot() {
    assert(references_.value() == 0 &&
           "Qor::ValueSlot: destroying an entry that is still referenced");
  }

  Key const& fwkKey() const { return key_; }
  Value const& value() const { return value_; }
  Value& value() { return value_; }
  void valueIs(Value v) { value_ = std::move(v); }
  bool isInHashMap() const { return linked_; }
  // The bit-reversed hash of the key, as its map placed it; valid while in a map.
  std::uint32_t reversedHash() const { return heldReversedHash(key_); }

  std::uint32_t references() const { return references_.value(); }
  void newRef() const { references_.take(); }
  void deleteRef() const {
    if (references_.drop()) delete this;
  }

 private:
  RefCount references_;
  bool linked_ = false;
  ValueSlot* next_ = nullptr;
  Key key_;
  Value value_;
};

// How Qor::HashMap walks a collection of ValueSlot entries (see LinkNodes): every key in a map
// was hashed when it went in, so its cached hash is the entry's.
template <class Key, class Value>
struct ValueSlot<Key, Value>::HashMapNodes : LinkNodesOf<ValueSlot, ValueSlot> {
  using Link = ValueSlot;
  static Link* next(Link const* l) { return l->next_; }
  static void nextIs(Link* l, Link* n) { l->next_ = n; }
  static std::uint32_t rhash(Link const* l) { return heldReversedHash(l->key_); }
  static bool linked(Link const* l) { return l->linked_; }
  static void linkIn(Link* l, std::uint32_t) { l->linked_ = true; }
  static void unlink(Link* l) {
    l->linked_ = false;
    l->next_ = nullptr;
  }
};

class Entity;

// Qor::RefLink is the chain link of an object that a keyed collection of counted objects can
// hold without an entry of its own: the next link of the chain, nothing else. Every entity has
// one, so the common entry, an object filed under its own key, is the object itself, and a
// look-up goes from the bucket straight to the object. Whether the link is in a collection, and
// whether it belongs to a keyed entry (below), the entity keeps in its spare flags, off the walk.
class RefLink {
 public:
  RefLink() = default;
  // A copy of an object is in no collection, and an assignment keeps the object's own place.
  RefLink(RefLink const&) noexcept {}
  RefLink& operator=(RefLink const&) noexcept {  // NOLINT(bugprone-unhandled-self-assignment)
    return *this;
  }

 private:
  template <class Key, class Elem, class KeyOf>
  friend class RefSlot;
  RefLink* next_ = nullptr;
};

namespace detail {
template <class M>
struct MemberClassOf;
template <class R, class C>
struct MemberClassOf<R (C::*)() const> {
  using type = C;
};
template <class R, class C>
struct MemberClassOf<R (C::*)() const noexcept> {
  using type = C;
};
}  // namespace detail
// The class that declares the const member function M (`MemberClass<decltype(&T::name)>` is the
// base of T that declares name()).
template <class M>
using MemberClass = typename detail::MemberClassOf<M>::type;

// Qor::RefSlot<Key, Elem, KeyOf> is an entry of a keyed collection of counted objects
// (Qor::HashMap<RefSlot<...>, Key>), handed out by value: a handle that reads as a pointer to
// the entry (`slot->value()`, `if (slot)`). An object is almost always filed under its own key
// (`KeyOf::of(elem)`, a reference into the object), and then its own RefLink is the entry: no
// allocation, no second copy of the key. An entry that holds null, an object filed under
// another key, or an object whose link is already in a collection, is a small keyed entry of
// its own (an object of the key's class holding a counted pointer), told apart by a flag of the
// entity.
//
//   struct ByName {
//     using Base = Entity;   // the class whose member is the key
//     static Name const& of(Entity const& e) { return e.name(); }
//   };
//   using Map = Qor::HashMap<Qor::RefSlot<Name, Entity, ByName>, Name>;
//   map.insert(Map::EntryType::make(led->name(), led));   // the entity itself is linked
//   if (auto slot = map.find(Name("Status1"))) use(slot->value());
//
// Contract: KeyOf names as `Base` the class that declares the key (an entity class, a base of
// Elem, with a constructor from the key), and reads the key from it. A keyed entry is a Base of its
// own. make() picks the form; a keyed entry takes another value in place (valueIs), an object that
// is its own entry is replaced through the collection's insert. The collection holds a reference to
// the object (own form) or to the keyed entry, and an iterator standing on either keeps it alive. A
// handle is valid while its entry is in the collection, or while an iterator or a Held keeps it.
// value() is the object, or null.
// A const collection hands out RefSlot::Const, which reads as a RefSlot but cannot take another
// value, so a reader cannot change the collection through its entries (the objects it holds are
// not const: a reader may still act on them).
template <class Key, class Elem, class KeyOf>
class RefSlot {
  // The class that declares the key KeyOf reads (an entity's name, which also holds the
  // interface collections' identifiers): a keyed entry is one too, built from its key, so both
  // forms keep the key in one place.
  using KeyBase = typename KeyOf::Base;
  static_assert(std::is_base_of_v<KeyBase, Elem> && std::is_base_of_v<Entity, KeyBase>);
  struct Keyed final : KeyBase {
    Keyed(Key const& key, Ptr<Elem> value) : KeyBase(key), value_(std::move(value)) {
      this->refLinkFlags_() = kKeyed;
    }
    Ptr<Elem> value_;
  };

 public:
  struct HashMapNodes;
  class Held;
  class Const;

  // The entry for `value` under `key`: the object itself when it is filed under its own key
  // and in no collection yet, a keyed entry otherwise.
  static Held make(Key const& key, Ptr<Elem> value) {
    if (value && !value->isInHashMap() && KeyOf::of(*value) == key)
      return Held(static_cast<RefLink*>(value.release()));
    Keyed* k = new Keyed(key, std::move(value));
    k->newRef();
    return Held(static_cast<RefLink*>(k));
  }

  RefSlot() = default;
  RefSlot(std::nullptr_t) {}

  explicit operator bool() const { return link_ != nullptr; }
  bool operator==(std::nullptr_t) const { return link_ == nullptr; }
  // The entry's members, as through a pointer to it.
  RefSlot const* operator->() const { return this; }
  // A handle is a value, often a temporary handed to a walk's function: its address would not
  // stay the entry's. Keep the handle itself (std::addressof still works for containers).
  RefSlot const* operator&() const = delete;

  Key const& fwkKey() const { return keyOf(link_); }
  Elem* value() const { return valueOf(link_); }
  // Whether the entry takes another value in place, keeping its key: a keyed entry does; an
  // object that is its own entry is replaced by the collection instead.
  bool holdsAny() const { return keyed(link_); }
  void valueIs(Ptr<Elem> v) const {
    assert(holdsAny() && "Qor::RefSlot: an object that is its own entry holds no other value");
    static_cast<Keyed*>(link_)->value_ = std::move(v);
  }
  // The bit-reversed hash of the key, as the collection places the entry.
  std::uint32_t reversedHash() const { return Qor::reversedHash(fwkKey()); }

 private:
  explicit RefSlot(RefLink* link) : link_(link) {}

  // The flags of a link's entity (see Entity::refLinkFlags_).
  static constexpr std::uint8_t kLinked = 1;
  static constexpr std::uint8_t kKeyed = 2;
  static std::uint8_t& flags(RefLink const* l) {
    return const_cast<KeyBase*>(static_cast<KeyBase const*>(l))->refLinkFlags_();
  }
  static bool keyed(RefLink const* l) { return (flags(l) & kKeyed) != 0; }
  // Either form is a KeyBase, whose key KeyOf reads: no test of the form on a walk.
  static Key const& keyOf(RefLink const* l) { return KeyOf::of(*static_cast<KeyBase const*>(l)); }
  static Elem* valueOf(RefLink* l) {
    if (__builtin_expect(keyed(l), false)) return static_cast<Keyed*>(l)->value_.ptr();
    return static_cast<Elem*>(l);
  }
  static void newRef(RefLink const* l) { static_cast<KeyBase const*>(l)->newRef(); }
  static void deleteRef(RefLink const* l) { static_cast<KeyBase const*>(l)->deleteRef(); }

  RefLink* link_ = nullptr;
};

// An entry with one reference of its own: what make() builds for insert, and what insert
// (the entry replaced) and erase (the entry removed) give back.
template <class Key, class Elem, class KeyOf>
class RefSlot<Key, Elem, KeyOf>::Held {
 public:
  Held() = default;
  Held(Held&& o) noexcept : link_(std::exchange(o.link_, nullptr)) {}
  Held& operator=(Held&& o) noexcept {
    Held(std::move(o)).swap(*this);
    return *this;
  }
  Held(Held const&) = delete;
  Held& operator=(Held const&) = delete;
  ~Held() {
    if (link_) RefSlot::deleteRef(link_);
  }

  explicit operator bool() const { return link_ != nullptr; }
  RefSlot operator->() const { return RefSlot(link_); }
  Elem* value() const { return RefSlot::valueOf(link_); }
  RefLink const* link() const { return link_; }

 private:
  friend class RefSlot;
  friend struct RefSlot::HashMapNodes;
  explicit Held(RefLink* link) : link_(link) {}
  void swap(Held& o) noexcept { std::swap(link_, o.link_); }
  RefLink* link_ = nullptr;
};

// An entry of a const collection: a RefSlot without valueIs. A RefSlot converts to one, not the
// reverse, as an `Entry*` converts to an `Entry const*`.
template <class Key, class Elem, class KeyOf>
class RefSlot<Key, Elem, KeyOf>::Const {
 public:
  Const() = default;
  Const(std::nullptr_t) {}
  Const(RefSlot s) : s_(s) {}  // NOLINT(google-explicit-constructor): as a pointer converts

  explicit operator bool() const { return bool(s_); }
  bool operator==(std::nullptr_t) const { return s_ == nullptr; }
  Const const* operator->() const { return this; }
  Const const* operator&() const = delete;  // as RefSlot's

  Key const& fwkKey() const { return s_.fwkKey(); }
  Elem* value() const { return s_.value(); }
  bool holdsAny() const { return s_.holdsAny(); }
  std::uint32_t reversedHash() const { return s_.reversedHash(); }

 private:
  RefSlot s_;
};

// How Qor::HashMap walks a collection of RefSlot entries (see LinkNodes in HashMap.h): the
// hash is the key's own, cached with the key in the object or the keyed entry.
template <class Key, class Elem, class KeyOf>
struct RefSlot<Key, Elem, KeyOf>::HashMapNodes {
  using Link = RefLink;
  using Ref = RefSlot;
  using ConstRef = Const;
  using Owned = Held;

  static Link* next(Link const* l) { return l->next_; }
  static void nextIs(Link* l, Link* n) { l->next_ = n; }
  // Every key in a map was hashed when it went in.
  static std::uint32_t rhash(Link const* l) { return Qor::heldReversedHash(keyOf(l)); }
  static bool linked(Link const* l) { return (flags(l) & kLinked) != 0; }
  // The flags are the link's entity's: an optimising GCC that follows the link from an object it
  // knows only as a RefLink calls the write out of bounds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  static void linkIn(Link* l, std::uint32_t) { flags(l) |= kLinked; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  static void unlink(Link* l) {
    flags(l) &= kKeyed;
    l->next_ = nullptr;
  }
  static Key const& key(Link const* l) { return keyOf(l); }
  static void newRef(Link const* l) { RefSlot::newRef(l); }
  static void deleteRef(Link const* l) { RefSlot::deleteRef(l); }
  static Ref ref(Link* l) { return RefSlot(l); }
  static ConstRef constRef(Link const* l) { return Const(RefSlot(const_cast<Link*>(l))); }
  static Link* release(Owned& o) { return std::exchange(o.link_, nullptr); }
  static Owned adopt(Link* l) { return Held(l); }
};

class Entity : public Notifier, public RefLink {
 public:
  Entity() = default;
  explicit Entity(Name name) : name_(std::move(name)) {}

  Name const& name() const { return name_; }
  Entity* parent() const { return parent_; }
  void parentIs(Entity* parent) { parent_ = parent; }
  // Whether the entity is in a collection of counted objects as its own entry (see RefSlot).
  bool isInHashMap() const { return (derivedFlags_ & 1) != 0; }

  // Identifiers within a type are small: kept in the notifier's free tail.
  AttributeId parentAttrId() const { return derivedTail_; }
  void parentAttrIdIs(AttributeId id) {
    assert(id >= INT16_MIN && id <= INT16_MAX && "Qor::Entity: attribute identifier out of range");
    derivedTail_ = static_cast<std::int16_t>(id);
  }

  // The name of the attribute with identifier `id`, or "unknown"; types with attributes of
  // their own extend it.
  virtual String8 attributeString(AttributeId) const { return "unknown"; }

  // The root notifiee of every entity type: binds to entities, handles nothing.
  class QOR_EXPORT NotifieeConst : public NotifieeBase {
   public:
    static constexpr NotifieeTag tag = NotifieeTag::under(NotifieeBase::tag);
    NotifieeConst() { notifieeLevelIs(tag); }
    Ptr<Entity const> notifier() const { return static_cast<Entity const*>(notifierBase()); }

   protected:
    Notifier const* narrowNotifier(PtrInterface const* p) const override {
      return dynamic_cast<Entity const*>(p);
    }
  };

 private:
  template <class Key, class Elem, class KeyOf>
  friend class RefSlot;
  // The flags of the entity's RefLink: in a collection (1), a keyed entry (2).
  std::uint8_t& refLinkFlags_() { return derivedFlags_; }

  Name name_;
  Entity* parent_ = nullptr;
};

// A directory entity: children by name. Adding a child sets its parent to the directory.
class Dir : public Entity {
 public:
  using Entity::Entity;
  ~Dir() override;

  Ptr<Entity> entity(Name const& name) const;
  void entityIs(Ptr<Entity> const& child);
  Ptr<Entity> entityDel(Name const& name);
  std::size_t entityCount() const { return children_.size(); }

  struct ChildName {
    using Base = Entity;
    static Name const& of(Entity const& e) { return e.name(); }
  };
  using ChildMap = HashMap<RefSlot<Name, Entity, ChildName>, Name>;
  ChildMap const& entityMap() const { return children_; }

 private:
  ChildMap children_;
};

}  // namespace Qor
