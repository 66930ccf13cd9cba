// Qor::HashMap<Entry, Key>: the framework's keyed collection of counted entries.
//
//   struct Slot : Qor::PtrInterface, Qor::HashMapLink {
//     Qor::Name key; int value;
//     Qor::Name const& fwkKey() const { return key; }
//   };
//   Qor::HashMap<Slot, Qor::Name> map;
//   map.insert(new Slot{...});
//   for (auto it = map.begin(); it; ++it) it->value++;   // safe while entries come and go
//
// Order. Every entry is placed by the bit-reversed hash of its key (`hashOf(key)`, reversed):
// buckets are indexed by the top bits of that value, and each bucket's chain is kept in
// ascending bit-reversed hash, equal hashes in ascending key order. Iteration walks the buckets
// in index order, so it visits all entries in ascending (bit-reversed hash, key) whatever the
// insertion order and the table size. Growing splits each chain in two in place; nothing is
// re-sorted.
//
// Contract:
// - Entry derives from Qor::PtrInterface and Qor::HashMapLink and has `fwkKey()` returning a
//   Key (or a reference to one) that stays the same while the entry is in the map. An entry is
//   in at most one map at a time. Key has ==, < and an ADL `hashOf(Key) -> uint32_t`
//   (or `reversedHashOf(Key)`, the hash already bit-reversed, when the key caches it).
//   An Entry may instead name a node policy of its own, `Entry::HashMapNodes` (see LinkNodes):
//   Qor::RefSlot does, so that an object filed under its own key is its own entry; such a map
//   hands its entries out by value (a handle that reads like a pointer), not by pointer.
// - The map holds a reference to each entry. `insert` with the key of an existing entry
//   replaces that entry in place.
// - Every insertion, replacement and deletion bumps the modification counter (`version()`).
// - Iterators keep their entry alive. Moving on after the map changed resumes at the first
//   entry after the remembered (hash, key), so an iterator survives the deletion of its own
//   entry and any insertion or deletion elsewhere, without visiting an entry twice.
//   An iterator that outlives its map keeps its entry and ends at its next step.
// - A const map hands out const entries: `find`, `begin`, `iteratorAt` and `forEach` of a const
//   map give `Entry const`; a mutable `Iterator` converts to a `ConstIterator`, not back.
//   `find` also takes a probe of another class that hashes and compares as the keys do
//   (`LookupKeyFor`: a String8 for a Name key, a name for interface identifiers).
// - The cache hints (`prefetch`, `forEachWithHash`, `Iterator::prefetchAhead`) change nothing
//   and are safe on any map: they are for walks that look entries up in other maps by the hash
//   of the entry they stand on, where each look-up would otherwise wait for memory in turn.
#pragma once

#include <bit>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/qor/Hash.h"
#include "platform/qor/Prefetch.h"
#include "platform/qor/Ptr.h"

