/*
 * Checks that the system set's entries follow the LED inventory: an LED that arrives gets an entry
 * and its class handler, and one that leaves loses its entry. Changes reach the state machine as a
 * notification naming one LED, through doRescanLeds(mask), which visits inventory LEDs of the
 * masked classes, or through handleLedHwConfig() without a name, which scans the set's own
 * entries. The tests read the traces of these visits to learn what ran and in what order. Later
 * tests use a TraceProbe to change the inventory, the set or the cell identity in the middle of a
 * walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/host/Cell.h"
#include "platform/qor/Trace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace {

using Lumivar::Test::Chassis;
using Lumivar::Test::TraceProbe;

// How often each LED was found in the inventory by handleLedHwConfig(name).
std::map<std::string, int> added(Qor::TraceCapture const& trace) {
  // Only the trace of an LED that was found counts: "handleLedHwConfig added led: Status3" adds
  // one to Status3, while a plain visit or a deleted LED adds nothing.
  std::string const prefix = "handleLedHwConfig added led: ";
  std::map<std::string, int> out;
  for (auto const& t : trace.texts(9))
    if (t.starts_with(prefix)) ++out[t.substr(prefix.size())];
  return out;
}

std::vector<std::string> inventoryOrder(Chassis const& c) {
  std::vector<std::string> out;
  for (auto it = c.ledHw->ledsMap().begin(); it; ++it) out.push_back(it->fwkKey().stringValue());
  return out;
}

std::vector<std::string> entryOrder(Chassis const& c) {
  std::vector<std::string> out;
  for (auto it = c.system->ledMap().begin(); it; ++it) out.push_back(it->fwkKey().stringValue());
  return out;
}

// Every inventory LED of a known class has an entry, and no entry outlives its LED.
void expectEntriesFollowInventory(Chassis const& c) {
  // A key can stay in the inventory while holding no LED, so the key alone proves nothing. LEDs of
  // class 0 are left out, since a rescan by class does not reach them to make an entry.
  for (auto const& led : inventoryOrder(c)) {
    if (c.ledHw->leds(led) && Lumivar::ledToDevice(led)) {
      EXPECT_TRUE(c.system->ledHas(led)) << led;
    }
  }
  for (auto const& led : entryOrder(c)) EXPECT_TRUE(c.ledHw->leds(led)) << led;
}

TEST(LedInventory, NewLedGetsAnOffLightEntryBeforeItsClassHandlerRuns) {
  struct Case {
    char const* led;
    char const* handlerTrace;
  };
  Case const cases[] = {
      {"Ethernet7", "handlePortLed Ethernet7"},
      {"FanTray1", "handleFanTrayLed FanTray1"},
      {"PowerSupply1", "handlePowerLed PowerSupply1"},
      {"Linecard3", "handleCardLed Linecard3"},
      {"Fabric3", "handleCardLed Fabric3"},
      {"Active1", "handleLocalSupeLed Active1"},
      {"Active2", "handleRemoteSupeLed Active2"},
  };
  std::vector<std::string> const handlers = {"handlePortLed",      "handleFanTrayLed",
                                             "handlePowerLed",     "handleCardLed",
                                             "handleLocalSupeLed", "handleRemoteSupeLed"};
  // With identity 1, Active1 goes to the local handler and Active2 to the remote one.
  Cell::cellIdIs(1);
  for (auto const& k : cases) {
    SCOPED_TRACE(k.led);
    Chassis c;
    c.start();
    Qor::TraceCapture trace("Lumivar");
    std::optional<Led::LightSetting> entryAtHandler;
    // Runs while the handler's trace is being emitted, so it reads the entry as the handler finds
    // it. The optional stays empty if the handler never runs, and the comparison with offLight
    // then fails.
    TraceProbe probe(k.handlerTrace, [&] { entryAtHandler = c.entry(k.led); });
    c.led(k.led);

    EXPECT_EQ(probe.hits(), 1);
    EXPECT_EQ(entryAtHandler, Lumivar::offLight);
    auto texts = trace.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], std::string("handleLedHwConfig ") + k.led);
    EXPECT_EQ(texts[1], std::string("handleLedHwConfig added led: ") + k.led);
    // No other class's handler.
    for (auto const& t : texts) {
      for (auto const& h : handlers) {
        if (t.starts_with(h + " ")) {
          EXPECT_EQ(t, k.handlerTrace);
        }
      }
    }
    EXPECT_NE(c.showsName(k.led), "default");  // displayed
  }
}

TEST(LedInventory, LedOfNoClassKeepsOffLightIsReportedAndNeverRescanned) {
  Chassis c;
  c.led("Status1");
  c.start();
  Qor::TraceCapture trace("Lumivar");
  c.led("Beacon");

  EXPECT_EQ(c.entry("Beacon"), Lumivar::offLight);
  EXPECT_EQ(c.shows("Beacon"), Lumivar::offLight);
  // The order shows the nesting: making the entry in the set notifies the state machine, which
  // displays the LED before the visit goes on to look for a class handler.
  EXPECT_EQ(trace.texts(), (std::vector<std::string>{
                               "handleLedHwConfig Beacon",
                               "handleLedHwConfig added led: Beacon",
                               "handleLed Beacon",  // the new entry is displayed
                               "LED Beacon has unsupported type 0",
                           }));
  EXPECT_EQ(trace.texts(0), std::vector<std::string>{"LED Beacon has unsupported type 0"});

  trace.clear();
  // devAll is 65535, yet the class of Beacon is 0 and 0 & 65535 is 0, so even the full mask leaves
  // it out.
  c.sm->doRescanLeds(Lumivar::devAll);
  EXPECT_FALSE(trace.contains("handleLedHwConfig Beacon"));
  EXPECT_TRUE(trace.contains("handleLedHwConfig Status1"));

  // The scan of the set visits it, and reports it again.
  trace.clear();
  c.sm->handleLedHwConfig();
  EXPECT_EQ(trace.count("LED Beacon has unsupported type 0"), 1u);
  EXPECT_EQ(c.entry("Beacon"), Lumivar::offLight);
}

TEST(LedInventory, ExistingEntryKeepsItsSetting) {
  Chassis c;
  c.led("Lamp1");
  c.start();
  c.led("Lamp2");
  // A visit makes an entry only when one is missing. Lamp2 has no class, so no handler would hide
  // an entry that was reset to offLight.
  c.system->ledIs("Lamp2", Lumivar::statusAlarmLight);
  c.sm->handleLedHwConfig("Lamp2");
  c.sm->handleLedHwConfig();
  EXPECT_EQ(c.entryName("Lamp2"), "statusAlarmLight");
  EXPECT_EQ(c.showsName("Lamp2"), "statusAlarmLight");
}

TEST(LedInventory, EntryOfAnLedThatLeftTheInventoryIsDeleted) {
  struct Case {
    char const* name;
    void (*remove)(Chassis&);
    std::vector<std::string> gone;
  };
  Case const cases[] = {
      {"notified by name", [](Chassis& c) { c.ledDel("Status1"); }, {"Status1"}},
      {"entry holding no LED",
       [](Chassis& c) { c.ledHw->ledsIs(Qor::Name("Status1"), nullptr); },
       {"Status1"}},
      {"whole inventory emptied",
       [](Chassis& c) { c.ledHw->ledsDelAll(); },
       {"Status1", "Ethernet1", "Beacon"}},
      {"missed notification, next full scan",
       [](Chassis& c) {
         // The removal goes unheard, so the stale entry stays until the scan of the set finds that
         // its LED is gone.
         c.sm->hasNotificationActiveIs(false);
         c.ledDel("Ethernet1");
         c.sm->hasNotificationActiveIs(true);
         c.sm->handleLedHwConfig();
       },
       {"Ethernet1"}},
      {"inventory replaced",
       [](Chassis& c) {
         Qor::Ptr<Hardware::Led::LedSystemConfigDir> other =
             new Hardware::Led::LedSystemConfigDir("config");
         // The new inventory shares the Beacon object, so Beacon keeps its entry while the other
         // two lose theirs.
         other->ledsIs(c.ledHw->leds("Beacon"));
         c.ledHw = other;
         c.sm->ledHwConfigsIs(other);
       },
       {"Status1", "Ethernet1"}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Chassis c;
    c.led("Status1");
    c.led("Ethernet1");
    c.start();
    // Added after start(), so its notification makes the entry that the emptied inventory must
    // then remove.
    c.led("Beacon");
    Qor::TraceCapture trace("Lumivar");
    k.remove(c);
    for (auto const& led : k.gone) {
      EXPECT_EQ(c.entryName(led), "absent") << led;
      EXPECT_EQ(trace.count("handleLedHwConfig deleted led: " + led), 1u) << led;
    }
    expectEntriesFollowInventory(c);
  }
}

TEST(LedInventory, EntriesOfLedsGoneBeforeInitialisationAreDeletedByIt) {
  Chassis c;
  c.led("Status1");
  // An entry with no LED behind it and no removal to announce it; initialisation has to look
  // through the set to find it.
  c.system->ledIs("Stale1", Led::LightSetting{});
  c.start();
  EXPECT_EQ(c.entryName("Stale1"), "absent");
  EXPECT_NE(c.entryName("Status1"), "absent");
}

TEST(LedInventory, RescanVisitsTheLedsOfItsMask) {
  struct Case {
    char const* name;
    std::uint16_t mask;
    std::set<std::string> visited;
  };
  // A mask selects an LED when it shares a bit with the LED's class. Names without a number still
  // have a class, and MultiFan has its own bit, so the mask of ports and fans takes Fan1 but not
  // MultiFan.
  Case const cases[] = {
      {"status", Lumivar::devStatus, {"Status1", "Status", "Status22"}},
      {"none", 0, {}},
      {"ports and fans", Lumivar::devEthernet | Lumivar::devFan, {"Ethernet1", "Fan1"}},
      {"all", Lumivar::devAll, {"Status1", "Status", "Status22", "Ethernet1", "Fan1", "MultiFan"}},
  };
  Chassis c;
  for (char const* led : {"Status1", "Status", "Status22", "Ethernet1", "Fan1", "MultiFan"})
    c.led(led);
  c.start();
  c.led("Beacon");
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Qor::TraceCapture trace("Lumivar");
    c.sm->doRescanLeds(k.mask);
    ASSERT_FALSE(trace.texts().empty());
    EXPECT_EQ(trace.texts().front(), "doRescanLeds " + std::to_string(k.mask));
    std::set<std::string> visited;
    for (auto const& [led, n] : added(trace)) {
      EXPECT_EQ(n, 1) << led;
      visited.insert(led);
    }
    EXPECT_EQ(visited, k.visited);
    if (k.mask == 0) {
      EXPECT_EQ(trace.texts().size(), 1u);
    }
  }
}

TEST(LedInventory, NothingBeforeInitialisation) {
  Chassis c;
  c.led("Status1");
  c.led("Lamp1");
  c.build();
  Qor::TraceCapture trace("Lumivar");
  c.led("Ethernet2");
  c.ledDel("Lamp1");
  c.sm->handleLedHwConfig("Status1");
  c.sm->handleLedHwConfig();
  c.sm->doRescanLeds(Lumivar::devAll);

  EXPECT_EQ(c.system->ledCount(), 0u);
  EXPECT_EQ(c.showsName("Status1"), "default");
  EXPECT_EQ(c.showsName("Ethernet2"), "default");
  EXPECT_EQ(trace.texts(),
            std::vector<std::string>{"doRescanLeds 65535"});  // only the rescan traces
}

// The agent always supplies an inventory; without one the inventory handlers do nothing.
TEST(LedInventory, WithoutAnInventoryNothingChanges) {
  Chassis c;
  // With no inventory to compare against, nothing shows that this LED is gone, so its entry must
  // survive the scans.
  c.system->ledIs("Lamp1", Led::LightSetting{});
  c.ledHw = nullptr;
  c.start();
  c.sm->handleLedHwConfig("Status1");
  c.sm->handleLedHwConfig();
  c.sm->doRescanLeds(Lumivar::devAll);
  c.sm->doDisplayLed("Lamp1");
  c.sm->doDisplayAllLeds();
  EXPECT_EQ(entryOrder(c), std::vector<std::string>{"Lamp1"});

  // An inventory given later is followed from then on.
  c.ledHw = new Hardware::Led::LedSystemConfigDir("config");
  c.led("Lamp2");
  // Giving the inventory triggers a scan: Lamp1 is not in it, so the entry that survived so far is
  // now deleted.
  c.sm->ledHwConfigsIs(c.ledHw);
  EXPECT_EQ(c.entryName("Lamp1"), "absent");
  c.led("Status1");
  EXPECT_TRUE(c.entry("Status1"));
}

TEST(LedInventory, WithoutASystemSetNothingIsWritten) {
  Chassis c;
  c.led("Lamp1");
  c.system = nullptr;
  c.start();
  c.led("Beacon");
  c.sm->handleLedHwConfig("Lamp1");
  c.sm->handleLedHwConfig();
  EXPECT_EQ(c.shows("Beacon"), Led::LightSetting{});
  EXPECT_EQ(c.shows("Lamp1"), Led::LightSetting{});
}

// The scans go on correctly while the inventory and the set change behind and ahead of them,
// in a small inventory and in one large enough for a change far ahead of the cursor.
constexpr int kLargeInventory = 200;

struct WalkCase {
  char const* name;
  int leds;
  std::uint16_t mask;  // the rescan's: one class walks the class index, more the inventory
};
// Status LEDs match both masks, so the same changes run through each kind of walk; 8 LEDs keep the
// changes near the cursor.
WalkCase const kWalks[] = {
    {"one class", 8, Lumivar::devStatus},
    {"every class", 8, Lumivar::devAll},
    {"every class, large inventory", kLargeInventory, Lumivar::devAll},
};

// LEDs of `order` after position `from`: the next one, one a little further, and one far
// ahead when the inventory is large enough.
std::set<std::string> aheadOf(std::vector<std::string> const& order, std::size_t from) {
  std::set<std::string> out;
  // From position 1 of 8 LEDs this gives positions 2, 4 and 6, as 151 is past the end; of 200 LEDs
  // it gives 151 too.
  for (std::size_t d : {1, 3, 5, 150})
    if (from + d < order.size()) out.insert(order[from + d]);
  return out;
}

TEST(LedInventory, RescanSurvivesTheInventoryChangingUnderIt) {
  for (WalkCase const& walk : kWalks) {
    SCOPED_TRACE(walk.name);
    Chassis c;
    for (int i = 1; i <= walk.leds; ++i) c.led("Status" + std::to_string(i));
    c.start();
    auto const order = inventoryOrder(c);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(walk.leds));
    std::string const self = order[1], behind = order[0];
    std::set<std::string> const ahead = aheadOf(order, 1);
    std::string const added = "Status" + std::to_string(walk.leds + 1);

    Qor::TraceCapture trace("Lumivar");
    bool done = false;
    TraceProbe probe("handleLedHwConfig " + self, [&] {
      if (done) return;
      // Set before the changes: deleting self notifies the state machine, whose visit emits the
      // same trace and runs this probe again.
      done = true;
      c.ledDel(self);
      for (auto const& led : ahead) c.ledDel(led);
      c.ledDel(behind);
      c.led(added);
    });
    c.sm->doRescanLeds(walk.mask);

    auto seen = ::added(trace);
    // self was deleted during the trace that opens its visit, before the lookup, so it is not
    // found.
    EXPECT_EQ(seen.count(self), 0u);
    EXPECT_EQ(seen[behind], 1);
    // Indexing with [] yields 0 for an LED with no trace. Those deleted ahead must not be found,
    // and each survivor exactly once.
    for (std::size_t i = 2; i < order.size(); ++i) {
      EXPECT_EQ(seen[order[i]], ahead.count(order[i]) ? 0 : 1) << order[i];
    }
    // The notification accounts for one visit; the walk may reach the new LED as well, depending
    // on where it lands in the inventory.
    EXPECT_GE(seen[added], 1);
    expectEntriesFollowInventory(c);
  }
}

TEST(LedInventory, SetScanSurvivesEntriesDeletedAndAddedUnderIt) {
  for (int leds : {8, kLargeInventory}) {
    SCOPED_TRACE(std::to_string(leds) + " LEDs");
    Chassis c;
    for (int i = 1; i <= leds; ++i) c.led("Status" + std::to_string(i));
    c.start();
    auto const order = entryOrder(c);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(leds));
    std::string const self = order[2];
    std::set<std::string> const ahead = aheadOf(order, 2);

    Qor::TraceCapture trace("Lumivar");
    bool done = false;
    TraceProbe probe("handleLedHwConfig " + self, [&] {
      if (done) return;
      done = true;
      for (auto const& led : ahead) c.ledDel(led);  // their entries go at once
      c.led("Status" + std::to_string(leds + 1));
      c.led("Status" + std::to_string(leds + 2));
    });
    c.sm->handleLedHwConfig();

    auto seen = added(trace);
    // self is not deleted here, so only the LEDs ahead are missing, and new entries must not make
    // the scan repeat an old one.
    for (auto const& led : order) {
      EXPECT_EQ(seen[led], ahead.count(led) ? 0 : 1) << led;
    }
    expectEntriesFollowInventory(c);
    // With 8 LEDs three entries go and two come, 8 - 3 + 2 = 7; with 200 LEDs four go, which
    // leaves 198.
    EXPECT_EQ(c.system->ledCount(), order.size() - ahead.size() + 2);
  }
}

// A walk's visit takes what the walk has just found (the LED's inventory entry, its class, that
// the set holds it), and a handler the LED's set entry; a trace's sink that changes one of them
// before it is used is seen as a visit of its own would see it.
TEST(LedInventory, WalkVisitsSeeWhatATraceSinkChangedBeforeThem) {
  struct Case {
    char const* name;
    std::function<void(Chassis&)> walk;
    char const* at;  // the trace whose sink makes the change
    std::function<void(Chassis&)> during;
    std::function<void(Chassis const&, Qor::TraceCapture const&)> expect;
  };
  auto const rescan = [](Chassis& c) { c.sm->doRescanLeds(Lumivar::devAll); };
  auto const setScan = [](Chassis& c) { c.sm->handleLedHwConfig(); };
  Case const cases[] = {
      {"the LED leaves the inventory", rescan, "handleLedHwConfig Ethernet2",
       [](Chassis& c) { c.ledDel("Ethernet2"); },
       [](Chassis const& c, Qor::TraceCapture const& trace) {
         // The removal's own nested visit deletes the entry; the outer visit must then drop the
         // LED instead of passing it to the port handler.
         EXPECT_TRUE(trace.contains("handleLedHwConfig deleted led: Ethernet2"));
         EXPECT_FALSE(trace.contains("handlePortLed Ethernet2"));
         EXPECT_FALSE(c.entry("Ethernet2"));
       }},
      {"the cell identity changes", rescan, "handleLedHwConfig added led: Active1",
       [](Chassis&) { Cell::cellIdIs(2); },
       [](Chassis const&, Qor::TraceCapture const& trace) {
         // Active1 was local under identity 1; its class must be worked out after the trace, so
         // that the handler follows identity 2.
         EXPECT_TRUE(trace.contains("handleRemoteSupeLed Active1"));
         EXPECT_FALSE(trace.contains("handleLocalSupeLed Active1"));
       }},
      {"the set entry is deleted", setScan, "handleLedHwConfig added led: Ethernet3",
       [](Chassis& c) { c.system->ledDel("Ethernet3"); },
       [](Chassis const& c, Qor::TraceCapture const& trace) {
         EXPECT_TRUE(trace.contains("handlePortLed Ethernet3"));
         EXPECT_TRUE(c.entry("Ethernet3"));  // made again, then written by the port handler
       }},
      {"the inventory is replaced by one at the same version", rescan,
       "handleLedHwConfig Ethernet2",
       [](Chassis& c) {
         // Only its identity tells the new inventory from the walked one.
         Qor::Ptr<Hardware::Led::LedSystemConfigDir> other =
             new Hardware::Led::LedSystemConfigDir("config");
         // Same LED objects but no Ethernet2, so a walk that mistook this inventory for the walked
         // one would still handle Ethernet2.
         for (char const* led : {"Ethernet1", "Ethernet3", "Active1"})
           other->ledsIs(c.ledHw->leds(led));
         Qor::Name const pad("Pad");
         // Adding and removing an empty Pad key raises the version without bringing in an LED,
         // until it has caught up.
         while (other->ledsMap().version() < c.ledHw->ledsMap().version()) {
           if (other->ledsHas(pad)) {
             other->ledsDel(pad);
           } else {
             other->ledsIs(pad, nullptr);
           }
         }
         ASSERT_EQ(other->ledsMap().version(), c.ledHw->ledsMap().version());
         c.ledHw = other;
         c.sm->ledHwConfigsIs(other);
       },
       [](Chassis const& c, Qor::TraceCapture const& trace) {
         EXPECT_FALSE(trace.contains("handlePortLed Ethernet2"));
         EXPECT_FALSE(c.entry("Ethernet2"));
       }},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    // An earlier case may have left the identity at 2, which would make Active1 remote from the
    // start.
    Cell::cellIdIs(1);
    Chassis c;
    for (char const* led : {"Ethernet1", "Ethernet2", "Ethernet3", "Active1"}) c.led(led);
    c.start();
    Qor::TraceCapture trace("Lumivar");
    bool done = false;
    TraceProbe probe(k.at, [&] {
      if (done) return;
      done = true;
      k.during(c);
    });
    k.walk(c);
    EXPECT_TRUE(done);
    k.expect(c, trace);
  }
  // The identity is global and outlives the chassis, so it is put back for later tests.
  Cell::cellIdIs(1);
}

}  // namespace
