// Generic iterators: the collection's order, positions by key, copies, and changes underneath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

using Qor::GenericIf;
using Qor::GenericValue;
using Qor::Name;
using Qor::Ptr;
using Test::expectError;
using Test::Wired;
using Fan = Environment::Cooling::FanStatus;

// The walk begins wherever the iterator stands, not at the start, so a test can pass one that is
// already part-way and get just the keys that remain. A null iterator gives an empty vector. The
// keys must be readable through string().
std::vector<std::string> keysFrom(GenericIf const& g, GenericIf::Iter it) {
  std::vector<std::string> keys;
  for (; g.nonNull(it); g.iterInc(it)) keys.push_back(g.iterKey(it).string().stringValue());
  return keys;
}

// A tray with eight fans, and the order the tray's own collection walks them in.
struct EightFans : Wired {
  EightFans() : tray(c.fanTrayDir->fanTrayIs("Tray1")) {
    for (int i = 1; i <= 8; ++i) {
      Ptr<Fan> f = new Fan(Qor::format("Fan%d", i));
      fans.push_back(f);
      tray->fanStatusIs(f);
    }
    // The expected order is read back from the collection, since it need not match the order of
    // insertion. Tests index into it: order[2] is the third fan visited, which may not be Fan3.
    for (auto it = tray->fanStatusMap().begin(); it; ++it)
      order.push_back(it->fwkKey().stringValue());
  }
  Ptr<FanTray> tray;
  std::vector<Ptr<Fan>> fans;
  std::vector<std::string> order;
};

TEST(GenericIterators, WalkTheCollectionInItsOwnOrder) {
  EightFans w;
  auto g = w.trayIf("Tray1");
  // 258 is the tray's fanStatus collection; the schema tables give the same number to a
  // directory's fanTray.
  EXPECT_EQ(keysFrom(*g, g->attributeIteratorConst(258)), w.order);
  auto it = g->attributeIteratorConst(258);
  GenericValue const first = g->iterObj(it);
  EXPECT_EQ(first, GenericValue::object(Ptr<Fan const>(w.tray->fanStatus(w.order[0]))));
  EXPECT_TRUE(first.readOnly());

  // From a key on, the rest of the order.
  auto at = g->attributeIteratorKeyConst(258, Name(w.order[3]));
  EXPECT_EQ(keysFrom(*g, at), std::vector<std::string>(w.order.begin() + 3, w.order.end()));
  // A key that is not in the collection gives a null iterator, not one placed at a neighbouring
  // element.
  EXPECT_FALSE(g->nonNull(g->attributeIteratorKeyConst(258, Name("Fan99"))));

  // A copy keeps its position while the original moves on.
  auto original = g->attributeIteratorConst(258);
  g->iterInc(original);
  // With the original on order[1], the clone is taken there; the next step moves the original to
  // order[2] and must leave the clone on order[1].
  auto copy = g->iterClone(original);
  g->iterInc(original);
  EXPECT_EQ(g->iterKey(copy), GenericValue(Name(w.order[1])));
  EXPECT_EQ(g->iterKey(original), GenericValue(Name(w.order[2])));

  // Destroying an iterator leaves the collection as it was.
  g->iterDel(copy);
  // iterDel empties the handle it is given. The wrapper still accepts that empty handle: nonNull
  // answers false and iterObj gives a default value.
  EXPECT_FALSE(copy);
  EXPECT_FALSE(g->nonNull(copy));
  EXPECT_EQ(g->iterObj(copy), GenericValue());
  EXPECT_EQ(w.tray->fanStatusMap().size(), 8u);

  // No iterators for what is no collection with iterators.
  EXPECT_FALSE(g->attributeIteratorConst(1));
  EXPECT_FALSE(w.agentIf()->attributeIteratorConst(524));
  EXPECT_FALSE(w.smIf()->attributeIteratorConst(130));
}

// The trays a directory's iterator yields are as read-only as the directory's wrapper.
TEST(GenericIterators, TraysAreAsReadOnlyAsTheirDirectorysWrapper) {
  Wired w;
  w.c.fanTrayDir->fanTrayIs("Tray1");
  w.c.fanTrayDir->fanTrayIs("Tray2");
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    auto g = w.dirIf(readOnly);
    std::size_t seen = 0;
    for (auto it = g->attributeIteratorConst(258); g->nonNull(it); g->iterInc(it)) {
      GenericValue const tray = g->iterObj(it);
      ASSERT_EQ(tray.kind(), GenericValue::Kind::object);
      EXPECT_EQ(tray.readOnly(), readOnly);
      auto inner = Qor::genericIfOf(tray);
      ASSERT_TRUE(inner);
      EXPECT_EQ(inner->readOnly(), readOnly);
      ++seen;
    }
    // Without this count the test would pass if the loop never ran.
    EXPECT_EQ(seen, 2u);
  }
}

