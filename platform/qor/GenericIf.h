// Qor::GenericIf: generic attribute access to one object of a registered type.
//
//   Qor::Ptr<Qor::GenericIf> g = Lumivar::Agent::_fwkType()->genericIf_(agent, false);
//   Qor::AttributeId id = g->attributeId("fanTrayDir");                      // 524
//   g->attributeOp({id, Qor::GenericIf::opSet}, {}, Qor::GenericIf::list({"fanTrayDir"}));
//   Qor::GenericValue dir = g->attributeOp({id, Qor::GenericIf::opRead});   // the directory
//   auto sm = Lumivar::PolicyStateMachine::_fwkType()->genericIf_(agent->policyStateMachine(),
//                                                                  false);
//   sm->attributeOp({161, Qor::GenericIf::opRead}, Qor::GenericIf::list({Qor::Name("Fan1")}));
//   for (auto it = sm->attributeIteratorConst(154); sm->nonNull(it); sm->iterInc(it))
//     use(sm->iterKey(it), sm->iterObj(it));
//
// A wrapper holds a counted pointer to the wrapped object (possibly null) and a read-only flag.
// Each registered type supplies its own wrapper class (found through QorType::genericIf_, or
// genericIfOf below by the object's own type; from text: genericIfOfText in ObjectText.h);
// GenericIfPtrInterface and GenericIfEntity are the framework's bases that handle the counted
// object's and the entity's attributes. Identifiers come from attributeId(name) or from the
// type's descriptors (type()->attrs(): name, kind, identifier, key, arguments).
//
// attributeOp(op, keyOrArguments, value). op names an attribute identifier and a code:
//   code  value/reference    collection                    method
//   0     read               read the element under key    call; keyOrArguments is the list
//   1                        number of elements (unsigned)
//   2                        modification counter (unsigned)
//   3                        whether key is present (bool)
//   128   set from value     add value (collections of references, key taken from the
//                            element; no key may be given) / set value under key (collections
//                            of values)
//   129                      delete under key, returning what it held
// An instantiating reference or collection creates with 128 from an argument list passed as
// `value` (no key may be given) and deletes with 129. Each wrapper's header says which codes its
// attributes take; any other code raises GenericIfUnsupportedOperationException.
//
// Contract:
// - Codes 128 to 255 modify: a read-only wrapper refuses them first, before anything is looked
//   at (GenericIfConstException). A failed operation changes nothing.
// - A returned object is read-only when the attribute holds it read-only, otherwise as
//   read-only as the wrapper that was asked. Counts and flags come back as values.
// - Argument lists are GenericIf::List_ objects in an object value; see GenericAccess.h for the
//   conversion rules and the errors.
// - An identifier a wrapper's type does not handle goes to its base's wrapper unchanged; the
//   counted object's wrapper handles none (GenericIfUnknownArgumentException, the identifier).
// - A wrapper around null refuses every operation (GenericIfTypeException, the type's name).
// - Iterators stand on one element of a collection and follow the collection's own order; they
//   survive insertions and deletions (moving on after a change resumes after the remembered
//   key) and keep the wrapped object alive. iterDel destroys the iterator itself.
// - Clients hear about changes of the wrapped object through changeHandlerIs (only wrappers of
//   notifying types report; the agent's reports its host-base attributes).
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/qor/GenericIfException.h"
#include "platform/qor/GenericValue.h"
#include "platform/qor/Notifier.h"
#include "platform/qor/Type.h"

namespace Qor {

class GenericIf : public PtrInterface {
 public:
  enum OpCode : unsigned {
    opRead = 0,
    opCount = 1,
    opVersion = 2,
    opHas = 3,
    opSet = 128,
    opDel = 129,
  };
  struct Op {
    AttributeId attr;
    unsigned code = opRead;
  };
  static bool isModifying(unsigned code) { return code >= 128 && code <= 255; }

  // An argument list: generic values in order.
  class List_ : public PtrInterface {
   public:
    List_() = default;
    List_(std::initializer_list<GenericValue> values) : values_(values) {}
    std::vector<GenericValue> const& values() const { return values_; }
    std::size_t size() const { return values_.size(); }
    void valueEnq(GenericValue v) { values_.push_back(std::move(v)); }

