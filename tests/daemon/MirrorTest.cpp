// The mirror of Redis hashes into the platform state, on a chassis without an agent.
#include "tools/daemon/Mirror.h"

#include <gtest/gtest.h>

#include <functional>

namespace Lumivar::Daemon {
namespace {

// The path is looked up in the chassis passed in, and T has to fit the type of the entity at that
// path.
template <class T>
Qor::Ptr<T> at(Host::Chassis const& c, char const* path) {
  return Qor::ptrCast<T>(c.entityManager()->getEntity(path));
}
Qor::Ptr<Environment::Cooling::Status> cooling(Host::Chassis const& c) {
  return at<Environment::Cooling::Status>(c, "environment/cooling/status");
}

// What the cooling status and one interface status announce, in order.
struct CoolingWatch : Environment::Cooling::Status::NotifieeConst {
  // Not owned: the vector must be set before the watch registers and must outlive its
  // notifications.
  std::vector<std::string>* seen;
  // Runs for a fan that appears and for one that goes. It reads the tray at the moment of the
  // notification, so the recorded text shows whether the tray was already set when the fan became
  // visible.
  void onFan(Qor::Name name) override {
    auto fan = Qor::ptrCast<Environment::Cooling::Status const>(notifier())->fan(name);
    seen->push_back(fan ? "fan " + name.stringValue() + " tray=" + fan->fanTrayName().stringValue()
                        : "fan " + name.stringValue() + " gone");
  }
};
// Each notification adds one word, so a value written again without a change must leave no trace
// in the list.
struct StatusWatch : Interface::EthPhyIntfStatus::NotifieeConst {
  std::vector<std::string>* seen;
  void onLinkStatus() override { seen->push_back("link"); }
  void onLinkDownDark() override { seen->push_back("dark"); }
};

// No hash means that the key was deleted. In the step lists {} gives an empty optional, which
// differs from Hash{}, a hash that exists but has no fields.
struct Step {
  char const* key;
  std::optional<Hash> hash;
};

// Members are built in the order of declaration, so mapping, chassis and log must stay above
// mirror, which is built from the first two and whose callback writes to log. Destruction runs in
// reverse, so the mirror goes first.
struct MirrorTest : ::testing::Test {
  Mapping mapping = Mapping::builtIn();
  Host::Chassis chassis;
  std::vector<std::string> log;
  Mirror mirror{mapping, chassis, [this](std::string const& l) { log.push_back(l); }};
  void play(std::vector<Step> const& steps) {
    for (auto const& s : steps) mirror.update(s.key, s.hash);
  }
};

TEST_F(MirrorTest, ANewObjectIsCompleteWhenItAppearsAndAChangeIsOneChangePerField) {
  std::vector<std::string> seen;
  Qor::Ptr<CoolingWatch> w = new CoolingWatch;
  // Set before the registration below, since a notification writes through this pointer.
  w->seen = &seen;
  w->notifierIs(cooling(chassis));
  w->isRegisteredNotifieeIs(true);
  play({{"FAN_STATUS|Fan1", Hash{{"tray", "FanTray1"}, {"status", "failed"}}}});
  // One entry that already has its tray shows that the fan was filled in before it was added.
  // Adding it first would record an empty tray.
  EXPECT_EQ(seen, std::vector<std::string>{"fan Fan1 tray=FanTray1"});
  EXPECT_EQ(cooling(chassis)->fan(Qor::Name("Fan1"))->hwStatus(),
            Environment::Cooling::hwStatusFailed);

  // The port is created before its watch is attached, so only later changes are recorded.
  play({{"PORT_STATUS|Ethernet1", Hash{{"oper_status", "up"}, {"link_down_dark", "false"}}}});
  auto status = at<Interface::AllEthPhyIntfStatusDir>(chassis, "interface/status/eth/phy/all")
                    ->intfStatus(Vemo::IntfId{Qor::String8("Ethernet1")});
  // An ASSERT, because the watch below needs a status to attach to.
  ASSERT_TRUE(status);
  std::vector<std::string> changes;
  Qor::Ptr<StatusWatch> s = new StatusWatch;
  s->seen = &changes;
  s->notifierIs(status);
  s->isRegisteredNotifieeIs(true);
  // Starting from up and false, the first step changes only the link and the second only the dark
  // flag. The third writes the same state as numbers, 1 for down and 1 for true, and must announce
  // nothing. Three updates thus give two entries.
  play({{"PORT_STATUS|Ethernet1", Hash{{"oper_status", "down"}, {"link_down_dark", "false"}}},
        {"PORT_STATUS|Ethernet1", Hash{{"oper_status", "down"}, {"link_down_dark", "true"}}},
        {"PORT_STATUS|Ethernet1", Hash{{"oper_status", "1"}, {"link_down_dark", "1"}}}});
  EXPECT_EQ(changes, (std::vector<std::string>{"link", "dark"}));
  EXPECT_TRUE(log.empty());
}

TEST_F(MirrorTest, WhatAHashSaysOverTime) {
  struct Case {
    char const* name;
    std::vector<Step> steps;
    // Called once, after the last step, so it judges the final state and not the states in
    // between.
    std::function<bool(Host::Chassis const&)> holds;
    std::vector<std::string> logged;
  };
  auto fan = [](Host::Chassis const& c) { return cooling(c)->fan(Qor::Name("Fan1")); };
  // Returns -1 when the supply does not exist; no step here sets that number. The word ok reads
  // back as 3.
  auto psuState = [](Host::Chassis const& c) {
    auto p = at<Environment::Power::Status>(c, "environment/power/status")
                 ->powerSupply(Qor::Name("PowerSupply1"));
    return p ? int(p->state()) : -1;
  };
  // The lambdas take fan and psuState by reference, which works because the cases run inside this
  // same test body.
  Case const cases[] = {
      {"a vanished field rebuilds the object without it",
       {{"FAN_STATUS|Fan1", Hash{{"tray", "FanTray1"}, {"status", "failed"}}},
        {"FAN_STATUS|Fan1", Hash{{"tray", "FanTray1"}}}},
       [&](auto const& c) {
         // The second hash still has its tray but no status, so the status must fall back to
         // unknown instead of staying failed. The fan itself is checked first, as it may be null.
         return fan(c) && fan(c)->hwStatus() == Environment::Cooling::hwStatusUnknown;
       },
       {}},
      {"a deleted key removes its object",
       {{"PSU_STATUS|PowerSupply1", Hash{{"state", "ok"}}}, {"PSU_STATUS|PowerSupply1", {}}},
       [&](auto const& c) { return psuState(c) == -1; },
       {}},
      {"a bad value leaves the attribute as it was",
       {{"PSU_STATUS|PowerSupply1", Hash{{"state", "ok"}}},
        {"PSU_STATUS|PowerSupply1", Hash{{"state", "fine"}}}},
       [&](auto const& c) { return psuState(c) == 3; },
       {"PSU_STATUS|PowerSupply1: field state: bad value 'fine' (expected unknown, off, failed, ok "
        "or a whole number from -2147483648 to 2147483647)"}},
      {"a port's configuration and status are objects of their own",
       {{"PORT_CONFIG|Ethernet1", Hash{{"admin_status", "up"}}},
        {"PORT_STATUS|Ethernet1", Hash{{"oper_status", "up"}}},
        {"PORT_CONFIG|Ethernet1", {}},
        {"PORT_CONFIG|Ethernet2", Hash{{"admin_status", "up"}}}},
       [](auto const& c) {
         // Ethernet1 loses its configuration but keeps its status with the link up, and Ethernet2
         // gets a configuration without a status appearing beside it.
         Vemo::IntfId id{Qor::String8("Ethernet1")}, alone{Qor::String8("Ethernet2")};
         auto status = c.portStatusDir().intfStatus(id);
         return !c.portConfigDir().intfConfigHas(id) && status &&
                status->linkStatus() == Interface::linkUp &&
                c.portConfigDir().intfConfigHas(alone) && !c.portStatusDir().intfStatusHas(alone);
       },
       {}},
      {"a key that names no object changes nothing",
       {{"LED_INVENTORY|", Hash{{"present", "1"}}},
        {"FAN_STATUS|", Hash{{"tray", "FanTray1"}, {"status", "ok"}}},
        {"FAN_STATUS|", {}}},
       [](auto const& c) { return c.lamps().empty() && !cooling(c)->fan(Qor::Name("")); },
       {"LED_INVENTORY|: the key names nothing after LED_INVENTORY|; ignored",
        "FAN_STATUS|: the key names nothing after FAN_STATUS|; ignored"}},
      {"a PHY waits for its interface",
       {{"PHY_STATUS|Phy1", Hash{{"diags_mode", "locate"}}},
        {"PHY_STATUS|Phy1", Hash{{"diags_mode", "locate"}, {"intf", "Ethernet1"}}}},
       [](auto const& c) { return c.phyHas("Phy1"); },
       {"PHY_STATUS|Phy1: names no interface (intf); the PHY is created once it does"}},
      {"an entry waits for its set",
       {{"LED_SET_ENTRY|beacon|Fan1", Hash{{"setting", "fanFaultLight"}, {"color0", "1"}}},
        {"LED_SET|beacon", Hash{{"priority", "5"}}}},
       [](auto const& c) {
         // The entry's hash came before the set existed and must show up once the set does. That
         // hash names only color0 and setting, yet color2 must be 1 as well.
         auto const* e = c.ledSet("beacon")->led("Fan1");
         return e && e->color0 == 1 && e->color2 == 1 && c.ledSet("beacon")->priority() == 5;
       },
       {}},
      {"the agent's own set takes no entry from outside",
       {{"LED_SET|system", Hash{{"priority", "10"}}},
        {"LED_SET_ENTRY|system|Fan1", Hash{{"setting", "fanFaultLight"}}},
        {"LED_SET_ENTRY|system|Fan1", Hash{{"setting", "fanOkLight"}}},
        {"LED_SET_ENTRY|system|Fan1", {}}},
       [](auto const& c) { return c.ledSet("system")->ledCount() == 0; },
       {"LED_SET_ENTRY|system|Fan1: the set system holds the agent's own decisions; ignored"}},
      {"the thermostat's deleted key sets it back to unknown",
       {{"THERMOSTAT|chassis", Hash{{"temperature_alarm", "alarm"}, {"cooling_alarm", "ok"}}},
        {"THERMOSTAT|chassis", {}}},
       [](auto const& c) {
         // The status object is still there after the key is deleted; only its levels return to 0,
         // which is unknown.
         auto t = at<Environment::Thermostat::Status>(c, "environment/thermostat/status");
         return t->temperatureAlarmLevel() == 0 && t->coolingAlarmLevel() == 0;
       },
       {}},
      {"unknown tables and fields are told once per key",
       {{"FAN_STATUS|Fan1", Hash{{"tray", "FanTray1"}, {"rpm", "1"}}},
        {"FAN_STATUS|Fan1", Hash{{"tray", "FanTray1"}, {"rpm", "2"}}},
        {"RACK|1", Hash{{"x", "1"}}},
        {"RACK|1", Hash{{"x", "2"}}}},
       [&](auto const& c) { return bool(fan(c)); },
       {"FAN_STATUS|Fan1: unknown field rpm; ignored", "RACK|1: not in the mapping; ignored"}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets its own chassis and mirror, so neither objects nor the memory of what was
    // already logged carry over. Only the mapping is shared.
    Host::Chassis c;
    std::vector<std::string> lines;
    Mirror m(mapping, c, [&](std::string const& l) { lines.push_back(l); });
    for (auto const& s : k.steps) m.update(s.key, s.hash);
    EXPECT_TRUE(k.holds(c));
    // The whole log is compared, so a repeated line fails as well: two updates with the unknown
    // field rpm, or three for an entry of the system set, must give a single line.
    EXPECT_EQ(lines, k.logged);
  }
}

TEST_F(MirrorTest, OnceTheAgentStartedItsSetsAndRedundancyStay) {
  // Both sets are created before the start, which is what lets the deletions below treat them
  // differently.
  play({{"LED_SET|system", Hash{{"priority", "10"}}}, {"LED_SET|other", Hash{{"priority", "3"}}}});
  chassis.startedIs(true);
  auto system = chassis.ledSet("system");
  play({{"LED_SET|system", {}}, {"LED_SET|other", {}}});
  // Compares pointers: the set must be the same object as before, not a new one with the same
  // name. The other set is really removed.
  EXPECT_EQ(chassis.ledSet("system"), system);
  EXPECT_FALSE(chassis.ledSet("other"));
  play({{"LED_SET|system", Hash{{"priority", "1"}}}});
  // Read through the pointer taken before the deletion, so the returning key must update the
  // object that stayed.
  EXPECT_EQ(system->priority(), 1u);
  play({{"REDUNDANCY|local", Hash{{"hw_mode", "active"}}}});
  EXPECT_FALSE(chassis.redundancy());
  // Two lines in all: deleting the other set and giving the system set its new priority log
  // nothing.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "LED_SET|system deleted: the set stays, it is the agent's input; its "
                     "priority follows the key when it returns",
                     "REDUNDANCY|local: the agent started without a redundancy status; it takes "
                     "one only at its start"}));
}

}  // namespace
}  // namespace Lumivar::Daemon