TEST(GenericIterators, SurviveDeletionsAndInsertions) {
  struct Case {
    char const* name;
    // Changes the tray while the iterator stands on order[2].
    std::function<void(EightFans&, GenericIf&)> change;
    // Index 2 is in all five lists, because the iterator still yields the element it stands on
    // after that element is deleted.
    std::vector<int> expected;  // indexes into order, from order[2] on
  };
  Case const cases[] = {
      {"its own element deleted",
       [](EightFans& w, GenericIf& g) {
         g.attributeOp({258, GenericIf::opDel}, Name(w.order[2]));
       },
       {2, 3, 4, 5, 6, 7}},
      {"the next element deleted",
       [](EightFans& w, GenericIf& g) {
         g.attributeOp({258, GenericIf::opDel}, Name(w.order[3]));
       },
       {2, 4, 5, 6, 7}},
      {"an earlier element deleted and put back",
       [](EightFans& w, GenericIf&) {
         w.tray->fanStatusDel(w.order[0]);
         w.tray->fanStatusIs(w.fans[0]);
       },
       {2, 3, 4, 5, 6, 7}},
      {"everything deleted", [](EightFans& w, GenericIf&) { w.tray->fanStatusDelAll(); }, {2}},
      {"its own element replaced by another object",
       [](EightFans& w, GenericIf&) {
         w.tray->fanStatusDel(w.order[2]);
         // The newcomer has the same name as the fan it replaces. The iterator must go on yielding
         // the old object, and the walk must then give that name once, not twice.
         w.tray->fanStatusIs(new Fan(w.order[2]));
       },
       {2, 3, 4, 5, 6, 7}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    EightFans w;
    auto g = w.trayIf("Tray1");
    auto it = g->attributeIteratorKeyConst(258, Name(w.order[2]));
    GenericValue const standingOn = g->iterObj(it);
    k.change(w, *g);
    // The element it stands on stays readable, whatever happened to it.
    EXPECT_EQ(g->iterObj(it), standingOn);
    std::vector<std::string> expected;
    for (int i : k.expected) expected.push_back(w.order[i]);
    EXPECT_EQ(keysFrom(*g, it), expected);
  }
}

TEST(GenericIterators, AnInsertedElementIsVisitedOnlyAfterTheIteratorsPosition) {
  EightFans w;
  auto g = w.trayIf("Tray1");
  auto it = g->attributeIteratorConst(258);
  std::vector<std::string> seen;
  int added = 0;
  for (; g->nonNull(it); g->iterInc(it)) {
    seen.push_back(g->iterKey(it).string().stringValue());
    // At most four fans are added, Extra0 to Extra3. A fan placed after the iterator is visited in
    // turn, so adding one at each step without a limit could keep the loop from ending.
    if (added < 4) w.tray->fanStatusIs(new Fan(Qor::format("Extra%d", added++)));
  }
  std::vector<std::string> all;
  for (auto i = w.tray->fanStatusMap().begin(); i; ++i) all.push_back(i->fwkKey().stringValue());
  // Each element at most once, in the collection's order.
  std::vector<std::string> inOrder;
  // Filtering the whole collection by what was seen drops fans inserted behind the iterator. If a
  // fan were visited twice or out of order, seen would differ from this list.
  for (auto const& k : all)
    if (std::find(seen.begin(), seen.end(), k) != seen.end()) inOrder.push_back(k);
  EXPECT_EQ(seen, inOrder);
  for (auto const& k : w.order) EXPECT_NE(std::find(seen.begin(), seen.end(), k), seen.end());
}

TEST(GenericIterators, KeepTheirCollectionAlive) {
  EightFans w;
  GenericIf::Iter it;
  {
    auto g = w.trayIf("Tray1");
    it = g->attributeIteratorConst(258);
  }
  // A raw pointer, so that this test does not itself hold the tray once the directory has dropped
  // it and w.tray is cleared.
  FanTray const* tray = w.tray.ptr();
  w.c.fanTrayDir->fanTrayDel("Tray1");
  w.tray = nullptr;
  EXPECT_EQ(tray->fanStatusMap().size(), 8u);  // still alive: the iterator holds it
  std::size_t n = 0;
  for (; it->nonNull(); it->inc()) ++n;
  EXPECT_EQ(n, 8u);
}

TEST(GenericIterators, TheStateMachinesCollections) {
  Wired w;
  w.c.port("Ethernet1", true, Interface::linkUp);
  w.c.port("Ethernet2", true, Interface::linkDown);
  w.c.sm->fanToFanTrayIs("Fan1", "Tray1");
  auto g = w.smIf();
  auto ports = g->attributeIteratorConst(153);
  std::vector<GenericValue> keys, objs;
  for (; g->nonNull(ports); g->iterInc(ports)) {
    keys.push_back(g->iterKey(ports));
    objs.push_back(g->iterObj(ports));
  }
  std::vector<GenericValue> expectedKeys, expectedObjs;
  for (auto it = w.c.sm->portStatusReactors().map().begin(); it; ++it) {
    expectedKeys.push_back(it->fwkKey());
    expectedObjs.push_back(GenericValue::object(Ptr(it->watched())));
  }
  EXPECT_EQ(keys, expectedKeys);
  EXPECT_EQ(objs, expectedObjs);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[0].holds<Vemo::IntfId>());
  EXPECT_TRUE(objs[0].readOnly());

  // A plain string is accepted as the key and converted to the collection's key type, IntfId; an
  // integer, as in the last check below, is refused with an error naming the key.
  auto at = g->attributeIteratorKeyConst(153, Qor::String8("Ethernet2"));
  EXPECT_EQ(g->iterKey(at), GenericValue(Vemo::IntfId("Ethernet2")));
  auto trays = g->attributeIteratorConst(145);
  EXPECT_EQ(g->iterKey(trays), GenericValue(Name("Fan1")));
  EXPECT_EQ(g->iterObj(trays), GenericValue(Qor::String8("Tray1")));
  g->iterInc(trays);
  EXPECT_FALSE(g->nonNull(trays));
  expectError<Qor::GenericIfTypeException>([&] { g->attributeIteratorKeyConst(153, 5); }, "intfId");
}

}  // namespace
}  // namespace Lumivar
