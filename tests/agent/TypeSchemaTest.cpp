// The schema of the four types: type objects, registration, attribute tables, caches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "agent/Agent.h"
#include "agent/TypeRegistration.h"
#include "platform/host/HostTypes.h"
#include "platform/qor/Registration.h"
#include "schema/Schema.h"
#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

using Qor::AttrKind;
using Qor::IntrospectionCategory;

// Records announcements as short lines: "ns Lumivar", "type FanTray : Entity", "attr name",
// "end".
struct Recorder : Qor::IntrospectionHandler {
  // One flat list keeps the order of all announcements, so a test can check nesting as well as
  // content: what lies between a type line and the next end belongs to that type.
  std::vector<std::string> log;
  void onNamespace(Qor::String8 const& n) override { log.push_back("ns " + n.stringValue()); }
  void onType(Qor::QorType* t, Qor::QorType* base) override {
    // A type without a base gives an empty string after the colon, so the line for
    // PolicyStateMachine ends in a space; expected lines must keep it.
    log.push_back("type " + t->name().stringValue() + " : " +
                  (base ? base->name().stringValue() : ""));
  }
  void onAttr(Qor::QorType*, Qor::QorAttr const* a) override {
    log.push_back("attr " + a->name().stringValue());
  }
  void onScopeEnd() override { log.push_back("end"); }
};

// Makes `h` the active handler while it lives.
struct ActiveHandler {
  // The former handler is read in the initialiser, before the body installs the new one; the other
  // way round it would save h itself. The guard does not own h, so h must outlive it: declare the
  // handler first, as the tests below do.
  explicit ActiveHandler(Qor::IntrospectionHandler* h)
      : previous(Qor::introspectionReactor().activeHandler()) {
    Qor::introspectionReactor().activeHandlerIs(h);
  }
  // Restoring in the destructor also covers a test that leaves early through an ASSERT, so no
  // later test finds a handler that points to a dead Recorder.
  ~ActiveHandler() { Qor::introspectionReactor().activeHandlerIs(previous); }
  Qor::IntrospectionHandler* previous;
};

std::vector<std::string> names(Qor::QorType const* t) {
  std::vector<std::string> n;
  for (auto const& a : t->attrs()) n.push_back(a->name().stringValue());
  return n;
}

std::vector<Qor::AttributeId> ids(Qor::QorType const* t) {
  std::vector<Qor::AttributeId> n;
  for (auto const& a : t->attrs()) n.push_back(a->id());
  return n;
}

// The own rows of each type as the type tables give them: name, kind and identifier, in
// registration order. The numbers are written out here, not taken from the schema's rows.
struct Row {
  char const* name;
  AttrKind kind;
  // 0 marks an internal attribute that has no number to be addressed by; more than one row of a
  // type can have it.
  Qor::AttributeId id;
};
constexpr auto R = AttrKind::reference, V = AttrKind::value, M = AttrKind::method,
               RC = AttrKind::referenceCollection, VC = AttrKind::valueCollection;
