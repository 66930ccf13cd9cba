#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/qor/Entity.h"
#include "platform/qor/HashMap.h"

namespace {

using NameSlot = Qor::Slot<Qor::Name, int>;
using NameMap = Qor::HashMap<NameSlot, Qor::Name>;

// A const map hands out const entries, by look-up and by iterator; a mutable iterator becomes a
// const one, never the reverse. A probe is a class with a hash of its own that compares with
// the keys: a base of the key or a name for identifiers, not a text that would convert.
template <class M, class K>
using FoundBy = decltype(std::declval<M>().find(std::declval<K const&>()));
static_assert(std::is_same_v<FoundBy<NameMap&, Qor::Name>, NameSlot*>);
static_assert(std::is_same_v<FoundBy<NameMap const&, Qor::Name>, NameSlot const*>);
static_assert(std::is_same_v<FoundBy<NameMap const&, Qor::String8>, NameSlot const*>);
static_assert(std::is_same_v<decltype(*std::declval<NameMap const&>().begin()), NameSlot const&>);
static_assert(std::is_same_v<decltype(*std::declval<NameMap&>().begin()), NameSlot&>);
static_assert(std::is_same_v<decltype(std::declval<NameMap const&>().iteratorAt(Qor::Name())),
                             NameMap::ConstIterator>);
static_assert(std::is_convertible_v<NameMap::Iterator, NameMap::ConstIterator>);
static_assert(!std::is_convertible_v<NameMap::ConstIterator, NameMap::Iterator>);
static_assert(Qor::LookupKeyFor<Qor::String8, Qor::Name>);
static_assert(!Qor::LookupKeyFor<Qor::Name, Qor::Name>);
static_assert(!Qor::LookupKeyFor<char const*, Qor::Name>);
static_assert(!Qor::LookupKeyFor<std::string, Qor::Name>);

// A walk of a const map sees const entries, and the same entries in the same order as the
// iterator of the mutable map.
TEST(HashMapBaseKey, ConstWalksSeeConstEntriesInIterationOrder) {
  NameMap map;
  for (int i = 0; i < 100; ++i) map.insert(new NameSlot(Qor::Name("Fan" + std::to_string(i)), i));
  std::vector<NameSlot const*> walked, iterated;
  std::as_const(map).forEach([&](auto& e) {
    static_assert(std::is_const_v<std::remove_reference_t<decltype(e)>>);
    walked.push_back(&e);
  });
  for (NameMap::ConstIterator it = map.begin(); it; ++it) iterated.push_back(it.ptr());
  EXPECT_EQ(walked, iterated);
  EXPECT_EQ(walked.size(), 100u);
}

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
static_assert(Qor::LookupKeyFor<Qor::String8, Id>);

// A map keyed by identifiers is searched by name with find, and finds what the identifier of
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
    Slot* byName = map.find(name);
    EXPECT_EQ(byName, byId);
    EXPECT_EQ(byName != nullptr, i < 300);
    if (byName) {
      EXPECT_EQ(byName->value(), i);
    }
  }
  EXPECT_EQ(map.find(Qor::String8("")), nullptr);
}

// Two names of the same hash are told apart by their bytes, looked up as a Name or as a String8:
// a look-up compares the bytes of the entries whose hash matched, and nothing else.
TEST(HashMapBaseKey, NamesOfTheSameHashAreToldApart) {
  std::unordered_map<std::uint32_t, std::string> seen;
  std::string a, b;
  for (int i = 0; a.empty(); ++i) {
    std::string name = "Ethernet" + std::to_string(i);
    auto [it, added] = seen.emplace(Qor::String8(name).hash(), name);
    if (!added) {
      a = it->second;
      b = name;
    }
  }
  ASSERT_EQ(Qor::String8(a).hash(), Qor::String8(b).hash());
  NameMap map;
  map.insert(new NameSlot(Qor::Name(a), 1));
  EXPECT_EQ(map.find(Qor::String8(b)), nullptr);
  map.insert(new NameSlot(Qor::Name(b), 2));
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find(Qor::Name(a))->value(), 1);
  EXPECT_EQ(map.find(Qor::String8(b))->value(), 2);
  EXPECT_EQ(map.find(Qor::String8(a + "x")), nullptr);
}

}  // namespace
