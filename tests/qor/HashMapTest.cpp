// Qor::HashMap: the iteration order and its independence from insertion order and table size,
// lookup and mutation, and iterators that survive changes of the map under them.
#include "platform/qor/HashMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/qor/Entity.h"
#include "platform/qor/String8.h"

namespace {

using Qor::Name;
using Slot = Qor::Slot<Name, int>;
using Map = Qor::HashMap<Slot, Name>;

std::vector<std::string> portNames(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    out.push_back("Ethernet" + std::to_string(i / 256 + 1) + "/" + std::to_string(i / 4 % 64 + 1) +
                  "/" + std::to_string(i % 4 + 1));
  }
  return out;
}

// The iteration position of a key: its bit-reversed hash, then the key itself.
using Position = std::pair<std::uint32_t, std::string>;
Position positionOf(std::string const& key) {
  return {Qor::bitReverse(Qor::hashBytes(key.data(), key.size())), key};
}

std::vector<std::string> inPositionOrder(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end(),
            [](auto const& a, auto const& b) { return positionOf(a) < positionOf(b); });
  return keys;
}

// The iteration order; the read-only walk (forEach) must visit the same entries in it.
std::vector<std::string> iterationOf(Map const& map) {
  std::vector<std::string> out, walked;
  for (auto it = map.begin(); it; ++it) out.push_back(it->fwkKey().stringValue());
  map.forEach([&](Slot const& s) { walked.push_back(s.fwkKey().stringValue()); });
  EXPECT_EQ(walked, out);
  return out;
}

void insertAll(Map& map, std::vector<std::string> const& keys) {
  for (auto const& k : keys) map.insert(new Slot(Name(k), 0));
}

TEST(HashMapOrder, AscendingReversedHashWhateverTheInsertionOrder) {
  struct Order {
    char const* name;
    std::function<void(std::vector<std::string>&)> arrange;
  };
  Order const orders[] = {
      {"as generated", [](auto&) {}},
      {"reversed", [](auto& v) { std::reverse(v.begin(), v.end()); }},
      {"shuffled 1", [](auto& v) { std::shuffle(v.begin(), v.end(), std::mt19937(1)); }},
      {"shuffled 2", [](auto& v) { std::shuffle(v.begin(), v.end(), std::mt19937(2)); }},
      {"sorted by text", [](auto& v) { std::sort(v.begin(), v.end()); }},
  };
  // Sizes on both sides of the growth thresholds (8, 16, ... buckets).
  for (int n : {1, 2, 8, 9, 17, 100, 1000}) {
    std::vector<std::string> const keys = portNames(n);
    for (auto const& order : orders) {
      SCOPED_TRACE(std::to_string(n) + " keys, " + order.name);
      std::vector<std::string> arranged = keys;
      order.arrange(arranged);
      Map map;
      insertAll(map, arranged);
      EXPECT_EQ(map.size(), keys.size());
      EXPECT_EQ(iterationOf(map), inPositionOrder(keys));
    }
  }
}

TEST(HashMapOrder, DoesNotDependOnTableSize) {
  std::vector<std::string> const all = portNames(2000);
  Map grown;
  insertAll(grown, all);
  std::vector<std::string> survivors;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i % 97 == 0) {
      survivors.push_back(all[i]);
    } else {
      ASSERT_TRUE(grown.erase(Name(all[i])));
    }
  }
  Map fresh;
  insertAll(fresh, survivors);
  EXPECT_EQ(iterationOf(grown), iterationOf(fresh));
  EXPECT_EQ(iterationOf(fresh), inPositionOrder(survivors));
}

// A key whose hash the test chooses, to put several keys on one hash.
struct ChosenKey {
  std::uint32_t hash;
  std::string text;
  friend bool operator==(ChosenKey const& a, ChosenKey const& b) { return a.text == b.text; }
  friend bool operator<(ChosenKey const& a, ChosenKey const& b) { return a.text < b.text; }
};
std::uint32_t hashOf(ChosenKey const& k) { return k.hash; }

struct ChosenEntry : Qor::PtrInterface, Qor::HashMapLink {
  explicit ChosenEntry(ChosenKey k) : key(std::move(k)) {}
  ChosenKey key;
  ChosenKey const& fwkKey() const { return key; }
};