namespace Qor {

// The bit-reversed hash of a key: the key's own `reversedHashOf(key)` when it has one (a string
// keeps it with its text, so look-ups reverse nothing), else the reversal of `hashOf(key)`.
// Both are found by argument-dependent look-up only: the deleted declarations hide whatever
// else is in scope, so that what a key hashes with does not depend on the headers before this
// one, and a probe never reaches a hash through a conversion.
namespace detail {
void reversedHashOf() = delete;
void hashOf() = delete;
void equalsWithSameHash() = delete;
// Whether an entry's key equals a looked-up key whose hash is the same: the key's own
// `equalsWithSameHash(k, key)` when it has one (a string then compares its bytes without
// checking the hashes again), else ==.
template <class A, class B>
bool sameKey(A const& a, B const& b) {
  if constexpr (requires { equalsWithSameHash(a, b); }) {
    return equalsWithSameHash(a, b);
  } else {
    return a == b;
  }
}
template <class P>
concept HasOwnHash = requires(P const& p) {
  reversedHashOf(p);
}
|| requires(P const& p) { hashOf(p); };
template <class K>
auto reversedHash(K const& key, int) -> decltype(reversedHashOf(key)) {
  return reversedHashOf(key);
}
template <class K>
std::uint32_t reversedHash(K const& key, long) {
  return bitReverse(hashOf(key));
}
}  // namespace detail
template <class K>
std::uint32_t reversedHash(K const& key) {
  return detail::reversedHash(key, 0);
}

namespace detail {
void heldReversedHashOf() = delete;
}  // namespace detail
// The bit-reversed hash of a key whose reversedHash(key) has run before (a key in a map): the
// key's own `heldReversedHashOf(key)` when it keeps the hash it computed, read without a test
// whether it is computed yet, else reversedHash(key).
template <class K>
std::uint32_t heldReversedHash(K const& key) {
  using detail::heldReversedHashOf;
  if constexpr (requires { heldReversedHashOf(key); }) {
    return heldReversedHashOf(key);
  } else {
    return reversedHash(key);
  }
}

// A probe that a map keyed by K can be searched with instead of a K: a class other than K
// with a hash of its own (found by argument-dependent look-up, as K's is) that compares with
// the keys as a K would (`k == probe`, `probe < k`).
template <class P, class K>
concept LookupKeyFor = std::is_class_v<P> && !std::is_same_v<P, K> && detail::HasOwnHash<P> &&
                       requires(P const& p, K const& k) {
  { k == p } -> std::convertible_to<bool>;
  { p < k } -> std::convertible_to<bool>;
};

// How a keyed collection of objects (Declare.h's R) holds a key of type K: as the K itself, or,
// for a key that is made of a field of its object (an interface identifier is its interface's
// name), as that field, so that the object keeps its key once. `held(key)` is the key as held,
// `key(held)` the key made from it.
template <class K>
struct HeldKey {
  using type = K;
  static K const& held(K const& key) { return key; }
  static K const& key(K const& held) { return held; }
};

// The intrusive part of a map entry: its chain link and its cached bit-reversed hash.
class HashMapLink {
 public:
  bool isInHashMap() const { return linked_; }
  // The bit-reversed hash of the entry's key, as its map placed it; valid while in a map.
  std::uint32_t reversedHash() const { return rhash_; }

 private:
  template <class E>
  friend struct LinkNodes;
  HashMapLink* next_ = nullptr;
  std::uint32_t rhash_ = 0;
  bool linked_ = false;
};

// How a map reaches its entries from the links of its chains (the map's Nodes). LinkNodes is
// the plain form, where the entry derives from HashMapLink, is handed out by pointer and keeps
// its hash in the link. An entry laid out otherwise names a policy of its own as
// `Entry::HashMapNodes`, with the same members: a reference collection, whose chains hold two
// kinds of object (RefSlot in Entity.h), or a value entry linked by one word (ValueSlot).
//
// A policy may also name `kLoadShift`: its map then grows once it holds 2^kLoadShift entries a
// bucket on average, not one, for fewer buckets and longer chains (a map looked up off the paths
// that events take). The order of iteration does not depend on the table's size.
//
// LinkNodesOf is what a plain policy does whatever its link looks like: the entry is reached
// from its link (a base, or the entry itself) by a cast, handed out by pointer and counted by
// its own newRef/deleteRef.
template <class Entry, class L>
struct LinkNodesOf {
  using Link = L;
  // What find, the iterators and forEach hand out.
  using Ref = Entry*;
  using ConstRef = Entry const*;
  // What insert takes and what insert and erase give back: the entry with one reference.
  using Owned = Ptr<Entry>;

