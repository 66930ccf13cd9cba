// Every registered attribute of each type, through attributeId and a read with attributeOp.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/host/Cell.h"
#include "platform/qor/GenericIf.h"
#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

using Qor::GenericIf;
using Qor::GenericValue;
using Qor::Ptr;
using Test::Chassis;
using Test::Wired;

// Wrapping a pointer to const gives a read-only value; rw below keeps the pointer as it is. The
// tables of expected reads choose between the two for each reference.
template <class T>
GenericValue ro(Ptr<T> const& p) {
  return GenericValue::object(Ptr<T const>(p));
}
template <class T>
GenericValue rw(Ptr<T> const& p) {
  return GenericValue::object(p);
}

// What a read gives: the key it is read with (collections) and the expected value.
struct Read {
  GenericValue key;
  GenericValue expected;
};

// A valid argument for a parameter type of the schema.
GenericValue argumentFor(Qor::String8 const& typeName) {
  // The match is on the type's spelling in the schema. A new scalar parameter type needs a line
  // here, or it gets the null meant for object parameters, and the call may then be refused for
  // the wrong reason.
  if (typeName == "Qor::Name") return Qor::Name("Nothing");
  if (typeName == "U16") return std::uint16_t{1};
  if (typeName == "Kelm::MountStatus") return Kelm::mountSuccess_;
  if (typeName == "bool") return true;
  return {};  // an object parameter: null is a valid pointer
}

// Walks every registered attribute of g's type: its name gives its identifier; a value,
// reference or collection reads as `reads` says; a method called with its parameters and one
// argument more is refused by that very method, without running it.
void roundTrip(GenericIf& g, std::map<std::string, Read> const& reads) {
  std::size_t readsUsed = 0;
  for (auto const& a : g.type()->attrs()) {
    std::string const name = a->name().stringValue();
    SCOPED_TRACE(g.type()->name().stringValue() + "::" + name);
    // Checked before internal attributes are skipped, so for fwkKey and its like the name must
    // give 0.
    EXPECT_EQ(g.attributeId(a->name()), a->id());
    if (a->id() == 0) continue;  // internal: not addressable
    if (a->kind() == Qor::AttrKind::method) {
      auto* list = new GenericIf::List_;
      // Valid arguments come first so that the surplus one is the only thing wrong with the call.
      // With two parameters the list has three entries, and the third is the one refused.
      for (auto const& p : a->arguments()) list->valueEnq(argumentFor(p.typeName));
      list->valueEnq(Qor::Name("extra"));
      Test::expectError<Qor::GenericIfUnknownArgumentException>(
          [&] {
            // For a method, opRead with a list of arguments is the call itself; the refusal must
            // carry the method's own name.
            g.attributeOp({a->id(), GenericIf::opRead}, GenericValue::object(Ptr(list)));
          },
          name);
      continue;
    }
    auto it = reads.find(name);
    // ASSERT leaves roundTrip at once, which keeps the end iterator from being dereferenced below;
    // the attributes after this one then go unchecked.
    ASSERT_NE(it, reads.end()) << "no expected read for " << name;
    ++readsUsed;
    EXPECT_EQ(g.attributeOp({a->id(), GenericIf::opRead}, it->second.key), it->second.expected);
    if (a->isCollection()) {
      EXPECT_EQ(g.attributeOp({a->id(), GenericIf::opHas}, it->second.key), GenericValue(true));
      // The count must be exactly one, so the caller has to fill each collection with a single
      // element before calling.
      EXPECT_EQ(g.attributeOp({a->id(), GenericIf::opCount}), GenericValue(std::uint64_t{1}));
    }
  }
  // Catches the opposite gap: an expected read whose attribute no longer exists, or has become a
  // method, is never looked up and leaves the count short.
  EXPECT_EQ(readsUsed, reads.size());
}