// Numbers belong to a type, not to the program: 258 is fanStatus here, fanTray in the directory
// and the method doMountsComplete in the agent. isNondestructing is also an attribute of the
// entity base; this row declares it again for the type, so it counts among the type's own rows.
Row const kFanTrayRows[] = {{"isNondestructing", V, 6}, {"fanStatus", RC, 258}, {"fwkKey", V, 0}};
Row const kFanTrayDirRows[] = {{"isNondestructing", V, 6}, {"fanTray", RC, 258}};
// This type has no base, so these 60 rows are its full attribute list, and their order must match
// it exactly. Between 130 and 191 the numbers 142, 146, 150, 156 and 158 are not used.
Row const kStateMachineRows[] = {
    {"qorFwkActivity", R, 0},
    {"ledSet", R, 130},
    {"portConfigDir", R, 131},
    {"portStatusDir", R, 132},
    {"fanStatusDir", R, 133},
    {"powerStatusDir", R, 134},
    {"thermostatStatus", R, 135},
    {"ledConfig", R, 136},
    {"supervisorRedundancyStatus", R, 137},
    {"ledHwConfigs", R, 138},
    {"cardStatusDir", R, 139},
    {"phyStatusDir", R, 140},
    {"handleLedHwConfig", M, 141},
    {"handlePowerSupply", M, 143},
    {"handleFanStatus", M, 144},
    {"fanToFanTray", VC, 145},
    {"handleCardStatus", M, 147},
    {"fanTrayDir", R, 148},
    {"handleLedSet", M, 149},
    {"phyStatus", RC, 151},
    {"portConfig", RC, 152},
    {"portStatus", RC, 153},
    {"fanStatus", RC, 154},
    {"powerStatus", RC, 155},
    {"cardStatus", RC, 157},
    {"ledSet2", RC, 159},
    {"doDisplayAllLeds", M, 160},
    {"doDisplayLed", M, 161},
    {"handlePortLed", M, 162},
    {"handlePowerLed", M, 163},
    {"handleFanTrayLed", M, 164},
    {"handleStatusLed", M, 165},
    {"handleLocalSupeLed", M, 166},
    {"handleRemoteSupeLed", M, 167},
    {"handleMultiFanLed", M, 168},
    {"handleMultiCardLed", M, 169},
    {"multiLineCardLed", R, 170},
    {"multiLineCardLedReactor", M, 171},
    {"multiLineCardState", V, 172},
    {"setMultiLineCardLed", M, 173},
    {"handleMultiLineCardLed", M, 174},
    {"multiFabricCardLed", R, 175},
    {"multiFabricCardLedReactor", M, 176},
    {"multiFabricCardState", V, 177},
    {"setMultiFabricCardLed", M, 178},
    {"handleMultiFabricCardLed", M, 179},
    {"multiPowerSupplyLed", R, 180},
    {"multiPowerSupplyLedReactor", M, 181},
    {"multiPowerSupplyState", V, 182},
    {"handleMultiPowerLed", M, 183},
    {"setMultiPowerSupplyLed", M, 184},
    {"handleMultiPowerSupplyLed", M, 185},
    {"handleCardLed", M, 186},
    {"doRescanLeds", M, 187},
    {"doCalculateStatus", M, 188},
    {"handleInitialized", M, 189},
    {"initialised", V, 190},
    {"diagsMode", VC, 191},
    {"hasNotificationActiveIs", M, 0},
    {"qorDoZombieReactors", M, 0},
};
// The first two rows redeclare hooks of the host base and keep its numbers, 258 and 417. The
// agent's references run from 514 to 527 without a gap.
Row const kAgentRows[] = {
    {"doMountsComplete", M, 258},
    {"doInit", M, 417},
    {"ledConfig", R, 514},
    {"ledSystemSet", R, 515},
    {"ledBeaconSet", R, 516},
    {"ledHwConfig", R, 517},
    {"fanStatus", R, 518},
    {"portConfig", R, 519},
    {"portStatus", R, 520},
    {"powerStatus", R, 521},
    {"cardStatus", R, 522},
    {"thermostatStatus", R, 523},
    {"fanTrayDir", R, 524},
    {"phyStatusDir", R, 525},
    {"supervisorRedundancyStatus", R, 526},
    {"policyStateMachine", R, 527},
};