  static decltype(auto) key(Link const* l) { return static_cast<Entry const*>(l)->fwkKey(); }
  static void newRef(Link const* l) { static_cast<Entry const*>(l)->newRef(); }
  static void deleteRef(Link const* l) { static_cast<Entry const*>(l)->deleteRef(); }
  static Ref ref(Link* l) { return static_cast<Entry*>(l); }
  static ConstRef constRef(Link const* l) { return static_cast<Entry const*>(l); }
  static Link* release(Owned& o) { return o.release(); }
  // Takes over the reference the map held.
  static Owned adopt(Link* l) {
    Owned p(static_cast<Entry*>(l));
    static_cast<Entry*>(l)->deleteRef();
    return p;
  }
};

template <class Entry>
struct LinkNodes : LinkNodesOf<Entry, HashMapLink> {
  using Link = HashMapLink;
  static Link* next(Link const* l) { return l->next_; }
  static void nextIs(Link* l, Link* n) { l->next_ = n; }
  static std::uint32_t rhash(Link const* l) { return l->rhash_; }
  static bool linked(Link const* l) { return l->linked_; }
  static void linkIn(Link* l, std::uint32_t rh) {
    l->rhash_ = rh;
    l->linked_ = true;
  }
  static void unlink(Link* l) {
    l->linked_ = false;
    l->next_ = nullptr;
  }
};

namespace detail {
template <class Entry>
struct NodesOf {
  using type = LinkNodes<Entry>;
};
template <class Entry>
requires requires { typename Entry::HashMapNodes; }
struct NodesOf<Entry> {
  using type = typename Entry::HashMapNodes;
};
}  // namespace detail

namespace detail {
template <class Nodes>
constexpr unsigned loadShiftOf() {
  if constexpr (requires { Nodes::kLoadShift; }) {
    return Nodes::kLoadShift;
  } else {
    return 0;
  }
}
}  // namespace detail

template <class Entry, class Key>
class HashMap {
  using Nodes = typename detail::NodesOf<Entry>::type;
  using Link = typename Nodes::Link;
  using Ref = typename Nodes::Ref;
  using ConstRef = typename Nodes::ConstRef;
  using Owned = typename Nodes::Owned;
  // The table grows once it holds 2^kLoadShift entries a bucket (see LinkNodes).
  static constexpr unsigned kLoadShift = detail::loadShiftOf<Nodes>();

  // A bucket's word in the occupancy bitmap, and the occupied buckets after it in that word.
  struct Place {
    std::size_t word = 0;
    std::uint64_t rest = 0;
  };

 public:
  using EntryType = Entry;
  // What find hands out: `Entry*` (`Entry const*` from a const map) for plain entries, a handle
  // by value for entries with a node policy of their own.
  using EntryRef = Ref;
  using ConstEntryRef = ConstRef;
  class IteratorBase;
  template <bool kConst>
  class BasicIterator;
  using Iterator = BasicIterator<false>;
  using ConstIterator = BasicIterator<true>;

