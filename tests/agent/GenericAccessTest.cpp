// Generic access to the four types: refusals and their texts, reading, setting, creating,
// deleting, calling, raw pointers and the wrappers the type objects build.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "agent/AgentGenericIf.h"
#include "platform/host/Cell.h"
#include "platform/host/HostTypes.h"
#include "platform/qor/Trace.h"
#include "schema/FanTrayGenericIf.h"
#include "schema/PolicyStateMachineGenericIf.h"
#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

using Qor::GenericIf;
using Qor::GenericValue;
using Qor::Name;
using Qor::Ptr;
using Test::Chassis;
using Test::expectError;
using Test::Wired;

// Drives the wrappers of the agent, state machine, directory and tray through attributeOp, which
// takes an identifier with an operation code, then a key and a value. Results are checked on the
// concrete objects through their typed getters. Failures go through attempt(), which turns an
// exception into an Outcome, and fingerprint() shows that a refused operation changed nothing. An
// identifier has meaning only with its wrapper: 258 is fanStatus on a tray, fanTray on the
// directory and doMountsComplete on the agent. The tests build their own Wired, so changes to the
// objects do not carry over.
enum class Err { none, constant, badIndex, unsupported, type, unknownArgument, other };

struct Outcome {
  Err err = Err::none;
  std::string text;
  // Filled for unsupported operations; the other outcomes leave it at 0.
  unsigned code = 0;
};

// Runs f and reports how it ended as plain data, so a table can state the expected outcome.
// Handlers are tried in order, and std::exception stands last to receive just what the five typed
// ones do not match. The text is copied out because the exception is gone once the handler ends.
Outcome attempt(std::function<void()> const& f) {
  try {
    f();
  } catch (Qor::GenericIfConstException const& e) {
    return {Err::constant, e.text().stringValue()};
  } catch (Qor::GenericIfBadIndexException const& e) {
    return {Err::badIndex, e.text().stringValue()};
  } catch (Qor::GenericIfUnsupportedOperationException const& e) {
    return {Err::unsupported, e.text().stringValue(), e.code()};
  } catch (Qor::GenericIfTypeException const& e) {
    return {Err::type, e.text().stringValue()};
  } catch (Qor::GenericIfUnknownArgumentException const& e) {
    return {Err::unknownArgument, e.text().stringValue()};
  } catch (std::exception const& e) {
    return {Err::other, e.what()};
  }
  return {};
}

GenericValue list(std::initializer_list<GenericValue> v) { return GenericIf::list(v); }

// What a failed operation must leave as it was.
std::string fingerprint(Wired const& w) {
  PolicyStateMachine const& sm = *w.c.sm;
  // The two owned objects enter by address, so replacing one with an equal new object still
  // changes the string. The slashes keep neighbouring numbers apart: 1 and 12 cannot read like 11
  // and 2. The last part asks for Tray1 with fanTrayIs, which creates a missing tray, so the
  // directory should already hold Tray1 when the first fingerprint is taken.
  return std::to_string(reinterpret_cast<std::uintptr_t>(w.agent->policyStateMachine().ptr())) +
         "/" + std::to_string(reinterpret_cast<std::uintptr_t>(w.agent->fanTrayDir().ptr())) + "/" +
         std::to_string(w.agent->fanTrayDir()->fanTrayMap().size()) + "/" +
         std::to_string(sm.fanToFanTrayEntries().map().size()) + "/" +
         std::to_string(sm.phyStatusReactors().size()) + "/" + std::to_string(sm.initialised()) +
         "/" + std::to_string(w.agent->ledConfig() == w.c.ledConfig) + "/" +
         std::to_string(w.c.fanTrayDir->fanTrayIs("Tray1")->fanStatusMap().size());
}

