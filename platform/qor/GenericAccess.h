// The operations of generic access by attribute kind, written once for every wrapper.
//
// A wrapper's attributeOp selects the attribute with a switch over the identifier; each case
// hands the call to the helper of the attribute's kind with the attribute's row (AttrRow) and
// the owner's named operations:
//
//   Qor::generic::Call const c{op, keyOrArguments, value, readOnly()};
//   switch (op.attr) {
//     case kInitialised.id:
//       return Qor::generic::value<bool>(c, kInitialised, [&] { return sm.initialised(); },
//                                        [&](bool b) { sm.initialisedIs(b); });
//     case kDoDisplayLed.id:
//       return Qor::generic::method<Qor::Name>(c, kDoDisplayLed,
//                                              [&](Qor::Name const& led) { sm.doDisplayLed(led);
//                                              });
//   }
//
// Rules shared by all helpers:
// - A key given to a value, reference or method-less creation raises GenericIfBadIndexException
//   with the attribute's name; a code the kind does not list raises
//   GenericIfUnsupportedOperationException with the attribute's name and the code.
// - Values convert by GenericValue::to, named by the attribute (values), the key's name or else
//   the attribute's (keys), or the parameter (arguments).
// - Argument lists: `keyOrArguments` (calls) or `value` (creations) must hold a GenericIf::List_
//   (GenericIfTypeException "List" for null, "Qor::GenericIf::List_" for anything else). Its
//   elements convert in order to the parameter types; a missing one raises the type error with
//   the parameter's name, elements left over GenericIfUnknownArgumentException with the
//   method's (or attribute's) name. Everything converts before the owner is called, so a
//   failure changes nothing.
// - Results: values as they are, pointers as object references (read-only when the pointer is
//   to const or the wrapper is read-only), nothing (void) as null.
#pragma once

#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/qor/Attr.h"
#include "platform/qor/GenericIf.h"
#include "platform/qor/HashMap.h"

namespace Qor::generic {

// One operation as a wrapper received it, with the wrapper's read-only flag.
struct Call {
  GenericIf::Op op;
  GenericValue const& keyOrArguments;
  GenericValue const& value;
  bool readOnly;
};

[[noreturn]] void throwUnsupported(AttrRow const& a, unsigned code);
[[noreturn]] void throwBadIndex(AttrRow const& a);
inline void noKey(Call const& c, AttrRow const& a) {
  if (!c.keyOrArguments.isNull()) throwBadIndex(a);
}
inline char const* keyWhat(AttrRow const& a) { return *a.keyName ? a.keyName : a.name; }

template <class T>
GenericValue result(T const& v, bool readOnly) {
  if constexpr (IsPtr<T>::value) {
    return GenericValue::object(v, readOnly);
  } else {
    return GenericValue(v);
  }
}

// Reads an argument list element by element.
class ArgList {
 public:
  explicit ArgList(GenericValue const& slot);
  template <class T>
  T next(std::span<ParamRow const> params) {
    std::size_t const i = i_++;
    char const* name = i < params.size() ? params[i].name : "";
    if (i >= list_->size()) throw GenericIfTypeException(name);
    return list_->values()[i].template to<T>(name);
  }
  // Raises the unknown-argument error with `owner` when elements are left over.
  void end(char const* owner) const;

