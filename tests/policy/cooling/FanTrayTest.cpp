/*
 * Exercises a directory of named trays and the collection of fans that each tray holds. The
 * directory tests follow a tray from creation through replacement or removal and check that its
 * parent pointer is set and cleared in step with the map. The tray tests do the same for fans,
 * with reference counts showing when the tray has let go of one. Counted pointers kept in local
 * variables hold the removed objects alive so that they can still be examined.
 */
#include "policy/cooling/FanTray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/qor/Exception.h"

namespace {

using Environment::Cooling::FanStatus;
using Lumivar::FanTray;
using Lumivar::FanTrayDir;

Qor::Ptr<FanStatus> makeFan(char const* name) { return new FanStatus(name); }

// Names come out in the map's own iteration order; the iterator itself turns false at the end, so
// there is no end() to compare with.
std::vector<std::string> trayNames(FanTrayDir const& dir) {
  std::vector<std::string> names;
  for (auto it = dir.fanTrayMap().begin(); it; ++it) names.push_back(it->name().stringValue());
  return names;
}

TEST(FanTrayDir, FanTrayIsCreatesOnceAndAttachesTheTray) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  Qor::Ptr<FanTray> first = dir->fanTrayIs("FanTray1");
  Qor::Ptr<FanTray> second = dir->fanTrayIs("FanTray1");
  ASSERT_TRUE(first);
  // Pointer equality: the second call must find the tray already filed under the name, not build
  // another one.
  EXPECT_EQ(first, second);
  EXPECT_EQ(dir->fanTrayMap().size(), 1u);
  EXPECT_EQ(dir->fanTray("FanTray1"), first);
  EXPECT_EQ(first->name(), Qor::Name("FanTray1"));
  EXPECT_EQ(first->parent(), dir.ptr());
  EXPECT_EQ(first->parentAttrId(), FanTrayDir::fanTrayAttrId);
  EXPECT_TRUE(first->fanStatusMap().empty());
}

TEST(FanTrayDir, FanTrayIsAcceptsTheEmptyName) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  Qor::Ptr<FanTray> tray = dir->fanTrayIs("");
  ASSERT_TRUE(tray);
  EXPECT_EQ(dir->fanTray(""), tray);
  EXPECT_EQ(trayNames(*dir), std::vector<std::string>{""});
}

// The counterpart of fanTrayIs: a lookup that misses gives a null pointer and must leave the map
// empty.
TEST(FanTrayDir, LookupCreatesNothing) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  EXPECT_FALSE(dir->fanTray("FanTray1"));
  EXPECT_TRUE(dir->fanTrayMap().empty());
}

TEST(FanTrayDir, FanTrayDelDetachesThePresentTrayAndIgnoresAnAbsentOne) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  Qor::Ptr<FanTray> kept = dir->fanTrayIs("FanTray1");
  Qor::Ptr<FanTray> removed = dir->fanTrayIs("FanTray2");

  // An absent name yields null, and the two lines after it show that neither the map nor a
  // remaining tray was touched.
  EXPECT_FALSE(dir->fanTrayDel("FanTray3"));
  EXPECT_EQ(dir->fanTrayMap().size(), 2u);
  EXPECT_EQ(kept->parent(), dir.ptr());

  EXPECT_EQ(dir->fanTrayDel("FanTray2"), removed);
  EXPECT_EQ(removed->parent(), nullptr);
  EXPECT_EQ(trayNames(*dir), std::vector<std::string>{"FanTray1"});
  // The name was freed by the deletion above, so repeating it behaves like any absent name.
  EXPECT_FALSE(dir->fanTrayDel("FanTray2"));

  EXPECT_EQ(dir->fanTrayDel(dir->fanTrayMap().begin()), kept);
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_TRUE(dir->fanTrayMap().empty());
  // The map is empty by now, so begin() is already at its end; deleting through such an iterator
  // must return null.
  EXPECT_FALSE(dir->fanTrayDel(dir->fanTrayMap().begin()));
}

// A tray created again under a taken name replaces the old one, which must not keep pointing
// at the directory.
TEST(FanTrayDir, NewFanTrayOverATakenNameDetachesTheReplacedTray) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  Qor::Ptr<FanTray> old = dir->newFanTray("FanTray1");
  Qor::Ptr<FanTray> fresh = dir->newFanTray("FanTray1");
  // Where fanTrayIs would return the existing tray, newFanTray builds another; the map still has
  // one entry because the name is its key.
  EXPECT_NE(old, fresh);
  EXPECT_EQ(dir->fanTray("FanTray1"), fresh);
  EXPECT_EQ(dir->fanTrayMap().size(), 1u);
  EXPECT_EQ(old->parent(), nullptr);
  EXPECT_EQ(fresh->parent(), dir.ptr());
}

TEST(FanTrayDir, DestroyingTheDirectoryDetachesEveryTray) {
  std::vector<Qor::Ptr<FanTray>> trays;
  {
    // The inner scope ends the directory's life before the checks, while the vector outside keeps
    // the trays alive.
    Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
    for (char const* name : {"FanTray1", "FanTray2", "FanTray3", ""})
      trays.push_back(dir->fanTrayIs(name));
    // Gives one tray some content, so that the last check can tell a detached tray from an emptied
    // one.
    trays[0]->fanStatusIs(makeFan("Fan1"));
  }
  for (auto const& tray : trays) {
    SCOPED_TRACE(tray->name().stringValue());
    EXPECT_EQ(tray->parent(), nullptr);
    EXPECT_EQ(tray->references(), 1u);  // only ours: the directory let go
  }
  EXPECT_EQ(trays[0]->fanStatusMap().size(), 1u);  // the tray itself is untouched
}

TEST(FanTrayDir, FanTrayDelAllEmptiesTheDirectory) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  Qor::Ptr<FanTray> a = dir->fanTrayIs("FanTray1");
  Qor::Ptr<FanTray> b = dir->fanTrayIs("FanTray2");
  dir->fanTrayDelAll();
  EXPECT_TRUE(dir->fanTrayMap().empty());
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), nullptr);
}

TEST(FanTray, FanStatusIsKeepsOneEntryPerFanName) {
  Qor::Ptr<FanTray> tray = new FanTray("FanTray1");
  Qor::Ptr<FanStatus> first = makeFan("Fan1");
  tray->fanStatusIs(first);
  // Entering the same object twice must leave a single entry that still refers to it.
  tray->fanStatusIs(first);
  EXPECT_EQ(tray->fanStatusMap().size(), 1u);
  EXPECT_EQ(tray->fanStatus("Fan1"), first);

  Qor::Ptr<FanStatus> second = makeFan("Fan1");
  // A different object with the same name takes over the entry: the size stays 1 and the lookup
  // returns the newcomer.
  tray->fanStatusIs(second);
  EXPECT_EQ(tray->fanStatusMap().size(), 1u);
  EXPECT_EQ(tray->fanStatus("Fan1"), second);
  EXPECT_EQ(first->references(), 1u);  // the old reference was released

  tray->fanStatusIs(makeFan("Fan2"));
  EXPECT_EQ(tray->fanStatusMap().size(), 2u);
}

TEST(FanTray, NullFanStatusThrowsAndChangesNothing) {
  Qor::Ptr<FanTray> tray = new FanTray("FanTray1");
  tray->fanStatusIs(makeFan("Fan1"));
  // A try block, not EXPECT_THROW, because the message is checked too. FAIL covers a call that
  // returns normally, and the text is compared whole, so any rewording of the message must be
  // repeated here.
  try {
    tray->fanStatusIs(nullptr);
    FAIL() << "no exception";
  } catch (Qor::RangeException const& e) {
    EXPECT_EQ(e.text(),
              Qor::String8("null _fanStatus parameter to mutator for Lumivar::FanTray::fanStatus "
                           "not allowed\""));
  }
  EXPECT_EQ(tray->fanStatusMap().size(), 1u);
  // The creating call must refuse null just as the mutator does, again leaving Fan1 as the one
  // entry.
  EXPECT_THROW(tray->newFanStatus(nullptr), Qor::RangeException);
  EXPECT_EQ(tray->fanStatusMap().size(), 1u);
}

TEST(FanTray, FanStatusDelReturnsWhatItHeld) {
  Qor::Ptr<FanTray> tray = new FanTray("FanTray1");
  Qor::Ptr<FanStatus> fan1 = makeFan("Fan1");
  Qor::Ptr<FanStatus> fan2 = makeFan("Fan2");
  EXPECT_EQ(tray->newFanStatus(fan1), fan1);
  tray->fanStatusIs(fan2);

  EXPECT_FALSE(tray->fanStatusDel("Fan3"));
  EXPECT_EQ(tray->fanStatusMap().size(), 2u);
  EXPECT_EQ(tray->fanStatusDel("Fan1"), fan1);
  EXPECT_FALSE(tray->fanStatus("Fan1"));
  // Fan1 is already gone, so begin() can refer to nothing but Fan2 and the check does not depend
  // on the map's order.
  EXPECT_EQ(tray->fanStatusDel(tray->fanStatusMap().begin()), fan2);
  EXPECT_TRUE(tray->fanStatusMap().empty());

  tray->fanStatusIs(fan1);
  tray->fanStatusIs(fan2);
  tray->fanStatusDelAll();
  EXPECT_TRUE(tray->fanStatusMap().empty());
  EXPECT_EQ(fan1->references(), 1u);
}

// The tray's list of fans is what a walk of its collection gives, read after each way the
// collection can change, one of them in place (another object under a fan's name).
TEST(FanTray, FansAreTheCollectionsFansInItsOrderThroughEveryChange) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  Qor::Ptr<FanTray> tray = dir->fanTrayIs("FanTray1");
  // The reference result, rebuilt from the collection on each call. It holds plain pointers, so
  // the comparison is by identity and a replaced fan of the same name shows as a difference.
  auto walked = [&] {
    std::vector<FanStatus const*> out;
    for (auto it = tray->fanStatusMap().begin(); it; ++it) out.push_back(it->value().ptr());
    return out;
  };
  // Copies what fans() gives into the same vector type, so that order and length are compared
  // along with the pointers.
  auto listed = [&] {
    auto const fans = tray->fans();
    return std::vector<FanStatus const*>(fans.begin(), fans.end());
  };
  struct Case {
    char const* name;
    std::function<void()> change;
  };
  // The rows run in order on one shared tray, each starting from what the last one left. Four fans
  // are added, the next three rows keep the count at four, two removals bring it to two, then the
  // tray is emptied and ends with one. Moving a row changes what the later ones test.
  Case const cases[] = {
      {"fans added",
       [&] {
         for (char const* n : {"Fan1/1", "Fan1/2", "Fan1/3", "Fan1/4"})
           tray->fanStatusIs(makeFan(n));
       }},
      {"the same fan again", [&] { tray->fanStatusIs(tray->fanStatus("Fan1/2")); }},
      {"another object under a fan's name", [&] { tray->fanStatusIs(makeFan("Fan1/3")); }},
      {"a fan made anew", [&] { tray->newFanStatus(makeFan("Fan1/1")); }},
      {"a fan removed", [&] { tray->fanStatusDel("Fan1/2"); }},
      {"a fan removed through an iterator",
       [&] { tray->fanStatusDel(tray->fanStatusMap().begin()); }},
      {"every fan removed", [&] { tray->fanStatusDelAll(); }},
      {"a fan added to the empty tray", [&] { tray->fanStatusIs(makeFan("Fan2/1")); }},
  };
  // The read ahead of each change matters if fans() keeps its list between calls: a list that
  // missed the change would then differ from the walk.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    (void)tray->fans();  // read before the change
    c.change();
    EXPECT_EQ(listed(), walked());
  }
}

TEST(FanTray, AttributeStringNamesTheOwnCollection) {
  Qor::Ptr<FanTrayDir> dir = new FanTrayDir("fanTrayDir");
  Qor::Ptr<FanTray> tray = dir->fanTrayIs("FanTray1");
  struct Case {
    char const* name;
    // A plain pointer, valid because dir and tray outlive the table. Both kinds of object are
    // reached through the base type, so the answer has to come from the object's actual class.
    Qor::Entity const* entity;
    Qor::AttributeId id;
    std::string expected;
  };
  // Id 258 appears for both classes and must give fanStatus on a tray but fanTray on a directory;
  // the remaining ids must read as unknown.
  Case const cases[] = {
      {"tray collection", tray.ptr(), 258, "fanStatus"},
      {"directory collection", dir.ptr(), 258, "fanTray"},
      {"tray other id", tray.ptr(), 259, "unknown"},
      {"directory other id", dir.ptr(), 6, "unknown"},
      {"tray id 0", tray.ptr(), 0, "unknown"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.entity->attributeString(c.id).stringValue(), c.expected);
  }
}

}  // namespace