TEST(GenericAccessErrors, RefusalsCarryTheirTextsAndChangeNothing) {
  Wired w;
  Chassis& c = w.c;
  auto fan = c.fan("Fan1", "Tray1", Environment::Cooling::hwStatusOk);
  // A reference of the right type, so the row that uses it with a key fails because of the key and
  // nothing else.
  GenericValue const fanRef = GenericValue::object(Ptr<Environment::Cooling::FanStatus const>(fan));
  GenericValue const setRef = GenericValue::object(c.system);
  // Builds a full list of twelve inputs in which the last eleven have the right types. The caller
  // chooses the first, so a wrong first input is the sole reason for a refusal.
  auto const twelve = [&](GenericValue first) {
    return list({first, GenericValue::object(c.portConfigDir),
                 GenericValue::object(c.portStatusDir), GenericValue::object(c.cooling),
                 GenericValue::object(c.power), GenericValue::object(c.thermostat),
                 GenericValue::object(c.ledConfig), GenericValue::object(c.redundancy),
                 GenericValue::object(c.ledHw), GenericValue::object(c.cards),
                 GenericValue::object(c.phys),
                 GenericValue::object(Ptr<FanTrayDir>(new FanTrayDir("other")))});
  };
  struct Case {
    char const* name;
    Ptr<GenericIf> g;
    GenericIf::Op op;
    GenericValue key;
    GenericValue value;
    Err err;
    std::string text;
  };
  using G = GenericIf;
  // The expected text names whatever was refused. A bad argument gives its parameter: 70000
  // exceeds the 65535 that fits in 16 bits, so the text is devType. A surplus argument gives the
  // method, an operation the attribute lacks gives the attribute, and an identifier the type does
  // not have gives its number. Identifier 142 with code 200 on a read-only wrapper still gives the
  // constant-instance text, which shows that this check comes before the identifier is looked up.
  Case const cases[] = {
      // Read-only wrappers refuse modifying codes before anything else.
      {"initialised through a read-only wrapper",
       w.smIf(true),
       {190, G::opSet},
       {},
       Led::LightSetting{},
       Err::constant,
       "attempting to modify a const instance"},
      {"delete through a read-only wrapper",
       w.dirIf(true),
       {258, G::opDel},
       Name("x"),
       {},
       Err::constant,
       "attempting to modify a const instance"},
      {"even an unknown identifier",
       w.smIf(true),
       {142, 200},
       {},
       {},
       Err::constant,
       "attempting to modify a const instance"},
      // Values and references.
      {"initialised from a string", w.smIf(), {190, G::opSet}, {}, "yes", Err::type, "initialised"},
      {"ledSet is not settable", w.smIf(), {130, G::opSet}, {}, setRef, Err::unsupported, "ledSet"},
      {"ledSet is not deletable", w.smIf(), {130, G::opDel}, {}, {}, Err::unsupported, "ledSet"},
      {"a key on a reference", w.smIf(), {130, G::opRead}, Name("k"), {}, Err::badIndex, "ledSet"},
      {"a count of a value", w.smIf(), {190, G::opCount}, {}, {}, Err::unsupported, "initialised"},
      {"a card state out of range",
       w.smIf(),
       {172, G::opSet},
       {},
       std::int64_t{-1},
       Err::type,
       "multiLineCardState"},
      {"a wrapper that is no wrapper",
       w.smIf(),
       {170, G::opSet},
       {},
       setRef,
       Err::type,
       "multiLineCardLed"},
      // Methods and their arguments.
      {"doDisplayLed with two arguments",
       w.smIf(),
       {161, G::opRead},
       list({Name("Fan1"), Name("Fan2")}),
       {},
       Err::unknownArgument,
       "doDisplayLed"},
      {"doDisplayLed with a number", w.smIf(), {161, G::opRead}, list({7}), {}, Err::type, "led"},
      {"doDisplayLed without its argument",
       w.smIf(),
       {161, G::opRead},
       list({}),
       {},
       Err::type,
       "led"},
      {"a call without a list", w.smIf(), {161, G::opRead}, {}, {}, Err::type, "List"},
      {"a call with a name for a list",
       w.smIf(),
       {161, G::opRead},
       Name("Fan1"),
       {},
       Err::type,
       "Qor::GenericIf::List_"},
      {"a call with an object for a list",
       w.smIf(),
       {161, G::opRead},
       setRef,
       {},
       Err::type,
       "Qor::GenericIf::List_"},
      {"a method cannot be set",
       w.smIf(),
       {161, G::opSet},
       {},
       {},
       Err::unsupported,
       "doDisplayLed"},
      {"devType beyond 16 bits",
       w.smIf(),
       {187, G::opRead},
       list({70000}),
       {},
       Err::type,
       "devType"},
      {"devType below zero", w.smIf(), {187, G::opRead}, list({-1}), {}, Err::type, "devType"},
      {"doDisplayAllLeds with an argument",
       w.smIf(),
       {160, G::opRead},
       list({Name("x")}),
       {},
       Err::unknownArgument,
       "doDisplayAllLeds"},
      {"mountStatus from a name",
       w.agentIf(),
       {258, G::opRead},
       list({Name("ok"), {}}),
       {},
       Err::type,
       "mountStatus"},
      {"mountGroup of another type",
       w.agentIf(),
       {258, G::opRead},
       list({Kelm::mountSuccess_, setRef}),
       {},
       Err::type,
       "mountGroup"},
      // Collections.
      {"a fan status added with its key",
       w.trayIf("Tray1"),
       {258, G::opSet},
       Name("Fan1"),
       fanRef,
       Err::badIndex,
       "fanStatus"},
      {"a fan status that is not one",
       w.trayIf("Tray1"),
       {258, G::opSet},
       {},
       setRef,
       Err::type,
       "fanStatus"},
      {"a fan looked up by number", w.trayIf("Tray1"), {258, G::opRead}, 3, {}, Err::type, "name"},
      {"a collection code not listed",
       w.trayIf("Tray1"),
       {258, 4},
       {},
       {},
       Err::unsupported,
       "fanStatus"},
      {"a tray created with a key",
       w.dirIf(),
       {258, G::opSet},
       Name("T"),
       list({Name("T")}),
       Err::badIndex,
       "fanTray"},
      {"a tray created from two names",
       w.dirIf(),
       {258, G::opSet},
       {},
       list({Name("T"), Name("U")}),
       Err::unknownArgument,
       "fanTray"},
      {"a tray created from nothing", w.dirIf(), {258, G::opSet}, {}, {}, Err::type, "List"},
      {"a port by number", w.smIf(), {152, G::opRead}, 1, {}, Err::type, "intfId"},
      {"a keyless key by number", w.smIf(), {145, G::opRead}, 1, {}, Err::type, "fanToFanTray"},
      {"a value under no key", w.smIf(), {145, G::opSet}, {}, "Tray1", Err::type, "fanToFanTray"},
      {"a diagnostics mode from a name",
       w.smIf(),
       {191, G::opSet},
       "Ethernet1",
       Name("x"),
       Err::type,
       "diagsMode"},
      // Identifiers the types do not have.
      {"identifier 142 goes to the base",
       w.smIf(),
       {142, G::opRead},
       {},
       {},
       Err::unknownArgument,
       "142"},
      {"identifier 158 goes to the base",
       w.smIf(),
       {158, G::opRead},
       {},
       {},
       Err::unknownArgument,
       "158"},
      {"an entity identifier on the state machine",
       w.smIf(),
       {1, G::opRead},
       {},
       {},
       Err::unknownArgument,
       "1"},
      {"identifier 0", w.agentIf(), {0, G::opRead}, {}, {}, Err::unknownArgument, "0"},
      {"a host attribute cannot be set",
       w.agentIf(),
       {390, G::opSet},
       {},
       true,
       Err::unsupported,
       "initialized"},
      {"an entity name cannot be set",
       w.trayIf("Tray1"),
       {1, G::opSet},
       {},
       Name("x"),
       Err::unsupported,
       "name"},
      // The agent's inputs and owned objects.
      {"a read-only reference for a writable input",
       w.agentIf(),
       {514, G::opSet},
       {},
       GenericValue::object(Ptr<Led::Config const>(c.ledConfig)),
       Err::type,
       "ledConfig"},
      {"an input of another type",
       w.agentIf(),
       {514, G::opSet},
       {},
       setRef,
       Err::type,
       "ledConfig"},
      {"a directory created with a key",
       w.agentIf(),
       {524, G::opSet},
       Name("d"),
       list({Name("d")}),
       Err::badIndex,
       "fanTrayDir"},
      {"a state machine from eleven inputs",
       w.agentIf(),
       {527, G::opSet},
       {},
       list({setRef, GenericValue::object(c.portConfigDir)}),
       Err::type,
       "portStatusDir"},
      {"a state machine with a wrong first input",
       w.agentIf(),
       {527, G::opSet},
       {},
       twelve(GenericValue::object(c.ledConfig)),
       Err::type,
       "ledSet"},
      {"an owned object cannot be counted",
       w.agentIf(),
       {527, G::opCount},
       {},
       {},
       Err::unsupported,
       "policyStateMachine"},
  };
  // The rows share one Wired and run in sequence. Because a refusal must leave the fingerprint
  // alone, a row also starts from the state its predecessor started from.
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    std::string const before = fingerprint(w);
    Outcome const o = attempt([&] { k.g->attributeOp(k.op, k.key, k.value); });
    EXPECT_EQ(o.err, k.err);
    EXPECT_EQ(o.text, k.text);
    if (k.err == Err::unsupported) {
      // The exception reports the operation code that was asked for, so a caller can tell a
      // refused set from a refused delete of the same attribute.
      EXPECT_EQ(o.code, k.op.code);
    }
    EXPECT_EQ(fingerprint(w), before);
  }
}

