/*
 * Checks how a port's state is turned into a palette light, and which rule made the choice. The
 * port helper builds a PortView from plain numbers; one test passes it to portLight and names the
 * resulting entry, the other passes it to portDecision and looks at the rule. Together the tables
 * fix an order of precedence: diagnostics mode, then presence of config and status, then the
 * enabled flag, then link status.
 */
#include "policy/port/PortDecision.h"

#include <gtest/gtest.h>

#include <string>

#include "policy/Palette.h"

namespace {

using Lumivar::PortView;

// The palette entry by identity, so that entries with equal values stay apart.
std::string entryName(Led::LightSetting const* s) {
  // Null is a legitimate result here, given for link statuses such as 3 or -1, so it gets its own
  // name and is not confused with a pointer from outside the palette.
  if (!s) return "no write";
  for (auto const& e : Lumivar::kPalette)
    if (e.entry == s) return std::string(e.name);
  return "not a palette entry";
}

// The defaults leave dark and diagnostics at 0, so a row spells them out where they matter. The
// casts let rows carry numbers such as 1000 or -1 for the link status and 77 for the diagnostics
// mode.
PortView port(bool hasConfig, bool hasStatus, bool enabled, int link, int dark = 0, int diags = 0) {
  PortView v;
  v.diagsMode = static_cast<Hardware::Phy::DiagsMode>(diags);
  v.hasConfig = hasConfig;
  v.hasStatus = hasStatus;
  v.enabled = enabled;
  v.linkStatus = static_cast<Interface::LinkStatus>(link);
  // Narrowed to eight bits: 0xff stays non-zero, but a row using 256 would arrive as 0 and test
  // the opposite case.
  v.linkDownDark = static_cast<std::uint8_t>(dark);
  return v;
}

TEST(PortDecision, DiagnosticsThenPresenceThenEnabledThenLinkStatus) {
  struct Case {
    char const* name;
    PortView port;
    char const* expected;
  };
  // Many rows set two conditions at once to show which wins. With link status 3, an enabled and
  // present port gives no write, a disabled one portDisabledLight, one without status offLight,
  // and one in diagnostics portDiagsLight. Reordering the rules would break such rows.
  Case const cases[] = {
      // Link status of an enabled, present port.
      {"link up", port(true, true, true, 2), "portLinkUpLight"},
      {"link up, dark when down", port(true, true, true, 2, 1), "portLinkUpLight"},
      {"link down", port(true, true, true, 1), "portLinkDownLight"},
      {"link down, dark when down", port(true, true, true, 1, 1), "portOffLight"},
      {"link down, any non-zero dark flag", port(true, true, true, 1, 0xff), "portOffLight"},
      {"link unknown", port(true, true, true, 0), "portOffLight"},
      {"link unknown, dark when down", port(true, true, true, 0, 1), "portOffLight"},
      {"link status 3", port(true, true, true, 3), "no write"},
      {"link status 3, dark when down", port(true, true, true, 3, 1), "no write"},
      {"link status far above", port(true, true, true, 1000), "no write"},
      {"negative link status", port(true, true, true, -1), "no write"},
      // Not enabled: the link status does not matter, not even an unknown one.
      {"disabled, link up", port(true, true, false, 2), "portDisabledLight"},
      {"disabled, link down, dark", port(true, true, false, 1, 1), "portDisabledLight"},
      {"disabled, link unknown", port(true, true, false, 0), "portDisabledLight"},
      {"disabled, link status 3", port(true, true, false, 3), "portDisabledLight"},
      // Config or status absent.
      {"config only", port(true, false, true, 2), "offLight"},
      {"status only", port(false, true, true, 2), "offLight"},
      {"neither", port(false, false, false, 0), "offLight"},
      {"config only, link status 3", port(true, false, true, 3), "offLight"},
      // A non-zero diagnostics mode outranks everything else.
      {"diagnostics, link up", port(true, true, true, 2, 0, 1), "portDiagsLight"},
      {"diagnostics, disabled", port(true, true, false, 1, 0, 2), "portDiagsLight"},
      {"diagnostics, interface absent", port(false, false, false, 0, 0, 3), "portDiagsLight"},
      {"diagnostics, link status 3", port(true, true, true, 3, 0, 1), "portDiagsLight"},
      {"unnamed diagnostics mode", port(true, true, true, 2, 0, 77), "portDiagsLight"},
      {"negative diagnostics mode", port(true, true, true, 2, 0, -1), "portDiagsLight"},
      {"diagnostics mode 0 lets the rules go on", port(true, true, false, 2, 0, 0),
       "portDisabledLight"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entryName(Lumivar::portLight(c.port)), c.expected);
  }
}

// The rule that fired comes with the entry: what an operator is told when asking why.
TEST(PortDecision, NamesTheRuleThatFired) {
  using Lumivar::PortRule;
  struct Case {
    char const* name;
    PortView port;
    // Tells apart outcomes that share a light: a dark port with its link down and a port with
    // unknown link both show portOffLight, yet must report linkDownDark and linkUnknown.
    PortRule rule;
  };
  Case const cases[] = {
      {"diagnostics over an absent interface", port(false, false, false, 0, 0, 3),
       PortRule::diagnostics},
      {"status missing", port(true, false, true, 2), PortRule::noInterface},
      {"disabled", port(true, true, false, 2), PortRule::disabled},
      {"down, dark", port(true, true, true, 1, 1), PortRule::linkDownDark},
      {"down", port(true, true, true, 1), PortRule::linkDown},
      {"up", port(true, true, true, 2), PortRule::linkUp},
      {"unknown", port(true, true, true, 0), PortRule::linkUnknown},
      {"unlisted", port(true, true, true, 9), PortRule::unlisted},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Lumivar::PortDecision const d = Lumivar::portDecision(c.port);
    EXPECT_EQ(d.rule, c.rule);
    // Keeps the two entry points in agreement. The pointers themselves are compared, so a null
    // from one must be matched by a null from the other.
    EXPECT_EQ(d.setting, Lumivar::portLight(c.port));
  }
}

}  // namespace