TEST(GenericRoundTrip, EveryAttributeOfEveryType) {
  Wired w;
  Chassis& c = w.c;
  PolicyStateMachine& sm = *c.sm;
  // One element in each collection.
  c.port("Ethernet1", true, Interface::linkUp);
  auto phy = c.phy("Phy1", "Ethernet1");
  auto fan = c.fan("Fan1", "Tray1", Environment::Cooling::hwStatusOk);
  auto psu = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  auto card = c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  // Removing the beacon leaves system as the one LED set, which the ledSet2 read and its count of
  // one rely on.
  c.ledConfig->ledSetDel("beacon");
  sm.fanToFanTrayIs("Fan1", "Tray1");
  // No port Ethernet9 is set up; diagsMode is a value collection keyed by a plain string, so the
  // entry stands by itself.
  sm.diagsModeIs("Ethernet9", Hardware::Phy::diagsModeLoopback);
  // Just the line card state is set here, so the table below expects the fabric card and power
  // supply states to be still unknown.
  sm.multiLineCardStateIs(Hardware::Card::cardStateOk);
  Vemo::IntfId const eth1(Qor::String8("Ethernet1"));
  ASSERT_EQ(sm.portConfigReactors().size(), 1u);
  ASSERT_EQ(sm.ledSet2Reactors().size(), 1u);

  // Methods and internal attributes must be left out, for roundTrip does not look them up and the
  // count at its end would fail. portConfig is keyed by an IntfId and portStatus by a string, so
  // both forms of key are tried.
  std::map<std::string, Read> const smReads = {
      {"ledSet", {{}, rw(c.system)}},
      {"portConfigDir", {{}, ro(c.portConfigDir)}},
      {"portStatusDir", {{}, ro(c.portStatusDir)}},
      {"fanStatusDir", {{}, ro(c.cooling)}},
      {"powerStatusDir", {{}, ro(c.power)}},
      {"thermostatStatus", {{}, ro(c.thermostat)}},
      {"ledConfig", {{}, ro(c.ledConfig)}},
      {"supervisorRedundancyStatus", {{}, ro(c.redundancy)}},
      {"ledHwConfigs", {{}, rw(c.ledHw)}},
      {"cardStatusDir", {{}, ro(c.cards)}},
      {"phyStatusDir", {{}, ro(c.phys)}},
      {"fanTrayDir", {{}, rw(c.fanTrayDir)}},
      {"fanToFanTray", {Qor::Name("Fan1"), Qor::String8("Tray1")}},
      {"phyStatus", {Qor::Name("Phy1"), ro(phy)}},
      {"portConfig", {eth1, ro(c.portConfigDir->intfConfig(eth1))}},
      {"portStatus", {Qor::String8("Ethernet1"), ro(c.portStatusDir->intfStatus(eth1))}},
      {"fanStatus", {Qor::Name("Fan1"), ro(fan)}},
      {"powerStatus", {Qor::Name("PowerSupply1"), ro(psu)}},
      {"cardStatus", {Qor::Name("Linecard1"), ro(card)}},
      {"ledSet2", {Qor::Name("system"), ro(c.system)}},
      {"multiLineCardLed", {{}, {}}},
      {"multiLineCardState", {{}, Hardware::Card::cardStateOk}},
      {"multiFabricCardLed", {{}, {}}},
      {"multiFabricCardState", {{}, Hardware::Card::cardStateUnknown}},
      {"multiPowerSupplyLed", {{}, {}}},
      {"multiPowerSupplyState", {{}, Environment::Power::supplyStateUnknown}},
      {"initialised", {{}, false}},
      {"diagsMode", {Qor::String8("Ethernet9"), Hardware::Phy::diagsModeLoopback}},
  };
  roundTrip(*w.smIf(), smReads);

  Agent& agent = *w.agent;
  // Inherited attributes are listed along with the agent's own, since the type's attribute list
  // holds both.
  std::map<std::string, Read> const agentReads = {
      {"name", {{}, Qor::Name("lumivar")}},
      {"parent", {{}, {}}},
      {"isNondestructing", {{}, false}},
      {"entityManager", {{}, {}}},
      {"cellId", {{}, Cell::cellId()}},
      {"redundancyStatus", {{}, {}}},
      {"cellType", {{}, Cell::cellType()}},
      {"initialized", {{}, false}},
      {"warm", {{}, false}},
      {"startupReady", {{}, false}},
      {"restartCount", {{}, std::uint32_t{0}}},
      {"ledConfig", {{}, rw(c.ledConfig)}},
      {"ledSystemSet", {{}, rw(c.system)}},
      {"ledBeaconSet", {{}, rw(c.beacon)}},
      {"ledHwConfig", {{}, rw(c.ledHw)}},
      {"fanStatus", {{}, rw(c.cooling)}},
      {"portConfig", {{}, rw(c.portConfigDir)}},
      {"portStatus", {{}, rw(c.portStatusDir)}},
      {"powerStatus", {{}, rw(c.power)}},
      {"cardStatus", {{}, rw(c.cards)}},
      {"thermostatStatus", {{}, ro(c.thermostat)}},
      {"fanTrayDir", {{}, rw(agent.fanTrayDir())}},
      {"phyStatusDir", {{}, ro(c.phys)}},
      {"supervisorRedundancyStatus", {{}, ro(c.redundancy)}},
      {"policyStateMachine", {{}, rw(agent.policyStateMachine())}},
  };
  roundTrip(*w.agentIf(), agentReads);

  auto tray = c.fanTrayDir->fanTrayIs("Tray1");
  // The fan goes in before the tray is read, so that its fanStatus collection has the one element
  // roundTrip expects.
  tray->fanStatusIs(fan);
  std::map<std::string, Read> const dirReads = {
      {"name", {{}, Qor::Name("fanTrayDir")}},
      {"parent", {{}, GenericValue::object(Ptr<Qor::Entity>(w.agent))}},
      {"isNondestructing", {{}, false}},
      {"fanTray", {Qor::Name("Tray1"), rw(tray)}},
  };
  roundTrip(*w.dirIf(), dirReads);

  std::map<std::string, Read> const trayReads = {
      {"name", {{}, Qor::Name("Tray1")}},
      {"parent", {{}, GenericValue::object(Ptr<Qor::Entity>(c.fanTrayDir))}},
      {"isNondestructing", {{}, false}},
      {"fanStatus", {Qor::Name("Fan1"), ro(fan)}},
  };
  roundTrip(*w.trayIf("Tray1"), trayReads);
}

}  // namespace
}  // namespace Lumivar