TEST(GenericAccess, ReturnedObjectsAreReadOnlyWhereTheAttributeOrTheWrapperIs) {
  Wired w;
  struct Case {
    char const* name;
    Ptr<GenericIf> g;
    Qor::AttributeId id;
    GenericValue key;
    bool readOnly;
  };
  // The tray has to exist first: the last two rows read it by key and expect an object, not null.
  w.c.fanTrayDir->fanTrayIs("Tray1");
  // A result is read-only for either of two reasons. Attribute 131 is held as a pointer to const
  // and stays read-only even through a writable wrapper; attribute 130 is writable by itself but
  // becomes read-only through smIf(true).
  Case const cases[] = {
      {"ledSet, writable wrapper", w.smIf(), 130, {}, false},
      {"ledSet, read-only wrapper", w.smIf(true), 130, {}, true},
      {"a watched input", w.smIf(), 131, {}, true},
      {"the fan-tray directory", w.smIf(), 148, {}, false},
      {"an agent input held writable", w.agentIf(), 514, {}, false},
      {"an agent input held read-only", w.agentIf(), 523, {}, true},
      {"the agent's state machine", w.agentIf(true), 527, {}, true},
      {"a tray of a writable directory", w.dirIf(), 258, Name("Tray1"), false},
      {"a tray of a read-only directory", w.dirIf(true), 258, Name("Tray1"), true},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    GenericValue const v = k.g->attributeOp({k.id, GenericIf::opRead}, k.key);
    ASSERT_EQ(v.kind(), GenericValue::Kind::object);
    EXPECT_EQ(v.readOnly(), k.readOnly);
    // The read-only mark passes from the value to the wrapper made from it, so going through a
    // child object does not win back write access.
    auto inner = Qor::genericIfOf(v);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->readOnly(), k.readOnly);
  }
  // A clone is another wrapper around the same object, as read-only as the original.
  for (bool readOnly : {false, true}) {
    auto g = w.smIf(readOnly);
    auto copy = g->clone();
    // The wrappers differ in address while objBase() agrees: the clone copies the wrapper, not the
    // state machine.
    EXPECT_NE(copy.ptr(), g.ptr());
    EXPECT_EQ(copy->objBase(), g->objBase());
    EXPECT_EQ(copy->readOnly(), readOnly);
    EXPECT_EQ(copy->type(), PolicyStateMachine::_fwkType());
  }
}

TEST(GenericAccess, SettingCallsTheOwnersSetters) {
  Wired w;
  auto sm = w.smIf();
  sm->attributeOp({172, GenericIf::opSet}, {}, Hardware::Card::cardStateFailed);
  EXPECT_EQ(w.c.sm->multiLineCardState(), Hardware::Card::cardStateFailed);
  // A plain unsigned 3 is accepted for an enumeration and arrives as supplyStateOk, the enumerator
  // with that value.
  sm->attributeOp({182, GenericIf::opSet}, {}, std::uint64_t{3});
  EXPECT_EQ(w.c.sm->multiPowerSupplyState(), Environment::Power::supplyStateOk);
  Ptr<Led::LightSettingWrapper> wrapper = new Led::LightSettingWrapper;
  sm->attributeOp({175, GenericIf::opSet}, {}, GenericValue::object(wrapper));
  EXPECT_EQ(w.c.sm->multiFabricCardLed(), wrapper);
  // Null is a valid value for this attribute and clears the held wrapper.
  sm->attributeOp({175, GenericIf::opSet}, {}, {});
  EXPECT_FALSE(w.c.sm->multiFabricCardLed());

  auto agent = w.agentIf();
  Ptr<Led::Config> other = new Led::Config("other");
  agent->attributeOp({514, GenericIf::opSet}, {}, GenericValue::object(other));
  EXPECT_EQ(w.agent->ledConfig(), other);
  agent->attributeOp({514, GenericIf::opSet}, {}, {});
  EXPECT_FALSE(w.agent->ledConfig());
  Ptr<Environment::Thermostat::Status> t = new Environment::Thermostat::Status("t");
  // This input is held as a pointer to const, so a read-only reference is enough. Input 514 is
  // held writable and refuses one, as the table of refusals shows.
  agent->attributeOp({523, GenericIf::opSet}, {},
                     GenericValue::object(Ptr<Environment::Thermostat::Status const>(t)));
  EXPECT_EQ(w.agent->thermostatStatus(), t);

  // Setting initialised runs the initialisation.
  sm->attributeOp({190, GenericIf::opSet}, {}, true);
  EXPECT_TRUE(w.c.sm->initialised());
  EXPECT_TRUE(w.c.sm->multiLineCardLed());
}

