// Entities: named, counted, notifying framework objects that form the platform's trees.
//
//   Qor::Ptr<Qor::Dir> cell = new Qor::Dir("cell");
//   Qor::Ptr<Qor::Entity> led = new Qor::Entity("Status1");
//   cell->entityIs(led);              // led's parent is now `cell`
//   cell->entity("Status1");          // the child, or null
//
// An entity knows its parent by a plain pointer (a parent owns its children, not the reverse)
// and the attribute identifier under which the parent records it.
// Qor::Slot<Key, Value> is the plain entry of a keyed collection: a key and a value; Qor::RefSlot
// the entry of a collection of counted objects, keyed by the object's own key.
#pragma once

#include <cassert>
#include <cstdint>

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

// Qor::RefSlot<Key, Elem, KeyOf> is the entry of a keyed collection of counted objects. An
// object is almost always filed under its own key (`KeyOf::of(elem)`, a reference into the
// object), so such an entry holds the pointer alone and takes its key from the object: a
// port's entry is a pointer, not a second copy of the port's name. An entry that holds null,
// or an object filed under another key, keeps a key of its own.
//
//   struct ByName { static Name const& of(Entity const& e) { return e.name(); } };
//   using Map = Qor::HashMap<Qor::RefSlot<Name, Entity, ByName>, Name>;
//   map.insert(Map::EntryType::make(led->name(), led));   // no key copied
//
// Contract: make() picks the form; valueIs(v) requires holds(v) (the key stays the same while
// the entry is in a map), otherwise the collection replaces the entry with make(key, v).
template <class Key, class Elem, class KeyOf>
class RefSlot : public PtrInterface, public HashMapLink {
 public:
  static Ptr<RefSlot> make(Key const& key, Ptr<Elem> value) {
    if (value && KeyOf::of(*value) == key) return new RefSlot(std::move(value), false);
    return new Keyed(key, std::move(value));
  }

  Key const& fwkKey() const {
    return ownKey_ ? static_cast<Keyed const*>(this)->key_ : KeyOf::of(*value_);
  }
  Ptr<Elem> const& value() const { return value_; }
  // Whether this entry can hold `v` without a change of key.
  bool holds(Ptr<Elem> const& v) const { return ownKey_ || (v && KeyOf::of(*v) == fwkKey()); }
  void valueIs(Ptr<Elem> v) {
    assert(holds(v) && "Qor::RefSlot: the new value would change the entry's key");
    value_ = std::move(v);
  }

 private:
  struct Keyed;
  RefSlot(Ptr<Elem> value, bool ownKey) : ownKey_(ownKey), value_(std::move(value)) {}

  bool ownKey_;  // first, so that it sits in the link's free tail
  Ptr<Elem> value_;
};

template <class Key, class Elem, class KeyOf>
struct RefSlot<Key, Elem, KeyOf>::Keyed : RefSlot {
  Keyed(Key const& key, Ptr<Elem> value) : RefSlot(std::move(value), true), key_(key) {}
  Key key_;
};

class Entity : public Notifier {
 public:
  Entity() = default;
  explicit Entity(Name name) : name_(std::move(name)) {}

  Name const& name() const { return name_; }
  Entity* parent() const { return parent_; }
  void parentIs(Entity* parent) { parent_ = parent; }
  AttributeId parentAttrId() const { return parentAttrId_; }
  void parentAttrIdIs(AttributeId id) {
    assert(id >= INT16_MIN && id <= INT16_MAX && "Qor::Entity: attribute identifier out of range");
    parentAttrId_ = static_cast<std::int16_t>(id);
  }

  // The name of the attribute with identifier `id`, or "unknown"; types with attributes of
  // their own extend it.
  virtual String8 attributeString(AttributeId) const { return "unknown"; }

  // The root notifiee of every entity type: binds to entities, handles nothing.
  class QOR_EXPORT NotifieeConst : public NotifieeBase {
   public:
    static constexpr NotifieeTag tag{&NotifieeBase::tag};
    NotifieeConst() { tag_ = &tag; }
    Ptr<Entity const> notifier() const { return static_cast<Entity const*>(notifierBase()); }

   protected:
    Notifier const* narrowNotifier(PtrInterface const* p) const override {
      return dynamic_cast<Entity const*>(p);
    }
  };

 private:
  // Identifiers within a type are small; first, so that it sits in the notifier's free tail.
  std::int16_t parentAttrId_ = 0;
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
    static Name const& of(Entity const& e) { return e.name(); }
  };
  using ChildMap = HashMap<RefSlot<Name, Entity, ChildName>, Name>;
  ChildMap const& entityMap() const { return children_; }

 private:
  ChildMap children_;
};

}  // namespace Qor
