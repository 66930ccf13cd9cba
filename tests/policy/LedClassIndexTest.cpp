#include "policy/LedClassIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/Cell.h"
#include "platform/qor/Trace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "tests/support/Chassis.h"

namespace {

using Lumivar::LedClassIndex;
using Lumivar::Test::Chassis;
using Lumivar::Test::TraceProbe;
using Inventory = Hardware::Led::LedSystemConfigDir;

// Every class bit the agent knows.
std::vector<std::uint16_t> const kClasses = {Lumivar::devEthernet,
                                             Lumivar::devFan,
                                             Lumivar::devPowerSupply,
                                             Lumivar::devStatus,
                                             Lumivar::devActiveLocal,
                                             Lumivar::devMultiFan,
                                             Lumivar::devCard,
                                             Lumivar::devMultiLineCard,
                                             Lumivar::devMultiFabricCard,
                                             Lumivar::devMultiPowerSupply,
                                             Lumivar::devActiveRemote};

// A few LEDs of every class, and some of none.
std::vector<std::string> mixedLeds() {
  std::vector<std::string> out;
  for (int i = 1; i <= 6; ++i) {
    std::string const n = std::to_string(i);
    for (char const* prefix :
         {"Ethernet", "FanTray", "PowerSupply", "Status", "Active", "Linecard", "Fabric",
          "MultiFan", "MultiLineCard", "MultiFabricCard", "MultiPowerSupply", "Lamp"}) {
      out.push_back(prefix + n);
    }
  }
  return out;
}

// The full walk of the inventory filtered by one class: the order the index must give.
std::vector<std::string> inventoryOrder(Inventory const& inventory, std::uint16_t devClass) {
  std::vector<std::string> out;
  for (auto it = inventory.ledsMap().begin(); it; ++it) {
    if (Lumivar::ledToDevice(it->fwkKey()) == devClass) out.push_back(it->fwkKey().stringValue());
  }
  return out;
}

std::vector<std::string> indexOrder(LedClassIndex const& index, std::uint16_t devClass) {
  std::vector<std::string> out;
  for (auto it = index.leds(devClass).begin(); it; ++it) out.push_back(it->fwkKey().stringValue());
  return out;
}

void expectSameOrder(LedClassIndex const& index, Inventory const& inventory) {
  for (auto devClass : kClasses) {
    SCOPED_TRACE(devClass);
    if (!LedClassIndex::indexes(devClass)) {
      EXPECT_TRUE(index.leds(devClass).empty());
      continue;
    }
    EXPECT_EQ(indexOrder(index, devClass), inventoryOrder(inventory, devClass));
  }
}

TEST(LedClassIndex, IndexesEveryClassButThePorts) {
  for (auto devClass : kClasses) {
    EXPECT_EQ(LedClassIndex::indexes(devClass), devClass != Lumivar::devEthernet) << devClass;
  }
  for (std::uint16_t mask : {0, 2048, 0x8000, Lumivar::devStatus | Lumivar::devFan, 0xffff}) {
    EXPECT_FALSE(LedClassIndex::indexes(mask)) << mask;
  }
}

// Each class in the inventory's order, after a build, after every change it is told of, and
// after changes it is not told of.
TEST(LedClassIndex, KeepsTheInventoryOrderOfEachClassThroughChanges) {
  Cell::cellIdIs(1);
  Qor::Ptr<Inventory> inventory = new Inventory("config");
  for (auto const& led : mixedLeds()) inventory->ledsIs(new Hardware::Led::LedConfig(led));
  LedClassIndex index;
  index.sync(*inventory);
  expectSameOrder(index, *inventory);

  struct Case {
    char const* name;
    std::function<void()> change;  // of the inventory
    bool told;                     // whether the index hears of each change as it happens
  };
  bool tell = false;
  auto add = [&](std::string const& led) {
    inventory->ledsIs(new Hardware::Led::LedConfig(led));
    if (tell) index.ledChanged(*inventory, led);
  };
  auto del = [&](std::string const& led) {
    inventory->ledsDel(led);
    if (tell) index.ledChanged(*inventory, led);
  };
  Case const cases[] = {
      {"added", [&] { add("Status17"); }, true},
      {"removed", [&] { del("Status3"); }, true},
      {"replaced", [&] { add("PowerSupply2"); }, true},
      {"held empty",
       [&] {
         inventory->ledsIs("Fabric9", nullptr);
         index.ledChanged(*inventory, "Fabric9");
       },
       true},
      {"several added and removed",
       [&] {
         for (int i = 20; i < 40; ++i) add("FanTray" + std::to_string(i));
         for (int i = 1; i <= 6; ++i) del("Active" + std::to_string(i));
       },
       true},
      {"not told",
       [&] {
         add("MultiFan9");
         del("Linecard2");
       },
       false},
      {"cleared, not told", [&] { inventory->ledsDelAll(); }, false},
      {"refilled",
       [&] {
         for (auto const& led : mixedLeds()) add(led);
       },
       true},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    tell = k.told;
    k.change();
    // Told of every change as it happened, the index agrees without a sync.
    if (k.told) expectSameOrder(index, *inventory);
    index.sync(*inventory);
    expectSameOrder(index, *inventory);
  }
}

// A notification that arrives after a second change, or for another inventory, is not taken
// for the only change: the next sync starts again from the inventory.
TEST(LedClassIndex, ChangesOutOfStepLeadToARebuild) {
  Cell::cellIdIs(1);
  Qor::Ptr<Inventory> inventory = new Inventory("config");
  Qor::Ptr<Inventory> other = new Inventory("other");
  for (auto const& led : mixedLeds()) inventory->ledsIs(new Hardware::Led::LedConfig(led));
  other->ledsIs(new Hardware::Led::LedConfig("Status5"));
  LedClassIndex index;
  index.sync(*inventory);

  inventory->ledsIs(new Hardware::Led::LedConfig("Status9"));
  inventory->ledsDel("Status1");
  index.ledChanged(*inventory, "Status1");  // two changes, one heard of
  index.ledChanged(*other, "Status5");
  index.sync(*inventory);
  expectSameOrder(index, *inventory);

  index.sync(*other);
  expectSameOrder(index, *other);
  index.clear();
  EXPECT_TRUE(index.leds(Lumivar::devStatus).empty());
  index.sync(*inventory);
  expectSameOrder(index, *inventory);
}

// The Active classes depend on this cell's identifier.
TEST(LedClassIndex, FollowsTheCellIdentity) {
  Qor::Ptr<Inventory> inventory = new Inventory("config");
  for (auto const& led : mixedLeds()) inventory->ledsIs(new Hardware::Led::LedConfig(led));
  LedClassIndex index;
  for (std::uint16_t cell : {1, 4, 1}) {
    SCOPED_TRACE(cell);
    Cell::cellIdIs(cell);
    index.sync(*inventory);
    EXPECT_EQ(indexOrder(index, Lumivar::devActiveLocal),
              std::vector<std::string>{"Active" + std::to_string(cell)});
    expectSameOrder(index, *inventory);
  }
  Cell::cellIdIs(1);
}

// --- Through the state machine ---------------------------------------------------------------

// The LEDs that handleLedHwConfig(name) was called for, in order.
std::vector<std::string> visits(Qor::TraceCapture const& trace) {
  std::string const prefix = "handleLedHwConfig ";
  std::vector<std::string> out;
  for (auto const& t : trace.texts(9)) {
    if (t.starts_with(prefix) && t.find(' ', prefix.size()) == std::string::npos)
      out.push_back(t.substr(prefix.size()));
  }
  return out;
}

// The set's entries and what each shows.
// Everything the handlers traced, the rescan's own trace left out (the full scan has none).
std::vector<std::string> handlerTraces(Qor::TraceCapture const& trace) {
  std::vector<std::string> out;
  for (auto const& t : trace.texts(9))
    if (!t.starts_with("doRescanLeds ")) out.push_back(t);
  return out;
}

std::vector<std::string> entries(Chassis const& c) {
  std::vector<std::string> out;
  for (auto it = c.system->ledMap().begin(); it; ++it) {
    out.push_back(it->fwkKey().stringValue() + "=" + Lumivar::Test::paletteName(it->value()));
  }
  return out;
}

// The rescan as a walk of the whole inventory filtered by class: the behaviour to keep.
void fullScan(Chassis& c, std::uint16_t devType) {
  Qor::Ptr<Inventory const> inventory = c.ledHw;
  for (auto it = inventory->ledsMap().begin(); it; ++it) {
    Qor::Name const& name = it->fwkKey();
    if (Lumivar::ledToDevice(name) & devType) c.sm->handleLedHwConfig(name);
  }
}

void rescanEveryClass(Chassis& c) {
  for (std::uint16_t devType : kClasses) c.sm->doRescanLeds(devType);
}

std::vector<Qor::String8> setKeys(Chassis const& c) {
  std::vector<Qor::String8> out;
  for (auto it = c.system->ledMap().begin(); it; ++it) out.push_back(it->fwkKey());
  return out;
}

// One rescan of every class, the state machine's against the full scan, each in a chassis of
// its own built the same way and changed the same way before and during the walk: the same
// visits in the same order with the same handler traces, and the same entries and settings
// afterwards.
TEST(LedClassIndex, RescanVisitsWhatTheFullScanVisitsInItsOrder) {
  struct Case {
    char const* name;
    std::function<void(Chassis&)> before;  // after initialisation, before the rescan
    std::string at;                        // the visit that changes the inventory, if any
    std::function<void(Chassis&)> during;
  };
  auto none = [](Chassis&) {};
  Case const cases[] = {
      {"as built", none, "", none},
      {"after adds and removals",
       [](Chassis& c) {
         for (int i = 7; i <= 12; ++i) c.led("Status" + std::to_string(i));
         c.ledDel("Status2");
         c.ledDel("FanTray3");
         c.led("MultiFan7");
       },
       "", none},
      {"after changes the state machine did not hear of",
       [](Chassis& c) {
         c.sm->hasNotificationActiveIs(false);
         c.led("Status30");
         c.ledDel("Status4");
         c.ledDel("Active2");
         c.sm->hasNotificationActiveIs(true);
       },
       "", none},
      {"LEDs added and removed ahead of and behind the walk", none, "Status3",
       [](Chassis& c) {
         c.ledDel("Status3");
         c.ledDel("Status5");
         c.ledDel("Status1");
         for (int i = 40; i <= 48; ++i) c.led("Status" + std::to_string(i));
       }},
      {"LEDs changed under the walk unheard", none, "Status6",
       [](Chassis& c) {
         c.sm->hasNotificationActiveIs(false);
         c.ledDel("Status2");
         for (int i = 50; i <= 58; ++i) c.led("Status" + std::to_string(i));
         c.sm->hasNotificationActiveIs(true);
       }},
      // What a trace's sinks run may change anything: the index vouches for an LED only when
      // nothing did.
      {"the cell identity changed at a visit", none, "Active2",
       [](Chassis&) { Cell::cellIdIs(2); }},
      {"the cell identity changed once an LED is found", none, "added led: Active2",
       [](Chassis&) { Cell::cellIdIs(2); }},
      {"LEDs removed once an LED is found", none, "added led: Status4",
       [](Chassis& c) {
         c.ledDel("Status4");
         c.ledDel("Status5");
       }},
      // Each class's LEDs keep their set entries from one rescan to the next: trusted only
      // while the set has not changed.
      {"after the set's entries were made anew since the last rescans",
       [](Chassis& c) {
         rescanEveryClass(c);
         for (auto const& led : setKeys(c)) {
           c.system->ledDel(led);
           c.system->ledIs(led, Lumivar::statusAlarmLight);
         }
       },
       "", none},
      {"set entries removed and made anew once an LED is found, after earlier rescans",
       rescanEveryClass, "added led: Status4",
       [](Chassis& c) {
         for (auto const& led : setKeys(c)) c.system->ledDel(led);
         c.system->ledIs("Status5", Lumivar::statusAlarmLight);
         c.system->ledIs("Active3", Lumivar::statusAlarmLight);
       }},
      {"the inventory replaced under the walk", none, "Status4",
       [](Chassis& c) {
         Qor::Ptr<Inventory> other = new Inventory("other");
         other->ledsIs(new Hardware::Led::LedConfig("Status70"));
         c.sm->ledHwConfigsIs(other);
         c.ledDel("Status6");
       }},
  };
  Cell::cellIdIs(1);
  for (auto const& k : cases) {
    for (std::uint16_t devType : kClasses) {
      SCOPED_TRACE(std::string(k.name) + ", class " + std::to_string(devType));
      std::vector<std::string> seen[2];
      std::vector<std::string> after[2];
      for (int run = 0; run < 2; ++run) {
        Cell::cellIdIs(1);
        Chassis c;
        for (auto const& led : mixedLeds()) c.led(led);
        c.start();
        k.before(c);
        bool done = false;
        Qor::TraceCapture trace("Lumivar");
        TraceProbe probe("handleLedHwConfig " + k.at, [&] {
          if (done || k.at.empty()) return;
          done = true;
          k.during(c);
        });
        if (run == 0) {
          c.sm->doRescanLeds(devType);
        } else {
          fullScan(c, devType);
        }
        std::string const atLed = k.at.substr(k.at.find_last_of(' ') + 1);
        if (!k.at.empty() && Lumivar::ledToDevice(Qor::Name(atLed)) == devType) {
          EXPECT_TRUE(done);
        }
        seen[run] = handlerTraces(trace);
        after[run] = entries(c);
      }
      EXPECT_EQ(seen[0], seen[1]);
      EXPECT_EQ(after[0], after[1]);
    }
  }
}

// A change of the inventory the state machine did not hear, then a visit of another LED for
// another reason: the index takes nothing as heard from the visit, so the next rescan of the
// class still walks what the inventory holds. Unheard in three ways (notification off, the
// input removed, the input re-pointed), for an LED added and one removed.
TEST(LedClassIndex, UnheardChangesAreNotTakenAsHeardFromAVisit) {
  using Environment::Thermostat::TemperatureAlarmLevel;
  struct Unheard {
    char const* name;
    std::function<void(Chassis&, std::function<void()> const&)> around;
  };
  Unheard const unheard[] = {
      {"notification off",
       [](Chassis& c, auto const& change) {
         c.sm->hasNotificationActiveIs(false);
         change();
         c.sm->hasNotificationActiveIs(true);
       }},
      {"input removed",
       [](Chassis& c, auto const& change) {
         c.sm->ledHwConfigsIs(nullptr);
         change();
         c.sm->ledHwConfigsIs(c.ledHw);  // its reaction visits every LED of the set
       }},
      {"input re-pointed",
       [](Chassis& c, auto const& change) {
         Qor::Ptr<Inventory> other = new Inventory("other");
         other->ledsIs(new Hardware::Led::LedConfig("Status1"));
         c.sm->ledHwConfigsIs(other);
         change();
         c.sm->ledHwConfigsIs(c.ledHw);
       }},
  };
  struct Change {
    char const* name;
    bool added;  // Status2 added, or removed
  };
  Change const changes[] = {{"added", true}, {"removed", false}};
  Cell::cellIdIs(1);
  for (auto const& u : unheard) {
    for (auto const& k : changes) {
      SCOPED_TRACE(std::string(u.name) + ", " + k.name);
      Chassis c;
      c.led("Status1");
      c.led("Status3");
      if (!k.added) c.led("Status2");
      c.start();
      c.sm->doRescanLeds(Lumivar::devStatus);  // the index now agrees with the inventory

      u.around(c, [&] {
        if (k.added) {
          c.led("Status2");
        } else {
          c.ledDel("Status2");
        }
      });
      c.sm->handleLedHwConfig("Status1");  // a visit of another LED

      Qor::TraceCapture trace("Lumivar");
      c.sm->doRescanLeds(Lumivar::devStatus);
      EXPECT_EQ(visits(trace), inventoryOrder(*c.ledHw, Lumivar::devStatus));
      // An unheard removal leaves its entry to the next whole visit of the set; the rescan
      // must not have visited it.
      if (k.added) {
        EXPECT_TRUE(c.entry("Status2").has_value());
      }

      // An LED of the class shows what its class shows, through later changes as well.
      for (int level : {2, 0, 3}) {
        c.thermostat->temperatureAlarmLevelIs(static_cast<TemperatureAlarmLevel>(level));
        EXPECT_EQ(c.entryName("Status3"), c.entryName("Status1")) << level;
        if (k.added) {
          EXPECT_EQ(c.entryName("Status2"), c.entryName("Status1")) << level;
        }
      }
    }
  }
}

}  // namespace
