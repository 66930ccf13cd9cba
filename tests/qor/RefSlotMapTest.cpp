// Qor::HashMap of Qor::RefSlot entries: objects that are their own entry and keyed entries in
// one chain, an object in two collections, and iterators standing on an object that leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/qor/Entity.h"
#include "platform/qor/HashMap.h"

namespace {

// A key whose hash is its first letter, so that keys of one letter share a chain and a hash.
struct Tag {
  std::string text;
  friend bool operator==(Tag const& a, Tag const& b) { return a.text == b.text; }
  friend bool operator<(Tag const& a, Tag const& b) { return a.text < b.text; }
  friend std::uint32_t hashOf(Tag const& t) {
    return t.text.empty() ? 0u : static_cast<std::uint32_t>(t.text[0]);
  }
};

// An entity keyed by its tag; `alive`, when given, is cleared by its destruction.
class Item : public Qor::Entity {
 public:
  explicit Item(Tag tag, bool* alive = nullptr)
      : Entity(Qor::Name(tag.text)), tag_(std::move(tag)), alive_(alive) {
    if (alive_) *alive_ = true;
  }
  ~Item() override {
    if (alive_) *alive_ = false;
  }
  Tag const& tag() const { return tag_; }

 private:
  Tag tag_;
  bool* alive_;
};

struct ByTag {
  using Base = Item;
  static Tag const& of(Item const& i) { return i.tag(); }
};
using Slot = Qor::RefSlot<Tag, Item, ByTag>;
using Map = Qor::HashMap<Slot, Tag>;
using ConstSlot = Map::ConstEntryRef;

// A const map's entries take no other value; a map's own do, and convert to const ones.
template <class H>
concept TakesAValue = requires(H h, Qor::Ptr<Item> p) {
  h->valueIs(p);
};
static_assert(TakesAValue<Map::EntryRef>);
static_assert(!TakesAValue<ConstSlot>);
static_assert(std::is_same_v<decltype(std::declval<Map const&>().find(Tag{})), ConstSlot>);
static_assert(std::is_same_v<decltype(*std::declval<Map const&>().begin()), ConstSlot>);
static_assert(std::is_convertible_v<Map::EntryRef, ConstSlot>);
static_assert(!std::is_convertible_v<ConstSlot, Map::EntryRef>);

void file(Map& map, Tag const& key, Qor::Ptr<Item> const& item) {
  map.insert(Slot::make(key, item));
}
void file(Map& map, Qor::Ptr<Item> const& item) { file(map, item->tag(), item); }

// What an entry holds: its key, the tag of its object ("-" for null), and its form.
struct Seen {
  std::string key;
  std::string value;
  bool keyed;
  friend bool operator==(Seen const&, Seen const&) = default;
};
Seen seen(ConstSlot const& s) {
  return {s.fwkKey().text, s.value() ? s.value()->tag().text : "-", s.holdsAny()};
}

// The walk of every form of iteration; all three must agree.
std::vector<Seen> walkOf(Map const& map) {
  std::vector<Seen> out, walked, ranged;
  for (auto it = map.begin(); it; ++it) out.push_back(seen(*it));
  map.forEach([&](ConstSlot const& s) { walked.push_back(seen(s)); });
  for (auto const& s : map) ranged.push_back(seen(s));
  EXPECT_EQ(walked, out);
  EXPECT_EQ(ranged, out);
  return out;
}

// Ascending bit-reversed hash, then key.
std::vector<std::string> inOrder(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end(), [](std::string const& a, std::string const& b) {
    auto const at = [](std::string const& k) {
      return std::pair(Qor::bitReverse(hashOf(Tag{k})), k);
    };
    return at(a) < at(b);
  });
  return keys;
}

