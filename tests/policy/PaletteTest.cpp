/*
 * Checks the LED palette when its entries hold defaults, after they are filled, and when a light
 * is looked up by name. The kExpected table drives the first two tests, and expectFinal compares
 * an entry, or a value found by name, with its row. The entries are shared objects that outlive a
 * single test, so the tests reset or fill them first and do not rely on the order in which they
 * run.
 */
#include <gtest/gtest.h>

#include <set>

#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace {

using Led::LightSetting;

struct Expected {
  char const* name;
  LightSetting const* entry;
  int color1, color2, color3;
  double flashRate;
  std::uint32_t stateCode;
};

// The values every entry takes at the first initialisation, written out field by field.
std::vector<Expected> const kExpected = {
    {"portDiagsLight", &Lumivar::portDiagsLight, 1, 0, 0, 1.0, 5},
    {"cardFaultLight", &Lumivar::cardFaultLight, 0, 1, 0, 0.0, 3},
    {"cardOkLight", &Lumivar::cardOkLight, 1, 0, 0, 0.0, 1},
    {"cardTransitionLight", &Lumivar::cardTransitionLight, 1, 1, 0, 0.0, 5},
    {"statusFlashingLight", &Lumivar::statusFlashingLight, 1, 0, 0, 1.0, 5},
    {"statusAlarmLight", &Lumivar::statusAlarmLight, 1, 1, 0, 0.0, 2},
    {"supeOffLight", &Lumivar::supeOffLight, 0, 0, 0, 0.0, 0},
    {"localSupeOnLight", &Lumivar::localSupeOnLight, 1, 0, 0, 0.0, 1},
    {"statusOkLight", &Lumivar::statusOkLight, 1, 0, 0, 0.0, 1},
    {"powerFaultLight", &Lumivar::powerFaultLight, 0, 1, 0, 0.0, 3},
    {"powerOkLight", &Lumivar::powerOkLight, 1, 0, 0, 0.0, 1},
    {"fanFaultLight", &Lumivar::fanFaultLight, 0, 1, 0, 0.0, 3},
    {"fanWarningLight", &Lumivar::fanWarningLight, 1, 1, 0, 0.0, 2},
    {"fanOkLight", &Lumivar::fanOkLight, 1, 0, 0, 0.0, 1},
    {"portDisabledLight", &Lumivar::portDisabledLight, 0, 0, 1, 0.0, 4},
    {"portLinkDownLight", &Lumivar::portLinkDownLight, 0, 0, 1, 0.0, 4},
    {"portOffLight", &Lumivar::portOffLight, 0, 0, 0, 0.0, 0},
    {"portLinkUpLight", &Lumivar::portLinkUpLight, 1, 0, 0, 0.0, 1},
    {"offLight", &Lumivar::offLight, 0, 0, 0, 0.0, 0},
};

// The fields that have one value in all entries are checked against literals and so are missing
// from the table. The doubles are compared exactly: a ramp rate off by a rounding step would fail.
void expectFinal(Expected const& e, LightSetting const& s) {
  EXPECT_EQ(s.color0, 0);
  EXPECT_EQ(s.color1, e.color1);
  EXPECT_EQ(s.color2, e.color2);
  EXPECT_EQ(s.color3, e.color3);
  EXPECT_EQ(s.flashRate, e.flashRate);
  EXPECT_EQ(s.rampRate, 0.0104);
  EXPECT_EQ(s.maxBrightness, 100);
  EXPECT_EQ(s.minBrightness, 0);
  EXPECT_EQ(s.stateCode, e.stateCode);
}

TEST(Palette, EntriesHoldTheDefaultUntilTheFirstInitialisationThenTheirValues) {
  Lumivar::paletteDefaultsIs();
  for (auto const& e : kExpected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(*e.entry, LightSetting{});
  }

  // Starting the chassis fills the entries in place, so the pointers in the table now read the
  // final values.
  Lumivar::Test::Chassis c;
  c.start();
  for (auto const& e : kExpected) {
    SCOPED_TRACE(e.name);
    expectFinal(e, *e.entry);
  }
}

TEST(Palette, TableNamesEveryEntryOnceAndLooksUpByName) {
  // Equal sizes, together with a hit for each of the 19 distinct expected objects, leave no room
  // for an extra entry in the palette table.
  ASSERT_EQ(Lumivar::kPalette.size(), kExpected.size());
  std::set<LightSetting const*> objects;
  for (auto const& e : kExpected) {
    SCOPED_TRACE(e.name);
    objects.insert(e.entry);
    EXPECT_EQ(Lumivar::paletteEntry(e.name), e.entry);
    // The final value is known before any initialisation fills the entries.
    Lumivar::paletteDefaultsIs();
    auto value = Lumivar::paletteValue(e.name);
    ASSERT_TRUE(value);
    expectFinal(e, *value);
  }
  // Distinct objects even where values are equal (offLight, portOffLight, supeOffLight).
  EXPECT_EQ(objects.size(), kExpected.size());
  EXPECT_FALSE(Lumivar::paletteValue("noSuchLight"));
  EXPECT_EQ(Lumivar::paletteEntry("noSuchLight"), nullptr);
  // Lookup is case-sensitive: offLight is found, offlight is not.
  EXPECT_FALSE(Lumivar::paletteValue("offlight"));
}

TEST(Palette, DefaultValueDiffersFromOffLightOnlyInRampRate) {
  // Without this fill, offLight could still hold the default and would equal s.
  Lumivar::paletteFill();
  LightSetting s;
  EXPECT_NE(s, Lumivar::offLight);
  EXPECT_EQ(s.rampRate, 0.0);
  s.rampRate = 0.0104;
  EXPECT_EQ(s, Lumivar::offLight);
}

}  // namespace
