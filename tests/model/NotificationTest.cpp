// Every notifying attribute and keyed collection of the platform data model notifies exactly
// once per real change and not at all for a write that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/model/Model.h"
#include "tests/model/NotifyCheck.h"

namespace {

using NotifyCheck::Log;

// One counting notifiee per type, overriding every handler of the type and its bases.
struct IntfConfigCounter : Log<Interface::EthPhyIntfConfig::NotifieeConst> {
  NOTIFY_COUNT_A(EnabledStateLocal)
  NOTIFY_COUNT_A(Mtu)
  NOTIFY_COUNT_A(SpeedLocal)
};
struct IntfConfigDirCounter : Log<Interface::AllEthPhyIntfConfigDir::NotifieeConst> {
  NOTIFY_COUNT_R(IntfConfig, Vemo::IntfId)
};
struct IntfStatusCounter : Log<Interface::EthPhyIntfStatus::NotifieeConst> {
  NOTIFY_COUNT_A(OperStatus)
  NOTIFY_COUNT_A(Speed)
  NOTIFY_COUNT_A(LinkStatus)
  NOTIFY_COUNT_A(LinkDownDark)
};
struct IntfStatusDirCounter : Log<Interface::AllEthPhyIntfStatusDir::NotifieeConst> {
  NOTIFY_COUNT_R(IntfStatus, Vemo::IntfId)
};
struct PhyStatusCounter : Log<Hardware::Phy::PhyStatus::NotifieeConst> {
  NOTIFY_COUNT_A(DiagsMode)
  NOTIFY_COUNT_A(Intf)
};
struct PhyDirCounter : Log<Hardware::Phy::StatusPtrDir::NotifieeConst> {
  NOTIFY_COUNT_R(Status, Qor::Name)
};
struct FanCounter : Log<Environment::Cooling::FanStatus::NotifieeConst> {
  NOTIFY_COUNT_A(HwStatus)
  NOTIFY_COUNT_A(FanTrayName)
  NOTIFY_COUNT_A(Speed)
};
struct CoolingCounter : Log<Environment::Cooling::Status::NotifieeConst> {
  NOTIFY_COUNT_R(Fan, Qor::Name)
};
struct SupplyCounter : Log<Environment::Power::SupplyStatus::NotifieeConst> {
  NOTIFY_COUNT_A(State)
};
struct PowerCounter : Log<Environment::Power::Status::NotifieeConst> {
  NOTIFY_COUNT_R(PowerSupply, Qor::Name)
};
struct CardCounter : Log<Hardware::Card::CardStatus::NotifieeConst> {
  NOTIFY_COUNT_A(State)
  NOTIFY_COUNT_A(CardType)
};
struct CardDirCounter : Log<Hardware::Card::Status::NotifieeConst> {
  NOTIFY_COUNT_R(CardStatus, Qor::Name)
};
struct ThermostatCounter : Log<Environment::Thermostat::Status::NotifieeConst> {
  NOTIFY_COUNT_A(TemperatureAlarmLevel)
  NOTIFY_COUNT_A(CoolingAlarmLevel)
};
struct RedundancyCounter : Log<Redundancy::RedundancyStatus::NotifieeConst> {
  NOTIFY_COUNT_A(HwMode)
};
struct LedSetCounter : Log<Led::Set::NotifieeConst> {
  NOTIFY_COUNT_A(Priority)
  NOTIFY_COUNT_R(Led, Qor::String8)
};
struct LedConfigCounter : Log<Led::Config::NotifieeConst> {
  NOTIFY_COUNT_R(LedSet, Qor::Name)
};
struct WrapperCounter : Log<Led::LightSettingWrapper::NotifieeConst> {
  NOTIFY_COUNT_A(LightSetting)
};
struct HwLedCounter : Log<Hardware::Led::LedConfig::NotifieeConst> {
  NOTIFY_COUNT_A(LightSetting)
};
struct HwLedDirCounter : Log<Hardware::Led::LedSystemConfigDir::NotifieeConst> {
  NOTIFY_COUNT_R(Leds, Qor::Name)
};

struct Case {
  char const* name;
  std::function<void()> check;
};

Vemo::IntfId const eth1("Ethernet1");
Vemo::IntfId const eth2("Ethernet2");

Led::LightSetting lit() {
  Led::LightSetting s;
  s.color1 = 1;
  s.stateCode = 1;
  return s;
}

template <class T>
Qor::Ptr<T> named(Qor::Name const& name) {
  return new T(name);
}

// One value attribute of a type built by `make`.
#define VALUE_CASE(Counter, T, make, attr, Cap, other)                                 \
  Case {                                                                               \
#T "::" #attr, [] {                                                                  \
      NotifyCheck::checkValue<Counter>(Qor::Ptr<T>(make), NOTIFY_GET(attr), NOTIFY_SET(attr), \
                                       other, #Cap);                                     \
    } \
  }

// One collection of references of a type; `make` builds an element from its key.
#define REF_CASE(Counter, T, attr, Cap, key, otherKey, make, touch)                      \
  Case {                                                                                 \
#T "::" #attr, [] {                                                                    \
      NotifyCheck::checkRefCollection<Counter>(Qor::Ptr<T>(new T("dir")), key, otherKey, make, \
                                               touch, NOTIFY_REF_OPS(attr), #Cap);         \
    } \
  }

TEST(ModelNotification, EveryAttributeNotifiesOncePerRealChange) {
  using namespace Interface;
  using Hardware::Phy::PhyStatus;
  using Hardware::Phy::StatusPtrDir;
  namespace Cooling = Environment::Cooling;
  namespace Power = Environment::Power;
  namespace Card = Hardware::Card;
  namespace Thermostat = Environment::Thermostat;
  namespace HwLed = Hardware::Led;

  Case const cases[] = {
      VALUE_CASE(IntfConfigCounter, EthPhyIntfConfig, new EthPhyIntfConfig(eth1),
                 enabledStateLocal, EnabledStateLocal, Interface::enabled),
      VALUE_CASE(IntfConfigCounter, EthPhyIntfConfig, new EthPhyIntfConfig(eth1), mtu, Mtu,
                 std::uint32_t{9000}),
      VALUE_CASE(IntfConfigCounter, EthPhyIntfConfig, new EthPhyIntfConfig(eth1), speedLocal,
                 SpeedLocal, std::uint32_t{100000}),
      VALUE_CASE(IntfStatusCounter, EthPhyIntfStatus, new EthPhyIntfStatus(eth1), operStatus,
                 OperStatus, std::int32_t{1}),
      VALUE_CASE(IntfStatusCounter, EthPhyIntfStatus, new EthPhyIntfStatus(eth1), speed, Speed,
                 std::uint32_t{25000}),
      VALUE_CASE(IntfStatusCounter, EthPhyIntfStatus, new EthPhyIntfStatus(eth1), linkStatus,
                 LinkStatus, Interface::linkUp),
      VALUE_CASE(IntfStatusCounter, EthPhyIntfStatus, new EthPhyIntfStatus(eth1), linkDownDark,
                 LinkDownDark, std::uint8_t{1}),
      VALUE_CASE(PhyStatusCounter, PhyStatus, named<PhyStatus>("phy1"), diagsMode, DiagsMode,
                 Hardware::Phy::diagsModeLoopback),
      VALUE_CASE(PhyStatusCounter, PhyStatus, named<PhyStatus>("phy1"), intf, Intf,
                 Qor::Ptr<Intf const>(new EthPhyIntfStatus(eth1))),
      VALUE_CASE(FanCounter, Cooling::FanStatus, named<Cooling::FanStatus>("Fan1/1"), hwStatus,
                 HwStatus, Cooling::hwStatusOk),
      VALUE_CASE(FanCounter, Cooling::FanStatus, named<Cooling::FanStatus>("Fan1/1"),
                 fanTrayName, FanTrayName, Qor::String8("Fan1")),
      VALUE_CASE(FanCounter, Cooling::FanStatus, named<Cooling::FanStatus>("Fan1/1"), speed,
                 Speed, std::uint32_t{60}),
      VALUE_CASE(SupplyCounter, Power::SupplyStatus, named<Power::SupplyStatus>("PowerSupply1"),
                 state, State, Power::supplyStateOk),
      VALUE_CASE(CardCounter, Card::CardStatus, named<Card::CardStatus>("Linecard3"), state,
                 State, Card::cardStateOk),
      VALUE_CASE(CardCounter, Card::CardStatus, named<Card::CardStatus>("Linecard3"), cardType,
                 CardType, Card::cardTypeLinecard),
      VALUE_CASE(ThermostatCounter, Thermostat::Status, named<Thermostat::Status>("status"),
                 temperatureAlarmLevel, TemperatureAlarmLevel, Thermostat::temperatureAlarm),
      VALUE_CASE(ThermostatCounter, Thermostat::Status, named<Thermostat::Status>("status"),
                 coolingAlarmLevel, CoolingAlarmLevel, Thermostat::coolingWarning),
      VALUE_CASE(RedundancyCounter, Redundancy::RedundancyStatus,
                 named<Redundancy::RedundancyStatus>("status"), hwMode, HwMode,
                 Redundancy::hwModeActive),
      VALUE_CASE(LedSetCounter, Led::Set, named<Led::Set>("system"), priority, Priority,
                 std::uint32_t{10}),
      VALUE_CASE(WrapperCounter, Led::LightSettingWrapper, new Led::LightSettingWrapper,
                 lightSetting, LightSetting, lit()),
      VALUE_CASE(HwLedCounter, HwLed::LedConfig, named<HwLed::LedConfig>("Status1"),
                 lightSetting, LightSetting, lit()),

      REF_CASE(IntfConfigDirCounter, AllEthPhyIntfConfigDir, intfConfig, IntfConfig, eth1, eth2,
               [](Vemo::IntfId const& id) { return Qor::Ptr(new EthPhyIntfConfig(id)); },
               [](EthPhyIntfConfig& e) { e.enabledStateLocalIs(Interface::enabled); }),
      REF_CASE(IntfStatusDirCounter, AllEthPhyIntfStatusDir, intfStatus, IntfStatus, eth1, eth2,
               [](Vemo::IntfId const& id) { return Qor::Ptr(new EthPhyIntfStatus(id)); },
               [](EthPhyIntfStatus& e) { e.linkStatusIs(Interface::linkUp); }),
      REF_CASE(PhyDirCounter, StatusPtrDir, status, Status, Qor::Name("phy1"), Qor::Name("phy2"),
               named<PhyStatus>, [](PhyStatus& e) { e.diagsModeIs(Hardware::Phy::diagsModePrbs); }),
      REF_CASE(CoolingCounter, Cooling::Status, fan, Fan, Qor::Name("Fan1/1"),
               Qor::Name("Fan2/1"), named<Cooling::FanStatus>,
               [](Cooling::FanStatus& e) { e.hwStatusIs(Cooling::hwStatusFailed); }),
      REF_CASE(PowerCounter, Power::Status, powerSupply, PowerSupply, Qor::Name("PowerSupply1"),
               Qor::Name("PowerSupply2"), named<Power::SupplyStatus>,
               [](Power::SupplyStatus& e) { e.stateIs(Power::supplyStateFailed); }),
      REF_CASE(CardDirCounter, Card::Status, cardStatus, CardStatus, Qor::Name("Linecard3"),
               Qor::Name("Fabric1"), named<Card::CardStatus>,
               [](Card::CardStatus& e) { e.stateIs(Card::cardStateBooting); }),
      REF_CASE(LedConfigCounter, Led::Config, ledSet, LedSet, Qor::Name("system"),
               Qor::Name("beacon"), named<Led::Set>, [](Led::Set& e) {
                 e.priorityIs(3);
                 e.ledIs("Status1", lit());
               }),
      REF_CASE(HwLedDirCounter, HwLed::LedSystemConfigDir, leds, Leds, Qor::Name("Status1"),
               Qor::Name("Ethernet1"), named<HwLed::LedConfig>,
               [](HwLed::LedConfig& e) { e.lightSettingIs(lit()); }),

      {"Led::Set::led",
       [] {
         NotifyCheck::checkValueCollection<LedSetCounter>(
             named<Led::Set>("system"), Qor::String8("Status1"), Qor::String8("Ethernet1"),
             Led::LightSetting{}, lit(),
             [](Led::Set& o, Qor::String8 const& k, Led::LightSetting const& v) { o.ledIs(k, v); },
             [](Led::Set& o, Qor::String8 const& k) { return o.ledDel(k); },
             [](Led::Set& o) { o.ledDelAll(); },
             [](Led::Set const& o, Qor::String8 const& k) { return o.led(k); }, "Led");
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// A value entry inserted without a look-up (for a key the caller found without one) is an
// insertion like any other: one notification with its key, its value, the collection's own
// order, and one step of the collection's version.
TEST(ModelNotification, ValueEntryInsertedAsNewNotifiesAsAnInsertion) {
  auto set = named<Led::Set>("system");
  auto byIs = named<Led::Set>("other");
  auto c = NotifyCheck::listen<LedSetCounter>(set);
  std::vector<std::string> const keys = {"Status1", "Ethernet1", "Fan1", "Linecard3"};
  for (auto const& k : keys) {
    set->ledIsNew(k, lit());
    byIs->ledIs(k, lit());
  }
  NotifyCheck::Calls expected;
  for (auto const& k : keys) expected.push_back(NotifyCheck::call("Led", k));
  EXPECT_EQ(c->calls, expected);
  std::vector<std::string> order, orderByIs;
  for (auto it = set->ledMap().begin(); it; ++it) order.push_back(it->fwkKey().stringValue());
  for (auto it = byIs->ledMap().begin(); it; ++it) orderByIs.push_back(it->fwkKey().stringValue());
  EXPECT_EQ(order, orderByIs);
  EXPECT_EQ(set->ledMap().version(), byIs->ledMap().version());
  ASSERT_NE(set->led("Fan1"), nullptr);
  EXPECT_TRUE(*set->led("Fan1") == lit());
}

// A reference attribute compares objects, not what they hold: another object standing for the
// same interface is a change.
TEST(ModelNotification, ReferenceToAnotherObjectIsAChange) {
  Qor::Ptr<Hardware::Phy::PhyStatus> phy = new Hardware::Phy::PhyStatus("phy1");
  auto c = NotifyCheck::listen<PhyStatusCounter>(phy);
  phy->intfIs(new Interface::EthPhyIntfStatus(eth1));
  phy->intfIs(new Interface::EthPhyIntfStatus(eth1));
  EXPECT_EQ(c->calls, NotifyCheck::Calls({"Intf", "Intf"}));
  EXPECT_EQ(phy->intf()->intfId(), eth1);
}

// Each attribute notifies only its own handler: a change of one is silent for the others, and
// a notifiee of a derived type hears the base type's attributes.
TEST(ModelNotification, ChangesReachOnlyTheirOwnHandler) {
  Qor::Ptr<Interface::EthPhyIntfConfig> cfg = new Interface::EthPhyIntfConfig(eth1);
  auto c = NotifyCheck::listen<IntfConfigCounter>(cfg);
  cfg->speedLocalIs(400000);
  cfg->enabledStateLocalIs(Interface::shutdown);
  cfg->mtuIs(9214);
  EXPECT_EQ(c->calls, NotifyCheck::Calls({"SpeedLocal", "EnabledStateLocal", "Mtu"}));
  EXPECT_FALSE(cfg->enabled());
  cfg->enabledStateLocalIs(Interface::enabled);
  EXPECT_TRUE(cfg->enabled());
}

// An entry of a reference collection normally holds only its object and takes the key from
// it; null, or an object filed under another key, keeps a key of its own. Moving between the
// forms keeps the key, the notification and the object held.
TEST(ModelNotification, ReferenceEntriesKeepTheirKeyInEveryForm) {
  Qor::Ptr<Hardware::Card::Status> dir = new Hardware::Card::Status("cards");
  auto c = NotifyCheck::listen<CardDirCounter>(dir);
  Qor::Ptr<Hardware::Card::CardStatus> one = new Hardware::Card::CardStatus("Linecard1");
  Qor::Ptr<Hardware::Card::CardStatus> two = new Hardware::Card::CardStatus("Linecard2");

  dir->cardStatusIs(one);                   // its own key
  dir->cardStatusIs("Linecard1", nullptr);  // null: a key of its own
  dir->cardStatusIs("Linecard1", two);      // another object's key
  dir->cardStatusIs("Linecard1", two);      // the same again: nothing
  dir->cardStatusIs("Linecard1", one);      // back to its own key
  EXPECT_EQ(c->calls.size(), 4u);
  ASSERT_EQ(dir->cardStatusCount(), 1u);
  auto it = dir->cardStatusMap().begin();
  EXPECT_EQ(it->fwkKey(), Qor::Name("Linecard1"));
  EXPECT_EQ(it->value(), one);

  dir->cardStatusIs("Linecard1", two);
  EXPECT_EQ(dir->cardStatus("Linecard1"), two);
  EXPECT_FALSE(dir->cardStatusHas("Linecard2"));
  EXPECT_EQ(dir->cardStatusDel("Linecard1"), two);
  EXPECT_EQ(dir->cardStatusCount(), 0u);
}

// An object is its own entry in one collection at a time: filed in a second collection (or
// twice in one, under another key) it is held there by a keyed entry. Each collection finds,
// walks and deletes its entries as before, and an object that leaves one stays in the other;
// a copy of an object is in no collection.
TEST(ModelNotification, AnObjectInTwoCollectionsIsInBoth) {
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> first = new Interface::AllEthPhyIntfStatusDir("a");
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> second = new Interface::AllEthPhyIntfStatusDir("b");
  Qor::Ptr<Interface::EthPhyIntfStatus> port =
      new Interface::EthPhyIntfStatus(Vemo::IntfId("Ethernet1"));
  Qor::Ptr<Interface::EthPhyIntfStatus> other =
      new Interface::EthPhyIntfStatus(Vemo::IntfId("Ethernet2"));
  Vemo::IntfId const id("Ethernet1");
  first->intfStatusIs(port);
  second->intfStatusIs(port);
  second->intfStatusIs(other);
  first->intfStatusIs(Vemo::IntfId("Alias"), port);
  EXPECT_TRUE(port->isInHashMap());

  struct Case {
    char const* name;
    Interface::AllEthPhyIntfStatusDir const* dir;
    std::vector<std::string> keys;
  };
  std::vector<Case> const cases = {{"first", first.ptr(), {"Alias", "Ethernet1"}},
                                   {"second", second.ptr(), {"Ethernet1", "Ethernet2"}}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.dir->intfStatus(id), port);
    std::vector<std::string> keys;
    for (auto it = c.dir->intfStatusMap().begin(); it; ++it) {
      EXPECT_EQ(it->value(), it->fwkKey() == Vemo::IntfId("Ethernet2") ? other.ptr() : port.ptr());
      keys.push_back(it->fwkKey().stringValue());
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, c.keys);
  }
  EXPECT_EQ(first->intfStatus(Vemo::IntfId("Alias")), port);

  EXPECT_EQ(first->intfStatusDel(id), port);
  EXPECT_EQ(second->intfStatus(id), port);
  EXPECT_EQ(first->intfStatus(Vemo::IntfId("Alias")), port);
  EXPECT_EQ(second->intfStatusDel(id), port);
  EXPECT_FALSE(second->intfStatusHas(id));
  EXPECT_EQ(second->intfStatus(Vemo::IntfId("Ethernet2")), other);
  EXPECT_EQ(first->intfStatusDel(Vemo::IntfId("Alias")), port);
  EXPECT_FALSE(port->isInHashMap());
  EXPECT_EQ(port->references(), 1u);

  // Back into a collection once it has left them all; a copy is not in it.
  first->intfStatusIs(port);
  Interface::EthPhyIntfStatus const copy(*port);
  EXPECT_TRUE(port->isInHashMap());
  EXPECT_FALSE(copy.isInHashMap());
  first->intfStatusDelAll();
  EXPECT_EQ(port->references(), 1u);
}

}  // namespace

namespace {

// A value collection's iterator keeps the entry it stands on: deleted under it, the entry
// still reads as it was and the walk moves on to what follows, as for every other collection.
TEST(ModelNotification, AValueEntryOutlivesItsDeletionWhileAnIteratorStandsOnIt) {
  Qor::Ptr<Led::Set> set = new Led::Set("system");
  Led::LightSetting lit;
  lit.color1 = 1;
  for (char const* led : {"Status1", "Status2", "Status3"}) set->ledIs(led, lit);
  std::vector<std::string> walked;
  for (auto it = set->ledMap().begin(); it; ++it) {
    std::string const key = it->fwkKey().stringValue();
    set->ledDelAll();
    EXPECT_EQ(it->fwkKey().stringValue(), key);
    EXPECT_EQ(it->value(), lit);
    walked.push_back(key);
  }
  EXPECT_EQ(walked.size(), 1u);
  EXPECT_EQ(set->ledCount(), 0u);
}

}  // namespace
