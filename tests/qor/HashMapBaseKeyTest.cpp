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

}  // namespace
