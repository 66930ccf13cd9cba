#include <gtest/gtest.h>

#include <string>

#include "platform/qor/Entity.h"
#include "platform/qor/HashMap.h"

namespace {

// A map keyed by Name is looked up with a String8 as it is, and finds what the Name finds.
TEST(HashMapBaseKey, StringFindsWhatTheNameFinds) {
  using Slot = Qor::Slot<Qor::Name, int>;
  Qor::HashMap<Slot, Qor::Name> map;
  for (int i = 0; i < 200; ++i) map.insert(new Slot(Qor::Name("Ethernet" + std::to_string(i)), i));
  for (int i = 0; i < 220; ++i) {
    std::string const name = "Ethernet" + std::to_string(i);
    SCOPED_TRACE(name);
    Slot* byName = map.find(Qor::Name(name));
    Slot* byString = map.find(Qor::String8(name));
    EXPECT_EQ(byString, byName);
    if (i < 200) {
      ASSERT_NE(byString, nullptr);
      EXPECT_EQ(byString->value(), i);
    } else {
      EXPECT_EQ(byString, nullptr);
    }
  }
  EXPECT_NE(map.find("Ethernet7"), nullptr);  // a literal still becomes a Name
}

// An identifier that is its name, compared and hashed as the name (its cached reversed hash), as
// the data model's interface identifiers are.
class Id {
 public:
  explicit Id(Qor::String8 name) : name_(std::move(name)) {}
  Qor::String8 const& stringValue() const { return name_; }
  friend bool operator==(Id const& a, Id const& b) { return a.name_ == b.name_; }
  friend auto operator<=>(Id const& a, Id const& b) { return a.name_ <=> b.name_; }
  friend bool operator==(Id const& a, Qor::String8 const& b) { return a.name_ == b; }
  friend auto operator<=>(Id const& a, Qor::String8 const& b) { return a.name_ <=> b; }

 private:
  Qor::String8 name_;
};
std::uint32_t reversedHashOf(Id const& id) { return id.stringValue().reversedHash(); }

// A map keyed by identifiers is searched by name with findBy, and finds what the identifier of
// that name finds: short names, names kept on the heap, and absent ones.
TEST(HashMapBaseKey, NameFindsWhatTheIdentifierFinds) {
  using Slot = Qor::Slot<Id, int>;
  Qor::HashMap<Slot, Id> map;
  auto const nameOf = [](int i) {
    return "Ethernet" + std::to_string(i) + "/" + std::to_string(i % 37) + "/1";
  };
  for (int i = 0; i < 300; ++i) map.insert(new Slot(Id(Qor::String8(nameOf(i))), i));
  for (int i = 0; i < 330; ++i) {
    Qor::String8 const name(nameOf(i));
    SCOPED_TRACE(nameOf(i));
    Slot* byId = map.find(Id(name));
    Slot* byName = map.findBy(name);
    EXPECT_EQ(byName, byId);
    EXPECT_EQ(byName != nullptr, i < 300);
    if (byName) {
      EXPECT_EQ(byName->value(), i);
    }
  }
  EXPECT_EQ(map.findBy(Qor::String8("")), nullptr);
}

}  // namespace