 private:
  Ptr<GenericIf::List_ const> list_;
  std::size_t i_ = 0;
};

// Converts the list in `slot` to Ps... (named by `params`), then calls f with them.
template <class... Ps, class F>
GenericValue invoke(GenericValue const& slot, [[maybe_unused]] std::span<ParamRow const> params,
                    char const* owner, bool readOnly, F&& f) {
  ArgList args(slot);
  std::tuple<Ps...> values{args.template next<Ps>(params)...};  // braces: in order
  args.end(owner);
  using R = decltype(std::apply(f, values));
  if constexpr (std::is_void_v<R>) {
    std::apply(f, values);
    return {};
  } else {
    return result(std::apply(f, values), readOnly);
  }
}

// --- Values and references ----------------------------------------------------------------------

// Read only: the state machine's constructor inputs, the host's attributes.
template <class Get>
GenericValue readOnlyValue(Call const& c, AttrRow const& a, Get&& get) {
  noKey(c, a);
  if (c.op.code != GenericIf::opRead) throwUnsupported(a, c.op.code);
  return result(get(), c.readOnly);
}

// Read, and set through the owner's setter (`T` is what the setter takes).
template <class T, class Get, class Set>
GenericValue value(Call const& c, AttrRow const& a, Get&& get, Set&& set) {
  noKey(c, a);
  switch (c.op.code) {
    case GenericIf::opRead:
      return result(get(), c.readOnly);
    case GenericIf::opSet:
      set(c.value.template to<T>(a.name));
      return {};
  }
  throwUnsupported(a, c.op.code);
}

// An instantiating reference: read, create from the constructor arguments Ps..., delete.
template <class... Ps, class Get, class Create, class Del>
GenericValue instantiatingReference(Call const& c, AttrRow const& a, Get&& get, Create&& create,
                                    Del&& del) {
  noKey(c, a);
  switch (c.op.code) {
    case GenericIf::opRead:
      return result(get(), c.readOnly);
    case GenericIf::opSet:
      return invoke<Ps...>(c.value, a.arguments, a.name, c.readOnly, create);
    case GenericIf::opDel:
      return result(del(), c.readOnly);
  }
  throwUnsupported(a, c.op.code);
}

// A method: code 0 calls it with the list in keyOrArguments.
template <class... Ps, class F>
GenericValue method(Call const& c, AttrRow const& a, F&& f) {
  if (c.op.code != GenericIf::opRead) throwUnsupported(a, c.op.code);
  return invoke<Ps...>(c.keyOrArguments, a.arguments, a.name, c.readOnly, f);
}

// --- Collections --------------------------------------------------------------------------------

// Codes 0 to 3 and 129 of every collection. `read(key)` gives the element as a value or null,
// `del(key)` deletes and gives what it held.
template <class Key, class Map, class Read, class Del>
GenericValue collectionOp(Call const& c, AttrRow const& a, Map const& map, Read&& read, Del&& del) {
  switch (c.op.code) {
    case GenericIf::opCount:
      return std::uint64_t{map.size()};
    case GenericIf::opVersion:
      return std::uint64_t{map.version()};
    case GenericIf::opRead:
    case GenericIf::opHas:
    case GenericIf::opDel: {
      Key const key = c.keyOrArguments.template to<Key>(keyWhat(a));
      if (c.op.code == GenericIf::opHas) return map.find(key) != nullptr;
      return c.op.code == GenericIf::opRead ? read(key) : del(key);
    }
  }
  throwUnsupported(a, c.op.code);
}

// A collection of references: `lookup(key)` and `del(key)` give the element pointer; 128 adds
// the value, whose key the owner takes from the element.
template <class Key, class Map, class Lookup, class Add, class Del>
GenericValue referenceCollection(Call const& c, AttrRow const& a, Map const& map, Lookup&& lookup,
                                 Add&& add, Del&& del) {
  using Elem = std::decay_t<decltype(lookup(std::declval<Key const&>()))>;
  if (c.op.code == GenericIf::opSet) {
    noKey(c, a);
    add(c.value.template to<Elem>(a.name));
    return {};
  }
  return collectionOp<Key>(
      c, a, map, [&](Key const& k) { return result(lookup(k), c.readOnly); },
      [&](Key const& k) { return result(del(k), c.readOnly); });
}

// An instantiating collection: 128 creates an element from the constructor arguments Ps...
template <class Key, class... Ps, class Map, class Lookup, class Create, class Del>
GenericValue instantiatingCollection(Call const& c, AttrRow const& a, Map const& map,
                                     Lookup&& lookup, Create&& create, Del&& del) {
  if (c.op.code == GenericIf::opSet) {
    noKey(c, a);
    return invoke<Ps...>(c.value, a.arguments, a.name, c.readOnly, create);
  }
  return collectionOp<Key>(
      c, a, map, [&](Key const& k) { return result(lookup(k), c.readOnly); },
      [&](Key const& k) { return result(del(k), c.readOnly); });
}

// A collection of values: `lookup(key)` gives a pointer to the value or null; 128 sets the value
// under the key.
template <class Key, class Value, class Map, class Lookup, class Set, class Del>
GenericValue valueCollection(Call const& c, AttrRow const& a, Map const& map, Lookup&& lookup,
                             Set&& set, Del&& del) {
  if (c.op.code == GenericIf::opSet) {
    Key const key = c.keyOrArguments.template to<Key>(keyWhat(a));
    set(key, c.value.template to<Value>(a.name));
    return {};
  }
  return collectionOp<Key>(
      c, a, map,
      [&](Key const& k) -> GenericValue {
        Value const* v = lookup(k);
        return v ? result(*v, c.readOnly) : GenericValue();
      },
      [&](Key const& k) -> GenericValue {
        Value const* v = lookup(k);
        if (!v) return {};
        Value const old = *v;
        del(k);
        return result(old, c.readOnly);
      });
}

// --- Iterators ----------------------------------------------------------------------------------

// A generic iterator over a Qor::HashMap; `obj(entry)` gives the element as a value. Holds the
// owner of the map, so the map outlives the iterator.
template <class Map, class Obj>
class MapIterator final : public GenericIf::Iterator {
 public:
  MapIterator(Ptr<PtrInterface> owner, typename Map::ConstIterator it, Obj obj)
      : owner_(std::move(owner)), it_(std::move(it)), obj_(std::move(obj)) {}
  MapIterator(MapIterator const&) = default;

  bool nonNull() const override { return bool(it_); }
  GenericValue obj() const override { return it_ ? obj_(*it_) : GenericValue(); }
  GenericValue key() const override { return it_ ? GenericValue(it_->fwkKey()) : GenericValue(); }
  void inc() override { ++it_; }
  Ptr<GenericIf::Iterator> clone() const override { return new MapIterator(*this); }

 private:
  Ptr<PtrInterface> owner_;
  typename Map::ConstIterator it_;
  Obj obj_;
};

// An iterator at the first element of `map`.
template <class Map, class Obj>
GenericIf::Iter mapIterator(Ptr<PtrInterface> owner, Map const& map, Obj obj) {
  return new MapIterator<Map, Obj>(std::move(owner), map.begin(), std::move(obj));
}
// An iterator at the element of `map` with `key` (converted to the map's key type, named
// `what`), or on none.
template <class Entry, class Key, class Obj>
GenericIf::Iter mapIteratorAt(Ptr<PtrInterface> owner, HashMap<Entry, Key> const& map,
                              GenericValue const& key, char const* what, Obj obj) {
  using Map = HashMap<Entry, Key>;
  return new MapIterator<Map, Obj>(std::move(owner), map.iteratorAt(key.template to<Key>(what)),
                                   std::move(obj));
}

}  // namespace Qor::generic
