// Lumivar::EntryList: the entries of one keyed collection in its iteration order, kept in a
// plain array, so that a fold that runs far more often than the collection changes walks the
// array instead of the collection's buckets and chains.
//
//   if (!list.holds(map)) list.take(map);
//   for (auto const* entry : list.entries()) fold(*entry);
//
// Contract:
// - take(map) copies the addresses of map's entries in iteration order and remembers the map
//   and its version(). holds(map) is true while neither has changed since and invalidate() was
//   not called: then entries() are map's entries, in its order. The values are read through
//   the entries, so a value replaced under its key is read as it now is.
// - The list does not keep the map alive: whoever may hand a fold another map at the same
//   address (the collection's owner replaced) calls invalidate() first.
// - Pure bookkeeping: never notifies, never traces; take() allocates only when the collection
//   has grown past what the list held before.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Lumivar {

template <class Map>
class EntryList {
 public:
  using Entry = typename Map::EntryType;

  bool holds(Map const& map) const { return map_ == &map && version_ == map.version(); }
  void take(Map const& map) {
    entries_.clear();
    map.forEach([&](Entry const& e) { entries_.push_back(&e); });
    map_ = &map;
    version_ = map.version();
  }
  void invalidate() { map_ = nullptr; }
  std::span<Entry const* const> entries() const { return entries_; }

 private:
  Map const* map_ = nullptr;
  std::uint64_t version_ = 0;
  std::vector<Entry const*> entries_;
};

}  // namespace Lumivar