  HashMap() = default;
  HashMap(HashMap const&) = delete;
  HashMap& operator=(HashMap const&) = delete;
  ~HashMap() {
    clear();
    // Iterators still around keep their entries and end at their next step.
    while (IteratorBase* it = iterators_) it->detach();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint64_t version() const { return version_; }

  // The entry with `key`, or null; const on a const map.
  Ref find(Key const& key) { return findAs<Ref>(key, reversedHash(key)); }
  ConstRef find(Key const& key) const { return findAs<ConstRef>(key, reversedHash(key)); }
  // The same with a probe of another class type that hashes and compares as the keys do (a
  // String8 for a Name key, a name for interface identifiers): no Key is built for the
  // look-up.
  template <LookupKeyFor<Key> Probe>
  Ref find(Probe const& probe) {
    return findAs<Ref>(probe, reversedHash(probe));
  }
  template <LookupKeyFor<Key> Probe>
  ConstRef find(Probe const& probe) const {
    return findAs<ConstRef>(probe, reversedHash(probe));
  }

  // Asks the cache for the first entry of the chain that a look-up of a key with bit-reversed
  // hash `rh` searches.
  void prefetch(std::uint32_t rh) const { prefetchBucket(index(rh)); }
  // Calls `fn(entry)` for every entry whose key has bit-reversed hash `rh`, without comparing
  // keys: the entries a look-up of such a key would compare, for a caller to ask the cache for
  // what they point to, or to tell one of them by its address. A `fn` that returns bool ends
  // the walk at its first true. `fn` must not change the map.
  template <class Fn>
  void forEachWithHash(std::uint32_t rh, Fn&& fn) const {
    if (buckets_.empty()) return;
    for (Link const* l = buckets_[index(rh)]; l && Nodes::rhash(l) <= rh; l = Nodes::next(l)) {
      if (Nodes::rhash(l) != rh) continue;
      if constexpr (std::is_same_v<decltype(fn(deref(Nodes::constRef(l)))), bool>) {
        if (fn(deref(Nodes::constRef(l)))) return;  // the next link may be another object's line
      } else {
        fn(deref(Nodes::constRef(l)));
      }
    }
  }

  // Inserts `entry`, replacing any entry with the same key; returns the replaced one.
  Owned insert(Owned entry) { return place<true>(std::move(entry)); }
  // Inserts `entry` after the entries with its key, replacing none: a map whose entries'
  // keys read what they stand for may hold two entries of one key for a while (an entry reactor
  // pointed at another key's object). find and erase reach the first of them.
  void insertBeside(Owned entry) { place<false>(std::move(entry)); }

  // Removes `entry` itself, which may follow another entry of its key (insertBeside); returns
  // it, or null when it is not in this map.
  Owned extract(Ref entry) requires std::is_pointer_v<Ref> {
    Link* const target = entry;
    if (buckets_.empty() || !target || !Nodes::linked(target)) return Owned();
    std::size_t const b = index(Nodes::rhash(target));
    Link* prev = nullptr;
    Link* at = buckets_[b];
    while (at && at != target) at = Nodes::next(prev = at);
    return at ? unlinkAt(b, prev, at) : Owned();
  }

  // Removes the entry with `key`; returns it, or null when there is none.
  Owned erase(Key const& key) {
    if (buckets_.empty()) return Owned();
    std::uint32_t const rh = reversedHash(key);
    std::size_t const b = index(rh);
    Link* prev = nullptr;
    Link* at = buckets_[b];
    while (at && before(at, rh, key)) at = Nodes::next(prev = at);
    if (!at || Nodes::rhash(at) != rh || !detail::sameKey(Nodes::key(at), key)) return Owned();
    return unlinkAt(b, prev, at);
  }

  void clear() {
    if (size_ == 0) return;
    for (IteratorBase* it = iterators_; it; it = it->nextIterator_) it->pin();
    for (auto& word : occupied_) word = 0;
    for (auto& head : buckets_) {
      while (head) {
        Link* old = head;
        head = Nodes::next(old);
        --size_;
        ++version_;
        adopt(old);  // dropped here
      }
    }
  }

  // Calls `fn(entry)` for every entry in iteration order, without the bookkeeping that lets an
  // iterator survive changes: for read-only walks, where `fn` neither inserts nor erases.
  template <class Fn>
  void forEach(Fn&& fn) {
    walk([&](Link const* l) { fn(deref(Nodes::ref(const_cast<Link*>(l)))); });
  }
  template <class Fn>
  void forEach(Fn&& fn) const {
    walk([&](Link const* l) { fn(deref(Nodes::constRef(l))); });
  }

  Iterator begin() { return beginAs<Iterator>(); }
  ConstIterator begin() const { return beginAs<ConstIterator>(); }
  // An iterator at the entry with `key`, or at none.
  Iterator iteratorAt(Key const& key) { return iteratorAs<Iterator>(key); }
  ConstIterator iteratorAt(Key const& key) const { return iteratorAs<ConstIterator>(key); }
  struct End {};
  End end() const { return {}; }

  // Stands on one entry. While the entry is in the map the map keeps it alive; when the map lets
  // go of it (erase, replacement, delete-all) the iterator takes a reference of its own, so the
  // common walk over an unchanged map costs no reference counting. The walk and its bookkeeping
  // live here, once; BasicIterator hands out the entry as const or not.
  class IteratorBase {
   public:
    explicit operator bool() const { return link_ != nullptr; }
    bool operator!=(End) const { return link_ != nullptr; }

    // Asks the cache for the first entry of the bucket `buckets` buckets after this iterator's:
    // what a walk reaches a little later, found without following the chains in between.
    void prefetchAhead(std::size_t buckets) const {
      if (map_ && link_) map_->prefetchBucket(map_->index(Nodes::rhash(link_)) + buckets);
    }

   protected:
    IteratorBase() = default;
    IteratorBase(IteratorBase const& o)
        : link_(o.link_), map_(o.map_), version_(o.version_), place_(o.place_), strong_(o.strong_) {
      if (strong_) Nodes::newRef(link_);
      attach();
    }
    IteratorBase& operator=(IteratorBase const& o) {
      if (this == &o) return *this;
      if (o.strong_) Nodes::newRef(o.link_);  // first, in case o stands on our entry
      reset();
      map_ = o.map_;
      link_ = o.link_;
      version_ = o.version_;
      place_ = o.place_;
      strong_ = o.strong_;
      attach();
      return *this;
    }
    ~IteratorBase() { reset(); }

    void step() {
      Link* const cur = link_;
      if (!cur) return;
      HashMap const* const m = map_;
      Link* next = nullptr;
      if (!m) {
        // The map is gone: nothing follows.
      } else if (m->version_ == version_) {
        // Unchanged since the last step, so the entry is still linked: follow its chain.
        next = Nodes::next(cur);
        if (!next) {
          // The next occupied bucket, from the bits of this bitmap word still ahead.
          if (std::uint64_t const rest = place_.rest) {
            place_.rest = rest & (rest - 1);
            next = m->buckets_[(place_.word << 6) | std::countr_zero(rest)];
          } else {
            next = m->headFrom((place_.word + 1) << 6, place_);
          }
        }
      } else {
        next = m->firstAfter(Nodes::rhash(cur), Nodes::key(cur), place_);
        version_ = m->version_;
      }
      // Stand on the next entry before letting go of this one: its destruction may change the
      // map, and must then see where this iterator stands.
      link_ = next;
      if (strong_) [[unlikely]]
        release(cur);
      if (!next) detach();
    }

    Link* link_ = nullptr;

    IteratorBase(HashMap const* map, Link* at, Place place)
        : link_(at), map_(map), version_(map->version_), place_(place) {
      attach();
    }

   private:
    friend class HashMap;
    // Registers with the map so that the map can pin the entry before releasing it. The map
    // keeps the iterator's address only until detach(), which its destructor calls; an
    // optimising GCC cannot see that across the inlined walk and calls the address dangling.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    void attach() {
      if (!map_) return;
      prevIterator_ = nullptr;
      nextIterator_ = map_->iterators_;
      if (nextIterator_) nextIterator_->prevIterator_ = this;
      map_->iterators_ = this;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    void detach() {
      if (!map_) return;
      if (prevIterator_) {
        prevIterator_->nextIterator_ = nextIterator_;
      } else {
        map_->iterators_ = nextIterator_;
      }
      if (nextIterator_) nextIterator_->prevIterator_ = prevIterator_;
      prevIterator_ = nextIterator_ = nullptr;
      map_ = nullptr;
    }
    void pin() {
      if (link_ && !strong_) {
        Nodes::newRef(link_);
        strong_ = true;
      }
    }
    // Out of line, so that the walk over an unchanged map stays free of reference counting.
    [[gnu::noinline, gnu::cold]] void release(Link* l) {
      strong_ = false;
      Nodes::deleteRef(l);
    }
    void reset() {
      detach();
      Link* const l = std::exchange(link_, nullptr);
      if (strong_ && l) {
        strong_ = false;
        Nodes::deleteRef(l);
      }
    }

    HashMap const* map_ = nullptr;  // null once ended or once the map is gone
    std::uint64_t version_ = 0;
    Place place_;          // where link_'s bucket is, as of version_
    bool strong_ = false;  // whether this iterator holds a reference to link_'s entry
    IteratorBase* prevIterator_ = nullptr;
    IteratorBase* nextIterator_ = nullptr;
  };

  // An iterator of a map (kConst false) or of a const map, whose entries are const. A mutable
  // iterator converts to a const one, not the reverse.
  template <bool kConst>
  class BasicIterator : public IteratorBase {
    using R = std::conditional_t<kConst, ConstRef, Ref>;

   public:
    BasicIterator() = default;
    BasicIterator(BasicIterator const&) = default;
    BasicIterator& operator=(BasicIterator const&) = default;
    template <bool kOther>
    requires(kConst && !kOther) BasicIterator(BasicIterator<kOther> const& o) : IteratorBase(o) {}

    // The entry, or null at the end.
    R ptr() const { return this->link_ ? at() : R(); }
    R operator->() const { return at(); }
    decltype(auto) operator*() const { return HashMap::deref(at()); }
    // The entry with a reference of its own (plain entries only).
    Ptr<std::remove_pointer_t<R>> entry() const { return ptr(); }

    BasicIterator& operator++() {
      this->step();
      return *this;
    }

   private:
    friend class HashMap;
    BasicIterator(HashMap const* map, Link* at, Place place) : IteratorBase(map, at, place) {}
    // The entry the iterator stands on; there is one (dereferencing an ended iterator is an
    // error), which spares the conversion its test for null.
    R at() const {
      Link* const l = this->link_;
      if (!l) __builtin_unreachable();
      if constexpr (kConst) {
        return Nodes::constRef(l);
      } else {
        return Nodes::ref(l);
      }
    }
  };

 private:
  template <class It>
  It beginAs() const {
    Place at;
    Link* first = headFrom(0, at);
    return first ? It(this, first, at) : It();
  }
  template <class It>
  It iteratorAs(Key const& key) const {
    std::uint32_t const rh = reversedHash(key);
    Link* l = findAs<Link*>(key, rh);
    return l ? It(this, l, placeOf(index(rh))) : It();
  }

  // erase and extract: takes `at`, which follows `prev` (null at the head) in bucket `b`, out of
  // the map and hands it back.
  Owned unlinkAt(std::size_t b, Link* prev, Link* at) {
    pin(at);
    linkAfter(b, prev, Nodes::next(at));
    if (!buckets_[b]) occupied_[b >> 6] &= ~(std::uint64_t{1} << (b & 63));
    --size_;
    ++version_;
    return adopt(at);
  }

  // insert (kReplace) and insertBeside: an entry of the same key is replaced, or followed.
  template <bool kReplace>
  Owned place(Owned entry) {
    assert(entry && !Nodes::linked(linkOf(entry)));
    Link* const link = Nodes::release(entry);
    decltype(auto) key = Nodes::key(link);
    std::uint32_t const rh = reversedHash(key);
    if (buckets_.empty() || size_ >= (buckets_.size() << kLoadShift)) grow();
    std::size_t const b = index(rh);
    Link* prev = nullptr;
    Link* at = buckets_[b];
    while (at && before(at, rh, key)) at = Nodes::next(prev = at);
    if constexpr (!kReplace) {
      while (at && Nodes::rhash(at) == rh && detail::sameKey(Nodes::key(at), key))
        at = Nodes::next(prev = at);
    }
    Nodes::linkIn(link, rh);
    if constexpr (kReplace) {
      if (at && Nodes::rhash(at) == rh && detail::sameKey(Nodes::key(at), key)) {
        pin(at);
        Nodes::nextIs(link, Nodes::next(at));
        linkAfter(b, prev, link);
        ++version_;
        return adopt(at);
      }
    }
    Nodes::nextIs(link, at);
    linkAfter(b, prev, link);
    occupied_[b >> 6] |= std::uint64_t{1} << (b & 63);
    ++size_;
    ++version_;
    return Owned();
  }

  static Ref refOf(Link* l) { return l ? Nodes::ref(l) : Ref(); }
  static ConstRef constRefOf(Link const* l) { return l ? Nodes::constRef(l) : ConstRef(); }
  // An entry as handed to a walk's function: a plain entry by reference, any other by value.
  template <class R>
  static decltype(auto) deref(R r) {
    if constexpr (std::is_pointer_v<R>) {
      return *r;
    } else {
      return r;
    }
  }
  static Link const* linkOf(Owned const& o) {
    if constexpr (std::is_pointer_v<Ref>) {
      return o.ptr();
    } else {
      return o.link();
    }
  }
  // Makes `l` follow `prev` in bucket `b`'s chain, or head it when `prev` is null.
  void linkAfter(std::size_t b, Link* prev, Link* l) {
    if (prev) {
      Nodes::nextIs(prev, l);
    } else {
      buckets_[b] = l;
    }
  }
  template <class K>
  static bool before(Link const* l, std::uint32_t rh, K const& key) {
    std::uint32_t const lh = Nodes::rhash(l);
    return lh < rh || (lh == rh && Nodes::key(l) < key);
  }
  static Owned adopt(Link* l) {
    Nodes::unlink(l);
    return Nodes::adopt(l);
  }

  // Iterators standing on `l` take their own reference before the map drops its one.
  void pin(Link* l) const {
    for (IteratorBase* it = iterators_; it; it = it->nextIterator_)
      if (it->link_ == l) it->pin();
  }

  // The hint behind prefetch and prefetchAhead: the head of bucket `b`, when there is one.
  void prefetchBucket(std::size_t b) const {
    if (b >= buckets_.size()) return;
    if (Link const* head = buckets_[b]) Qor::prefetch(head);
  }

  // Widened first, so that the empty table's shift of 32 gives bucket 0 without a test.
  std::size_t index(std::uint32_t rh) const { return std::uint64_t{rh} >> shift_; }

  // The entry with `key` as R (Ref or ConstRef), or R() when there is none; handed out where
  // it is found, so that a found entry is converted without testing it for null again.
  template <class R, class K>
  R findAs(K const& key, std::uint32_t rh) const {
    if (buckets_.empty()) return R();
    for (Link* l = buckets_[index(rh)]; l; l = Nodes::next(l)) {
      std::uint32_t const lh = Nodes::rhash(l);
      if (lh > rh) break;
      if (lh == rh) {
        decltype(auto) k = Nodes::key(l);
        if (detail::sameKey(k, key)) {
          if constexpr (std::is_same_v<R, Link*>) {
            return l;
          } else if constexpr (std::is_same_v<R, Ref>) {
            return Nodes::ref(l);
          } else {
            return Nodes::constRef(l);
          }
        }
        if (key < k) break;
      }
    }
    return R();
  }

  template <class Fn>
  void walk(Fn&& fn) const {
    [[maybe_unused]] std::uint64_t const version = version_;
    for (std::size_t w = 0; w < occupied_.size(); ++w) {
      for (std::uint64_t bits = occupied_[w]; bits; bits &= bits - 1) {
        for (Link const* l = buckets_[(w << 6) | std::countr_zero(bits)]; l; l = Nodes::next(l)) {
          fn(l);
          assert(version_ == version && "Qor::HashMap::forEach: the map changed during the walk");
        }
      }
    }
  }

  // The position of bucket `b` in the occupancy bitmap, with the occupied buckets after it in
  // the same word.
  Place placeOf(std::size_t b) const {
    std::size_t const w = b >> 6;
    return {w, occupied_[w] & ((~std::uint64_t{0} << (b & 63)) << 1)};
  }

  // The head of the first non-empty bucket from `b` on, or null; sets `at` to its place. The
  // bitmap keeps iteration from testing empty buckets one by one.
  Link* headFrom(std::size_t b, Place& at) const {
    std::size_t w = b >> 6;
    if (w >= occupied_.size()) return nullptr;
    std::uint64_t bits = occupied_[w] & (~std::uint64_t{0} << (b & 63));
    while (!bits) {
      if (++w == occupied_.size()) return nullptr;
      bits = occupied_[w];
    }
    at = {w, bits & (bits - 1)};
    return buckets_[(w << 6) | static_cast<std::size_t>(std::countr_zero(bits))];
  }

  // The first entry strictly after (rh, key) in iteration order; sets `at` to its place.
  template <class K>
  Link* firstAfter(std::uint32_t rh, K const& key, Place& at) const {
    if (buckets_.empty()) return nullptr;
    std::size_t const b = index(rh);
    for (Link* l = buckets_[b]; l; l = Nodes::next(l)) {
      std::uint32_t const lh = Nodes::rhash(l);
      if (lh > rh || (lh == rh && key < Nodes::key(l))) {
        at = placeOf(b);
        return l;
      }
    }
    return headFrom(b + 1, at);
  }

  // Files each entry of the chain `run` into the chain `head` in order.
  static void fileRun(Link*& head, Link* run) {
    while (Link* const l = run) {
      run = Nodes::next(l);
      std::uint32_t const rh = Nodes::rhash(l);
      Link* prev = nullptr;
      Link* at = head;
      while (at && before(at, rh, Nodes::key(l))) at = Nodes::next(prev = at);
      Nodes::nextIs(l, at);
      if (prev) {
        Nodes::nextIs(prev, l);
      } else {
        head = l;
      }
    }
  }

  void grow() {
    std::size_t const n = buckets_.empty() ? 8 : buckets_.size() * 2;
    unsigned const bits = static_cast<unsigned>(std::countr_zero(n));
    std::vector<Link*> next(n, nullptr);
    std::vector<std::uint64_t> occupied((n + 63) / 64, 0);
    unsigned const newShift = 32 - bits;
    // Each old chain is sorted by reversed hash, so it maps onto consecutive new buckets. An
    // entry whose key changed while in the map (its hash no longer the one it was placed by)
    // breaks that order: a run that finds its bucket taken is filed into it entry by entry,
    // so no entry is lost and the chain is in order again.
    for (Link* head : buckets_) {
      Link* l = head;
      while (l) {
        std::size_t const b = Nodes::rhash(l) >> newShift;
        Link* last = l;
        for (Link* n2 = Nodes::next(last); n2 && (Nodes::rhash(n2) >> newShift) == b;
             n2 = Nodes::next(last))
          last = n2;
        Link* const rest = Nodes::next(last);
        Nodes::nextIs(last, nullptr);
        if (next[b]) [[unlikely]] {
          fileRun(next[b], l);
        } else {
          next[b] = l;
        }
        occupied[b >> 6] |= std::uint64_t{1} << (b & 63);
        l = rest;
      }
    }
    buckets_.swap(next);
    occupied_.swap(occupied);
    shift_ = newShift;
  }

  std::vector<Link*> buckets_;
  std::vector<std::uint64_t> occupied_;  // one bit per bucket: whether it has entries
  unsigned shift_ = 32;
  std::size_t size_ = 0;
  std::uint64_t version_ = 0;
  // The live iterators standing on entries: bookkeeping of the walks, not the map's value, so
  // a const map's iterators register too.
  mutable IteratorBase* iterators_ = nullptr;
};

}  // namespace Qor