TEST(HashMapOrder, EqualHashesInAscendingKeyOrder) {
  using ChosenMap = Qor::HashMap<ChosenEntry, ChosenKey>;
  // Reversed hashes 1 < 2 < 3; "m" and "z" on 3, "a", "k" and "q" on 2. Text order alone
  // would put "a" first, hash order alone leaves the ties open.
  auto key = [](std::uint32_t rh, char const* text) {
    return ChosenKey{Qor::bitReverse(rh), text};
  };
  std::vector<ChosenKey> const keys = {key(3, "z"), key(2, "q"), key(1, "b"),
                                       key(2, "a"), key(3, "m"), key(2, "k")};
  std::vector<std::string> const expected = {"b", "a", "k", "q", "m", "z"};
  for (unsigned seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<ChosenKey> arranged = keys;
    std::shuffle(arranged.begin(), arranged.end(), std::mt19937(seed));
    ChosenMap map;
    for (auto const& k : arranged) map.insert(new ChosenEntry(k));
    std::vector<std::string> seen;
    for (auto it = map.begin(); it; ++it) seen.push_back(it->key.text);
    EXPECT_EQ(seen, expected);

    // Every key is found past the others of its hash; a missing key of a shared hash is not.
    for (auto const& k : keys) EXPECT_TRUE(map.find(k)) << k.text;
    EXPECT_FALSE(map.find(key(2, "c")));
    EXPECT_FALSE(map.find(key(2, "zz")));
    EXPECT_FALSE(map.find(ChosenKey{Qor::bitReverse(3), "a"}));

    ASSERT_TRUE(map.erase(key(2, "k")));
    EXPECT_FALSE(map.find(key(2, "k")));
    EXPECT_TRUE(map.find(key(2, "a")));
    EXPECT_TRUE(map.find(key(2, "q")));
  }
}

// The cache hints: forEachWithHash hands over exactly the entries of one hash, whatever their
// keys; the prefetches stay inside the table wherever they are asked from and change nothing.
TEST(HashMapHints, EntriesOfAHashAndPrefetchesWithinTheTable) {
  using ChosenMap = Qor::HashMap<ChosenEntry, ChosenKey>;
  auto key = [](std::uint32_t rh, char const* text) {
    return ChosenKey{Qor::bitReverse(rh), text};
  };
  auto withHash = [](ChosenMap const& map, std::uint32_t rh) {
    std::vector<std::string> out;
    map.forEachWithHash(rh, [&](ChosenEntry const& e) { out.push_back(e.key.text); });
    return out;
  };

  ChosenMap map;
  EXPECT_TRUE(withHash(map, 2).empty());  // no table yet
  map.prefetch(2);
  for (auto const& k : {key(3, "z"), key(2, "q"), key(1, "b"), key(2, "a"), key(0xffffffffu, "x")})
    map.insert(new ChosenEntry(k));
  std::uint64_t const version = map.version();

  EXPECT_EQ(withHash(map, 2), (std::vector<std::string>{"a", "q"}));
  EXPECT_EQ(withHash(map, 3), (std::vector<std::string>{"z"}));
  EXPECT_EQ(withHash(map, 0xffffffffu), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(withHash(map, 4).empty());  // a hash no key has
  // A function that returns true ends the walk there; one that returns false does not.
  for (bool const stop : {true, false}) {
    std::vector<std::string> seen;
    map.forEachWithHash(2, [&](ChosenEntry const& e) {
      seen.push_back(e.key.text);
      return stop;
    });
    EXPECT_EQ(seen, (stop ? std::vector<std::string>{"a"} : std::vector<std::string>{"a", "q"}));
  }
  for (auto it = map.begin(); it; ++it) {
    EXPECT_EQ(it->reversedHash(), Qor::bitReverse(it->key.hash)) << it->key.text;
    // From the last bucket too, and far past the end of the table.
    for (std::size_t ahead : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1} << 40})
      it.prefetchAhead(ahead);
  }
  for (std::uint32_t rh : {0u, 2u, 0x80000000u, 0xffffffffu}) map.prefetch(rh);
  ChosenMap::Iterator ended;
  ended.prefetchAhead(1);
  EXPECT_EQ(map.version(), version);
  EXPECT_EQ(map.size(), 5u);
}