// Each of the agent's twelve inputs is set through its own setter, to another object and to
// null, and no other input changes.
TEST(GenericAccess, EveryInputOfTheAgentIsSetThroughItsOwnSetter) {
  Wired w;
  Agent& a = *w.agent;
  // One row per input. The getters have different pointer types, so held returns the common
  // counted base, which lets the twelve be compared as one vector of addresses.
  struct Input {
    char const* name;
    Qor::AttributeId id;
    GenericValue other;  // a new object of the input's type
    // Called anew for each snapshot, so it gives what the agent holds at that moment and not what
    // it held when the table was built.
    std::function<Qor::PtrInterface const*()> held;
  };
  auto object = [](auto* p) { return GenericValue::object(Ptr(p)); };
  auto constObject = [](auto* p) {
    using T = std::remove_pointer_t<decltype(p)>;
    // Adds const for the inputs whose rows use it, 523, 525 and 526, so the value handed to the
    // setter is a read-only reference.
    return GenericValue::object(Ptr<T const>(p));
  };
  Input const inputs[] = {
      {"ledConfig", 514, object(new Led::Config("other")), [&] { return a.ledConfig().ptr(); }},
      {"ledSystemSet", 515, object(new Led::Set("other")), [&] { return a.ledSystemSet().ptr(); }},
      {"ledBeaconSet", 516, object(new Led::Set("other")), [&] { return a.ledBeaconSet().ptr(); }},
      {"ledHwConfig", 517, object(new Hardware::Led::LedSystemConfigDir("other")),
       [&] { return a.ledHwConfig().ptr(); }},
      {"fanStatus", 518, object(new Environment::Cooling::Status("other")),
       [&] { return a.fanStatus().ptr(); }},
      {"portConfig", 519, object(new Interface::AllEthPhyIntfConfigDir("other")),
       [&] { return a.portConfig().ptr(); }},
      {"portStatus", 520, object(new Interface::AllEthPhyIntfStatusDir("other")),
       [&] { return a.portStatus().ptr(); }},
      {"powerStatus", 521, object(new Environment::Power::Status("other")),
       [&] { return a.powerStatus().ptr(); }},
      {"cardStatus", 522, object(new Hardware::Card::Status("other")),
       [&] { return a.cardStatus().ptr(); }},
      {"thermostatStatus", 523, constObject(new Environment::Thermostat::Status("other")),
       [&] { return a.thermostatStatus().ptr(); }},
      {"phyStatusDir", 525, constObject(new Hardware::Phy::StatusPtrDir("other")),
       [&] { return a.phyStatusDir().ptr(); }},
      {"supervisorRedundancyStatus", 526, constObject(new Redundancy::RedundancyStatus("other")),
       [&] { return a.supervisorRedundancyStatus().ptr(); }},
  };
  auto agent = w.agentIf();
  // Takes a snapshot of the inputs in table order, so position i in the vector belongs to row i.
  auto all = [&] {
    std::vector<Qor::PtrInterface const*> held;
    for (auto const& in : inputs) held.push_back(in.held());
    return held;
  };
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    Input const& in = inputs[i];
    SCOPED_TRACE(in.name);
    // Ties the row's number to its name. Without this, a row with a swapped identifier would be
    // harder to tell from a setter wired to the wrong input.
    EXPECT_EQ(agent->attributeId(in.name), in.id);
    // The expectation starts from the present state and changes in one position. For row 0 the
    // ledConfig position gets the new object while the other eleven must keep their addresses, so
    // a setter that reaches the wrong input fails twice over.
    std::vector<Qor::PtrInterface const*> expected = all();
    agent->attributeOp({in.id, GenericIf::opSet}, {}, in.other);
    expected[i] = in.other.object().ptr();
    EXPECT_EQ(all(), expected);
    // The input stays null after its row, so later rows run with the earlier inputs already empty;
    // the fresh snapshot at the top of the loop allows for that.
    agent->attributeOp({in.id, GenericIf::opSet}, {}, {});
    expected[i] = nullptr;
    EXPECT_EQ(all(), expected);
  }
}

TEST(GenericAccess, TheStateMachinesCollections) {
  Wired w;
  auto sm = w.smIf();
  using G = GenericIf;
  // Reads a collection's version. The test checks that it differs after a change, not by how much.
  auto version = [&](Qor::AttributeId id) { return sm->attributeOp({id, G::opVersion}); };

  // Values under keys.
  GenericValue const v0 = version(145);
  sm->attributeOp({145, G::opSet}, Name("Fan1"), Qor::String8("Tray1"));
  // The version has to be read before the set above, or there would be nothing to compare with.
  EXPECT_NE(version(145), v0);
  EXPECT_EQ(*w.c.sm->fanToFanTray("Fan1"), "Tray1");
  EXPECT_EQ(sm->attributeOp({145, G::opRead}, Name("Fan1")), GenericValue(Qor::String8("Tray1")));
  // A missing key is no error: opHas answers false, while opRead and opDel answer null.
  EXPECT_EQ(sm->attributeOp({145, G::opHas}, Name("Fan2")), GenericValue(false));
  EXPECT_EQ(sm->attributeOp({145, G::opRead}, Name("Fan2")), GenericValue());
  // Deleting returns the value that was removed, here "Tray1". The same deletion again finds
  // nothing and returns null, and the count is then 0.
  EXPECT_EQ(sm->attributeOp({145, G::opDel}, Name("Fan1")), GenericValue(Qor::String8("Tray1")));
  EXPECT_EQ(sm->attributeOp({145, G::opDel}, Name("Fan1")), GenericValue());
  EXPECT_EQ(sm->attributeOp({145, G::opCount}), GenericValue(std::uint64_t{0}));
  // The key is given as text and converted to an interface identifier before the lookup, so
  // "Ethernet2" here and in the direct call below mean the same entry.
  sm->attributeOp({191, G::opSet}, Qor::String8("Ethernet2"), Hardware::Phy::diagsModePrbs);
  EXPECT_EQ(*w.c.sm->diagsMode("Ethernet2"), Hardware::Phy::diagsModePrbs);
  EXPECT_EQ(sm->attributeOp({191, G::opDel}, Qor::String8("Ethernet2")),
            GenericValue(Hardware::Phy::diagsModePrbs));
  EXPECT_FALSE(w.c.sm->diagsMode("Ethernet2"));
  EXPECT_EQ(sm->attributeOp({191, G::opDel}, Qor::String8("Ethernet2")), GenericValue());

  // References: the key is the element's own.
  Ptr<Hardware::Phy::PhyStatus> phy = new Hardware::Phy::PhyStatus("Phy7");
  // No key is passed: the element is filed under its own name, so it is found as "Phy7"
  // afterwards.
  sm->attributeOp({151, G::opSet}, {}, GenericValue::object(phy));
  EXPECT_EQ(w.c.sm->phyStatus("Phy7"), phy);
  // The removed element comes back as a reference to const, even though a writable one was put in.
  EXPECT_EQ(sm->attributeOp({151, G::opDel}, Name("Phy7")),
            GenericValue::object(Ptr<Hardware::Phy::PhyStatus const>(phy)));
  EXPECT_FALSE(w.c.sm->phyStatus("Phy7"));
  // Null converts to a null pointer without complaint, so the refusal comes from the owner's own
  // mutator and is a RangeException, not one of the generic access errors. The closing quotation
  // mark belongs to the expected text.
  expectError<Qor::RangeException>(
      [&] {
        sm->attributeOp({151, G::opSet}, {}, {});
      },
      "null _phyStatus parameter to mutator for Lumivar::PolicyStateMachine::phyStatus not "
      "allowed\"");
}

