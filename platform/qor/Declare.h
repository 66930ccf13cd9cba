// Declarative definition of a notifying platform type.
//
// A type lists its notifying attributes once, in an X-macro with three entry kinds, and
// QOR_NOTIFYING generates from that list the accessors, the platform-side mutators, the nested
// NotifieeConst / Notifiee classes with one virtual handler per attribute, the dispatch by
// attribute identifier and the storage:
//
//   class SupplyStatus : public Qor::Entity {
//    public:
//   #define SUPPLY_STATUS_ATTRS(A, R, V) A(state, State, State, stateUnknown, 140)
//     QOR_NOTIFYING(SupplyStatus, Qor::Entity, SUPPLY_STATUS_ATTRS)
//   #undef SUPPLY_STATUS_ATTRS
//     using Entity::Entity;
//   };
//
// Entry kinds:
//   A(name, Cap, Type, initial, id)          a value: name(), nameIs(v); handler onCap()
//   R(name, Cap, Key, Elem, keyFn, id)       a keyed collection of counted Elem (an entry may
//                                            hold null): name(key) -> Ptr<Elem>, nameHas(key),
//                                            nameIs(elem) keyed by elem->keyFn() (the key as
//                                            held, Qor::HeldKey<Key>),
//                                            nameIs(key, elem), nameDel(key), nameDelAll(),
//                                            nameMap(); handlers onCap(Key), onCapqorImmediate()
//   V(name, Cap, Key, Value, id)             a keyed collection of values: name(key) -> Value
//                                            const* (null when absent), nameIs(key, v),
//                                            nameDel(key) -> bool, nameDelAll(), nameMap();
//                                            handlers as for R; nameEntry(key) and
//                                            nameIs(key, entry, v) write through an entry
//                                            found once; nameIsNew(key, v) inserts for a key
//                                            found without an entry
//
// Notification happens only on a real change: a value that differs, a reference to another
// object, an entry inserted, deleted or changed; nameDelAll() notifies onCapqorImmediate() once.
// Identifiers are the attributes' identifiers within the type (used by onAttribute dispatch).
#pragma once

#include "platform/qor/Entity.h"
#include "platform/qor/HashMap.h"
#include "platform/qor/Notifier.h"