// An entry that counts its instances, to see who keeps entries alive.
struct Tracked : Qor::PtrInterface, Qor::HashMapLink {
  explicit Tracked(Name k, int v = 0) : key(std::move(k)), value(v) { ++alive; }
  ~Tracked() override { --alive; }
  Name key;
  int value;
  Name const& fwkKey() const { return key; }
  static inline int alive = 0;
};
using TrackedMap = Qor::HashMap<Tracked, Name>;

TEST(HashMapOps, FindInsertReplaceErase) {
  TrackedMap map;
  EXPECT_FALSE(map.find(Name("Ethernet1")));  // no table yet
  EXPECT_FALSE(map.erase(Name("Ethernet1")));
  EXPECT_EQ(map.version(), 0u);

  for (auto const& k : portNames(40)) map.insert(new Tracked(Name(k), 1));
  ASSERT_EQ(Tracked::alive, 40);
  std::uint64_t v = map.version();

  // The map's reference is the only one: an entry lives as long as it is in the map.
  Tracked* found = map.find(Name("Ethernet1/3/2"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->references(), 1u);
  EXPECT_TRUE(found->isInHashMap());

  // A lookup changes nothing; a failed erase changes nothing.
  EXPECT_FALSE(map.find(Name("Ethernet9/9/9")));
  EXPECT_FALSE(map.erase(Name("Ethernet9/9/9")));
  EXPECT_EQ(map.version(), v);

  // Replacing keeps the size and hands back the old entry.
  Qor::Ptr<Tracked> replaced = map.insert(new Tracked(Name("Ethernet1/3/2"), 2));
  EXPECT_EQ(replaced.ptr(), found);
  EXPECT_FALSE(replaced->isInHashMap());
  EXPECT_EQ(map.size(), 40u);
  EXPECT_EQ(map.find(Name("Ethernet1/3/2"))->value, 2);
  EXPECT_GT(map.version(), v);
  replaced = nullptr;
  EXPECT_EQ(Tracked::alive, 40);

  // Erasing hands the entry over; dropping it destroys it.
  v = map.version();
  Qor::Ptr<Tracked> erased = map.erase(Name("Ethernet1/1/1"));
  ASSERT_TRUE(erased);
  EXPECT_EQ(erased->key, Name("Ethernet1/1/1"));
  EXPECT_FALSE(erased->isInHashMap());
  EXPECT_EQ(erased->references(), 1u);
  EXPECT_FALSE(map.find(Name("Ethernet1/1/1")));
  EXPECT_EQ(map.size(), 39u);
  EXPECT_GT(map.version(), v);
  erased = nullptr;
  EXPECT_EQ(Tracked::alive, 39);

  // An erased entry can go back in.
  map.insert(new Tracked(Name("Ethernet1/1/1")));
  EXPECT_TRUE(map.find(Name("Ethernet1/1/1")));

  // Delete-all drops every reference; an entry held elsewhere survives it.
  Qor::Ptr<Tracked> held = map.find(Name("Ethernet1/2/1"));
  v = map.version();
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_GT(map.version(), v);
  EXPECT_EQ(Tracked::alive, 1);
  EXPECT_FALSE(held->isInHashMap());
  EXPECT_FALSE(map.begin());
}

TEST(HashMapOps, DestroyingTheMapDropsItsEntries) {
  {
    TrackedMap map;
    for (auto const& k : portNames(20)) map.insert(new Tracked(Name(k)));
  }
  EXPECT_EQ(Tracked::alive, 0);
}

// An entry that keeps no hash of its own: its map reads the hash from the key, which its holder
// may change while the entry is in the map (an entry reactor pointed at another object).
struct LiveKeyEntry : Qor::PtrInterface {
  struct HashMapNodes;
  LiveKeyEntry(ChosenKey k, int* alive) : key(std::move(k)), alive(alive) { ++*alive; }
  ~LiveKeyEntry() override { --*alive; }
  ChosenKey const& fwkKey() const { return key; }
  ChosenKey key;
  int* alive;
  LiveKeyEntry* next = nullptr;
  bool linked = false;
};
struct LiveKeyEntry::HashMapNodes : Qor::LinkNodesOf<LiveKeyEntry, LiveKeyEntry> {
  using Link = LiveKeyEntry;
  static Link* next(Link const* l) { return l->next; }
  static void nextIs(Link* l, Link* n) { l->next = n; }
  static std::uint32_t rhash(Link const* l) { return Qor::bitReverse(l->key.hash); }
  static bool linked(Link const* l) { return l->linked; }
  static void linkIn(Link* l, std::uint32_t) { l->linked = true; }
  static void unlink(Link* l) {
    l->linked = false;
    l->next = nullptr;
  }
};

TEST(HashMapOps, GrowingLosesNoEntryWhoseKeyChangedInTheMap) {
  // Eight entries, one per bucket of the first table (the top three bits of the reversed
  // hash); then the one in bucket 0 takes a key of bucket 5's half that the next table gives
  // bucket 10, where bucket 5's entry goes too. The ninth insertion grows the table.
  int alive = 0;
  {
    Qor::HashMap<LiveKeyEntry, ChosenKey> map;
    auto key = [](std::uint32_t rh, std::string text) {
      return ChosenKey{Qor::bitReverse(rh), std::move(text)};
    };
    std::vector<LiveKeyEntry*> entries;
    for (std::uint32_t b = 0; b < 8; ++b) {
      entries.push_back(new LiveKeyEntry(key(b << 29 | 1u << 24, "k" + std::to_string(b)), &alive));
      map.insert(entries.back());
    }
    entries[0]->key = key(0xA2000000u, "moved");
    map.insert(new LiveKeyEntry(key(0xF1000000u, "k8"), &alive));
    std::size_t visited = 0;
    bool movedSeen = false;
    for (auto it = map.begin(); it; ++it) {
      ++visited;
      movedSeen = movedSeen || it.ptr() == entries[0];
    }
    EXPECT_EQ(visited, 9u);
    EXPECT_TRUE(movedSeen);
    EXPECT_EQ(map.find(key(0xA1000000u, "k5")), entries[5]);
    EXPECT_EQ(map.find(key(0xA2000000u, "moved")), entries[0]) << "found by the key it has now";
    EXPECT_EQ(alive, 9);
  }
  EXPECT_EQ(alive, 0) << "the map lets go of every entry it holds";
}

TEST(HashMapOps, IteratorAtKey) {
  Map map;
  std::vector<std::string> const keys = portNames(30);
  insertAll(map, keys);
  std::vector<std::string> const order = inPositionOrder(keys);
  auto it = map.iteratorAt(Name(order[10]));
  std::vector<std::string> rest;
  for (; it; ++it) rest.push_back(it->fwkKey().stringValue());
  EXPECT_EQ(rest, std::vector<std::string>(order.begin() + 10, order.end()));
  EXPECT_FALSE(map.iteratorAt(Name("Ethernet9/9/9")));
}

TEST(HashMapOps, RangeForVisitsEveryEntry) {
  Map map;
  insertAll(map, portNames(12));
  int visited = 0;
  for (Slot& s : map) {
    s.valueIs(s.value() + 1);
    ++visited;
  }
  EXPECT_EQ(visited, 12);
  for (auto it = map.begin(); it; ++it) EXPECT_EQ(it->value(), 1);
}

// Iteration under change. The model is a sorted set of positions mirroring the map: after any
// change, the iterator must land on the first key in the model after the one it stood on, so no
// entry is visited twice, none present throughout is missed, and none deleted before its turn
// is visited.
class Mutating {
 public:
  explicit Mutating(std::vector<std::string> const& keys) {
    for (auto const& k : keys) insert(k);
  }
  void insert(std::string const& k) {
    map.insert(new Tracked(Name(k)));
    model.insert(positionOf(k));
  }
  void erase(std::string const& k) {
    map.erase(Name(k));
    model.erase(positionOf(k));
  }
  // Replaces the entry under `k` with a new object.
  void replace(std::string const& k) { ASSERT_TRUE(map.insert(new Tracked(Name(k)))); }
  std::string keyAfter(std::string const& k) const {
    auto it = model.upper_bound(positionOf(k));
    return it == model.end() ? std::string() : it->second;
  }
  std::string keyBefore(std::string const& k) const {
    auto it = model.lower_bound(positionOf(k));
    return it == model.begin() ? std::string() : std::prev(it)->second;
  }

  TrackedMap map;
  std::set<Position> model;
};

TEST(HashMapIteration, SurvivesChangesWithoutRevisiting) {
  int fresh = 0;
  auto newKey = [&fresh] { return "Ethernet9/" + std::to_string(++fresh) + "/1"; };
  struct Case {
    char const* name;
    // Called on each visited key (the iterator stands on it) with its step number; insertions
    // stop after a while so that the walk ends.
    std::function<void(Mutating&, std::string const&, int)> change;
  };
  Case const cases[] = {
      {"nothing", [](Mutating&, std::string const&, int) {}},
      {"delete the current entry", [](Mutating& m, auto const& k, int) { m.erase(k); }},
      {"delete the next entry",
       [](Mutating& m, auto const& k, int) {
         if (auto next = m.keyAfter(k); !next.empty()) m.erase(next);
       }},
      {"delete the previous entry",
       [](Mutating& m, auto const& k, int) {
         if (auto prev = m.keyBefore(k); !prev.empty()) m.erase(prev);
       }},
      {"delete current and next",
       [](Mutating& m, auto const& k, int) {
         auto next = m.keyAfter(k);
         m.erase(k);
         if (!next.empty()) m.erase(next);
       }},
      {"replace the current entry", [](Mutating& m, auto const& k, int) { m.replace(k); }},
      {"insert one",
       [&](Mutating& m, auto const&, int step) {
         if (step < 30) m.insert(newKey());
       }},
      {"insert many (the table grows)",
       [&](Mutating& m, auto const&, int step) {
         if (step == 2 || step == 7)
           for (int i = 0; i < 100; ++i) m.insert(newKey());
       }},
      {"delete current, insert two",
       [&](Mutating& m, auto const& k, int step) {
         m.erase(k);
         if (step >= 30) return;
         m.insert(newKey());
         m.insert(newKey());
       }},
      {"delete everything",
       [](Mutating& m, auto const&, int step) {
         if (step == 3) {
           m.map.clear();
           m.model.clear();
         }
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Mutating m(portNames(60));
    std::set<std::string> visited;
    std::string expected = m.model.begin()->second;
    int step = 0;
    for (auto it = m.map.begin(); it; ++it, ++step) {
      std::string const k = it->key.stringValue();
      ASSERT_EQ(k, expected) << "at step " << step;
      ASSERT_TRUE(visited.insert(k).second) << k << " visited twice";
      c.change(m, k, step);
      expected = m.keyAfter(k);
      ASSERT_LT(step, 10000);
    }
    EXPECT_EQ(expected, "") << "iteration stopped early";
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(HashMapIteration, IteratorKeepsItsEntryAlive) {
  TrackedMap map;
  for (auto const& k : portNames(5)) map.insert(new Tracked(Name(k)));
  auto it = map.begin();
  Name const first = it->key;
  map.erase(first);
  EXPECT_EQ(Tracked::alive, 5);  // still held by the iterator
  EXPECT_EQ(it->key, first);
  ++it;
  EXPECT_EQ(Tracked::alive, 4);
  EXPECT_TRUE(it);
}

TEST(HashMapIteration, CopiesOfAnIteratorEachKeepTheEntry) {
  TrackedMap map;
  for (auto const& k : portNames(6)) map.insert(new Tracked(Name(k)));
  auto it = map.begin();
  Name const first = it->key;
  auto copy = it;
  {
    auto assigned = map.begin();
    ++assigned;
    assigned = copy;  // now on the first entry too
    map.erase(first);
    EXPECT_EQ(Tracked::alive, 6);
    ++it;
    EXPECT_EQ(Tracked::alive, 6) << "two iterators still stand on it";
    ++copy;
    EXPECT_EQ(Tracked::alive, 6);
    EXPECT_EQ(assigned->key, first);
  }
  EXPECT_EQ(Tracked::alive, 5);
  EXPECT_EQ(it->key, copy->key);
}

TEST(HashMapIteration, IteratorOutlivingItsMapEnds) {
  std::optional<TrackedMap> map(std::in_place);
  for (auto const& k : portNames(3)) map->insert(new Tracked(Name(k)));
  auto it = map->begin();
  Name const first = it->key;
  map.reset();
  EXPECT_EQ(Tracked::alive, 1);
  EXPECT_EQ(it->key, first);
  ++it;
  EXPECT_FALSE(it);
  EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