   private:
    std::vector<GenericValue> values_;
  };
  // An argument list as a generic value, ready for attributeOp.
  static GenericValue list(std::initializer_list<GenericValue> values) {
    return GenericValue::object(Ptr<List_>(new List_(values)));
  }

  // A position in a collection (see the contract). Null stands for "on no element".
  class Iterator : public PtrInterface {
   public:
    virtual bool nonNull() const = 0;
    virtual GenericValue obj() const = 0;
    virtual GenericValue key() const = 0;
    virtual void inc() = 0;
    virtual Ptr<Iterator> clone() const = 0;
  };
  using Iter = Ptr<Iterator>;

  bool readOnly() const { return readOnly_; }
  Ptr<PtrInterface> const& objBase() const { return obj_; }

  virtual QorType* type() const = 0;
  // The wrapped object as `t` (this type or one of its bases); GenericIfTypeException with this
  // type's name for any other type.
  void* voidPtrIs(QorType const* t) const;
  // The identifier registered for `name` in the type; for a name the type does not register,
  // the base's answer; 0 when no level knows it.
  virtual AttributeId attributeId(String8 const& name) const;
  virtual GenericValue attributeOp(Op op, GenericValue const& keyOrArguments = {},
                                   GenericValue const& value = {}) = 0;
  // An iterator at the first element of collection `id` / at the element with `key`; null for
  // an identifier that is not a collection with iterators.
  virtual Iter attributeIteratorConst(AttributeId id) const;
  virtual Iter attributeIteratorKeyConst(AttributeId id, GenericValue const& key) const;
  // A new wrapper around the same object with the same read-only flag.
  virtual Ptr<GenericIf> clone() const = 0;

  // Iterator operations: the element and its key (null on none), moving on, copying with
  // position and saved counter, and destroying the iterator (the collection is unchanged).
  GenericValue iterObj(Iter const& it) const { return it ? it->obj() : GenericValue(); }
  GenericValue iterKey(Iter const& it) const { return it ? it->key() : GenericValue(); }
  void iterInc(Iter& it) const {
    if (it) it->inc();
  }
  void iterDel(Iter& it) const { it = nullptr; }
  Iter iterClone(Iter const& it) const { return it ? it->clone() : nullptr; }
  bool nonNull(Iter const& it) const { return it && it->nonNull(); }

  // --- Notification toward the wrapper's clients -----------------------------------------------
  bool hasNotificationActive() const { return notificationActive_; }
  void hasNotificationActiveIs(bool b) { notificationActive_ = b; }
  // Called with the identifier of each reported change; empty for none.
  void changeHandlerIs(std::function<void(AttributeId)> h) { changeHandler_ = std::move(h); }
  // Dispatch of a change of the wrapped object by identifier. The framework's default handling
  // records nothing and reports nothing; notifying wrappers override it.
  virtual void onAttribute(AttributeId) {}
  // How many notifications were recorded (consumed or reported).
  std::uint64_t notificationsRecorded() const { return recorded_; }

 protected:
  GenericIf(Ptr<PtrInterface> obj, bool readOnly) : obj_(std::move(obj)), readOnly_(readOnly) {}
  void objBaseIs(Ptr<PtrInterface> obj) { obj_ = std::move(obj); }

  // What every attributeOp checks first: a modifying code on a read-only wrapper raises the
  // const error, then a wrapper around null the type error with the type's name.
  void opCheck(Op op) const;

  // The object as `t`, or nullopt when `t` is not this type or a base; wrappers extend it.
  virtual std::optional<void*> voidPtrOf(QorType const* t) const;

  // Records a notification with the framework; true when the framework consumed it (the
  // wrapper's notification is off) and it must not be reported.
  bool notificationRecord(AttributeId id);
  // Reports a change to the client.
  void notificationReport(AttributeId id);
  // Runs between the handlers of an all-attributes dispatch; nothing is queued by this framework.
  virtual void notificationRedispatch() {}