// --- accessors and mutators -------------------------------------------------------------------
#define QOR_D_ACC_A(name, Cap, T, init, id)              \
  static constexpr ::Qor::AttributeId name##AttrId = id; \
  T const& name() const { return name##_; }              \
  void name##Is(T const& v) {                            \
    if (name##_ == v) return;                            \
    name##_ = v;                                         \
    this->qorNotify(&NotifieeConst::on##Cap);            \
  }

#define QOR_D_ACC_R(name, Cap, K, E, keyFn, id)                                               \
  static constexpr ::Qor::AttributeId name##AttrId = id;                                      \
  /* The key as the collection holds it: what keyFn gives (see Qor::HeldKey). */              \
  using Cap##HeldKey = ::Qor::HeldKey<K>;                                                     \
  struct Cap##Key {                                                                           \
    using Base = ::Qor::MemberClass<decltype(&E::keyFn)>;                                     \
    static Cap##HeldKey::type const& of(Base const& e) { return e.keyFn(); }                  \
  };                                                                                          \
  using Cap##Map =                                                                            \
      ::Qor::HashMap<::Qor::RefSlot<Cap##HeldKey::type, E, Cap##Key>, Cap##HeldKey::type>;    \
  ::Qor::Ptr<E> name(K const& key) const {                                                    \
    auto s = name##_.find(Cap##HeldKey::held(key));                                           \
    return s ? s->value() : nullptr;                                                          \
  }                                                                                           \
  bool name##Has(K const& key) const { return bool(name##_.find(Cap##HeldKey::held(key))); }  \
  Cap##Map const& name##Map() const { return name##_; }                                       \
  std::size_t name##Count() const { return name##_.size(); }                                  \
  void name##Is(::Qor::Ptr<E> const& obj) { name##Is(Cap##HeldKey::key(obj->keyFn()), obj); } \
  void name##Is(K const& key, ::Qor::Ptr<E> const& obj) {                                     \
    auto const& held = Cap##HeldKey::held(key);                                               \
    auto s = name##_.find(held);                                                              \
    if (s && s->value() == obj.ptr()) return;                                                 \
    if (s && s->holdsAny()) {                                                                 \
      s->valueIs(obj);                                                                        \
    } else {                                                                                  \
      name##_.insert(Cap##Map::EntryType::make(held, obj));                                   \
    }                                                                                         \
    this->qorNotify(&NotifieeConst::on##Cap, key);                                            \
  }                                                                                           \
  ::Qor::Ptr<E> name##Del(K const& key) {                                                     \
    auto s = name##_.erase(Cap##HeldKey::held(key));                                          \
    if (!s) return nullptr;                                                                   \
    this->qorNotify(&NotifieeConst::on##Cap, key);                                            \
    return s.value();                                                                         \
  }                                                                                           \
  void name##DelAll() {                                                                       \
    if (name##_.empty()) return;                                                              \
    name##_.clear();                                                                          \
    this->qorNotify(&NotifieeConst::on##Cap##qorImmediate);                                   \
  }

#define QOR_D_ACC_V(name, Cap, K, T, id)                                                   \
  static constexpr ::Qor::AttributeId name##AttrId = id;                                   \
  using Cap##Map = ::Qor::HashMap<::Qor::ValueSlot<K, T>, K>;                              \
  T const* name(K const& key) const {                                                      \
    auto* s = name##_.find(key);                                                           \
    return s ? &s->value() : nullptr;                                                      \
  }                                                                                        \
  bool name##Has(K const& key) const { return name##_.find(key) != nullptr; }              \
  Cap##Map const& name##Map() const { return name##_; }                                    \
  std::size_t name##Count() const { return name##_.size(); }                               \
  void name##Is(K const& key, T const& v) {                                                \
    if (auto const* s = name##_.find(key)) {                                               \
      name##Is(key, *s, v);                                                                \
    } else {                                                                               \
      name##IsNew(key, v);                                                                 \
    }                                                                                      \
  }                                                                                        \
  /* The entry under `key`, or null: a write through it (nameIs(key, entry, v)) looks      \
     nothing up again. */                                                                  \
  Cap##Map::EntryType const* name##Entry(K const& key) const { return name##_.find(key); } \
  /* Inserts for a `key` just found without an entry, looking nothing up first. */         \
  void name##IsNew(K const& key, T const& v) {                                             \
    assert(!name##_.find(key) && "nameIsNew: the key has an entry");                       \
    name##_.insert(new ::Qor::ValueSlot<K, T>(key, v));                                    \
    this->qorNotify(&NotifieeConst::on##Cap, key);                                         \
  }                                                                                        \
  /* `at` must be the entry under `key` (from nameEntry), still in the collection. */      \
  void name##Is(K const& key, Cap##Map::EntryType const& at, T const& v) {                 \
    assert(name##_.find(key) == &at && "nameIs: not the entry of this key");               \
    if (at.value() == v) return;                                                           \
    /* The entry is this object's own; only the look-up handed it out const. */            \
    const_cast<Cap##Map::EntryType&>(at).valueIs(v);                                       \
    this->qorNotify(&NotifieeConst::on##Cap, key);                                         \
  }                                                                                        \
  bool name##Del(K const& key) {                                                           \
    if (!name##_.erase(key)) return false;                                                 \
    this->qorNotify(&NotifieeConst::on##Cap, key);                                         \
    return true;                                                                           \
  }                                                                                        \
  void name##DelAll() {                                                                    \
    if (name##_.empty()) return;                                                           \
    name##_.clear();                                                                       \
    this->qorNotify(&NotifieeConst::on##Cap##qorImmediate);                                \
  }

// --- notifiee handlers ------------------------------------------------------------------------
// A keyed handler gets its own copy of the key: it may delete the entry the key came from.
// NOLINTBEGIN(performance-unnecessary-value-param)
#define QOR_D_ON_A(name, Cap, T, init, id) \
  virtual void on##Cap() {}
#define QOR_D_ON_R(name, Cap, K, E, keyFn, id) \
  virtual void on##Cap(K) {}                   \
  virtual void on##Cap##qorImmediate() {}
#define QOR_D_ON_V(name, Cap, K, T, id) \
  virtual void on##Cap(K) {}            \
  virtual void on##Cap##qorImmediate() {}
// NOLINTEND(performance-unnecessary-value-param)

#define QOR_D_CASE_A(name, Cap, T, init, id) \
  case id:                                   \
    on##Cap();                               \
    return;
#define QOR_D_CASE_R(name, Cap, K, E, keyFn, id) \
  case id:                                       \
    on##Cap##qorImmediate();                     \
    return;
#define QOR_D_CASE_V(name, Cap, K, T, id) \
  case id:                                \
    on##Cap##qorImmediate();              \
    return;

#define QOR_D_ALL_A(name, Cap, T, init, id) on##Cap();
#define QOR_D_ALL_R(name, Cap, K, E, keyFn, id) on##Cap##qorImmediate();
#define QOR_D_ALL_V(name, Cap, K, T, id) on##Cap##qorImmediate();

// --- storage ----------------------------------------------------------------------------------
#define QOR_D_MEM_A(name, Cap, T, init, id) T name##_ = init;
#define QOR_D_MEM_R(name, Cap, K, E, keyFn, id) Cap##Map name##_;
#define QOR_D_MEM_V(name, Cap, K, T, id) Cap##Map name##_;

#define QOR_NOTIFYING(Type, Base, LIST)                                                        \
 public:                                                                                       \
  class QOR_EXPORT NotifieeConst;                                                              \
  class QOR_EXPORT Notifiee;                                                                   \
  LIST(QOR_D_ACC_A, QOR_D_ACC_R, QOR_D_ACC_V)                                                  \
  class QOR_EXPORT NotifieeConst : public Base::NotifieeConst {                                \
   public:                                                                                     \
    static constexpr auto tag = ::Qor::NotifieeTag::under(Base::NotifieeConst::tag);           \
    NotifieeConst() { this->notifieeLevelIs(tag); }                                            \
    ::Qor::Ptr<Type const> notifier() const {                                                  \
      return static_cast<Type const*>(this->notifierBase());                                   \
    }                                                                                          \
    /* The notifier without taking a reference, for hot paths. */                              \
    Type const* notifierPtr() const { return static_cast<Type const*>(this->notifierBase()); } \
    LIST(QOR_D_ON_A, QOR_D_ON_R, QOR_D_ON_V)                                                   \
    void onAttribute(::Qor::AttributeId id) override {                                         \
      if (id == ::Qor::kAllAttributes || id == ::Qor::kAllAttributesImmediate) {               \
        Base::NotifieeConst::onAttribute(id);                                                  \
        LIST(QOR_D_ALL_A, QOR_D_ALL_R, QOR_D_ALL_V)                                            \
        return;                                                                                \
      }                                                                                        \
      switch (id) {                                                                            \
        LIST(QOR_D_CASE_A, QOR_D_CASE_R, QOR_D_CASE_V)                                         \
        default:                                                                               \
          Base::NotifieeConst::onAttribute(id);                                                \
      }                                                                                        \
    }                                                                                          \
                                                                                               \
   protected:                                                                                  \
    ::Qor::Notifier const* narrowNotifier(::Qor::PtrInterface const* p) const override {       \
      return dynamic_cast<Type const*>(p);                                                     \
    }                                                                                          \
  };                                                                                           \
  class QOR_EXPORT Notifiee : public NotifieeConst {                                           \
   public:                                                                                     \
    ::Qor::Ptr<Type> notifier() const {                                                        \
      return const_cast<Type*>(static_cast<Type const*>(this->notifierBase()));                \
    }                                                                                          \
  };                                                                                           \
                                                                                               \
 private:                                                                                      \
  LIST(QOR_D_MEM_A, QOR_D_MEM_R, QOR_D_MEM_V)                                                  \
                                                                                               \
 public:
