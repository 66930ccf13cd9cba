// Strings, formatting, range exceptions, entities and directories.
#include "platform/qor/Entity.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/qor/Exception.h"
#include "platform/qor/String8.h"

namespace {

using Qor::Name;
using Qor::Ptr;
using Qor::String8;

TEST(String8, ConstructionEqualityOrderHash) {
  char const text[] = "xxEthernet3/12/1yy";
  // Start 2 and length 14 cut off the "xx" and "yy", so the text must be bounded by its length,
  // not by a terminating null.
  String8 const part(text, 2, 14);
  String8 const whole("Ethernet3/12/1");
  EXPECT_EQ(part, whole);
  EXPECT_EQ(part.stringValue(), "Ethernet3/12/1");
  // A null pointer is accepted and gives the empty string.
  EXPECT_EQ(String8(nullptr), String8(""));
  EXPECT_TRUE(String8().empty());

  // Equality must not be decided by a hash cached on one side only.
  String8 hashed("Ethernet1");
  (void)hashed.hash();
  EXPECT_EQ(hashed, String8("Ethernet1"));
  EXPECT_NE(hashed, String8("Ethernet2"));
  EXPECT_EQ(String8("Ethernet1").hash(), hashed.hash());
  String8 const copy = hashed;
  EXPECT_EQ(copy.hash(), hashed.hash());

  // The first difference is the ninth character, where '1' sorts before '2'.
  EXPECT_LT(String8("Ethernet10"), String8("Ethernet2"));  // text order, not numeric
  EXPECT_LT(String8(""), String8("a"));
  Name const n = whole;
  String8 const back = n;
  EXPECT_EQ(back, whole);
  // A Name and its String8 must hash alike, or a map keyed by Name could not be searched with a
  // String8.
  EXPECT_EQ(Qor::hashOf(n), whole.hash());
}

TEST(String8, Format) {
  EXPECT_EQ(Qor::format("Active%d", 1), String8("Active1"));
  EXPECT_EQ(Qor::format("%s/%u", "Fan", 3u), String8("Fan/3"));
  EXPECT_EQ(Qor::format("%s", ""), String8(""));
  // Longer than any small buffer.
  std::string const longText(1000, 'x');
  EXPECT_EQ(Qor::format("<%s>", longText.c_str()).stringValue(), "<" + longText + ">");
}

TEST(RangeException, CarriesItsText) {
  try {
    Qor::throwRangeException("null ValidPtr");
    FAIL() << "no exception";
  } catch (Qor::Exception const& e) {
    // Caught by its base class, the exception must still be a RangeException; the pointer cast
    // gives null if it is not.
    EXPECT_NE(dynamic_cast<Qor::RangeException const*>(&e), nullptr);
    EXPECT_EQ(e.text(), String8("null ValidPtr"));
    EXPECT_STREQ(e.what(), "null ValidPtr");
  }
}

TEST(Dir, ChildrenKnowTheirParent) {
  // This reference outlives the directory below, so the entity can still be asked for its parent
  // after the directory is destroyed.
  Ptr<Qor::Entity> led = new Qor::Entity("Status1");
  {
    Ptr<Qor::Dir> cell = new Qor::Dir("cell");
    cell->entityIs(led);
    EXPECT_EQ(led->parent(), cell.ptr());
    EXPECT_EQ(cell->entity("Status1"), led);
    EXPECT_FALSE(cell->entity("Status2"));
    EXPECT_EQ(cell->entityCount(), 1u);

    // Removal hands back the entity and clears its parent; a second removal finds nothing and
    // returns a null Ptr.
    EXPECT_EQ(cell->entityDel("Status1"), led);
    EXPECT_EQ(led->parent(), nullptr);
    EXPECT_FALSE(cell->entityDel("Status1"));

    cell->entityIs(led);
    // Here the entry being replaced is the one being added, so clearing the parent of the replaced
    // child must not undo the new link.
    cell->entityIs(led);  // adding it again keeps it
    EXPECT_EQ(led->parent(), cell.ptr());
    EXPECT_EQ(cell->entityCount(), 1u);
  }
  EXPECT_EQ(led->parent(), nullptr) << "a destroyed directory leaves no parent behind";
}

TEST(Dir, ReplacedChildLosesItsParent) {
  Ptr<Qor::Entity> first = new Qor::Entity("Fan1");
  Ptr<Qor::Entity> second = new Qor::Entity("Fan1");
  {
    Ptr<Qor::Dir> dir = new Qor::Dir("fans");
    dir->entityIs(first);
    // Both entities are named "Fan1", so the second takes the first one's place.
    dir->entityIs(second);
    EXPECT_EQ(dir->entity("Fan1"), second);
    EXPECT_EQ(second->parent(), dir.ptr());
    EXPECT_EQ(first->parent(), nullptr);
  }
  EXPECT_EQ(second->parent(), nullptr);
}

TEST(Dir, ChildMovedToAnotherDirectory) {
  Ptr<Qor::Entity> child = new Qor::Entity("PowerSupply1");
  Ptr<Qor::Dir> a = new Qor::Dir("a");
  Ptr<Qor::Dir> b = new Qor::Dir("b");
  a->entityIs(child);
  // Adding to `b` changes the parent but leaves the entry in `a`, which is why the removal from
  // `a` below still returns the child.
  b->entityIs(child);
  EXPECT_EQ(child->parent(), b.ptr());
  // Deleting it from the old directory leaves its new parent alone.
  EXPECT_EQ(a->entityDel("PowerSupply1"), child);
  // The parent is cleared only if it is the directory the child is removed from.
  EXPECT_EQ(child->parent(), b.ptr());
  // This drops the only reference to the old directory, whose destruction must not touch the
  // child's link to `b` either.
  a = nullptr;
  EXPECT_EQ(child->parent(), b.ptr());
}

}  // namespace