 private:
  Ptr<PtrInterface> obj_;
  bool readOnly_;
  bool notificationActive_ = true;
  std::uint64_t recorded_ = 0;
  std::function<void(AttributeId)> changeHandler_;
};

// The base wrapper of every counted object: handles no attribute.
class GenericIfPtrInterface : public GenericIf {
 public:
  GenericIfPtrInterface(Ptr<PtrInterface> obj, bool readOnly)
      : GenericIf(std::move(obj), readOnly) {}
  QorType* type() const override { return ptrInterfaceType(); }
  AttributeId attributeId(String8 const& name) const override;
  GenericValue attributeOp(Op op, GenericValue const& keyOrArguments = {},
                           GenericValue const& value = {}) override;
  Ptr<GenericIf> clone() const override { return new GenericIfPtrInterface(objBase(), readOnly()); }

 protected:
  std::optional<void*> voidPtrOf(QorType const* t) const override;
};

// The base wrapper of every entity: reads `name`, `parent` and `isNondestructing`.
class GenericIfEntity : public GenericIfPtrInterface {
 public:
  GenericIfEntity(Ptr<Entity> obj, bool readOnly)
      : GenericIfPtrInterface(std::move(obj), readOnly) {}
  Entity* entity() const { return static_cast<Entity*>(objBase().ptr()); }
  QorType* type() const override { return entityType(); }
  AttributeId attributeId(String8 const& name) const override;
  GenericValue attributeOp(Op op, GenericValue const& keyOrArguments = {},
                           GenericValue const& value = {}) override;
  Ptr<GenericIf> clone() const override { return new GenericIfEntity(entity(), readOnly()); }
  // The entity's name for attribute `id` ("unknown" when it has none).
  String8 attributeString(AttributeId id) const;

 protected:
  std::optional<void*> voidPtrOf(QorType const* t) const override;
};

// What every wrapper of a registered type T adds to its base wrapper Base: the wrapped object as
// a T, the type object T::_fwkType(), the names registered in it (then the base's), the raw
// pointer as a T (then the base's types) and the clone. Derived is the wrapper class itself,
// which supplies attributeOp and, for collections, the iterators.
//
//   class FanTray::GenericIf_ : public Qor::GenericIfOf<FanTray::GenericIf_, FanTray,
//                                                      Qor::GenericIfEntity> { ... };
template <class Derived, class T, class Base>
class GenericIfOf : public Base {
 public:
  GenericIfOf(Ptr<T> const& obj, bool readOnly) : Base(obj, readOnly) {}
  Ptr<T> obj() const { return objPtr(); }
  // The wrapped object without taking a reference (the wrapper holds one).
  T* objPtr() const { return static_cast<T*>(this->objBase().ptr()); }
  void objIs(Ptr<T> const& obj) { this->objBaseIs(obj); }

  QorType* type() const override { return T::_fwkType(); }
  AttributeId attributeId(String8 const& name) const override {
    if (QorAttr const* a = T::_fwkType()->attr(name)) return a->id();
    return Base::attributeId(name);
  }
  Ptr<GenericIf> clone() const override { return new Derived(objPtr(), this->readOnly()); }

 protected:
  std::optional<void*> voidPtrOf(QorType const* t) const override {
    if (t == T::_fwkType()) return static_cast<void*>(objPtr());
    return Base::voidPtrOf(t);
  }
};

// The generic interface factory of a registered type T whose wrapper is T::GenericIf_:
//   type->genericIfFactoryIs(&Qor::genericIfOfType<T>);
template <class T>
Ptr<GenericIf> genericIfOfType(Ptr<PtrInterface> const& object, bool readOnly) {
  return new typename T::GenericIf_(ptrCast<T>(object), readOnly);
}

// The wrapper of `obj` supplied by its registered type; null when the object is null or its type
// has no generic access.
Ptr<GenericIf> genericIfOf(Ptr<PtrInterface> const& obj, bool readOnly);
// The wrapper of an object value (as genericIfOf); null for other kinds.
Ptr<GenericIf> genericIfOf(GenericValue const& v);

}  // namespace Qor
