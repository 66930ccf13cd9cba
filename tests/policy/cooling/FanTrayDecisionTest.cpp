/*
 * Checks which palette light a tray gets from the hardware statuses of its fans, and which fan
 * settled it. Both tests turn rows of plain integers into a status vector through hw, then hand it
 * to fanTrayLight or fanTrayDecision. The expected results make order matter: the first 0 or 2 in
 * the list decides, and a 1 counts when neither occurs.
 */
#include "policy/cooling/FanTrayDecision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "policy/Palette.h"

namespace {

using Environment::Cooling::HwStatus;

// The palette entry by identity, so that entries with equal values stay apart.
std::string entryName(Led::LightSetting const& s) {
  for (auto const& e : Lumivar::kPalette)
    if (e.entry == &s) return std::string(e.name);
  return "not a palette entry";
}

// The cast lets a row hold integers such as 5, 7 or -1. In the tables, 5 alone gives the same
// light as no fans, and beside a 1 it leaves fanOkLight standing.
HwStatus hw(int v) { return static_cast<HwStatus>(v); }

TEST(FanTrayDecision, FirstFanAtZeroOrTwoDecidesOtherwiseOneIsEnough) {
  struct Case {
    char const* name;
    std::vector<int> fans;
    char const* expected;
  };
  Case const cases[] = {
      {"no fans", {}, "offLight"},
      {"one working fan", {1}, "fanOkLight"},
      {"all working", {1, 1, 1}, "fanOkLight"},
      {"one failed fan", {2}, "fanFaultLight"},
      {"failed after working", {1, 1, 2}, "fanFaultLight"},
      {"failed before working", {2, 1}, "fanFaultLight"},
      {"one unknown fan", {0}, "offLight"},
      {"unknown after working", {1, 1, 0}, "offLight"},
      {"unknown before working", {0, 1, 1}, "offLight"},
      {"unknown before failed", {0, 2}, "offLight"},
      {"failed before unknown", {2, 0}, "fanFaultLight"},
      {"only an unlisted status", {5}, "offLight"},
      {"working and unlisted", {1, 5}, "fanOkLight"},
      {"unlisted then working", {5, 1}, "fanOkLight"},
      {"unlisted then failed", {5, 3, 2}, "fanFaultLight"},
      {"negative status", {-1}, "offLight"},
      {"working, unlisted, unknown", {1, 7, 0}, "offLight"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HwStatus> fans;
    for (int v : c.fans) fans.push_back(hw(v));
    EXPECT_EQ(entryName(Lumivar::fanTrayLight(fans)), c.expected);
  }
}

// The fan whose status ended the visit, for an operator who asks why.
TEST(FanTrayDecision, NamesTheFanThatDecided) {
  struct Case {
    std::vector<int> fans;
    // Zero-based position in fans. Passed-over fans still count, so {5, 0} gives 1; {1, 5} gives
    // nullopt because neither status ends the visit.
    std::optional<std::size_t> decidedBy;
  };
  Case const cases[] = {
      {{}, std::nullopt}, {{1, 1}, std::nullopt}, {{1, 2, 0}, 1u}, {{5, 0}, 1u},
      {{2}, 0u},          {{1, 5}, std::nullopt},
  };
  for (auto const& c : cases) {
    std::vector<HwStatus> fans;
    for (int v : c.fans) fans.push_back(hw(v));
    SCOPED_TRACE(::testing::PrintToString(c.fans));
    Lumivar::FanTrayDecision const d = Lumivar::fanTrayDecision(fans);
    EXPECT_EQ(d.decidedBy, c.decidedBy);
    // Compares addresses: both functions must hand out the same palette object, and an equal copy
    // would fail.
    EXPECT_EQ(d.setting, &Lumivar::fanTrayLight(fans));
  }
}

}  // namespace