TEST(GenericAccess, TraysAndFansCreatedAddedAndDeleted) {
  Wired w;
  auto dir = w.dirIf();
  using G = GenericIf;
  // Setting without a key creates: the list holds the arguments for the new tray, here its name,
  // and the result refers to the tray.
  GenericValue const made = dir->attributeOp({258, G::opSet}, {}, list({Name("T1")}));
  // fanTray only looks up, where fanTrayIs would create, so a non-null result proves that the
  // generic call made the tray.
  Ptr<FanTray> t1 = w.c.fanTrayDir->fanTray("T1");
  ASSERT_TRUE(t1);
  EXPECT_EQ(made, GenericValue::object(t1));
  EXPECT_EQ(t1->parent(), w.c.fanTrayDir.ptr());
  // An existing tray is returned as it is.
  EXPECT_EQ(dir->attributeOp({258, G::opSet}, {}, list({Qor::String8("T1")})), made);
  // Asking for T1 twice, once by name and once by text, has left one tray in the directory.
  EXPECT_EQ(dir->attributeOp({258, G::opCount}), GenericValue(std::uint64_t{1}));

  auto tray = Qor::genericIfOf(made);
  auto fan = w.c.fan("Fan1", "T1", Environment::Cooling::hwStatusOk);
  // A fan status already exists as an object, so it is passed as the value itself and not as a
  // list of arguments. It is then found under its own name.
  tray->attributeOp({258, G::opSet}, {},
                    GenericValue::object(Ptr<Environment::Cooling::FanStatus const>(fan)));
  EXPECT_EQ(t1->fanStatus("Fan1"), fan);
  EXPECT_EQ(tray->attributeOp({258, G::opDel}, Name("Fan1")),
            GenericValue::object(Ptr<Environment::Cooling::FanStatus const>(fan)));
  EXPECT_TRUE(t1->fanStatusMap().empty());

  // The local t1 still holds the tray after this deletion, which is why its parent can be examined
  // on the next line.
  EXPECT_EQ(dir->attributeOp({258, G::opDel}, Name("T1")), made);
  // Deleting also detaches the tray from the directory that was its parent.
  EXPECT_FALSE(t1->parent());
  EXPECT_EQ(dir->attributeOp({258, G::opDel}, Name("T1")), GenericValue());
}

TEST(GenericAccess, TheAgentsOwnedObjects) {
  Wired w;
  Chassis& c = w.c;
  auto agent = w.agentIf();
  using G = GenericIf;
  // Held for the whole test. While this pointer keeps the old state machine alive, a new one
  // cannot be given the same address, so the later inequality is meaningful.
  Ptr<PolicyStateMachine> const first = w.agent->policyStateMachine();
  // Lists the twelve inputs in the order the state machine takes them. The directory is a
  // parameter because it is the one input this test varies.
  auto inputs = [&](Ptr<FanTrayDir> const& dir) {
    return list({GenericValue::object(c.system), GenericValue::object(c.portConfigDir),
                 GenericValue::object(c.portStatusDir), GenericValue::object(c.cooling),
                 GenericValue::object(c.power), GenericValue::object(c.thermostat),
                 GenericValue::object(c.ledConfig), GenericValue::object(c.redundancy),
                 GenericValue::object(c.ledHw), GenericValue::object(c.cards),
                 GenericValue::object(c.phys), GenericValue::object(dir)});
  };
  // The very same inputs give the same state machine; another directory a new one.
  EXPECT_EQ(agent->attributeOp({527, G::opSet}, {}, inputs(w.agent->fanTrayDir())),
            GenericValue::object(first));
  // This replaces the agent's directory. The next request passes the new directory along with the
  // eleven unchanged inputs, and that single difference is enough for a new state machine.
  GenericValue const made = agent->attributeOp({524, G::opSet}, {}, list({Name("otherDir")}));
  EXPECT_EQ(w.agent->fanTrayDir()->name(), "otherDir");
  EXPECT_EQ(made, GenericValue::object(w.agent->fanTrayDir()));
  GenericValue const second =
      agent->attributeOp({527, G::opSet}, {}, inputs(w.agent->fanTrayDir()));
  EXPECT_NE(w.agent->policyStateMachine(), first);
  EXPECT_EQ(second, GenericValue::object(w.agent->policyStateMachine()));
  // The replacement has its notifications switched on without a further call from the test.
  EXPECT_TRUE(w.agent->policyStateMachine()->hasNotificationActive());

  // A single owned object needs no key to be deleted. The result refers to the object the agent
  // has let go, which keeps it reachable for the check that its notifications are now off.
  GenericValue const removed = agent->attributeOp({527, G::opDel});
  EXPECT_EQ(removed, second);
  EXPECT_FALSE(w.agent->policyStateMachine());
  EXPECT_FALSE(Qor::ptrCast<PolicyStateMachine>(removed.object())->hasNotificationActive());
  // With nothing left to delete the answer is null, as for a missing collection key.
  EXPECT_EQ(agent->attributeOp({527, G::opDel}), GenericValue());
  EXPECT_EQ(agent->attributeOp({524, G::opDel}), made);
  EXPECT_FALSE(w.agent->fanTrayDir());
}

