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
//   in at most one map at a time. Key has ==, < and an ADL `hashOf(Key) -> uint32_t`.
// - The map holds a reference to each entry. `insert` with the key of an existing entry
//   replaces that entry in place.
// - Every insertion, replacement and deletion bumps the modification counter (`version()`).
// - Iterators keep their entry alive. Moving on after the map changed resumes at the first
//   entry after the remembered (hash, key), so an iterator survives the deletion of its own
//   entry and any insertion or deletion elsewhere, without visiting an entry twice.
//   An iterator must not outlive its map.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

#include "platform/qor/Ptr.h"

namespace Qor {

inline std::uint32_t bitReverse(std::uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
  v = ((v >> 8) & 0x00ff00ffu) | ((v & 0x00ff00ffu) << 8);
  return (v >> 16) | (v << 16);
}

// The intrusive part of a map entry: its chain link and its cached bit-reversed hash.
class HashMapLink {
 public:
  bool isInHashMap() const { return linked_; }

 private:
  template <class E, class K>
  friend class HashMap;
  HashMapLink* next_ = nullptr;
  std::uint32_t rhash_ = 0;
  bool linked_ = false;
};

template <class Entry, class Key>
class HashMap {
 public:
  class Iterator;

  HashMap() = default;
  HashMap(HashMap const&) = delete;
  HashMap& operator=(HashMap const&) = delete;
  ~HashMap() { clear(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint64_t version() const { return version_; }

  Entry* find(Key const& key) const { return findHashed(key, bitReverse(hashOf(key))); }

  // Inserts `entry`, replacing any entry with the same key; returns the replaced one.
  Ptr<Entry> insert(Ptr<Entry> entry) {
    assert(entry && !entry->isInHashMap());
    Key const& key = entry->fwkKey();
    std::uint32_t const rh = bitReverse(hashOf(key));
    if (buckets_.empty() || size_ >= buckets_.size()) grow();
    HashMapLink** slot = &buckets_[index(rh)];
    while (*slot && before(*slot, rh, key)) slot = &(*slot)->next_;
    Ptr<Entry> replaced;
    HashMapLink* link = entry.release();
    link->rhash_ = rh;
    link->linked_ = true;
    if (*slot && (*slot)->rhash_ == rh && keyOf(*slot) == key) {
      HashMapLink* old = *slot;
      link->next_ = old->next_;
      *slot = link;
      replaced = adopt(old);
    } else {
      link->next_ = *slot;
      *slot = link;
      ++size_;
    }
    ++version_;
    return replaced;
  }

  // Removes the entry with `key`; returns it, or null when there is none.
  Ptr<Entry> erase(Key const& key) {
    if (buckets_.empty()) return nullptr;
    std::uint32_t const rh = bitReverse(hashOf(key));
    HashMapLink** slot = &buckets_[index(rh)];
    while (*slot && before(*slot, rh, key)) slot = &(*slot)->next_;
    if (!*slot || (*slot)->rhash_ != rh || !(keyOf(*slot) == key)) return nullptr;
    HashMapLink* old = *slot;
    *slot = old->next_;
    --size_;
    ++version_;
    return adopt(old);
  }

  void clear() {
    for (auto& head : buckets_) {
      while (head) {
        HashMapLink* old = head;
        head = old->next_;
        --size_;
        ++version_;
        adopt(old);  // dropped here
      }
    }
  }

  Iterator begin() const { return Iterator(this, firstFrom(0)); }
  // An iterator at the entry with `key`, or at none.
  Iterator iteratorAt(Key const& key) const { return Iterator(this, find(key)); }
  struct End {};
  End end() const { return {}; }

  class Iterator {
   public:
    Iterator() = default;
    Entry* ptr() const { return entry_.ptr(); }
    Entry* operator->() const { return entry_.ptr(); }
    Entry& operator*() const { return *entry_; }
    Ptr<Entry> const& entry() const { return entry_; }
    explicit operator bool() const { return bool(entry_); }
    bool operator!=(End) const { return bool(entry_); }

    Iterator& operator++() {
      if (!entry_) return *this;
      HashMapLink* cur = entry_.ptr();
      HashMapLink* next;
      if (map_->version_ == version_ && cur->linked_) {
        next = cur->next_ ? cur->next_ : map_->firstFrom(map_->index(cur->rhash_) + 1);
      } else {
        next = map_->firstAfter(cur->rhash_, entry_->fwkKey());
      }
      entry_ = static_cast<Entry*>(next);
      version_ = map_->version_;
      return *this;
    }

   private:
    friend class HashMap;
    Iterator(HashMap const* map, HashMapLink* at)
        : map_(map), entry_(static_cast<Entry*>(at)), version_(map->version_) {}
    HashMap const* map_ = nullptr;
    Ptr<Entry> entry_;
    std::uint64_t version_ = 0;
  };

 private:
  static Key const& keyOfEntry(Entry const* e) { return e->fwkKey(); }
  static decltype(auto) keyOf(HashMapLink const* l) {
    return static_cast<Entry const*>(l)->fwkKey();
  }
  static bool before(HashMapLink const* l, std::uint32_t rh, Key const& key) {
    return l->rhash_ < rh || (l->rhash_ == rh && keyOf(l) < key);
  }
  static Ptr<Entry> adopt(HashMapLink* l) {
    l->linked_ = false;
    l->next_ = nullptr;
    Ptr<Entry> p(static_cast<Entry*>(l));
    static_cast<Entry*>(l)->deleteRef();  // the map's reference now lives in `p`
    return p;
  }

  std::size_t index(std::uint32_t rh) const { return shift_ >= 32 ? 0 : rh >> shift_; }

  Entry* findHashed(Key const& key, std::uint32_t rh) const {
    if (buckets_.empty()) return nullptr;
    for (HashMapLink* l = buckets_[index(rh)]; l; l = l->next_) {
      if (l->rhash_ > rh) break;
      if (l->rhash_ == rh) {
        auto const& k = keyOf(l);
        if (k == key) return static_cast<Entry*>(l);
        if (key < k) break;
      }
    }
    return nullptr;
  }

  HashMapLink* firstFrom(std::size_t bucket) const {
    for (; bucket < buckets_.size(); ++bucket)
      if (buckets_[bucket]) return buckets_[bucket];
    return nullptr;
  }

  // The first entry strictly after (rh, key) in iteration order.
  HashMapLink* firstAfter(std::uint32_t rh, Key const& key) const {
    if (buckets_.empty()) return nullptr;
    std::size_t const b = index(rh);
    for (HashMapLink* l = buckets_[b]; l; l = l->next_) {
      if (l->rhash_ > rh || (l->rhash_ == rh && key < keyOf(l))) return l;
    }
    return firstFrom(b + 1);
  }

  void grow() {
    std::size_t const n = buckets_.empty() ? 8 : buckets_.size() * 2;
    unsigned const bits = static_cast<unsigned>(std::countr_zero(n));
    std::vector<HashMapLink*> next(n, nullptr);
    unsigned const newShift = 32 - bits;
    // Each old chain is sorted by reversed hash, so it maps onto consecutive new buckets.
    for (HashMapLink* head : buckets_) {
      HashMapLink* l = head;
      while (l) {
        std::size_t const b = l->rhash_ >> newShift;
        next[b] = l;
        HashMapLink* last = l;
        while (last->next_ && (last->next_->rhash_ >> newShift) == b) last = last->next_;
        l = last->next_;
        last->next_ = nullptr;
      }
    }
    buckets_.swap(next);
    shift_ = newShift;
  }

  std::vector<HashMapLink*> buckets_;
  unsigned shift_ = 32;
  std::size_t size_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace Qor