// Objects that are their own entry and keyed entries of every kind share chains (one hash per
// letter) and are ordered, found and walked alike, whatever the order they went in.
TEST(RefSlotMap, OwnAndKeyedEntriesInOneChainKeepTheOrder) {
  Map map, elsewhere;
  std::vector<Qor::Ptr<Item>> items;
  for (char const* t : {"b2", "a3", "c1", "a1", "b1", "a2", "c2", "a4"})
    items.push_back(new Item(Tag{t}));
  Qor::Ptr<Item> stranger = new Item(Tag{"z9"});
  // items[i] goes in as: its own entry, already in another map (1: "a3", 4: "b1"), filed
  // under another key's object (3: "a1" holds z9), null (7: "a4").
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == 1 || i == 4) file(elsewhere, items[i]);
    if (i == 3) {
      file(map, items[i]->tag(), stranger);
    } else if (i == 7) {
      file(map, items[i]->tag(), nullptr);
    } else {
      file(map, items[i]);
    }
  }
  std::vector<Seen> expected;
  for (auto const& k : inOrder({"a1", "a2", "a3", "a4", "b1", "b2", "c1", "c2"})) {
    bool const keyed = k == "a1" || k == "a3" || k == "a4" || k == "b1";
    expected.push_back({k, k == "a1" ? "z9" : k == "a4" ? "-" : k, keyed});
  }
  EXPECT_EQ(walkOf(map), expected);
  for (auto const& e : expected) {
    SCOPED_TRACE(e.key);
    Map const& view = map;
    auto const slot = view.find(Tag{e.key});
    ASSERT_TRUE(slot);
    EXPECT_EQ(seen(slot), e);
    EXPECT_EQ(slot->reversedHash(), Qor::bitReverse(hashOf(Tag{e.key})));
  }
  EXPECT_FALSE(map.find(Tag{"a0"}));
  EXPECT_FALSE(map.find(Tag{"a5"}));

  // A walk that erases the entry it stands on and files a new object under its key visits
  // each key once, whatever the form of the entry it stood on.
  std::vector<std::string> visited;
  for (auto it = map.begin(); it; ++it) {
    Tag const key = it->fwkKey();
    visited.push_back(key.text);
    map.erase(key);
    file(map, new Item(key));
  }
  std::vector<std::string> keys;
  for (auto const& e : expected) keys.push_back(e.key);
  EXPECT_EQ(visited, keys);
  EXPECT_EQ(map.size(), keys.size());
  for (auto const& e : walkOf(map)) EXPECT_FALSE(e.keyed) << e.key;
  // Every reference the map took went back: each object is held by this test alone, or by
  // the other map as well.
  for (std::size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(items[i]->references(), i == 1 || i == 4 ? 2u : 1u) << items[i]->tag().text;
  EXPECT_EQ(stranger->references(), 1u);
}

// An object is its own entry in the first map it goes into; a second map holds it by a keyed
// entry. Leaving the first, it stays in the second, and it is its own entry again when it
// goes back.
TEST(RefSlotMap, AnObjectInTwoMapsIsItsOwnEntryInOne) {
  Map a, b;
  Qor::Ptr<Item> x = new Item(Tag{"a1"});
  file(a, new Item(Tag{"a2"}));
  file(b, new Item(Tag{"a0"}));
  file(a, x);
  file(b, x);
  EXPECT_TRUE(x->isInHashMap());
  EXPECT_FALSE(a.find(x->tag())->holdsAny());
  EXPECT_TRUE(b.find(x->tag())->holdsAny());

  auto left = a.erase(x->tag());
  ASSERT_TRUE(left);
  EXPECT_EQ(left.value(), x.ptr());
  left = {};
  EXPECT_FALSE(x->isInHashMap());
  EXPECT_EQ(b.find(x->tag())->value(), x.ptr());
  EXPECT_EQ((walkOf(b)), (std::vector<Seen>{{"a0", "a0", false}, {"a1", "a1", true}}));

  file(a, x);  // unlinked again: its own entry
  EXPECT_FALSE(a.find(x->tag())->holdsAny());
  EXPECT_EQ((walkOf(a)), (std::vector<Seen>{{"a1", "a1", false}, {"a2", "a2", false}}));
  b.clear();
  EXPECT_TRUE(x->isInHashMap()) << "still a's own entry";
  EXPECT_EQ(a.find(x->tag())->value(), x.ptr());
  EXPECT_EQ(x->references(), 2u);
  a.clear();
  EXPECT_FALSE(x->isInHashMap());
  EXPECT_EQ(x->references(), 1u);
}

// An iterator standing on an object that is its own entry keeps it when the map lets go of
// it, even when nothing else holds it, and moves on in its own map though the object is
// linked into another one meanwhile.
TEST(RefSlotMap, AnIteratorKeepsItsObjectErasedAndFiledElsewhere) {
  Map a, b;
  bool alive = false;
  for (char const* t : {"a1", "a3", "a4"}) file(a, new Item(Tag{t}));
  file(a, new Item(Tag{"a2"}, &alive));
  for (char const* t : {"a0", "a5", "a6"}) file(b, new Item(Tag{t}));

  auto it = a.iteratorAt(Tag{"a2"});
  ASSERT_TRUE(it);
  a.erase(Tag{"a2"});  // the map's reference, the last but the iterator's, goes
  ASSERT_TRUE(alive);
  EXPECT_EQ(it->fwkKey().text, "a2");
  {
    Qor::Ptr<Item> moved = it->value();
    file(b, moved);  // its own entry in b now, linked into b's chain
    EXPECT_FALSE(b.find(Tag{"a2"})->holdsAny());
  }
  b.erase(Tag{"a2"});
  ASSERT_TRUE(alive) << "the iterator still holds it";
  ++it;
  EXPECT_FALSE(alive) << "released once the iterator moved on";
  ASSERT_TRUE(it);
  EXPECT_EQ(it->fwkKey().text, "a3");
  ++it;
  EXPECT_EQ(it->fwkKey().text, "a4");
  ++it;
  EXPECT_FALSE(it);
}