TEST(GenericAccess, MethodCallsReachTheNamedOperation) {
  Wired w;
  Qor::TraceCapture trace("Lumivar/0-9");
  // A method is called by reading its attribute, with the argument list in the place of the key.
  // This one returns nothing, which shows as a null value. The empty list is still required: a
  // null key is refused.
  EXPECT_EQ(w.agentIf()->attributeOp({417, GenericIf::opRead}, list({})), GenericValue());
  EXPECT_TRUE(trace.contains("doInit"));
  // Drops the records of the first call, so the next expectation cannot be met by them.
  trace.clear();
  // The second argument is null and converts to a null mount group.
  w.agentIf()->attributeOp({258, GenericIf::opRead}, list({Kelm::mountCancelled_, {}}));
  EXPECT_TRUE(trace.contains("doMountsComplete"));
  // The mounts were reported as cancelled, so the call must not have started the initialisation.
  EXPECT_FALSE(w.c.sm->initialised());
}

// Every method of the state machine, called with its right arguments, runs its own handler:
// the first trace of the call is that handler's entry trace; a handler that traces nothing
// writes its LED's entry as the named operation called directly does (the chassis makes the
// settings of those classes differ); a display writes the hardware of its LEDs alone.
TEST(GenericAccess, EveryMethodOfTheStateMachineReachesItsOwnHandler) {
  // Process-wide and set before the fixture is built. The table below treats Active1 as the local
  // supervisor's LED and Active2 as the remote one's.
  Cell::cellIdIs(1);
  Wired w;
  Chassis& c = w.c;
  for (char const* led :
       {"Ethernet1", "FanTray1", "PowerSupply1", "Status1", "Active1", "Active2", "Linecard1",
        "MultiFan1", "MultiLineCard1", "MultiFabricCard1", "MultiPowerSupply1"})
    c.led(led);
  c.port("Ethernet1", true, Interface::linkUp);
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.card("Linecard1", Hardware::Card::cardStateFailed, Hardware::Card::cardTypeLinecard);
  c.fan("Fan1", "FanTray1", Environment::Cooling::hwStatusOk);
  c.thermostat->coolingAlarmLevelIs(Environment::Thermostat::coolingWarning);
  // Comes after the LEDs, port, card, fan and supply are in place, so the initialisation finds a
  // complete chassis.
  c.sm->initialisedIs(true);

  using Direct = void (PolicyStateMachine::*)(Qor::Name const&);
  // A row uses one of three proofs that the right handler ran: a non-empty trace, an entry
  // together with the direct operation to compare it with, or the list of hardware LEDs written.
  // The fields of the other two stay empty or null, and the loop below skips them.
  struct Call {
    char const* method;
    std::vector<GenericValue> arguments;
    std::string trace;                 // the handler's entry trace, if it has one
    char const* entry = nullptr;       // otherwise the "system" entry it writes,
    Direct direct = nullptr;           // as this operation does
    std::vector<char const*> shown{};  // or the hardware LEDs it writes
  };
  // Wraps one name as a complete argument list, the shape most of the handlers take.
  auto led = [](char const* name) { return std::vector<GenericValue>{Name(name)}; };
  // Some handlers trace their whole signature on entry, so a row completes this prefix, for
  // example to "void Lumivar::PolicyStateMachine::handleMultiCardLed()".
  std::string const fn = "void Lumivar::PolicyStateMachine::";
  using SM = PolicyStateMachine;
  // Where the trace includes the argument it also proves that the argument got through:
  // doRescanLeds called with 8 has to trace "doRescanLeds 8". Adding a method to the state machine
  // means adding a row here.
  Call const calls[] = {
      {"handleLedHwConfig", led("Status1"), "handleLedHwConfig Status1"},
      {"handlePowerSupply", led("PowerSupply1"), "handlePowerSupply"},
      {"handleFanStatus", led("Fan1"), "handleFanStatus"},
      {"handleCardStatus", led("Linecard1"), "handleCardStatus"},
      {"handleLedSet", led("system"), "handleLedSet system"},
      {"doDisplayAllLeds", {}, "", nullptr, nullptr, {"Status1", "Active1"}},
      {"doDisplayLed", led("Status1"), "", nullptr, nullptr, {"Status1"}},
      {"handlePortLed", led("Ethernet1"), "handlePortLed Ethernet1"},
      {"handlePowerLed", led("PowerSupply1"), "handlePowerLed PowerSupply1"},
      {"handleFanTrayLed", led("FanTray1"), "handleFanTrayLed FanTray1"},
      {"handleStatusLed", led("Status1"), "", "Status1", &SM::handleStatusLed},
      {"handleLocalSupeLed", led("Active1"), "handleLocalSupeLed Active1"},
      {"handleRemoteSupeLed", led("Active2"), "handleRemoteSupeLed Active2"},
      {"handleMultiFanLed", led("MultiFan1"), "", "MultiFan1", &SM::handleMultiFanLed},
      {"handleMultiCardLed", {}, fn + "handleMultiCardLed()"},
      {"multiLineCardLedReactor", {}, fn + "multiLineCardLedReactor()"},
      {"setMultiLineCardLed", {}, fn + "setMultiLineCardLed()"},
      {"handleMultiLineCardLed", led("MultiLineCard1"), "", "MultiLineCard1",
       &SM::handleMultiLineCardLed},
      {"multiFabricCardLedReactor", {}, fn + "multiFabricCardLedReactor()"},
      {"setMultiFabricCardLed", {}, fn + "setMultiFabricCardLed()"},
      {"handleMultiFabricCardLed", led("MultiFabricCard1"), "", "MultiFabricCard1",
       &SM::handleMultiFabricCardLed},
      {"multiPowerSupplyLedReactor", {}, fn + "multiPowerSupplyLedReactor()"},
      {"handleMultiPowerLed", {}, fn + "handleMultiPowerLed()"},
      {"setMultiPowerSupplyLed", {}, fn + "setMultiPowerSupplyLed()"},
      {"handleMultiPowerSupplyLed", led("MultiPowerSupply1"), "", "MultiPowerSupply1",
       &SM::handleMultiPowerSupplyLed},
      {"handleCardLed", led("Linecard1"), "handleCardLed Linecard1"},
      {"doRescanLeds", {std::uint64_t{8}}, "doRescanLeds 8"},
      {"doCalculateStatus", {}, "doCalculateStatus"},
      {"handleInitialized", {}, "handleInitialized"},
  };
  Led::LightSetting mark;  // no handler writes it
  mark.stateCode = 4242;
  // Puts the mark on both hardware LEDs, so one that still shows it after a call was not written
  // by that call.
  auto markShown = [&] {
    for (char const* led : {"Status1", "Active1"}) c.ledHw->leds(led)->lightSettingIs(mark);
  };
  // What each trace-less handler writes, called directly; no two of them write the same.
  std::map<std::string, std::optional<Led::LightSetting>> direct;
  // Runs before the generic calls, because it records the settings they are compared with. Rows
  // without a direct operation are skipped.
  for (auto const& k : calls) {
    if (!k.direct) continue;
    // Overwrites what the initialisation left in the entry. A handler that writes nothing then
    // leaves the mark and fails the check below.
    c.system->ledIs(k.entry, mark);
    (c.sm.ptr()->*k.direct)(Name(k.entry));
    direct[k.method] = c.entry(k.entry);
    EXPECT_NE(direct[k.method], mark) << k.method;
    // Compares a new setting with those recorded so far, so the five trace-less handlers are
    // compared in all ten pairs. If two of them wrote the same setting, a call that reached the
    // wrong one could pass unnoticed.
    for (auto const& [other, setting] : direct) {
      if (other != k.method) {
        EXPECT_NE(setting, direct[k.method]) << k.method << " " << other;
      }
    }
  }

  auto sm = w.smIf();
  std::size_t called = 0;
  // Walks the registered attributes and not the table, so a method that is registered without a
  // row fails. The final count covers the opposite case, a row whose method is not registered.
  for (auto const& a : PolicyStateMachine::_fwkType()->attrs()) {
    if (a->kind() != Qor::AttrKind::method || a->id() == 0) continue;
    std::string const method = a->name().stringValue();
    SCOPED_TRACE(method);
    auto call = std::find_if(std::begin(calls), std::end(calls),
                             [&](Call const& k) { return method == k.method; });
    // Has to be an ASSERT: the iterator is dereferenced below and must not be the end.
    ASSERT_NE(call, std::end(calls)) << "no call for " << method;
    ++called;
    // Removes the setting left by the direct run, which would otherwise satisfy the comparison
    // even if the generic call did nothing.
    if (call->entry) c.system->ledIs(call->entry, mark);
    markShown();
    // Filled one by one because the arguments are in a vector, while GenericIf::list takes an
    // initializer list.
    Ptr<GenericIf::List_> arguments = new GenericIf::List_;
    for (auto const& v : call->arguments) arguments->valueEnq(v);

    // Created after the marks are set and anew for each method, so the first record belongs to the
    // call under test.
    Qor::TraceCapture trace("Lumivar/0-9");
    EXPECT_EQ(sm->attributeOp({a->id(), GenericIf::opRead}, GenericValue::object(arguments)),
              GenericValue());
    std::vector<std::string> texts;
    // Drops records of other facilities and keeps the order, so the front of texts is the first
    // thing the state machine's own code traced.
    for (auto const& r : trace.records())
      if (r.facility == "Lumivar") texts.push_back(r.text);
    if (!call->trace.empty()) {
      // An ASSERT, since front() on an empty vector is undefined.
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts.front(), call->trace);
    }
    if (call->entry) {
      EXPECT_EQ(c.entry(call->entry), direct[method]);
    }
    if (!call->shown.empty()) {
      // Checks both LEDs, not just the expected one. After doDisplayLed for Status1, Status1 shows
      // its entry and Active1 still shows the mark; after doDisplayAllLeds both show their
      // entries.
      for (char const* led : {"Status1", "Active1"}) {
        // The string_view makes find compare characters; two char pointers would be compared by
        // address.
        bool const written = std::find(call->shown.begin(), call->shown.end(),
                                       std::string_view(led)) != call->shown.end();
        EXPECT_EQ(c.shows(led), written ? c.entry(led) : mark) << led;
      }
    }
  }
  // Equal counts mean that each row's method was met among the registered ones.
  EXPECT_EQ(called, std::size(calls));
}