// The child process checks one condition after the other and says which one failed.
#define CHILD_CHECK(cond)                          \
  do {                                             \
    if (!(cond)) {                                 \
      std::fprintf(stderr, "failed: %s\n", #cond); \
      std::exit(1);                                \
    }                                              \
  } while (false)

// In a fresh process: the first requests find no active handler, so the type objects are made
// without attributes; a later first request of another type registers everything, once.
TEST(TypeRegistrationDeathTest, WaitsForAnActiveHandlerThenRegistersOnce) {
  // The threadsafe style starts the test program anew for the child. That matters because the type
  // objects and their registration last for the whole process: a plain fork would copy whatever
  // earlier tests had already registered, and the first request would no longer be the first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in the child, where a failed EXPECT would not reach the parent as a failure of
  // this test. So CHILD_CHECK prints the condition and exits with 1, and exit code 0 is reached
  // only at the end of the body.
  EXPECT_EXIT(
      {
        Qor::introspectionReactor().activeHandlerIs(nullptr);
        Qor::QorType* tray = FanTray::_fwkType();
        CHILD_CHECK(tray && FanTray::_fwkType() == tray);
        CHILD_CHECK(tray->attrs().empty());
        typeRegistration();
        CHILD_CHECK(tray->attrs().empty());
        CHILD_CHECK(tray->base() == Qor::entityType());

        Recorder rec;
        Qor::introspectionReactor().activeHandlerIs(&rec);
        Agent::_fwkType();  // the first request of another type object
        std::vector<std::string> scopes;
        std::size_t attrs = 0;
        std::vector<std::size_t> perType;
        for (auto const& line : rec.log) {
          if (line.starts_with("attr ")) {
            ++attrs;
          } else {
            // The all-ones value marks a type whose end has not come yet. The first end after a
            // type line replaces it with the count; the last end, which closes the namespace,
            // finds the number already set and leaves it alone. For FanTray six attr lines come
            // before its end, so its entry becomes 6.
            if (line.starts_with("end") && !perType.empty() && perType.back() == ~std::size_t{0})
              perType.back() = attrs;
            // The counts are of announcements, not of attributes: FanTray's isNondestructing is
            // announced as an inherited copy and again as its own row, giving 6, although its
            // attribute list then holds 5. In the same way Agent reaches 13 + 16 = 29 for a list
            // of 27, having two redeclared hooks.
            if (line.starts_with("type ")) perType.push_back(~std::size_t{0});
            // The count starts again at a type line. Otherwise FanTrayDir would be given 6 + 5 =
            // 11 in place of 5.
            attrs = line.starts_with("type ") ? 0 : attrs;
            scopes.push_back(line);
          }
        }
        CHILD_CHECK((scopes == std::vector<std::string>{"ns Lumivar", "type FanTray : Entity",
                                                        "end", "type FanTrayDir : Entity", "end",
                                                        "type PolicyStateMachine : ", "end",
                                                        "type Agent : CAgent", "end", "end"}));
        // Inherited copies, then own rows (a redeclared one is announced again).
        CHILD_CHECK((perType == std::vector<std::size_t>{3 + 3, 3 + 2, 60, 13 + 16}));
        CHILD_CHECK(tray->attrs().size() == 5);
        CHILD_CHECK(PolicyStateMachine::_fwkType()->attrs().size() == 60);

        std::size_t const before = rec.log.size();
        typeRegistration();
        FanTrayDir::_fwkType();
        CHILD_CHECK(rec.log.size() == before);
        Qor::introspectionReactor().activeHandlerIs(nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TypeSchema, EachTypeObjectIsOneObjectAndTheRegistrationBodyRunsOnce) {
  ::Lumivar::Test::schemaLoaded();
  // The recorder is made active once the schema is loaded, so whatever it logs would be a second
  // registration.
  Recorder rec;
  ActiveHandler active(&rec);
  Qor::QorType* const first[] = {FanTray::_fwkType(), FanTrayDir::_fwkType(),
                                 PolicyStateMachine::_fwkType(), Agent::_fwkType()};
  Qor::QorType* const second[] = {FanTray::_fwkType(), FanTrayDir::_fwkType(),
                                  PolicyStateMachine::_fwkType(), Agent::_fwkType()};
  typeRegistration();
  Schema::loadTimeInitialisation();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i], second[i]);
  EXPECT_TRUE(rec.log.empty());
}

TEST(TypeSchema, TypeObjectsTheirTreeBasesAndFlags) {
  ::Lumivar::Test::schemaLoaded();
  struct Case {
    char const* fullName;
    Qor::QorType* type;
    char const* name;
    Qor::QorType* base;
    bool entity;
    std::size_t size;
    // Written as name:type pairs in the order of the constructor's parameters, so a swap of two
    // parameters fails the test.
    std::vector<std::string> constructorArgs;
  };
  // The state machine takes twelve inputs with fanTrayDir last, although that attribute is
  // registered in the middle of its table: the two orders are separate.
  Case const cases[] = {
      {"Lumivar::FanTray",
       FanTray::_fwkType(),
       "FanTray",
       Qor::entityType(),
       true,
       sizeof(FanTray),
       {"name:Qor::Name"}},
      {"Lumivar::FanTrayDir",
       FanTrayDir::_fwkType(),
       "FanTrayDir",
       Qor::entityType(),
       true,
       sizeof(FanTrayDir),
       {"name:Qor::Name"}},
      {"Lumivar::PolicyStateMachine",
       PolicyStateMachine::_fwkType(),
       "PolicyStateMachine",
       nullptr,
       false,
       sizeof(PolicyStateMachine),
       {"ledSet:Led::Set", "portConfigDir:Interface::AllEthPhyIntfConfigDir",
        "portStatusDir:Interface::AllEthPhyIntfStatusDir",
        "fanStatusDir:Environment::Cooling::Status", "powerStatusDir:Environment::Power::Status",
        "thermostatStatus:Environment::Thermostat::Status", "ledConfig:Led::Config",
        "supervisorRedundancyStatus:Redundancy::RedundancyStatus",
        "ledHwConfigs:Hardware::Led::LedSystemConfigDir", "cardStatusDir:Hardware::Card::Status",
        "phyStatusDir:Hardware::Phy::StatusPtrDir", "fanTrayDir:Lumivar::FanTrayDir"}},
      {"Lumivar::Agent",
       Agent::_fwkType(),
       "Agent",
       AgentBase::cAgentType(),
       true,
       sizeof(Agent),
       {"name:Qor::Name"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.fullName);
    // The lookup by full name must give the same object as the type's accessor, not a second one
    // with equal contents.
    EXPECT_EQ(Qor::type(c.fullName), c.type);
    EXPECT_EQ(c.type->fullName(), c.fullName);
    EXPECT_EQ(c.type->name(), c.name);
    EXPECT_EQ(c.type->base(), c.base);
    EXPECT_EQ(c.type->isEntity(), c.entity);
    EXPECT_TRUE(c.type->hasGenericIf());
    EXPECT_TRUE(c.type->isNondestructing());
    EXPECT_EQ(c.type->objectSize(), c.size);
    std::vector<std::string> args;
    for (auto const& p : c.type->constructorArgs())
      args.push_back(p.name.stringValue() + ":" + p.typeName.stringValue());
    EXPECT_EQ(args, c.constructorArgs);
    if (c.base) {
      auto const& derived = c.base->derivedTypes();
      // Exactly one: a count of 0 would mean the base was not told of the type, and 2 that it was
      // entered twice.
      EXPECT_EQ(std::count(derived.begin(), derived.end(), c.type), 1);
    }
  }
  // Only the agent's type builds entities by name.
  EXPECT_FALSE(FanTray::_fwkType()->newEntity("x", nullptr));
  EXPECT_TRUE(Qor::ptrCast<Agent>(Agent::_fwkType()->newEntity("x", nullptr)));
  EXPECT_EQ(FanTray("t").fwkType(), FanTray::_fwkType());
  EXPECT_EQ(FanTrayDir("d").fwkType(), FanTrayDir::_fwkType());
}

TEST(TypeSchema, AttributeNamesGiveTheIdentifiersOfTheTables) {
  ::Lumivar::Test::schemaLoaded();
  struct Case {
    Qor::QorType* type;
    char const* attr;
    Qor::AttributeId id;
  };
  // The lookup also covers inherited attributes, such as the agent's cellId with 387, and internal
  // ones, which are found by name though their number is 0.
  Case const cases[] = {
      {Agent::_fwkType(), "policyStateMachine", 527},
      {Agent::_fwkType(), "doMountsComplete", 258},
      {Agent::_fwkType(), "doInit", 417},
      {Agent::_fwkType(), "cellId", 387},
      {FanTrayDir::_fwkType(), "fanTray", 258},
      {FanTray::_fwkType(), "fanStatus", 258},
      {FanTray::_fwkType(), "isNondestructing", 6},
      {FanTray::_fwkType(), "fwkKey", 0},
      {PolicyStateMachine::_fwkType(), "ledSet", 130},
      {PolicyStateMachine::_fwkType(), "diagsMode", 191},
      {PolicyStateMachine::_fwkType(), "qorDoZombieReactors", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.attr);
    ASSERT_TRUE(c.type->attr(c.attr));
    EXPECT_EQ(c.type->attr(c.attr)->id(), c.id);
  }
}

TEST(TypeSchema, TheAgentListsTheHostBaseFirstThenItsHooksThenItsOwnAttributes) {
  ::Lumivar::Test::schemaLoaded();
  // The agent declares doMountsComplete and doInit again, yet each is listed once, in the place
  // the host base gave it. That is why they stand between restartCount and ledConfig.
  EXPECT_EQ(names(Agent::_fwkType()), (std::vector<std::string>{"name",
                                                                "parent",
                                                                "isNondestructing",
                                                                "entityManager",
                                                                "cellId",
                                                                "redundancyStatus",
                                                                "cellType",
                                                                "initialized",
                                                                "warm",
                                                                "startupReady",
                                                                "restartCount",
                                                                "doMountsComplete",
                                                                "doInit",
                                                                "ledConfig",
                                                                "ledSystemSet",
                                                                "ledBeaconSet",
                                                                "ledHwConfig",
                                                                "fanStatus",
                                                                "portConfig",
                                                                "portStatus",
                                                                "powerStatus",
                                                                "cardStatus",
                                                                "thermostatStatus",
                                                                "fanTrayDir",
                                                                "phyStatusDir",
                                                                "supervisorRedundancyStatus",
                                                                "policyStateMachine"}));
  std::vector<Qor::AttributeId> own(ids(Agent::_fwkType()));
  // The eleven entries dropped are the three of the entity and eight of the host base. The base's
  // two hooks stay, as the agent redeclares them, which leaves 16 numbers equal to those in
  // kAgentRows.
  own.erase(own.begin(), own.begin() + 11);
  EXPECT_EQ(own, (std::vector<Qor::AttributeId>{258, 417, 514, 515, 516, 517, 518, 519, 520, 521,
                                                522, 523, 524, 525, 526, 527}));
  auto const* dmc = Agent::_fwkType()->attr("doMountsComplete");
  ASSERT_EQ(dmc->arguments().size(), 2u);
  EXPECT_EQ(dmc->arguments()[0], (Qor::Param{"mountStatus", "Kelm::MountStatus"}));
  EXPECT_EQ(dmc->arguments()[1], (Qor::Param{"mountGroup", "Kelm::EntityManager"}));
  auto const* psm = Agent::_fwkType()->attr("policyStateMachine");
  EXPECT_TRUE(psm->has(Qor::attrInstantiating));
  // An instantiating attribute carries the parameters needed to make its object, so here they must
  // be the state machine's own constructor arguments.
  EXPECT_EQ(psm->arguments(), PolicyStateMachine::_fwkType()->constructorArgs());
  EXPECT_EQ(Agent::_fwkType()->attr("fanTrayDir")->arguments(),
            (std::vector<Qor::Param>{{"name", "Qor::Name"}}));
  EXPECT_FALSE(Agent::_fwkType()->attr("ledConfig")->has(Qor::attrInstantiating));
}

TEST(TypeSchema, TheFanTrayTypesListTheEntityFirst) {
  ::Lumivar::Test::schemaLoaded();
  // isNondestructing stays in third place, where the entity put it, and is not repeated further on
  // although FanTray has a row of its own for it.
  EXPECT_EQ(
      names(FanTray::_fwkType()),
      (std::vector<std::string>{"name", "parent", "isNondestructing", "fanStatus", "fwkKey"}));
  EXPECT_EQ(names(FanTrayDir::_fwkType()),
            (std::vector<std::string>{"name", "parent", "isNondestructing", "fanTray"}));
  auto const* fans = FanTray::_fwkType()->attr("fanStatus");
  EXPECT_EQ(fans->kind(), AttrKind::referenceCollection);
  EXPECT_EQ(fans->valueType(), "Environment::Cooling::FanStatus");
  EXPECT_EQ(fans->keyName(), "name");
  EXPECT_EQ(fans->keyType(), "Qor::Name");
  EXPECT_EQ(fans->category(), IntrospectionCategory::dataCollection);
  // A tray refers to fans that are made elsewhere, so its collection is not instantiating; the
  // directory makes its trays from a name, so fanTray is.
  EXPECT_FALSE(fans->has(Qor::attrInstantiating));
  auto const* trays = FanTrayDir::_fwkType()->attr("fanTray");
  EXPECT_TRUE(trays->has(Qor::attrInstantiating));
  EXPECT_EQ(trays->arguments(), (std::vector<Qor::Param>{{"name", "Qor::Name"}}));
  // Category and number are independent: isNondestructing is internal but has the number 6, while
  // the internal fwkKey has 0.
  EXPECT_EQ(FanTray::_fwkType()->attr("isNondestructing")->category(),
            IntrospectionCategory::internal);
  EXPECT_EQ(FanTray::_fwkType()->attr("fwkKey")->category(), IntrospectionCategory::internal);
}

TEST(TypeSchema, TheStateMachineHasSixtyAttributesAndNoEntityOnes) {
  ::Lumivar::Test::schemaLoaded();
  Qor::QorType const* t = PolicyStateMachine::_fwkType();
  EXPECT_EQ(t->attrs().size(), 60u);
  EXPECT_FALSE(t->attr("name"));
  EXPECT_FALSE(t->attr("parent"));
  for (Qor::AttributeId unassigned : {142, 146, 150, 156, 158}) EXPECT_FALSE(t->attr(unassigned));
  // Name, kind and identifier of every row, in order.
  auto const& rows = kStateMachineRows;
  ASSERT_EQ(std::size(rows), t->attrs().size());
  // Rows are matched by position, since three of them share the number 0 and could not be told
  // apart by it. The size check above keeps the index within both lists.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    Qor::QorAttr const& a = *t->attrs()[i];
    EXPECT_EQ(a.name(), rows[i].name);
    EXPECT_EQ(a.kind(), rows[i].kind);
    EXPECT_EQ(a.id(), rows[i].id);
  }
  // A few rows in full.
  EXPECT_EQ(t->attr("portConfig")->keyName(), "intfId");
  EXPECT_EQ(t->attr("portConfig")->keyType(), "Vemo::IntfId");
  EXPECT_EQ(t->attr("fanToFanTray")->keyType(), "Qor::Name");
  // The key of this value collection has a type but no name, whereas portConfig's key has both.
  EXPECT_EQ(t->attr("fanToFanTray")->keyName(), "");
  EXPECT_EQ(t->attr("diagsMode")->keyType(), "Qor::String8");
  EXPECT_EQ(t->attr("doRescanLeds")->arguments(), (std::vector<Qor::Param>{{"devType", "U16"}}));
  EXPECT_EQ(t->attr("doDisplayLed")->arguments(), (std::vector<Qor::Param>{{"led", "Qor::Name"}}));
  EXPECT_EQ(t->attr("handleFanStatus")->arguments(),
            (std::vector<Qor::Param>{{"name", "Qor::Name"}}));
  EXPECT_TRUE(t->attr("doDisplayAllLeds")->arguments().empty());
  EXPECT_EQ(t->attr("multiLineCardState")->valueType(), "Hardware::Card::CardStatus::CardState");
  // Being a constructor argument and being watched are independent: ledSet is passed in but not
  // watched, while multiLineCardLed is watched without being passed in.
  EXPECT_TRUE(t->attr("ledSet")->has(Qor::attrConstructorArg));
  EXPECT_FALSE(t->attr("ledSet")->has(Qor::attrWatched));
  EXPECT_TRUE(t->attr("portConfigDir")->has(Qor::attrWatched));
  EXPECT_TRUE(t->attr("multiLineCardLed")->has(Qor::attrWatched));
  EXPECT_FALSE(t->attr("multiLineCardLed")->has(Qor::attrConstructorArg));
  EXPECT_EQ(t->attr("qorFwkActivity")->category(), IntrospectionCategory::internal);
  EXPECT_EQ(t->attr("doDisplayLed")->category(), IntrospectionCategory::method);
}

TEST(TypeSchema, TheHostBaseIsRegisteredByThePlatform) {
  Qor::QorType const* t = AgentBase::cAgentType();
  EXPECT_EQ(Qor::type("AgentBase::CAgent"), t);
  EXPECT_EQ(t->base(), Qor::entityType());
  // Numbers come in registration order, so the hooks 258 and 417 stand at the end, after 393.
  EXPECT_EQ(ids(t), (std::vector<Qor::AttributeId>{1, 2, 6, 386, 387, 388, 389, 390, 391, 392, 393,
                                                   258, 417}));
  for (auto const& a : t->attrs()) {
    SCOPED_TRACE(a->name().stringValue());
    // True for 386 to 393 in this list. 417 lies inside the range but is the method doInit, so it
    // is taken out; 1, 2, 6 and 258 fall outside and must not notify.
    bool const hostAttr = a->id() >= 386 && a->id() <= 427 && a->id() != 417;
    EXPECT_EQ(a->has(Qor::attrNotifying), hostAttr);
  }
  EXPECT_EQ(t->attr("cellId")->valueType(), "U16");
  EXPECT_EQ(t->attr("entityManager")->kind(), AttrKind::reference);
}

// Every row of a type has its descriptor cached at load time: the type's own descriptor of
// that name, with the kind and number of the type tables.
TEST(TypeSchema, EveryRowHasItsDescriptorCachedAtLoadTime) {
  ::Lumivar::Test::schemaLoaded();
  struct Case {
    char const* type;
    Qor::QorType* t;
    // The schema's rows and the hand-written ones are two separate sources, walked side by side,
    // so a wrong number in the schema cannot confirm itself.
    std::span<Qor::AttrRow const* const> rows;
    std::span<Row const> expected;
  };
  Case const cases[] = {
      {"FanTray", FanTray::_fwkType(), Schema::FanTrayAttrs::kRows, kFanTrayRows},
      {"FanTrayDir", FanTrayDir::_fwkType(), Schema::FanTrayDirAttrs::kRows, kFanTrayDirRows},
      {"PolicyStateMachine", PolicyStateMachine::_fwkType(), Schema::PolicyStateMachineAttrs::kRows,
       kStateMachineRows},
      {"Agent", Agent::_fwkType(), Schema::AgentAttrs::kRows, kAgentRows},
  };
  for (auto const& c : cases) {
    ASSERT_EQ(c.rows.size(), c.expected.size()) << c.type;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      Row const& want = c.expected[i];
      SCOPED_TRACE(std::string(c.type) + "::" + want.name);
      EXPECT_EQ(std::string(c.rows[i]->name), want.name);
      Qor::QorAttr* d = Schema::descriptor(*c.rows[i]);
      ASSERT_TRUE(d);
      // This is pointer equality: the cache must hold the descriptor the type itself returns, not
      // a copy with the same name, kind and number.
      EXPECT_EQ(d, c.t->attr(want.name));
      EXPECT_EQ(d->name(), want.name);
      EXPECT_EQ(d->kind(), want.kind);
      EXPECT_EQ(d->id(), want.id);
    }
  }
  // A row that belongs to none of the types has no cached descriptor, and the lookup must answer
  // null for it.
  Qor::AttrRow const stranger = Schema::value("stranger", "bool", 1);
  EXPECT_FALSE(Schema::descriptor(stranger));
}

}  // namespace
}  // namespace Lumivar