// A map that goes while an iterator stands on its object: the iterator keeps the object, ends
// at its next step and lets go of it then; the map's other objects went with the map.
TEST(RefSlotMap, AnIteratorOutlivingItsMapKeepsItsObject) {
  bool standing = false, other = false, keyedValue = false;
  Map::Iterator it;
  {
    auto map = std::make_unique<Map>();
    Map elsewhere;
    file(*map, new Item(Tag{"a1"}, &standing));
    file(*map, new Item(Tag{"a2"}, &other));
    Qor::Ptr<Item> both = new Item(Tag{"a3"}, &keyedValue);
    file(elsewhere, both);
    file(*map, both);  // a keyed entry in map
    it = map->iteratorAt(Tag{"a1"});
    map.reset();
    EXPECT_TRUE(keyedValue) << "still in the other map";
  }
  EXPECT_FALSE(other);
  EXPECT_FALSE(keyedValue);
  ASSERT_TRUE(standing);
  EXPECT_EQ(it->value()->tag().text, "a1");
  ++it;
  EXPECT_FALSE(it);
  EXPECT_FALSE(standing);
}

// An object that is its own entry is replaced by another of its key through insert: the version
// moves, and an iterator standing on the old one keeps it and resumes after it. A keyed entry
// takes another object in place and the version stays.
TEST(RefSlotMap, ReplacingAnObjectOfTheSameKey) {
  Map map, elsewhere;
  Qor::Ptr<Item> first = new Item(Tag{"a1"});
  Qor::Ptr<Item> second = new Item(Tag{"a1"});
  file(map, first);
  file(map, new Item(Tag{"a2"}));

  auto it = map.begin();
  ASSERT_EQ(it->value(), first.ptr());
  std::uint64_t version = map.version();
  auto replaced = map.insert(Slot::make(Tag{"a1"}, second));
  EXPECT_EQ(replaced.value(), first.ptr());
  replaced = {};
  EXPECT_NE(map.version(), version);
  EXPECT_EQ(it->value(), first.ptr()) << "the iterator keeps what it stood on";
  EXPECT_FALSE(first->isInHashMap());
  EXPECT_EQ(map.find(Tag{"a1"})->value(), second.ptr());
  ++it;
  EXPECT_EQ(it->fwkKey().text, "a2");

  // Keyed: another map holds `second`'s link, so the entry here is keyed.
  map.erase(Tag{"a1"});
  file(elsewhere, second);
  file(map, second);
  auto at = map.iteratorAt(Tag{"a1"});
  ASSERT_TRUE(at->holdsAny());
  version = map.version();
  at->valueIs(first);
  EXPECT_EQ(map.version(), version);
  EXPECT_EQ(at->value(), first.ptr()) << "the entry itself changed";
  EXPECT_EQ(second->references(), 2u) << "held by the test and the other map";
}

// A copy of an object in a map is in none: it is its own entry wherever it goes first.
TEST(RefSlotMap, CopiesAreInNoMap) {
  Map map;
  Qor::Ptr<Item> x = new Item(Tag{"a1"});
  Qor::Ptr<Item> y = new Item(Tag{"a2"});
  file(map, x);
  file(map, y);
  Qor::Ptr<Item> copy = new Item(*x);
  EXPECT_FALSE(copy->isInHashMap());
  EXPECT_EQ(copy->references(), 1u);
  file(map, Tag{"b1"}, copy);  // its own key is a1: a keyed entry
  EXPECT_TRUE(map.find(Tag{"b1"})->holdsAny());
  EXPECT_FALSE(copy->isInHashMap()) << "held by a keyed entry, its own link is free";
  file(map, Tag{"a1"}, copy);  // replaces x, and is its own entry
  EXPECT_FALSE(x->isInHashMap());
  EXPECT_TRUE(copy->isInHashMap());
  EXPECT_EQ((walkOf(map)),
            (std::vector<Seen>{{"b1", "a1", true}, {"a1", "a1", false}, {"a2", "a2", false}}));
}

}  // namespace
