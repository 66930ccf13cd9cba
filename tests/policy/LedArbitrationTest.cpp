/*
 * Checks that winningSetting returns, for an LED name, the entry from the set with the smallest
 * priority number among the sets that hold that LED. The tests build a configuration from short
 * rows with configOf and find the expected entry with entryOf. Results are compared as pointers,
 * so the entry itself must come back and not merely an equal setting.
 */
#include "policy/LedArbitration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Distinct settings, so that the winner is told by which entry comes back.
Led::LightSetting setting(std::uint8_t n) {
  Led::LightSetting s;
  s.stateCode = n;
  return s;
}

struct SetRow {
  char const* name;
  std::uint32_t priority;
  bool holdsLamp;  // whether the set has an entry named "Lamp"
};

// Settings are numbered from 1 in row order: {"system", 10}, {"beacon", 5} gives system state code
// 1 and beacon 2. A row that does not hold the lamp still gets an entry, under "Other", so its set
// is not empty.
Qor::Ptr<Led::Config> configOf(std::vector<SetRow> const& rows) {
  Qor::Ptr<Led::Config> config = new Led::Config("config");
  std::uint8_t n = 1;
  for (auto const& row : rows) {
    Qor::Ptr<Led::Set> set = new Led::Set(row.name);
    set->priorityIs(row.priority);
    set->ledIs(row.holdsLamp ? "Lamp" : "Other", setting(n++));
    config->ledSetIs(set);
  }
  return config;
}

// The entry of set `name` for "Lamp", or null for no set.
Led::LightSetting const* entryOf(Led::Config const& config, char const* name) {
  // A non-null name must belong to a set in the configuration, because the lookup result is
  // dereferenced unchecked.
  return name ? config.ledSet(name)->led("Lamp") : nullptr;
}

TEST(LedArbitration, SmallestPriorityNumberAmongTheHoldersWins) {
  struct Case {
    char const* name;
    std::vector<SetRow> sets;
    char const* wins;  // nullptr: no set wins
  };
  // The rows fix the upper limit exactly: 0xfffffffe can still win, while 0xffffffff keeps a set
  // out even when no other holds the LED.
  Case const cases[] = {
      {"beacon over system", {{"system", 10, true}, {"beacon", 5, true}}, "beacon"},
      {"system alone", {{"system", 10, true}}, "system"},
      {"a larger number loses", {{"system", 10, true}, {"other", 20, true}}, "system"},
      {"priority 0 wins", {{"beacon", 5, true}, {"zero", 0, true}}, "zero"},
      {"the smallest of several",
       {{"a", 7, true}, {"b", 3, true}, {"c", 9, true}, {"d", 4, true}},
       "b"},
      {"a holder beats a better set without the LED",
       {{"system", 10, true}, {"beacon", 5, false}},
       "system"},
      {"no set holds it", {{"system", 10, false}, {"beacon", 5, false}}, nullptr},
      {"no sets at all", {}, nullptr},
      {"0xffffffff never wins, even alone", {{"never", 0xffffffffu, true}}, nullptr},
      {"0xffffffff loses to any holder",
       {{"never", 0xffffffffu, true}, {"system", 10, true}},
       "system"},
      {"0xfffffffe wins alone", {{"last", 0xfffffffeu, true}}, "last"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = configOf(c.sets);
    EXPECT_EQ(Lumivar::winningSetting(*config, "Lamp"), entryOf(*config, c.wins));
  }
}

TEST(LedArbitration, EqualPrioritiesGoToTheFirstSetInCollectionOrder) {
  auto config =
      configOf({{"first", 3, true}, {"second", 3, true}, {"third", 3, true}, {"worse", 4, true}});
  std::vector<std::string> order;
  // The order is read from the collection itself, as it need not match the order in which the rows
  // were added.
  config->ledSetMap().forEach([&](auto const& e) {
    if (e.value()->priority() == 3) order.push_back(e.fwkKey().stringValue());
  });
  // Guards the reads of order[0] and order[1] below.
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(Lumivar::winningSetting(*config, "Lamp"), entryOf(*config, order[0].c_str()));

  // The first visited without the LED: the next one among the equals, still not the worse.
  config->ledSet(order[0])->ledDel("Lamp");
  EXPECT_EQ(Lumivar::winningSetting(*config, "Lamp"), entryOf(*config, order[1].c_str()));
}

TEST(LedArbitration, ASetRemovedFromTheConfigurationNoLongerCounts) {
  auto config = configOf({{"system", 10, true}, {"beacon", 5, true}});
  // This pointer keeps the set usable after ledSetDel, so that its priority can still be changed.
  Qor::Ptr<Led::Set> beacon = config->ledSet("beacon");
  config->ledSetDel("beacon");
  EXPECT_EQ(Lumivar::winningSetting(*config, "Lamp"), entryOf(*config, "system"));
  // Priority 0 would beat system's 10 if the removed set were still considered.
  beacon->priorityIs(0);
  EXPECT_EQ(Lumivar::winningSetting(*config, "Lamp"), entryOf(*config, "system"));
}

}  // namespace