TEST(GenericAccess, RawPointersForTheTypeAndItsBases) {
  Wired w;
  w.c.fanTrayDir->fanTrayIs("Tray1");
  Agent* a = w.agent.ptr();
  FanTray* tray = w.c.fanTrayDir->fanTray("Tray1").ptr();
  PolicyStateMachine* sm = w.c.sm.ptr();
  struct Case {
    char const* name;
    Ptr<GenericIf> g;
    Qor::QorType* type;
    // A base may lie at an offset within the object, so its address can differ from that of the
    // whole. The rows cast to the base before the conversion to void*, because the cast is what
    // applies the offset; a caller that casts the result back to the base needs exactly that
    // address.
    void* expected;  // null: refused
  };
  Case const cases[] = {
      {"agent as itself", w.agentIf(), Agent::_fwkType(), a},
      {"agent as host base", w.agentIf(), AgentBase::cAgentType(),
       static_cast<AgentBase::CAgent*>(a)},
      {"agent as mounter", w.agentIf(), Kelm::mounterType(), static_cast<Kelm::Mounter*>(a)},
      {"agent as entity", w.agentIf(), Qor::entityType(), static_cast<Qor::Entity*>(a)},
      {"agent as counted object", w.agentIf(), Qor::ptrInterfaceType(),
       static_cast<Qor::PtrInterface*>(a)},
      {"agent as a tray", w.agentIf(), FanTray::_fwkType(), nullptr},
      {"tray as itself", w.trayIf("Tray1"), FanTray::_fwkType(), tray},
      {"tray as entity", w.trayIf("Tray1"), Qor::entityType(), static_cast<Qor::Entity*>(tray)},
      {"tray as counted object", w.trayIf("Tray1"), Qor::ptrInterfaceType(),
       static_cast<Qor::PtrInterface*>(tray)},
      {"tray as directory", w.trayIf("Tray1"), FanTrayDir::_fwkType(), nullptr},
      {"tray as mounter", w.trayIf("Tray1"), Kelm::mounterType(), nullptr},
      {"directory as itself", w.dirIf(), FanTrayDir::_fwkType(), w.c.fanTrayDir.ptr()},
      {"state machine as itself", w.smIf(), PolicyStateMachine::_fwkType(), sm},
      {"state machine as counted object", w.smIf(), Qor::ptrInterfaceType(),
       static_cast<Qor::PtrInterface*>(sm)},
      {"state machine as entity", w.smIf(), Qor::entityType(), nullptr},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.expected) {
      EXPECT_EQ(k.g->voidPtrIs(k.type), k.expected);
    } else {
      // The refusal names the wrapper's own type, not the one asked for: a tray asked for as a
      // directory gives "FanTray".
      expectError<Qor::GenericIfTypeException>([&] { k.g->voidPtrIs(k.type); },
                                               k.g->type()->name().stringValue());
    }
  }
}

