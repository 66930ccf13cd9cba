// Port LEDs through the state machine: the handlers of the port reactors, the evaluation of
// one port LED, and how the port collections follow the platform.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qor/Trace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "tests/support/Chassis.h"

namespace Lumivar {
namespace {

using Hardware::Phy::DiagsMode;
using Hardware::Phy::diagsModeLoopback;
using Hardware::Phy::diagsModeNone;
using Hardware::Phy::diagsModePrbs;
using Interface::linkDown;
using Interface::linkUp;
using Strings = std::vector<std::string>;

Vemo::IntfId intf(char const* name) { return Vemo::IntfId(name); }

// A setting no handler writes: an entry that still holds it was not rewritten.
Led::LightSetting const kMarker = [] {
  Led::LightSetting s;
  s.stateCode = 777;
  return s;
}();

// The palette entry whose current value `s` holds, "marker", "default", "-" or "absent".
std::string nameOf(Led::LightSetting const* s) {
  if (!s) return "absent";
  if (*s == kMarker) return "marker";
  if (*s == Led::LightSetting{}) return "default";
  for (auto const& e : kPalette)
    if (*e.entry == *s) return std::string(e.name);
  return "-";
}

// Gives every palette entry a value of its own: several entries share values otherwise
// (portOffLight and offLight, portDisabledLight and portLinkDownLight).
void distinctPalette() {
  std::uint32_t code = 1000;
  for (auto const& e : kPalette) {
    *e.entry = e.value;
    e.entry->stateCode = code++;
  }
}

// A chassis whose palette entries are told apart by value once it runs.
struct PortChassis : Test::Chassis {
  ~PortChassis() { paletteFill(); }
  // Starts the state machine, then evaluates the port LEDs again with the distinct values.
  PolicyStateMachine& run() {
    PolicyStateMachine& m = start();
    distinctPalette();
    m.doRescanLeds(devEthernet);
    return m;
  }
  // The "system" entry of the LED, and what its hardware LED shows.
  std::string entry(char const* led) const { return nameOf(system->led(led)); }
  std::string hw(char const* led) const {
    auto s = shows(led);
    return s ? nameOf(&*s) : "absent";
  }
  void mark(char const* led) { system->ledIs(led, kMarker); }
  // The common start: an LED and its port, enabled and up.
  void upPort(char const* name) {
    led(name);
    port(name, true, linkUp);
  }
};

// The level-9 texts of the agent's facility, in order.
Strings handlerTexts(Qor::TraceCapture const& t) {
  Strings out;
  for (auto const& r : t.records())
    if (r.facility == "Lumivar" && r.level == 9) out.push_back(r.text);
  return out;
}
// Those of them that begin with one of the port handlers' names.
Strings portTexts(Qor::TraceCapture const& t) {
  Strings out;
  for (auto const& s : handlerTexts(t))
    if (s.starts_with("handlePortLed") || s.starts_with("handleLinkStatus") ||
        s.starts_with("handlePortEnabled") || s.starts_with("handleDiagsMode"))
      out.push_back(s);
  return out;
}

// --- The three handlers and initialisation ------------------------------------------------------

TEST(PortHandlers, DoNothingBeforeInitialisationAndRewriteTheLedAfter) {
  struct Case {
    char const* name;
    std::function<void(PortChassis&)> change;
    Strings traces;  // after initialisation
    char const* shows;
  };
  Case const cases[] = {
      {"link status",
       [](PortChassis& c) { c.status("Ethernet1", linkDown); },
       {"handleLinkStatus Ethernet1", "handlePortLed Ethernet1"},
       "portLinkDownLight"},
      {"enabled state",
       [](PortChassis& c) { c.config("Ethernet1", false); },
       {"handlePortEnabled Ethernet1 0", "handlePortLed Ethernet1"},
       "portDisabledLight"},
      {"diagnostics mode",
       [](PortChassis& c) { c.phy("Phy1", "Ethernet1", diagsModePrbs); },
       {"handleDiagsMode Phy1 diagsModePrbs", "handlePortLed Ethernet1"},
       "portDiagsLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    c.phy("Phy1", "Ethernet1");
    auto& sm = c.build();
    c.mark("Ethernet1");  // an entry of the test's own: the inventory has not run yet
    {
      Qor::TraceCapture trace;
      k.change(c);
      EXPECT_EQ(handlerTexts(trace), Strings{});
      EXPECT_EQ(c.entry("Ethernet1"), "marker");
      EXPECT_EQ(c.hw("Ethernet1"), "default");
      EXPECT_EQ(sm.diagsModeEntries().map().size(), 0u);
    }

    // Back to the same start, initialised this time.
    c.port("Ethernet1", true, linkUp);
    c.phy("Phy1", "Ethernet1");
    c.run();
    EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight");
    Qor::TraceCapture trace;
    k.change(c);
    EXPECT_EQ(portTexts(trace), k.traces);
    EXPECT_EQ(c.entry("Ethernet1"), k.shows);
    EXPECT_EQ(c.hw("Ethernet1"), k.shows);
  }
}

TEST(PortHandlers, OnlyTheWatchedAttributeRewritesTheLed) {
  struct Case {
    char const* name;
    std::function<void(PortChassis&)> change;
    Strings traces;
    char const* shows;
  };
  auto config = [](PortChassis& c) { return c.portConfigDir->intfConfig(intf("Ethernet1")); };
  auto status = [](PortChassis& c) { return c.portStatusDir->intfStatus(intf("Ethernet1")); };
  Case const cases[] = {
      {"enabledStateLocal to shutdown",
       [&](PortChassis& c) { config(c)->enabledStateLocalIs(Interface::shutdown); },
       {"handlePortEnabled Ethernet1 0", "handlePortLed Ethernet1"},
       "portDisabledLight"},
      {"enabledStateLocal to unknown",
       [&](PortChassis& c) { config(c)->enabledStateLocalIs(Interface::enabledStateUnknown); },
       {"handlePortEnabled Ethernet1 0", "handlePortLed Ethernet1"},
       "portDisabledLight"},
      {"enabledStateLocal to shutdown and back",
       [&](PortChassis& c) {
         config(c)->enabledStateLocalIs(Interface::shutdown);
         config(c)->enabledStateLocalIs(Interface::enabled);
       },
       {"handlePortEnabled Ethernet1 0", "handlePortLed Ethernet1", "handlePortEnabled Ethernet1 1",
        "handlePortLed Ethernet1"},
       "portLinkUpLight"},
      {"mtu", [&](PortChassis& c) { config(c)->mtuIs(9000); }, {}, "marker"},
      {"speedLocal", [&](PortChassis& c) { config(c)->speedLocalIs(100000); }, {}, "marker"},
      {"linkStatus to down",
       [&](PortChassis& c) { status(c)->linkStatusIs(linkDown); },
       {"handleLinkStatus Ethernet1", "handlePortLed Ethernet1"},
       "portLinkDownLight"},
      {"linkStatus to a value the decision does not know",
       [&](PortChassis& c) { status(c)->linkStatusIs(static_cast<Interface::LinkStatus>(3)); },
       {"handleLinkStatus Ethernet1", "handlePortLed Ethernet1"},
       "marker"},
      {"linkDownDark", [&](PortChassis& c) { status(c)->linkDownDarkIs(1); }, {}, "marker"},
      {"operStatus", [&](PortChassis& c) { status(c)->operStatusIs(2); }, {}, "marker"},
      {"speed", [&](PortChassis& c) { status(c)->speedIs(25000); }, {}, "marker"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    c.run();
    c.mark("Ethernet1");
    Qor::TraceCapture trace;
    k.change(c);
    EXPECT_EQ(portTexts(trace), k.traces);
    EXPECT_EQ(c.entry("Ethernet1"), k.shows);
    EXPECT_EQ(c.hw("Ethernet1"), k.shows);
  }
}

TEST(PortHandlers, EvaluationTracesUnderItsOwnNameAndLinkStatesFollowOneAnother) {
  PortChassis c;
  c.upPort("Ethernet1");
  c.run();
  Qor::TraceCapture trace;
  struct Step {
    Interface::LinkStatus link;
    bool dark;
    char const* shows;
  };
  // linkDownDark is read at the next link change; changing it alone evaluates nothing.
  Step const steps[] = {{linkDown, false, "portLinkDownLight"},
                        {linkUp, true, "portLinkUpLight"},
                        {linkDown, true, "portOffLight"},
                        {Interface::linkUnknown, true, "portOffLight"},
                        {linkDown, false, "portLinkDownLight"},
                        {static_cast<Interface::LinkStatus>(7), false, "portLinkDownLight"},
                        {linkUp, false, "portLinkUpLight"}};
  for (auto const& s : steps) {
    c.status("Ethernet1", s.link, s.dark);
    EXPECT_EQ(c.hw("Ethernet1"), s.shows) << s.link << " dark " << s.dark;
  }
  std::size_t evaluations = 0;
  for (auto const& r : trace.records()) {
    if (r.text != "handlePortLed Ethernet1") continue;
    ++evaluations;
    EXPECT_EQ(r.function, "handlePortLed");
    EXPECT_EQ(r.source, "Lumivar2");
  }
  EXPECT_EQ(evaluations, std::size(steps));
}

// The port handlers and the display read the object they hear without a reference of their own:
// its notification holds it. Code that runs in between (a trace's sink, a notifiee of the LED's
// write) may let go of every other reference to it; the handler goes on with an object that is
// still there (the address sanitizer would tell otherwise) and shows what the directories hold.
TEST(PortHandlers, AnObjectLetGoOfWhileItsHandlerRunsStaysUntilTheHandlerEnds) {
  using LetGo = std::function<void()>;
  // Lets go at most once.
  auto const once = [](LetGo& letGo) {
    if (letGo) std::exchange(letGo, nullptr)();
  };
  // The hardware LED's driver: it hears the LED's write without holding the LED.
  struct Driver : Hardware::Led::LedConfig::NotifieeConst {
    std::function<void()> onWrite;
    void onLightSetting() override { onWrite(); }
  };
  struct Case {
    char const* name;
    char const* at;  // the trace at which a sink lets go; null: the hardware LED's driver does
    // Makes `letGo` drop every reference to an object of Ethernet1 but its notification's, then
    // changes the object.
    std::function<void(PortChassis&, LetGo&)> change;
    char const* shows;                              // the "system" entry afterwards
    std::function<void(PortChassis&)> before = {};  // an event heard with the trace off
  };
  auto const diagnostics = [](PortChassis& c, LetGo& letGo) {
    auto phy = c.phys->status("PhyA");
    letGo = [&c, &phy] {
      c.phys->statusDel("PhyA");
      phy = nullptr;
    };
    phy->diagsModeIs(diagsModeLoopback);
  };
  Case const cases[] = {
      {"link status", "handlePortLed Ethernet1",
       [](PortChassis& c, LetGo& letGo) {
         auto status = c.portStatusDir->intfStatus(intf("Ethernet1"));
         letGo = [&c, &status] {
           c.portStatusDir->intfStatusDel(intf("Ethernet1"));
           status = nullptr;
         };
         status->linkStatusIs(linkDown);
       },
       "offLight"},
      {"enabled state", "handlePortLed Ethernet1",
       [](PortChassis& c, LetGo& letGo) {
         auto config = c.portConfigDir->intfConfig(intf("Ethernet1"));
         letGo = [&c, &config] {
           c.portConfigDir->intfConfigDel(intf("Ethernet1"));
           config = nullptr;
         };
         config->enabledStateLocalIs(Interface::shutdown);
       },
       "offLight"},
      {"diagnostics mode", "handleDiagsMode PhyA diagsModeLoopback", diagnostics, "portDiagsLight"},
      // The PHY's reactor, which its sink lets go, kept what that earlier event wrote.
      {"diagnostics mode after an earlier one", "handleDiagsMode PhyA diagsModeLoopback",
       diagnostics, "portDiagsLight",
       [](PortChassis& c) { c.phys->status("PhyA")->diagsModeIs(diagsModePrbs); }},
      {"the hardware LED's write", nullptr,
       [&once](PortChassis& c, LetGo& letGo) {
         auto hw = c.ledHw->leds("Ethernet1");
         Qor::Ptr<Driver> driver = new Driver;
         driver->onWrite = [&] { once(letGo); };
         driver->notifierWeakIs(hw.ptr());
         driver->isRegisteredNotifieeIs(true);
         letGo = [&c, &hw] {
           c.ledDel("Ethernet1");
           hw = nullptr;
         };
         c.status("Ethernet1", linkDown);
       },
       "absent"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    c.phy("PhyA", "Ethernet1");
    c.run();
    if (k.before) k.before(c);
    LetGo letGo;
    std::optional<Lumivar::Test::TraceProbe> probe;
    if (k.at) probe.emplace(k.at, [&] { once(letGo); });
    k.change(c, letGo);
    EXPECT_FALSE(letGo) << "let go";
    EXPECT_EQ(c.entry("Ethernet1"), k.shows);
  }
}

// The PHY's handler names the LED by its interface's identifier. The hardware LED's driver may
// point the PHY at another object and let the interface go while the LED is written (with the
// PHY's reactor, which keeps the interface its last event wrote for); the "system" set's later
// notifiees still hear the LED's name.
TEST(PortHandlers, ThePhysLedNameOutlivesItsInterfaceLetGoDuringTheWrite) {
  struct Driver : Hardware::Led::LedConfig::NotifieeConst {
    std::function<void()> onWrite;
    void onLightSetting() override {
      if (onWrite) std::exchange(onWrite, nullptr)();
    }
  };
  struct Listener : Led::Set::NotifieeConst {
    Strings heard;
    void onLed(Qor::String8 led) override {  // NOLINT(performance-unnecessary-value-param)
      heard.push_back(led.stringValue());
    }
  };
  struct Case {
    char const* name;
    bool earlier;     // an earlier event wrote the mode, so the reactor keeps its entry
    bool phyRemoved;  // the driver also removes the PHY, and so its reactor
  };
  Case const cases[] = {
      {"the PHY pointed elsewhere", false, false},
      {"the PHY pointed elsewhere and removed", false, true},
      {"the PHY pointed elsewhere and removed after an earlier event", true, true},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    auto phy = c.phy("PhyA", "Ethernet1");
    c.run();
    if (k.earlier) {
      phy->diagsModeIs(diagsModePrbs);
      phy->diagsModeIs(diagsModeNone);
    }
    Qor::Ptr<Listener> listener = new Listener;  // after the state machine's own notifiee
    listener->notifierIs(c.system);
    listener->isRegisteredNotifieeIs(true);
    Qor::Ptr<Driver> driver = new Driver;
    driver->notifierWeakIs(c.ledHw->leds("Ethernet1").ptr());
    driver->isRegisteredNotifieeIs(true);
    driver->onWrite = [&] {
      c.portConfigDir->intfConfigDel(intf("Ethernet1"));
      if (k.phyRemoved) c.phys->statusDel("PhyA");
      phy->intfIs(c.portStatusDir->intfStatus(intf("Ethernet1")));  // lets go of the config
    };
    phy->diagsModeIs(diagsModeLoopback);
    EXPECT_FALSE(driver->onWrite) << "let go";
    ASSERT_FALSE(listener->heard.empty());
    EXPECT_EQ(listener->heard.front(), "Ethernet1");
    EXPECT_EQ(c.entry("Ethernet1"), "portDiagsLight");
  }
}

// --- Diagnostics mode --------------------------------------------------------------------------

TEST(PortDiagnostics, KeyedByTheInterfaceShownEvenWithoutConfigAndUndoneByModeZero) {
  PortChassis c;
  c.led("Ethernet1");
  c.status("Ethernet1", linkUp);  // no interface config
  c.phy("PhyA", "Ethernet1");
  auto& sm = c.run();
  EXPECT_EQ(c.hw("Ethernet1"), "offLight");

  Qor::TraceCapture trace;
  c.phy("PhyA", "Ethernet1", diagsModeLoopback);
  EXPECT_EQ(portTexts(trace),
            (Strings{"handleDiagsMode PhyA diagsModeLoopback", "handlePortLed Ethernet1"}));
  ASSERT_TRUE(sm.diagsMode("Ethernet1"));
  EXPECT_EQ(*sm.diagsMode("Ethernet1"), diagsModeLoopback);
  EXPECT_FALSE(sm.diagsMode("PhyA")) << "the PHY's own name is no key";
  EXPECT_EQ(c.hw("Ethernet1"), "portDiagsLight");

  // A disabled interface appearing, and then changing, does not end the diagnostics light.
  c.config("Ethernet1", true);
  c.config("Ethernet1", false);
  EXPECT_EQ(c.hw("Ethernet1"), "portDiagsLight");

  trace.clear();
  c.phy("PhyA", "Ethernet1", diagsModeNone);
  EXPECT_EQ(portTexts(trace),
            (Strings{"handleDiagsMode PhyA diagsModeNone", "handlePortLed Ethernet1"}));
  ASSERT_TRUE(sm.diagsMode("Ethernet1"));
  EXPECT_EQ(*sm.diagsMode("Ethernet1"), diagsModeNone) << "the entry is kept, at 0";
  EXPECT_EQ(c.hw("Ethernet1"), "portDisabledLight");
}

TEST(PortDiagnostics, AModeIsRecordedOnlyWhenNotifiedAfterInitialisation) {
  PortChassis c;
  c.led("Ethernet1");
  c.led("Ethernet2");
  c.port("Ethernet1", true, linkUp);
  c.port("Ethernet2", true, linkUp);
  c.phy("PhyA", "Ethernet1", diagsModeLoopback);  // in diagnostics from before the start
  auto& sm = c.run();
  EXPECT_EQ(sm.diagsModeEntries().map().size(), 0u);
  EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight");

  c.phy("PhyB", "Ethernet2", diagsModePrbs);  // a new PHY, already in diagnostics
  EXPECT_TRUE(sm.phyStatus("PhyB"));
  EXPECT_EQ(sm.diagsModeEntries().map().size(), 0u);
  EXPECT_EQ(c.hw("Ethernet2"), "portLinkUpLight");

  c.phy("PhyA", "Ethernet1", diagsModePrbs);
  c.phy("PhyB", "Ethernet2", diagsModeLoopback);
  EXPECT_EQ(c.hw("Ethernet1"), "portDiagsLight");
  EXPECT_EQ(c.hw("Ethernet2"), "portDiagsLight");
}

TEST(PortDiagnostics, APhyLeavingTheDirectoryKeepsItsEntry) {
  PortChassis c;
  c.upPort("Ethernet1");
  auto phy = c.phy("PhyA", "Ethernet1");
  auto& sm = c.run();
  c.phy("PhyA", "Ethernet1", diagsModeLoopback);

  Qor::TraceCapture trace;
  c.phys->statusDel("PhyA");
  EXPECT_FALSE(sm.phyStatus("PhyA"));
  EXPECT_EQ(portTexts(trace), Strings{}) << "removal evaluates nothing";
  ASSERT_TRUE(sm.diagsMode("Ethernet1"));
  EXPECT_EQ(*sm.diagsMode("Ethernet1"), diagsModeLoopback);

  phy->diagsModeIs(diagsModeNone);  // no longer watched
  EXPECT_EQ(*sm.diagsMode("Ethernet1"), diagsModeLoopback);
  c.status("Ethernet1", linkDown);
  sm.doRescanLeds(devEthernet);
  EXPECT_EQ(c.hw("Ethernet1"), "portDiagsLight");
}

// The evaluation skips the mode collection while no mode but none went into it since it was last
// empty; a mode written there by any of its mutators is seen.
TEST(PortDiagnostics, AModeWrittenThroughAnyMutatorOfTheCollectionShows) {
  struct Case {
    char const* name;
    std::function<void(PolicyStateMachine&)> write;
    char const* shows;
  };
  Case const cases[] = {
      {"set", [](PolicyStateMachine& sm) { sm.diagsModeIs("Ethernet1", diagsModeLoopback); },
       "portDiagsLight"},
      {"created", [](PolicyStateMachine& sm) { sm.newDiagsMode("Ethernet1", diagsModePrbs); },
       "portDiagsLight"},
      {"set again after the collection emptied",
       [](PolicyStateMachine& sm) {
         sm.newDiagsMode("Ethernet2", diagsModeLoopback);
         sm.diagsModeDel("Ethernet2");
         sm.diagsModeIs("Ethernet1", diagsModeLoopback);
       },
       "portDiagsLight"},
      {"set, then another port's mode deleted",
       [](PolicyStateMachine& sm) {
         sm.newDiagsMode("Ethernet2", diagsModePrbs);
         sm.diagsModeIs("Ethernet1", diagsModeLoopback);
         sm.diagsModeDel("Ethernet2");
       },
       "portDiagsLight"},
      {"set, then every mode deleted",
       [](PolicyStateMachine& sm) {
         sm.diagsModeIs("Ethernet1", diagsModeLoopback);
         sm.diagsModeDelAll();
       },
       "portLinkUpLight"},
      {"set, then back to none",
       [](PolicyStateMachine& sm) {
         sm.diagsModeIs("Ethernet1", diagsModeLoopback);
         sm.diagsModeIs("Ethernet1", diagsModeNone);
       },
       "portLinkUpLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    auto& sm = c.run();
    k.write(sm);
    sm.handlePortLed("Ethernet1");
    EXPECT_EQ(c.entry("Ethernet1"), k.shows);
  }
}

// A PHY's next event writes the entry its last one wrote only while that entry is still the
// interface's: the PHY pointed elsewhere, or the entry deleted or replaced, sends the mode to the
// interface's entry of the moment.
TEST(PortDiagnostics, APhysNextModeGoesToTheEntryOfItsInterfaceOfTheMoment) {
  struct Case {
    char const* name;
    std::function<void(PortChassis&, PolicyStateMachine&, Hardware::Phy::PhyStatus&)> between;
    char const* to;                                 // the interface the second mode belongs to
    std::optional<Hardware::Phy::DiagsMode> first;  // what Ethernet1 keeps then
  };
  Case const cases[] = {
      {"nothing", [](PortChassis&, PolicyStateMachine&, Hardware::Phy::PhyStatus&) {}, "Ethernet1",
       std::nullopt},
      {"the PHY pointed at another interface",
       [](PortChassis& c, PolicyStateMachine&, Hardware::Phy::PhyStatus& phy) {
         phy.intfIs(c.portConfigDir->intfConfig(intf("Ethernet2")));
       },
       "Ethernet2", diagsModeLoopback},
      {"its entry deleted",
       [](PortChassis&, PolicyStateMachine& sm, Hardware::Phy::PhyStatus&) {
         sm.diagsModeDel("Ethernet1");
       },
       "Ethernet1", std::nullopt},
      {"every entry deleted",
       [](PortChassis&, PolicyStateMachine& sm, Hardware::Phy::PhyStatus&) {
         sm.diagsModeDelAll();
       },
       "Ethernet1", std::nullopt},
      {"its entry replaced",
       [](PortChassis&, PolicyStateMachine& sm, Hardware::Phy::PhyStatus&) {
         sm.newDiagsMode("Ethernet1", diagsModeNone);
       },
       "Ethernet1", std::nullopt},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    c.upPort("Ethernet2");
    auto phy = c.phy("PhyA", "Ethernet1");
    auto& sm = c.run();
    phy->diagsModeIs(diagsModeLoopback);
    k.between(c, sm, *phy);
    phy->diagsModeIs(diagsModePrbs);
    ASSERT_TRUE(sm.diagsMode(k.to));
    EXPECT_EQ(*sm.diagsMode(k.to), diagsModePrbs);
    EXPECT_EQ(c.entry(k.to), "portDiagsLight");
    if (k.first) {
      ASSERT_TRUE(sm.diagsMode("Ethernet1"));
      EXPECT_EQ(*sm.diagsMode("Ethernet1"), *k.first) << "the earlier interface's entry is kept";
    }
    // Back to none, through the same way: the LED shows its link again.
    phy->diagsModeIs(diagsModeNone);
    EXPECT_EQ(*sm.diagsMode(k.to), diagsModeNone);
    EXPECT_EQ(c.entry(k.to), "portLinkUpLight");
  }
}

// The PHY handler hands the evaluation the mode it has just recorded; a trace's sink that changes
// the recorded modes before the evaluation reads them is seen, so that the LED shows what the
// collection holds.
TEST(PortDiagnostics, AModeChangedByATraceSinkBeforeTheEvaluationShows) {
  struct Case {
    char const* name;
    DiagsMode from, to;  // the PHY's change
    std::function<void(PolicyStateMachine&)> sink;
    char const* shows;
  };
  Case const cases[] = {
      {"the recorded mode deleted", diagsModeNone, diagsModeLoopback,
       [](PolicyStateMachine& sm) { sm.diagsModeDel("Ethernet1"); }, "portLinkUpLight"},
      {"another mode recorded", diagsModeLoopback, diagsModeNone,
       [](PolicyStateMachine& sm) { sm.diagsModeIs("Ethernet1", diagsModePrbs); },
       "portDiagsLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    auto phy = c.phy("PhyA", "Ethernet1");
    auto& sm = c.run();
    phy->diagsModeIs(k.from);
    bool done = false;
    Lumivar::Test::TraceProbe probe("handlePortLed Ethernet1", [&] {
      if (!std::exchange(done, true)) k.sink(sm);
    });
    phy->diagsModeIs(k.to);
    EXPECT_EQ(probe.hits(), 1);
    EXPECT_EQ(c.entry("Ethernet1"), k.shows);
  }
}

TEST(PortDiagnostics, APhyWithoutInterfaceRecordsNothingAndWritesNoLed) {
  PortChassis c;
  c.upPort("Ethernet1");
  Qor::Ptr<Hardware::Phy::PhyStatus> orphan = new Hardware::Phy::PhyStatus("PhyB");
  c.phys->statusIs(orphan);
  auto& sm = c.run();
  ASSERT_TRUE(sm.phyStatus("PhyB"));

  Qor::TraceCapture trace;
  orphan->diagsModeIs(diagsModeLoopback);
  EXPECT_EQ(portTexts(trace), Strings{"handleDiagsMode PhyB diagsModeLoopback"});
  EXPECT_EQ(sm.diagsModeEntries().map().size(), 0u);
  EXPECT_EQ(c.entry("Ethernet1"), "portLinkUpLight");
  EXPECT_EQ(c.system->ledCount(), 1u);
}

// --- Objects replaced, re-announced and removed -------------------------------------------------

TEST(PortCollections, AReplacedObjectRunsItsHandlerOnceTheSameObjectNothing) {
  struct Case {
    char const* name;
    std::function<void(PortChassis&)> replace;
    std::function<void(PortChassis&)> reannounce;
    Strings traces;
    char const* shows;
  };
  Case const cases[] = {
      {"interface status",
       [](PortChassis& c) {
         Qor::Ptr<Interface::EthPhyIntfStatus> s =
             new Interface::EthPhyIntfStatus(intf("Ethernet1"));
         s->linkStatusIs(linkDown);
         c.portStatusDir->intfStatusIs(s);
       },
       [](PortChassis& c) {
         c.sm->portStatusIs(c.portStatusDir->intfStatus(intf("Ethernet1")));
         c.sm->reactorOfPortStatusDir()->onIntfStatus(intf("Ethernet1"));
         c.sm->reactorOfPortStatusDir()->onIntfStatusqorImmediate();
       },
       {"handleLinkStatus Ethernet1", "handlePortLed Ethernet1"},
       "portLinkDownLight"},
      {"interface config",
       [](PortChassis& c) {
         Qor::Ptr<Interface::EthPhyIntfConfig> k =
             new Interface::EthPhyIntfConfig(intf("Ethernet1"));
         k->enabledStateLocalIs(Interface::shutdown);
         c.portConfigDir->intfConfigIs(k);
       },
       [](PortChassis& c) {
         c.sm->portConfigIs(c.portConfigDir->intfConfig(intf("Ethernet1")));
         c.sm->reactorOfPortConfigDir()->onIntfConfig(intf("Ethernet1"));
         c.sm->reactorOfPortConfigDir()->onIntfConfigqorImmediate();
       },
       {"handlePortEnabled Ethernet1 0", "handlePortLed Ethernet1"},
       "portDisabledLight"},
      {"PHY status",
       [](PortChassis& c) {
         Qor::Ptr<Hardware::Phy::PhyStatus> p = new Hardware::Phy::PhyStatus("PhyA");
         p->intfIs(c.portConfigDir->intfConfig(intf("Ethernet1")));
         p->diagsModeIs(diagsModeLoopback);
         c.phys->statusIs(p);
       },
       [](PortChassis& c) {
         c.sm->phyStatusIs(c.phys->status("PhyA"));
         c.sm->reactorOfPhyStatusDir()->onStatus("PhyA");
         c.sm->reactorOfPhyStatusDir()->onStatusqorImmediate();
       },
       {"handleDiagsMode PhyA diagsModeLoopback", "handlePortLed Ethernet1"},
       "portDiagsLight"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.upPort("Ethernet1");
    c.phy("PhyA", "Ethernet1");
    auto& sm = c.run();
    auto const reactors = [&] {
      return Strings{std::to_string(sm.portConfigReactors().size()),
                     std::to_string(sm.portStatusReactors().size()),
                     std::to_string(sm.phyStatusReactors().size())};
    };
    Strings const one = {"1", "1", "1"};

    Qor::TraceCapture trace;
    k.replace(c);
    EXPECT_EQ(portTexts(trace), k.traces);
    EXPECT_EQ(c.hw("Ethernet1"), k.shows);
    EXPECT_EQ(reactors(), one);

    c.mark("Ethernet1");
    trace.clear();
    k.reannounce(c);
    EXPECT_EQ(portTexts(trace), Strings{});
    EXPECT_EQ(c.entry("Ethernet1"), "marker");
    EXPECT_EQ(reactors(), one);
  }
}

TEST(PortCollections, ARemovedInterfaceLosesItsReactorAndItsLedKeepsItsSetting) {
  struct Case {
    char const* name;
    std::function<void(PortChassis&)> remove;
    std::function<std::size_t(PolicyStateMachine&)> reactors;
    std::function<void(Interface::EthPhyIntfConfig&, Interface::EthPhyIntfStatus&)> changeRemoved;
  };
  Case const cases[] = {
      {"from the status directory",
       [](PortChassis& c) { c.portStatusDir->intfStatusDel(intf("Ethernet1")); },
       [](PolicyStateMachine& sm) { return sm.portStatusReactors().size(); },
       [](auto&, auto& status) { status.linkStatusIs(linkDown); }},
      {"from the config directory",
       [](PortChassis& c) { c.portConfigDir->intfConfigDel(intf("Ethernet1")); },
       [](PolicyStateMachine& sm) { return sm.portConfigReactors().size(); },
       [](auto& config, auto&) { config.enabledStateLocalIs(Interface::shutdown); }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.led("Ethernet1");
    auto config = c.config("Ethernet1", true);
    auto status = c.status("Ethernet1", linkUp);
    auto& sm = c.run();
    ASSERT_EQ(k.reactors(sm), 1u);

    Qor::TraceCapture trace;
    k.remove(c);
    EXPECT_EQ(k.reactors(sm), 0u);
    EXPECT_EQ(portTexts(trace), Strings{});
    EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight");

    // The removed object is no longer heard; the LED changes at its next evaluation.
    k.changeRemoved(*config, *status);
    EXPECT_EQ(portTexts(trace), Strings{});
    EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight");
    sm.doRescanLeds(devEthernet);
    EXPECT_EQ(c.hw("Ethernet1"), "offLight");
  }
}

TEST(PortCollections, ResynchronisationSetsEveryPresentObjectThenDeletesTheLost) {
  using Dir = Interface::AllEthPhyIntfStatusDir;
  // Loses Ethernet1 and Ethernet2, gains Ethernet5, and replaces the object of Ethernet3.
  auto change = [](Dir& dir) {
    dir.intfStatusDel(intf("Ethernet1"));
    dir.intfStatusDel(intf("Ethernet2"));
    for (char const* name : {"Ethernet3", "Ethernet5"}) {
      Qor::Ptr<Interface::EthPhyIntfStatus> s = new Interface::EthPhyIntfStatus(intf(name));
      s->linkStatusIs(linkDown);
      dir.intfStatusIs(s);
    }
  };
  struct Case {
    char const* name;
    std::function<void(PortChassis&)> resynchronise;
  };
  Case const cases[] = {
      {"whole-collection notification",
       [&](PortChassis& c) {
         c.sm->hasNotificationActiveIs(false);
         change(*c.portStatusDir);
         c.sm->hasNotificationActiveIs(true);
         c.sm->reactorOfPortStatusDir()->onIntfStatusqorImmediate();
       }},
      {"a new directory",
       [&](PortChassis& c) {
         Qor::Ptr<Dir> next = new Dir("all");
         for (auto it = c.portStatusDir->intfStatusMap().begin(); it; ++it)
           next->intfStatusIs(it->value());
         change(*next);
         c.sm->portStatusDirIs(next);
         c.portStatusDir = next;
       }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    char const* const names[] = {"Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4", "Ethernet5"};
    for (char const* name : names) c.led(name);
    for (int i = 0; i < 4; ++i) c.port(names[i], true, linkUp);
    auto& sm = c.run();
    auto* kept = sm.portStatusReactors().find(intf("Ethernet4"));
    auto* repointed = sm.portStatusReactors().find(intf("Ethernet3"));

    bool lostStillThere = false;
    Lumivar::Test::TraceProbe probe("handleLinkStatus Ethernet3", [&] {
      lostStillThere = sm.portStatus(intf("Ethernet1")) && sm.portStatus(intf("Ethernet2"));
    });
    k.resynchronise(c);
    EXPECT_EQ(probe.hits(), 1);
    EXPECT_TRUE(lostStillThere) << "every setter runs before the first deleter";
    EXPECT_EQ(portTexts(probe.capture()),
              (Strings{"handleLinkStatus Ethernet3", "handlePortLed Ethernet3"}))
        << "creating and deleting reactors evaluates nothing";

    EXPECT_EQ(sm.portStatusReactors().size(), 3u);
    EXPECT_FALSE(sm.portStatus(intf("Ethernet1")));
    EXPECT_FALSE(sm.portStatus(intf("Ethernet2")));
    EXPECT_EQ(sm.portStatusReactors().find(intf("Ethernet4")), kept);
    EXPECT_EQ(sm.portStatusReactors().find(intf("Ethernet3")), repointed);
    EXPECT_EQ(sm.portStatus(intf("Ethernet3")), c.portStatusDir->intfStatus(intf("Ethernet3")));
    ASSERT_TRUE(sm.portStatus(intf("Ethernet5")));
    Strings shown;
    for (char const* name : names) shown.push_back(c.hw(name));
    EXPECT_EQ(shown, (Strings{"portLinkUpLight", "portLinkUpLight", "portLinkDownLight",
                              "portLinkUpLight", "offLight"}));

    // The new reactor hears its object from now on.
    c.status("Ethernet5", linkDown);
    EXPECT_EQ(c.hw("Ethernet5"), "offLight") << "no config: the link does not matter";
    c.config("Ethernet5", true);
    sm.handlePortLed("Ethernet5");
    EXPECT_EQ(c.hw("Ethernet5"), "portLinkDownLight");
  }
}

TEST(PortCollections, AZombieStateMachineHearsNothingUntilItComesBack) {
  PortChassis c;
  c.upPort("Ethernet1");
  auto phy = c.phy("PhyA", "Ethernet1");
  auto& sm = c.run();
  auto status = c.portStatusDir->intfStatus(intf("Ethernet1"));
  auto config = c.portConfigDir->intfConfig(intf("Ethernet1"));

  sm.qorDoZombieReactors(true);
  Qor::TraceCapture trace;
  status->linkStatusIs(linkDown);
  config->enabledStateLocalIs(Interface::shutdown);
  phy->diagsModeIs(diagsModeLoopback);
  Qor::Ptr<Interface::EthPhyIntfStatus> replacement =
      new Interface::EthPhyIntfStatus(intf("Ethernet1"));
  c.portStatusDir->intfStatusIs(replacement);
  c.status("Ethernet2", linkUp);
  EXPECT_EQ(portTexts(trace), Strings{});
  EXPECT_EQ(sm.portStatus(intf("Ethernet1")), status) << "the directory reactor is silent too";
  EXPECT_FALSE(sm.portStatus(intf("Ethernet2")));
  EXPECT_EQ(sm.diagsModeEntries().map().size(), 0u);
  EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight");

  // Back again, the reactors hear the objects they watch; what changed meanwhile is not
  // caught up until it is announced again.
  sm.qorDoZombieReactors(false);
  phy->diagsModeIs(diagsModePrbs);
  EXPECT_EQ(portTexts(trace),
            (Strings{"handleDiagsMode PhyA diagsModePrbs", "handlePortLed Ethernet1"}));
  EXPECT_EQ(c.hw("Ethernet1"), "portDiagsLight");
  c.sm->reactorOfPortStatusDir()->onIntfStatusqorImmediate();
  EXPECT_EQ(sm.portStatus(intf("Ethernet1")), replacement);
  EXPECT_TRUE(sm.portStatus(intf("Ethernet2")));
}

// --- Evaluation without an entry or without an input -------------------------------------------

TEST(PortLed, AnLedWithoutSystemEntryReceivesNothing) {
  PortChassis c;
  c.upPort("Ethernet1");
  c.port("Ethernet9", true, linkUp);  // an interface whose LED is not in the inventory
  c.phy("Phy9", "Ethernet9");
  auto& sm = c.run();
  std::size_t const entries = c.system->ledCount();

  Qor::TraceCapture trace;
  c.status("Ethernet9", linkDown);
  c.config("Ethernet9", false);
  c.phy("Phy9", "Ethernet9", diagsModeLoopback);
  sm.handlePortLed("Ethernet9");
  EXPECT_EQ(portTexts(trace), (Strings{"handleLinkStatus Ethernet9", "handlePortLed Ethernet9",
                                       "handlePortEnabled Ethernet9 0", "handlePortLed Ethernet9",
                                       "handleDiagsMode Phy9 diagsModeLoopback",
                                       "handlePortLed Ethernet9", "handlePortLed Ethernet9"}));
  EXPECT_EQ(c.entry("Ethernet9"), "absent");
  EXPECT_EQ(c.hw("Ethernet9"), "absent");
  EXPECT_EQ(c.system->ledCount(), entries);
  EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight");
}

// A reactor may watch an object that its directory does not hold (given to the state machine
// directly, or heard by a PHY that refers to another object of the same interface): the
// evaluation reads the directories' objects all the same, never the one it heard.
TEST(PortLed, TheEvaluationReadsTheDirectoriesObjectsNotTheOneItHeard) {
  struct Case {
    char const* name;
    // Hears a change of an object of Ethernet1 that the directories do not hold.
    std::function<void(PortChassis&, PolicyStateMachine&)> hear;
  };
  // The directories' Ethernet1 is enabled and down; these objects say up, and shut down.
  auto const upStatus = [] {
    Qor::Ptr<Interface::EthPhyIntfStatus> s = new Interface::EthPhyIntfStatus(intf("Ethernet1"));
    s->linkStatusIs(linkUp);
    return s;
  };
  auto const shutConfig = [] {
    Qor::Ptr<Interface::EthPhyIntfConfig> c = new Interface::EthPhyIntfConfig(intf("Ethernet1"));
    c->enabledStateLocalIs(Interface::shutdown);
    return c;
  };
  Case const cases[] = {
      {"a status given directly",
       [&](PortChassis&, PolicyStateMachine& sm) {
         auto s = upStatus();
         sm.portStatusIs(s);
         s->linkStatusIs(linkDown);
         s->linkStatusIs(linkUp);
       }},
      {"a config given directly",
       [&](PortChassis&, PolicyStateMachine& sm) {
         auto c = shutConfig();
         sm.portConfigIs(c);
         c->enabledStateLocalIs(Interface::enabled);
         c->enabledStateLocalIs(Interface::shutdown);
       }},
      {"a PHY on another config of the interface",
       [&](PortChassis& c, PolicyStateMachine&) {
         auto phy = c.phy("PhyA", "Ethernet1", diagsModeLoopback);
         phy->intfIs(shutConfig());
         phy->diagsModeIs(diagsModeNone);
       }},
      {"a PHY on the interface's status",
       [&](PortChassis& c, PolicyStateMachine&) {
         auto phy = c.phy("PhyA", "Ethernet1", diagsModeLoopback);
         phy->intfIs(c.portStatusDir->intfStatus(intf("Ethernet1")));
         phy->diagsModeIs(diagsModeNone);
       }},
  };
  // Traced, the last evaluation is seen to run; untraced, the handlers hand it what they hold
  // (the PHY's handler its interface only then).
  for (bool const traced : {true, false}) {
    for (auto const& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (traced ? ", traced" : ", untraced"));
      PortChassis c;
      c.led("Ethernet1");
      c.port("Ethernet1", true, linkDown);
      auto& sm = c.run();
      c.mark("Ethernet1");
      std::optional<Qor::TraceCapture> trace;
      if (traced) trace.emplace();
      k.hear(c, sm);
      if (traced) {
        ASSERT_FALSE(portTexts(*trace).empty());
        EXPECT_EQ(portTexts(*trace).back(), "handlePortLed Ethernet1");
      }
      EXPECT_EQ(c.entry("Ethernet1"), "portLinkDownLight");
    }
  }
}

// The state machine relies on its directory inputs; without one the port shows what it shows
// for an interface that is not there.
TEST(PortLed, AMissingDirectoryInputCountsAsAMissingInterface) {
  struct Case {
    char const* name;
    std::function<void(PolicyStateMachine&)> dropInput;
  };
  Case const cases[] = {
      {"config directory", [](PolicyStateMachine& sm) { sm.portConfigDirIs(nullptr); }},
      {"status directory", [](PolicyStateMachine& sm) { sm.portStatusDirIs(nullptr); }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    PortChassis c;
    c.led("Ethernet1");
    c.led("Ethernet2");
    c.port("Ethernet1", true, linkUp);
    c.port("Ethernet2", true, linkUp);
    c.phy("Phy2", "Ethernet2");
    auto& sm = c.run();
    k.dropInput(sm);
    EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight") << "dropping an input evaluates nothing";

    sm.handlePortLed("Ethernet1");
    EXPECT_EQ(c.hw("Ethernet1"), "offLight");
    c.port("Ethernet2", false, linkDown);  // the entry reactors are still there
    EXPECT_EQ(c.hw("Ethernet2"), "offLight");
    c.phy("Phy2", "Ethernet2", diagsModePrbs);
    EXPECT_EQ(c.hw("Ethernet2"), "portDiagsLight");

    // Given back, the input finds its reactors watching the same objects: nothing runs.
    Qor::TraceCapture trace;
    sm.portConfigDirIs(c.portConfigDir);
    sm.portStatusDirIs(c.portStatusDir);
    EXPECT_EQ(portTexts(trace), Strings{});
    EXPECT_EQ(sm.portConfigReactors().size(), 2u);
    EXPECT_EQ(sm.portStatusReactors().size(), 2u);
    sm.handlePortLed("Ethernet1");
    EXPECT_EQ(c.hw("Ethernet1"), "portLinkUpLight");
  }
}

}  // namespace
}  // namespace Lumivar
