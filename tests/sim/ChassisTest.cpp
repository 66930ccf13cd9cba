/*
 * Drives the simulated chassis with script lines and checks the platform objects, announcements
 * and errors that result. Each test builds its own Chassis, changes it through run(), fetches
 * typed objects by path with at() and, where order matters, records announcements with a watcher
 * attached by watch(). Watchers are attached before the line under test, because they record
 * changes as they happen. The cell identity is static rather than part of a Chassis, so the test
 * that changes it sets it again at its end.
 */
#include "tools/sim/Chassis.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/host/Cell.h"
#include "policy/Palette.h"

namespace Lumivar::Sim {
namespace {

// The parse result is dereferenced directly, so the line must hold a command. A ScriptError passes
// through to the caller, which the error tables below rely on.
void run(Chassis& c, char const* line) { c.apply(*parseLine(line)); }

// The cast makes the type part of the check: the mount test turns the result into a bool to show
// that the path holds an entity of type T.
template <class T>
Qor::Ptr<T> at(Chassis const& c, char const* path) {
  return Qor::ptrCast<T>(c.entityManager()->getEntity(path));
}

// Records, in order, the changes a platform object announces.
struct StatusWatch : Interface::EthPhyIntfStatus::NotifieeConst {
  std::vector<std::string> seen;
  void onLinkStatus() override { seen.push_back("link"); }
  void onLinkDownDark() override { seen.push_back("dark"); }
};
struct ConfigDirWatch : Interface::AllEthPhyIntfConfigDir::NotifieeConst {
  // Must be set before the first change arrives, since calling an empty std::function throws.
  std::function<void(Vemo::IntfId)> onEntry;
  void onIntfConfig(Vemo::IntfId id) override { onEntry(id); }
};
struct StatusDirWatch : Interface::AllEthPhyIntfStatusDir::NotifieeConst {
  std::function<void(Vemo::IntfId)> onEntry;
  void onIntfStatus(Vemo::IntfId id) override { onEntry(id); }
};
struct FanDirWatch : Environment::Cooling::Status::NotifieeConst {
  std::function<void(Qor::Name)> onEntry;
  void onFan(Qor::Name name) override { onEntry(name); }
};

// Attaches a new watcher of type W to the notifier and turns its callbacks on. Tests keep the
// returned pointer to set the callback or read the record.
template <class W, class N>
Qor::Ptr<W> watch(Qor::Ptr<N> const& notifier) {
  Qor::Ptr<W> w = new W;
  w->notifierIs(notifier);
  w->isRegisteredNotifieeIs(true);
  return w;
}

TEST(SimChassis, HoldsAnEmptyEntityAtEveryPathTheAgentMounts) {
  Chassis c;
  struct Case {
    char const* path;
    bool typed;
  };
  // Each row asks for a different type, so the lookup runs while the table is built and the loop
  // sees only its result.
  Case const cases[] = {
      {"led/config", bool(at<Led::Config>(c, "led/config"))},
      {"hardware/led/config",
       bool(at<Hardware::Led::LedSystemConfigDir>(c, "hardware/led/config"))},
      {"interface/config/eth/phy/slice", bool(at<Qor::Dir>(c, "interface/config/eth/phy/slice"))},
      {"interface/config/eth/phy/all",
       bool(at<Interface::AllEthPhyIntfConfigDir>(c, "interface/config/eth/phy/all"))},
      {"interface/status/eth/phy/slice", bool(at<Qor::Dir>(c, "interface/status/eth/phy/slice"))},
      {"interface/status/eth/phy/all",
       bool(at<Interface::AllEthPhyIntfStatusDir>(c, "interface/status/eth/phy/all"))},
      {"environment/cooling/status",
       bool(at<Environment::Cooling::Status>(c, "environment/cooling/status"))},
      {"environment/power/status",
       bool(at<Environment::Power::Status>(c, "environment/power/status"))},
      {"hardware/card/status", bool(at<Hardware::Card::Status>(c, "hardware/card/status"))},
      {"environment/thermostat/status",
       bool(at<Environment::Thermostat::Status>(c, "environment/thermostat/status"))},
      {"hardware/cell", bool(at<Qor::Dir>(c, "hardware/cell"))},
      {"hardware/phy/status/generic/all",
       bool(at<Hardware::Phy::StatusPtrDir>(c, "hardware/phy/status/generic/all"))},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_TRUE(k.typed);
  }
  EXPECT_EQ(c.ledConfig()->ledSetCount(), 0u);
  EXPECT_EQ(c.ledInventory()->ledsCount(), 0u);
  auto thermostat = at<Environment::Thermostat::Status>(c, "environment/thermostat/status");
  EXPECT_EQ(thermostat->temperatureAlarmLevel(), 0);
  EXPECT_EQ(thermostat->coolingAlarmLevel(), 0);
  // There is no redundancy object until a line gives one, unlike the mounted paths, which exist
  // from construction.
  EXPECT_FALSE(c.redundancy());
  EXPECT_TRUE(c.lamps().empty());
}

// The callbacks read the object at the moment its entry is announced. A value written after the
// announcement would therefore show up as 0 in the record.
TEST(SimChassis, ANewObjectArrivesWithEveryValueOfItsLine) {
  Chassis c;
  auto configs = at<Interface::AllEthPhyIntfConfigDir>(c, "interface/config/eth/phy/all");
  auto statuses = at<Interface::AllEthPhyIntfStatusDir>(c, "interface/status/eth/phy/all");
  auto cooling = at<Environment::Cooling::Status>(c, "environment/cooling/status");
  std::vector<std::string> seen;
  auto cw = watch<ConfigDirWatch>(configs);
  cw->onEntry = [&](Vemo::IntfId id) {
    seen.push_back("config " + std::to_string(configs->intfConfig(id)->enabledStateLocal()));
  };
  auto sw = watch<StatusDirWatch>(statuses);
  sw->onEntry = [&](Vemo::IntfId id) {
    auto s = statuses->intfStatus(id);
    seen.push_back("status " + std::to_string(s->linkStatus()) + " " +
                   std::to_string(s->linkDownDark()));
  };
  auto fw = watch<FanDirWatch>(cooling);
  fw->onEntry = [&](Qor::Name name) {
    auto f = cooling->fan(name);
    seen.push_back("fan " + f->fanTrayName().stringValue() + " " + std::to_string(f->hwStatus()));
  };

  // The values are written in reverse on purpose: the configuration is still announced before the
  // status. enabled=0 is stored as state 2, which differs from the 0 of a port line that gives no
  // enabled value, as with Ethernet2 below.
  run(c, "port Ethernet1 dark=1 link=1 enabled=0");
  run(c, "fan Fan1/1 hw=2 tray=Fan1");
  run(c, "port Ethernet2");
  EXPECT_EQ(seen, (std::vector<std::string>{"config 2", "status 1 1", "fan Fan1 2", "config 0",
                                            "status 0 0"}));
}

TEST(SimChassis, AnUpdateAppliesItsValuesInTheOrderWritten) {
  Chassis c;
  run(c, "port Ethernet1 enabled=1 link=2");
  auto statuses = at<Interface::AllEthPhyIntfStatusDir>(c, "interface/status/eth/phy/all");
  // Attached after the port exists, so the record starts with the updates and holds nothing from
  // creation.
  auto w = watch<StatusWatch>(statuses->intfStatus(Vemo::IntfId("Ethernet1")));
  run(c, "port Ethernet1 link=1 dark=1");
  run(c, "port Ethernet1 dark=0 link=2");
  run(c, "port Ethernet1 link=2");  // the same value: no change
  run(c, "port Ethernet1");
  // The first update gives link then dark, the second dark then link, following the text of each
  // line. The repeated value and the line without values add nothing, which leaves four records.
  EXPECT_EQ(w->seen, (std::vector<std::string>{"link", "dark", "dark", "link"}));
}

TEST(SimChassis, APortLineCreatesWhatIsMissingThenUpdatesWhatExisted) {
  Chassis c;
  run(c, "port Ethernet1 enabled=1 link=2");
  // Removes the configuration alone; the status stays, so the next port line has one object to
  // create and one to update.
  run(c, "port-del Ethernet1 config");
  auto configs = at<Interface::AllEthPhyIntfConfigDir>(c, "interface/config/eth/phy/all");
  auto statuses = at<Interface::AllEthPhyIntfStatusDir>(c, "interface/status/eth/phy/all");
  auto status = statuses->intfStatus(Vemo::IntfId("Ethernet1"));
  std::vector<std::string> seen;
  auto cw = watch<ConfigDirWatch>(configs);
  cw->onEntry = [&](Vemo::IntfId id) {
    seen.push_back("config " + std::to_string(configs->intfConfig(id)->enabledStateLocal()) +
                   " while link " + std::to_string(status->linkStatus()));
  };
  // link comes first in the line, yet the configuration must be announced while the link is still
  // 2: creation goes before updates, whatever the written order.
  run(c, "port Ethernet1 link=1 enabled=0");
  EXPECT_EQ(seen, std::vector<std::string>{"config 2 while link 2"});
  EXPECT_EQ(status->linkStatus(), Interface::linkDown);
}

TEST(SimChassis, PhysServeTheirInterfaceAndMayBeEmpty) {
  Chassis c;
  auto phys = at<Hardware::Phy::StatusPtrDir>(c, "hardware/phy/status/generic/all");
  auto configs = at<Interface::AllEthPhyIntfConfigDir>(c, "interface/config/eth/phy/all");
  run(c, "port Ethernet1 enabled=1");
  run(c, "phy Phy1 intf=Ethernet1 diags=3");
  auto p = phys->status("Phy1");
  ASSERT_TRUE(p);
  // The PHY refers to the very entity in the configuration directory, not to a copy with the same
  // name.
  EXPECT_EQ(p->intf(), configs->intfConfig(Vemo::IntfId("Ethernet1")));
  EXPECT_EQ(p->diagsMode(), Hardware::Phy::diagsModeLocate);

  run(c, "phy Phy2 intf=Ethernet9");  // no configuration: an interface entity of its own
  ASSERT_TRUE(phys->status("Phy2")->intf());
  EXPECT_EQ(phys->status("Phy2")->intf()->intfId(), Vemo::IntfId("Ethernet9"));

  // An emptied PHY keeps its directory entry but has no object behind it, so presence and a usable
  // pointer are separate questions. phy-del removes the entry itself.
  run(c, "phy-empty Phy1");
  EXPECT_TRUE(phys->statusHas("Phy1"));
  EXPECT_FALSE(phys->status("Phy1"));
  run(c, "phy Phy1 intf=Ethernet1");  // fills the empty entry
  EXPECT_TRUE(phys->status("Phy1"));
  run(c, "phy-del Phy1");
  EXPECT_FALSE(phys->statusHas("Phy1"));
}

TEST(SimChassis, SetsInventoryAndUnits) {
  Chassis c;
  run(c, "ledset system 10");
  // A second ledset line for an existing set changes its priority.
  run(c, "ledset system 7");
  EXPECT_EQ(c.ledSet("system")->priority(), 7u);
  run(c, "set system Status1 statusAlarmLight");
  EXPECT_EQ(*c.ledSet("system")->led("Status1"), *paletteValue("statusAlarmLight"));
  run(c, "unset system Status1");
  EXPECT_FALSE(c.ledSet("system")->ledHas("Status1"));
  run(c, "ledset-del system");
  EXPECT_FALSE(c.ledSet("system"));

  run(c, "led Status1 Ethernet10 Ethernet2");
  ASSERT_EQ(c.lamps().size(), 3u);
  // Names sort as text, not by number, so Ethernet10 comes before Ethernet2.
  EXPECT_EQ(c.lamps()[0].name, "Ethernet10");  // sorted by name
  EXPECT_EQ(c.lamps()[2].name, "Status1");
  // A lamp in the inventory with no entry in a set shows the default setting, whereas a name
  // outside the inventory gives no setting at all.
  EXPECT_EQ(c.shows("Status1"), Led::LightSetting{});
  EXPECT_FALSE(c.shows("Status2"));
  run(c, "led-del Ethernet10 Status1");
  EXPECT_EQ(c.lamps().size(), 1u);

  auto power = at<Environment::Power::Status>(c, "environment/power/status");
  // Supply states are signed, and a negative one must come through unchanged.
  run(c, "psu PowerSupply1 state=-5");
  EXPECT_EQ(power->powerSupply("PowerSupply1")->state(), -5);
  auto cards = at<Hardware::Card::Status>(c, "hardware/card/status");
  run(c, "card Fabric1 type=2 state=5");
  EXPECT_EQ(cards->cardStatus("Fabric1")->cardType(), Hardware::Card::cardTypeFabric);
  run(c, "card-del Fabric1");
  run(c, "psu-del PowerSupply1");
  EXPECT_EQ(cards->cardStatusCount() + power->powerSupplyCount(), 0u);

  auto thermostat = at<Environment::Thermostat::Status>(c, "environment/thermostat/status");
  run(c, "thermostat 3 4");
  EXPECT_EQ(thermostat->temperatureAlarmLevel(), 3);
  EXPECT_EQ(thermostat->coolingAlarmLevel(), 4);
}

// A command is checked as a whole before it takes effect. In "led Fan1 Status1" the first name is
// new and acceptable, but the second is already there, so Fan1 must not be added either.
TEST(SimChassis, BadCommandsChangeNothing) {
  struct Case {
    char const* line;
    char const* error;
  };
  Case const cases[] = {
      {"led Fan1 Status1", "led: Status1 is already in the inventory"},
      {"led Fan1 Fan2 Fan1", "led: Fan1 is named twice"},
      {"led-del Ethernet1 Fan9", "led-del: no hardware LED Fan9"},
      {"ledset-del other", "ledset-del: no LED set other"},
      {"set other Status1 offLight", "set: no LED set other"},
      {"unset other Status1", "unset: no LED set other"},
      {"unset beacon Ethernet1", "unset: LED set beacon holds no entry for Ethernet1"},
      {"port-del Ethernet9", "port-del: no interface Ethernet9"},
      {"port-del Ethernet2 config", "port-del: no interface configuration for Ethernet2"},
      {"port-del Ethernet3 status", "port-del: no interface status for Ethernet3"},
      {"phy Phy9 diags=1", "phy: intf=INTF is needed to create PHY Phy9"},
      {"phy-del Phy9", "phy-del: no PHY Phy9"},
      {"fan-del Fan9/1", "fan-del: no fan Fan9/1"},
      {"psu-del PowerSupply9", "psu-del: no power supply PowerSupply9"},
      {"card-del Linecard9", "card-del: no card Linecard9"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.line);
    // A fresh chassis for each row keeps one command's effects from hiding or causing another's
    // error.
    Chassis c;
    // The setup leaves each kind of partial state the rows need: Ethernet2 has a status but no
    // configuration, Ethernet3 the reverse, and beacon holds an entry for Status1 alone.
    for (auto const* setup :
         {"ledset beacon 5", "led Status1 Ethernet1", "port Ethernet2", "port-del Ethernet2 config",
          "port Ethernet3", "port-del Ethernet3 status", "set beacon Status1 offLight"})
      run(c, setup);
    auto before = c.lamps();
    try {
      run(c, k.line);
      // This failure does not end the test, so the state checks below still run for a command that
      // was wrongly accepted.
      ADD_FAILURE() << "no error";
    } catch (ScriptError const& e) {
      EXPECT_STREQ(e.what(), k.error);
    }
    ASSERT_EQ(c.lamps().size(), before.size());
    // The one entry from the setup must still be there, with none added.
    EXPECT_EQ(c.ledSet("beacon")->ledCount(), 1u);
    EXPECT_EQ(at<Environment::Cooling::Status>(c, "environment/cooling/status")->fanCount(), 0u);
    // The phy line without an interface must not leave an empty directory entry behind.
    EXPECT_EQ(at<Hardware::Phy::StatusPtrDir>(c, "hardware/phy/status/generic/all")->statusCount(),
              0u);
  }
}

TEST(SimChassis, CellAndRedundancyBeforeAndAfterStart) {
  Chassis c;
  run(c, "cell 2 supervisor");
  EXPECT_EQ(Cell::cellId(), 2);
  EXPECT_EQ(Cell::cellType(), "supervisor");
  run(c, "redundancy 1");
  auto redundancy = c.redundancy();
  // Stops here on null, because the mode is read through this pointer below.
  ASSERT_TRUE(redundancy);
  run(c, "redundancy 2");
  // Pointer identity matters: a holder of the first object sees the new mode without fetching it
  // again.
  EXPECT_EQ(c.redundancy(), redundancy);  // updated, not replaced
  EXPECT_EQ(redundancy->hwMode(), Redundancy::hwModeActive);
  run(c, "redundancy none");
  EXPECT_FALSE(c.redundancy());
  run(c, "redundancy 3");

  // From here on the mode of an existing redundancy object may change, but the object can no
  // longer be removed and the cell identity is fixed.
  c.startedIs(true);
  run(c, "redundancy 1");
  EXPECT_EQ(c.redundancy()->hwMode(), Redundancy::hwModeStandby);
  struct Case {
    char const* line;
    char const* error;
  };
  Case const cases[] = {
      {"cell 3 linecard", "cell: only before start (the agent has read this cell's identity)"},
      {"redundancy none",
       "redundancy: none only before start (the agent took its redundancy input at start)"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.line);
    try {
      run(c, k.line);
      ADD_FAILURE() << "no error";
    } catch (ScriptError const& e) {
      EXPECT_STREQ(e.what(), k.error);
    }
  }
  // The rejected lines asked for cell 3 and for no redundancy; neither may have taken effect.
  EXPECT_EQ(Cell::cellId(), 2);
  EXPECT_TRUE(c.redundancy());

  // The opposite case: a chassis started without redundancy cannot gain it later, so even a valid
  // mode is refused.
  Chassis without;
  without.startedIs(true);
  try {
    run(without, "redundancy 2");
    ADD_FAILURE() << "no error";
  } catch (ScriptError const& e) {
    EXPECT_STREQ(e.what(),
                 "redundancy: the host has no redundancy status (none was given before start)");
  }
  // The identity is shared by the whole process, so later tests would otherwise run as supervisor
  // cell 2.
  Cell::cellIdIs(1);
  Cell::cellTypeIs("fixed");
}

}  // namespace
}  // namespace Lumivar::Sim
