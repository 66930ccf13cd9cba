// The platform's value types: enumeration stream forms, Led::LightSetting, Vemo::IntfId.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

#include "platform/model/LightColour.h"
#include "platform/model/Model.h"

namespace {

// Streams the value through its own operator<< into a fresh stream, so the text depends on the
// type's formatter and on default stream flags alone. A double such as 0.0104 therefore prints in
// its short form, without padding.
template <class T>
std::string str(T const& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// True for scoped and unscoped enumerations alike if they take exactly four bytes. Signedness is
// not part of the test, so the supply state needs an assertion of its own.
template <class E>
constexpr bool plain32 = sizeof(E) == 4 && std::is_enum_v<E>;
static_assert(plain32<Interface::EnabledState> && plain32<Interface::LinkStatus> &&
              plain32<Hardware::Phy::DiagsMode> && plain32<Environment::Cooling::HwStatus> &&
              plain32<Environment::Power::SupplyState> && plain32<Hardware::Card::CardStateValue> &&
              plain32<Hardware::Card::CardType> &&
              plain32<Environment::Thermostat::TemperatureAlarmLevel> &&
              plain32<Environment::Thermostat::CoolingAlarmLevel> && plain32<Redundancy::HwMode>);
// SupplyState(-2) must stream as "-2" below; an unsigned underlying type would give 4294967294
// instead.
static_assert(std::is_signed_v<std::underlying_type_t<Environment::Power::SupplyState>>,
              "a supply state is a signed 32-bit value");

// A value that has an enumerator streams as its name. One that has none falls back to its number,
// with the signedness of its enumeration: LinkStatus(-1) gives "-1", while
// CardStateValue(4000000000u) stays positive.
TEST(ModelEnums, StreamTheNameOrTheNumber) {
  struct Case {
    // Holding the result as std::string makes the comparison with `want` one of characters, not of
    // pointers.
    std::string got;
    char const* want;
  };
  Case const cases[] = {
      {str(Interface::enabled), "enabled"},
      {str(Interface::shutdown), "shutdown"},
      {str(Interface::EnabledState(7)), "7"},
      {str(Interface::linkUp), "linkUp"},
      {str(Interface::linkDown), "linkDown"},
      {str(Interface::LinkStatus(-1)), "-1"},
      {str(Hardware::Phy::diagsModeNone), "diagsModeNone"},
      {str(Hardware::Phy::diagsModeLocate), "diagsModeLocate"},
      {str(Environment::Cooling::hwStatusFailed), "hwStatusFailed"},
      {str(Environment::Power::supplyStateOk), "supplyStateOk"},
      {str(Environment::Power::SupplyState(-2)), "-2"},
      {str(Hardware::Card::cardStateUpgrading), "cardStateUpgrading"},
      {str(Hardware::Card::CardStateValue(4000000000u)), "4000000000"},
      {str(Hardware::Card::cardTypeFabric), "cardTypeFabric"},
      {str(Environment::Thermostat::temperatureCritical), "temperatureCritical"},
      {str(Environment::Thermostat::coolingDegraded), "coolingDegraded"},
      {str(Redundancy::hwModeStandby), "hwModeStandby"},
      {str(Redundancy::HwMode(99)), "99"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(LightSetting, DefaultIsDarkAtFullBrightness) {
  Led::LightSetting const s;
  // The one-byte flags promote to int, so a single comparison covers them. The stream check
  // further down shows each flag as 0 on its own.
  EXPECT_EQ(s.color0 + s.color1 + s.color2 + s.color3, 0);
  EXPECT_EQ(s.flashRate, 0.0);
  EXPECT_EQ(s.rampRate, 0.0);
  EXPECT_EQ(s.maxBrightness, 100);
  EXPECT_EQ(s.minBrightness, 0);
  EXPECT_EQ(s.stateCode, 0u);
  EXPECT_EQ(str(s), "{0 0 0 0 flash=0 ramp=0 max=100 min=0 state=0}");
  // The widths matter to the high-byte cases of the equality test: 256 needs a second byte in the
  // brightness fields, and 1u << 24 needs a fourth in stateCode.
  static_assert(sizeof(s.color0) == 1 && sizeof(s.flashRate) == 8 && sizeof(s.maxBrightness) == 2 &&
                sizeof(s.stateCode) == 4);
}

// Each case moves exactly one field, or one byte of it, away from the default. An operator== that
// skipped that part would call the object equal to a default one, and the trace would name the
// case.
TEST(LightSetting, EveryFieldTakesPartInEquality) {
  struct Case {
    char const* field;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(Led::LightSetting&);
  };
  // 100 + 256 is 0x0164, whose low byte is still the default 0x64, so a comparison of low bytes
  // alone would see no change. 256 and 1u << 24 do the same for the fields that default to 0.
  Case const cases[] = {
      {"color0", [](Led::LightSetting& s) { s.color0 = 1; }},
      {"color1", [](Led::LightSetting& s) { s.color1 = 1; }},
      {"color2", [](Led::LightSetting& s) { s.color2 = 1; }},
      {"color3", [](Led::LightSetting& s) { s.color3 = 1; }},
      {"flashRate", [](Led::LightSetting& s) { s.flashRate = 1.0; }},
      {"rampRate", [](Led::LightSetting& s) { s.rampRate = 0.0104; }},
      {"maxBrightness", [](Led::LightSetting& s) { s.maxBrightness = 99; }},
      {"minBrightness", [](Led::LightSetting& s) { s.minBrightness = 1; }},
      {"stateCode", [](Led::LightSetting& s) { s.stateCode = 5; }},
      // The high bytes too: the comparison reads the fields a word at a time.
      {"maxBrightness, high byte", [](Led::LightSetting& s) { s.maxBrightness = 100 + 256; }},
      {"minBrightness, high byte", [](Led::LightSetting& s) { s.minBrightness = 256; }},
      {"stateCode, high byte", [](Led::LightSetting& s) { s.stateCode = 1u << 24; }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.field);
    Led::LightSetting changed;
    c.change(changed);
    EXPECT_FALSE(changed == Led::LightSetting{});
    // A second object given the same change must compare equal, which a comparison that is false
    // for everything would fail.
    Led::LightSetting same;
    c.change(same);
    EXPECT_TRUE(changed == same);
  }
}

// The rates compare as numbers: a zero of either sign is zero, a NaN equals nothing.
TEST(LightSetting, RatesCompareAsNumbers) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b;
    bool equal;
  };
  // Comparing raw bytes would go wrong both ways here: 0.0 and -0.0 differ in the sign bit yet are
  // equal, while the two NaNs are copies of one value yet are not.
  Case const cases[] = {{0.0, -0.0, true}, {nan, nan, false}, {nan, 0.0, false}, {2.5, 2.5, true}};
  for (auto const& c : cases) {
    // Each pair is tried on both rates in turn. The other rate keeps its default of 0.0 in both
    // objects, so the result hangs on the chosen rate alone.
    for (bool flash : {true, false}) {
      SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + (flash ? " flash" : " ramp"));
      Led::LightSetting x;
      Led::LightSetting y;
      (flash ? x.flashRate : x.rampRate) = c.a;
      (flash ? y.flashRate : y.rampRate) = c.b;
      EXPECT_EQ(x == y, c.equal);
      // != has to be the exact opposite of == for NaN as well, where it is true even for the same
      // value on both sides.
      EXPECT_EQ(x != y, !c.equal);
    }
  }
}

TEST(LightSetting, StreamShowsEveryField) {
  Led::LightSetting s;
  s.color1 = 1;
  s.color2 = 1;
  s.flashRate = 1.0;
  s.rampRate = 0.0104;
  s.maxBrightness = 80;
  s.minBrightness = 10;
  s.stateCode = 5;
  // The values from flash to state all differ, so two of them printed in each other's place would
  // show.
  EXPECT_EQ(str(s), "{0 1 1 0 flash=1 ramp=0.0104 max=80 min=10 state=5}");
}

TEST(IntfId, EmptyStringIsTheEmptyIdentifier) {
  Vemo::IntfId const fromEmpty(Qor::String8(""));
  EXPECT_TRUE(fromEmpty.empty());
  EXPECT_EQ(fromEmpty, Vemo::IntfId());
  // The empty identifier streams as a visible marker, not as an empty text.
  EXPECT_EQ(str(fromEmpty), "<empty>");
  EXPECT_FALSE(Vemo::IntfId("Ethernet1").empty());
}

TEST(IntfId, StringFormRoundTrips) {
  for (char const* name : {"Ethernet1", "Ethernet3/1", "Ethernet48/4", "Management1"}) {
    SCOPED_TRACE(name);
    Vemo::IntfId const id(name);
    EXPECT_EQ(id.stringValue(), name);
    // Closes the circle: an identifier built from another one's string form equals it, slashes
    // included.
    EXPECT_EQ(Vemo::IntfId(id.stringValue()), id);
    EXPECT_EQ(str(id), name);
  }
}

TEST(IntfId, HashAndOrderAreThoseOfTheName) {
  Vemo::IntfId const a("Ethernet1"), b("Ethernet10"), c("Ethernet2");
  EXPECT_EQ(Vemo::hashOf(a), Qor::String8("Ethernet1").hash());
  // Two identifiers built separately from one name must hash alike, as equal keys have to in a
  // hashed collection.
  EXPECT_EQ(Vemo::hashOf(a), Vemo::hashOf(Vemo::IntfId("Ethernet1")));
  // This holds for these two names; in general, different names may share a hash.
  EXPECT_NE(Vemo::hashOf(a), Vemo::hashOf(c));
  EXPECT_LT(a, b);  // by name, not by number
  // The ninth character decides, '1' before '2', so Ethernet10 sorts ahead of Ethernet2. An order
  // by port number would put them the other way round.
  EXPECT_LT(b, c);
  EXPECT_LT(Vemo::IntfId(), a);
  EXPECT_NE(a, c);
}

TEST(IntfId, KeysAPortCollection) {
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> dir = new Interface::AllEthPhyIntfStatusDir("all");
  for (char const* name : {"Ethernet1", "Ethernet2", "Ethernet3/1"})
    dir->intfStatusIs(new Interface::EthPhyIntfStatus(Vemo::IntfId(name)));
  // Each lookup builds a new IntfId, so the entry is found by the key's value and not by the
  // object's identity. The assertion stops the test before the next line would dereference a null
  // result.
  ASSERT_NE(dir->intfStatus(Vemo::IntfId("Ethernet3/1")), nullptr);
  EXPECT_EQ(dir->intfStatus(Vemo::IntfId("Ethernet3/1"))->name(), "Ethernet3/1");
  EXPECT_EQ(dir->intfStatus(Vemo::IntfId("Ethernet4")), nullptr);
  // Counted after the lookup of the absent Ethernet4, so it also shows that asking for a missing
  // key adds no entry.
  EXPECT_EQ(dir->intfStatusCount(), 3u);
}

}  // namespace

TEST(LightColour, OneNamePerCombinationOfLitFlags) {
  struct Case {
    int c0, c1, c2, c3;
    char const* want;
  };
  // Combinations with a colour name of their own give that name; the others join the names of the
  // lit flags with '+', lowest first. A flag counts as lit when it is not zero, whatever its
  // value, so {0, 7, 255, 0} is amber just like {0, 1, 1, 0}.
  Case const cases[] = {
      {0, 0, 0, 0, "off"},
      {0, 1, 0, 0, "green"},
      {0, 0, 1, 0, "red"},
      {0, 1, 1, 0, "amber"},
      {0, 0, 0, 1, "yellow"},
      {1, 0, 0, 0, "blue"},
      {1, 0, 0, 1, "color0+color3"},
      {0, 1, 0, 1, "color1+color3"},
      {1, 1, 1, 1, "color0+color1+color2+color3"},
      {0, 7, 255, 0, "amber"},
  };
  for (auto const& c : cases) {
    Led::LightSetting s;
    s.color0 = std::uint8_t(c.c0);
    s.color1 = std::uint8_t(c.c1);
    s.color2 = std::uint8_t(c.c2);
    s.color3 = std::uint8_t(c.c3);
    s.flashRate = 2.0;  // flashing does not change the colour
    EXPECT_EQ(Led::colourName(s), c.want) << c.c0 << c.c1 << c.c2 << c.c3;
  }
  // The index counts from 0, so 2 names the third flag.
  EXPECT_STREQ(Led::colourFlagName(2), "color2");
}
