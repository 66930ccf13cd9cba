// The agent host base: its attributes, their notifications and names, the hooks, cell identity.
#include <gtest/gtest.h>

#include <set>

#include "platform/host/CAgent.h"
#include "platform/model/Led.h"
#include "platform/qor/Activity.h"
#include "tests/model/NotifyCheck.h"

namespace {

// Listener that logs the name of each notification it receives in `calls`. The tests compare that
// log by name and order, so these names must match the strings they expect.
struct AgentCounter : NotifyCheck::Log<AgentBase::CAgent::NotifieeConst> {
  NOTIFY_COUNT_A(EntityManager)
  NOTIFY_COUNT_A(CellId)
  NOTIFY_COUNT_A(RedundancyStatus)
  NOTIFY_COUNT_A(CellType)
  NOTIFY_COUNT_A(Initialized)
  NOTIFY_COUNT_A(Warm)
  NOTIFY_COUNT_A(StartupReady)
  NOTIFY_COUNT_A(RestartCount)
};

// Sets this cell's identity for one test and restores it afterwards.
class CellIdentity {
 public:
  // The initialisers read the old identity before the body replaces it. Cell's identity is shared
  // by the whole process, so without the restore it would leak into later tests.
  CellIdentity(std::uint16_t id, char const* type) : id_(Cell::cellId()), type_(Cell::cellType()) {
    Cell::cellIdIs(id);
    Cell::cellTypeIs(type);
  }
  ~CellIdentity() {
    Cell::cellIdIs(id_);
    Cell::cellTypeIs(type_);
  }