TEST(GenericAccess, WrappersThatTheTypeObjectsBuild) {
  Wired w;
  // An object of another type gives a wrapper around null, which refuses every operation.
  auto none = FanTray::_fwkType()->genericIf_(w.c.fanTrayDir, false);
  ASSERT_TRUE(none);
  // The directory passed in is no tray, so the wrapper holds null instead of a pointer of the
  // wrong type.
  EXPECT_FALSE(none->objBase());
  expectError<Qor::GenericIfTypeException>(
      [&] {
        none->attributeOp({258, GenericIf::opCount});
      },
      "FanTray");
  // Its own type is still a type it knows, so this answers with a null pointer where an operation
  // would throw. The iterator is null as well.
  EXPECT_EQ(none->voidPtrIs(FanTray::_fwkType()), nullptr);
  EXPECT_FALSE(none->attributeIteratorConst(258));

  // The agent is also built from an argument list, through the factory.
  auto made =
      Agent::_fwkType()->genericIf(Ptr<Qor::PtrInterface>(new GenericIf::List_{Name("a2")}), true);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->readOnly());
  // The pointer comes back as void*, and casting it to Agent is right because Agent's type was the
  // one asked for. It owns nothing, so made has to stay in scope while a2 is used.
  auto* a2 = static_cast<Agent*>(made->voidPtrIs(Agent::_fwkType()));
  ASSERT_TRUE(a2);
  EXPECT_EQ(a2->name(), "a2");
  // An agent fresh from the factory has no state machine; that is created separately from its
  // inputs.
  EXPECT_FALSE(a2->policyStateMachine());
  // Factory arguments follow the rules of method calls: a surplus one names the factory, a wrong
  // one its parameter, and a missing list gives "List".
  expectError<Qor::GenericIfUnknownArgumentException>(
      [&] {
        Agent::_fwkType()->genericIf(
            Ptr<Qor::PtrInterface>(new GenericIf::List_{Name("a"), Name("b")}), false);
      },
      "agentFactory");
  expectError<Qor::GenericIfTypeException>(
      [&] { Agent::_fwkType()->genericIf(Ptr<Qor::PtrInterface>(new GenericIf::List_{1}), false); },
      "name");
  expectError<Qor::GenericIfTypeException>(
      [&] { Agent::_fwkType()->genericIf(Ptr<Qor::PtrInterface>(), false); }, "List");
  // The tray's type object has no factory to run on a list, so the request is unsupported, even
  // though the list itself would suit a tray.
  expectError<Qor::GenericIfUnsupportedOperationException>(
      [&] {
        FanTray::_fwkType()->genericIf(Ptr<Qor::PtrInterface>(new GenericIf::List_{Name("t")}),
                                       false);
      },
      "FanTray");
}

TEST(GenericAccess, AttributeNamesOfTheEntityTypes) {
  Wired w;
  auto tray = w.c.fanTrayDir->fanTrayIs("Tray1");
  struct Case {
    // Plain pointers: the objects are kept alive by w and by the local tray.
    Qor::Entity const* e;
    Qor::AttributeId id;
    char const* name;
  };
  Case const cases[] = {
      {tray.ptr(), 258, "fanStatus"},           {tray.ptr(), 259, "unknown"},
      {w.c.fanTrayDir.ptr(), 258, "fanTray"},   {w.c.fanTrayDir.ptr(), 6, "unknown"},
      {w.agent.ptr(), 524, "fanTrayDir"},       {w.agent.ptr(), 387, "cellId"},
      {w.agent.ptr(), 258, "doMountsComplete"}, {w.agent.ptr(), 9999, "unknown"},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    // The name is asked for twice, from the entity itself and from its wrapper, and both have to
    // agree, including on "unknown" for an identifier the type does not have.
    EXPECT_EQ(k.e->attributeString(k.id), k.name);
    // The wrapper is built from a pointer to non-const, hence the cast; asking for a read-only
    // wrapper keeps the entity protected all the same.
    auto g = Qor::genericIfOf(Ptr<Qor::PtrInterface>(const_cast<Qor::Entity*>(k.e)), true);
    EXPECT_EQ(Qor::ptrCast<Qor::GenericIfEntity>(g)->attributeString(k.id), k.name);
  }
  // Names the type does not register get the base's answer, 0 at the end.
  EXPECT_EQ(w.trayIf("Tray1")->attributeId("name"), Qor::kEntityNameAttrId);
  // The state machine is no entity, so it has no "name" and the lookup ends at 0, where the tray
  // above finds the entity's identifier.
  EXPECT_EQ(w.smIf()->attributeId("name"), 0);
  // The agent finds this name too, next to its own inputs and owned objects.
  EXPECT_EQ(w.agentIf()->attributeId("restartCount"), 393);
  EXPECT_EQ(w.agentIf()->attributeId("nothing"), 0);
}

}  // namespace
}  // namespace Lumivar