 private:
  std::uint16_t id_;
  Qor::String8 type_;
};

// Gives each caller a fresh agent, so that no attribute or listener carries over from one check to
// the next.
Qor::Ptr<AgentBase::CAgent> agent() { return new AgentBase::CAgent("agent"); }

// The identity must be in place before the agent is created: no setter is called on the agent, yet
// it has to report 2 and "supervisor".
TEST(CAgent, StartsFromThisCell) {
  CellIdentity cell(2, "supervisor");
  EXPECT_EQ(Cell::cellId(), 2);
  EXPECT_EQ(Cell::cellType(), "supervisor");
  auto a = agent();
  EXPECT_EQ(a->name(), "agent");
  EXPECT_EQ(a->cellId(), 2);
  EXPECT_EQ(a->cellType(), "supervisor");
  EXPECT_EQ(a->entityManager(), nullptr);
  EXPECT_EQ(a->redundancyStatus(), nullptr);
  EXPECT_FALSE(a->initialized());
}

// Each row holds a lambda without captures, which converts to a plain function pointer although
// the rows use different value types. Each check runs on its own agent and names the one
// notification it expects.
TEST(CAgent, EveryAttributeNotifiesOncePerRealChange) {
  using NotifyCheck::checkValue;
  struct Case {
    char const* name;
    void (*check)();
  };
  Case const cases[] = {
      {"entityManager",
       [] {
         checkValue<AgentCounter>(agent(), NOTIFY_GET(entityManager), NOTIFY_SET(entityManager),
                                  Qor::Ptr<Kelm::EntityManager>(new Kelm::EntityManager),
                                  "EntityManager");
       }},
      {"cellId",
       [] {
         // The new value has to differ from the current one to count as a change, hence the + 1.
         // The sum is an int and is converted back; 65535 would become 0, which still differs.
         checkValue<AgentCounter>(agent(), NOTIFY_GET(cellId), NOTIFY_SET(cellId),
                                  std::uint16_t(Cell::cellId() + 1), "CellId");
       }},
      {"redundancyStatus",
       [] {
         checkValue<AgentCounter>(
             agent(), NOTIFY_GET(redundancyStatus), NOTIFY_SET(redundancyStatus),
             Qor::Ptr<Redundancy::RedundancyStatus const>(new Redundancy::RedundancyStatus("r")),
             "RedundancyStatus");
       }},
      {"cellType",
       [] {
         checkValue<AgentCounter>(agent(), NOTIFY_GET(cellType), NOTIFY_SET(cellType),
                                  Qor::String8("linecard-x"), "CellType");
       }},
      {"initialized",
       [] {
         // A new agent starts with initialized false, as StartsFromThisCell checks, so true is a
         // real change.
         checkValue<AgentCounter>(agent(), NOTIFY_GET(initialized), NOTIFY_SET(initialized), true,
                                  "Initialized");
       }},
      {"warm",
       [] { checkValue<AgentCounter>(agent(), NOTIFY_GET(warm), NOTIFY_SET(warm), true, "Warm"); }},
      {"startupReady",
       [] {
         checkValue<AgentCounter>(agent(), NOTIFY_GET(startupReady), NOTIFY_SET(startupReady), true,
                                  "StartupReady");
       }},
      {"restartCount",
       [] {
         checkValue<AgentCounter>(agent(), NOTIFY_GET(restartCount), NOTIFY_SET(restartCount),
                                  std::uint32_t{3}, "RestartCount");
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// The base attributes must stay within 386 to 427, and doInit's 417 lies inside that range, so it
// is excluded separately. The other two hook identifiers, 258 and 6, lie outside it.
TEST(CAgent, AttributeIdentifiersLeaveTheHooksTheirOwn) {
  std::set<Qor::AttributeId> seen;
  for (auto id : AgentBase::CAgent::kAttributeIds) {
    SCOPED_TRACE(id);
    EXPECT_GE(id, 386);
    EXPECT_LE(id, 427);
    EXPECT_NE(id, AgentBase::CAgent::doInitAttrId);
    EXPECT_TRUE(seen.insert(id).second) << "identifier used twice";
  }
  // Together with the check for duplicates, this makes a ninth attribute fail here until the test
  // is extended.
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(AgentBase::CAgent::doMountsCompleteAttrId, 258);
  EXPECT_EQ(AgentBase::CAgent::doInitAttrId, 417);
  EXPECT_EQ(AgentBase::CAgent::isNondestructingAttrId, 6);
}

// Covers the eight attributes and three hooks, then the edges: 394 is the first identifier after
// restartCount, and 514, 0 and -1 must also give "unknown" rather than a neighbour's name.
TEST(CAgent, AttributeStringNamesTheBaseAttributes) {
  struct Case {
    Qor::AttributeId id;
    char const* name;
  };
  Case const cases[] = {
      {386, "entityManager"},    {387, "cellId"}, {388, "redundancyStatus"}, {389, "cellType"},
      {390, "initialized"},      {391, "warm"},   {392, "startupReady"},     {393, "restartCount"},
      {258, "doMountsComplete"}, {417, "doInit"}, {6, "isNondestructing"},   {394, "unknown"},
      {514, "unknown"},          {0, "unknown"},  {-1, "unknown"},
  };
  auto a = agent();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(a->attributeString(c.id), c.name);
  }
}

// Identifier 388 must reach only the RedundancyStatus handler, while kAllAttributes must reach all
// eight, in the order of their identifiers.
TEST(CAgent, DispatchByIdentifierCallsTheMatchingHandler) {
  auto a = agent();
  auto c = NotifyCheck::listen<AgentCounter>(a);
  c->onAttribute(388);
  EXPECT_EQ(c->calls, NotifyCheck::Calls{"RedundancyStatus"});
  // Without this, the first call would still be in the log and the comparison below would fail.
  c->calls.clear();
  c->onAttribute(Qor::kAllAttributes);
  EXPECT_EQ(c->calls, NotifyCheck::Calls({"EntityManager", "CellId", "RedundancyStatus", "CellType",
                                          "Initialized", "Warm", "StartupReady", "RestartCount"}));
}

// An agent as the host drives it: base attributes set, doInit, then the completion.
class MountingAgent : public AgentBase::CAgent {
 public:
  using CAgent::CAgent;
  std::vector<Kelm::MountStatus> completions;
  // Needs the entity manager to be set, because it takes its mount group from there.
  void doInit() override {
    auto group = entityManager()->getMountGroup(this);
    group->doMount(Kelm::Mount("led/config", "Led::Config", "w"));
    group->doClose(false, "", 0.0);
  }
  void doMountsComplete(Kelm::MountStatus status,
                        Qor::Ptr<Kelm::EntityManager> const& em) override {
    completions.push_back(status);
    EXPECT_EQ(em, entityManager());
  }
};

TEST(CAgent, TheHostStartsAnAgentThroughItsHooks) {
  // The main activity is shared, so work left by earlier tests is drained first; what runs later
  // then belongs to this agent.
  Qor::Activity::main().runUntilIdle();
  Qor::Ptr<Kelm::EntityManager> em = new Kelm::EntityManager;
  // The entity is put in place before doInit asks to mount its path.
  em->entityIs("led/config", new Led::Config("config"));
  Qor::Ptr<MountingAgent> a = new MountingAgent("agent");
  a->entityManagerIs(em);
  a->doInit();
  // The completion must not arrive from inside doInit; it comes only when the activity runs, and
  // then exactly once.
  EXPECT_TRUE(a->completions.empty());
  Qor::Activity::main().runUntilIdle();
  EXPECT_EQ(a->completions, std::vector<Kelm::MountStatus>{Kelm::mountSuccess_});
  EXPECT_EQ(em->mountModeOf("led/config"), "w");
}

TEST(CAgent, TheDefaultHooksRequestNothing) {
  Qor::Activity::main().runUntilIdle();
  auto a = agent();
  a->entityManagerIs(new Kelm::EntityManager);
  a->doInit();
  EXPECT_EQ(a->pendingMountGroups(), 0u);
  // This says something about doInit only because the activity was drained at the start of the
  // test.
  EXPECT_TRUE(Qor::Activity::main().idle());
  a->doMountsComplete(Kelm::mountSuccess_, a->entityManager());
  EXPECT_EQ(a->entityManager()->mountLog().size(), 0u);
}

}  // namespace
