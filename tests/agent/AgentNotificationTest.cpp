// The agent's wrapper hears the host base's attributes change and reports them to its client.
#include <gtest/gtest.h>

#include <vector>

#include "agent/AgentGenericIf.h"
#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

using Qor::AttributeId;
using Qor::Ptr;

// Collects the identifiers one wrapper reports, in order. The handler captures this object's
// address, so a Heard must stay where it was built and the wrapper must report nothing after it is
// gone.
struct Heard {
  explicit Heard(Qor::GenericIf& g) {
    g.changeHandlerIs([this](AttributeId id) { ids.push_back(id); });
  }
  std::vector<AttributeId> ids;
};

TEST(AgentNotification, HostBaseChangesAreReportedByIdentifier) {
  ::Lumivar::Test::schemaLoaded();
  Ptr<Agent> agent = agentFactory("a");
  auto g = Agent::_fwkType()->genericIf_(agent, false);
  Heard heard(*g);
  struct Case {
    char const* name;
    std::function<void()> change;
    std::vector<AttributeId> reported;
  };
  // The cases share one agent and build on each other: the second sets initialized to the value
  // the first left behind and therefore expects no report.
  Case const cases[] = {
      {"initialized", [&] { agent->initializedIs(true); }, {390}},
      {"the same value again", [&] { agent->initializedIs(true); }, {}},
      {"cell type", [&] { agent->cellTypeIs("linecard"); }, {389}},
      {"restart count", [&] { agent->restartCountIs(2); }, {393}},
      {"entity manager", [&] { agent->entityManagerIs(new Kelm::EntityManager); }, {386}},
      {"an own attribute does not notify", [&] { agent->ledConfigIs(new Led::Config("c")); }, {}},
      {"an owned object does not notify", [&] { agent->fanTrayDirIs("d"); }, {}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    heard.ids.clear();
    k.change();
    EXPECT_EQ(heard.ids, k.reported);
  }
}

TEST(AgentNotification, DispatchByIdentifier) {
  ::Lumivar::Test::schemaLoaded();
  Ptr<Agent> agent = agentFactory("a");
  auto g = Agent::_fwkType()->genericIf_(agent, false);
  Heard heard(*g);
  struct Case {
    AttributeId id;
    std::vector<AttributeId> reported;
    std::uint64_t recorded;
  };
  // Recording and reporting are counted apart. kAllAttributes gives eight reports, 386 to 393, but
  // nine records, while 514 gives neither.
  Case const cases[] = {
      {388, {388}, 1},
      {6, {}, 1},  // recorded, never reported
      {Qor::kAllAttributes, {386, 387, 388, 389, 390, 391, 392, 393}, 9},
      {Qor::kAllAttributesImmediate, {386, 387, 388, 389, 390, 391, 392, 393}, 9},
      {514, {}, 0},
      {417, {}, 0},
      {12345, {}, 0},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.id);
    heard.ids.clear();
    // The counter runs on across cases, so only the difference belongs to this one.
    std::uint64_t const before = g->notificationsRecorded();
    g->onAttribute(k.id);
    EXPECT_EQ(heard.ids, k.reported);
    EXPECT_EQ(g->notificationsRecorded() - before, k.recorded);
  }
}

TEST(AgentNotification, AConsumedNotificationIsRecordedNotReported) {
  ::Lumivar::Test::schemaLoaded();
  Ptr<Agent> agent = agentFactory("a");
  auto g = Agent::_fwkType()->genericIf_(agent, false);
  Heard heard(*g);
  EXPECT_TRUE(g->hasNotificationActive());
  // While inactive, the wrapper still counts the change but does not call the handler. The list
  // below holds a single 391, from the second change, so the muted one is not replayed on
  // reactivation.
  g->hasNotificationActiveIs(false);
  agent->warmIs(true);
  EXPECT_TRUE(heard.ids.empty());
  EXPECT_EQ(g->notificationsRecorded(), 1u);
  g->hasNotificationActiveIs(true);
  agent->warmIs(false);
  EXPECT_EQ(heard.ids, std::vector<AttributeId>{391});
}

TEST(AgentNotification, TheAdapterFollowsTheWrappedAgentAndGoesWithTheWrapper) {
  ::Lumivar::Test::schemaLoaded();
  Ptr<Agent> first = agentFactory("first");
  Ptr<Agent> second = agentFactory("second");
  // Baselines are taken before any wrapper exists, so the checks below measure only what the
  // wrappers add.
  std::size_t const idle = first->notifieeCount();
  std::uint32_t const references = first->references();
  auto g = Qor::ptrCast<Agent::GenericIf_>(Agent::_fwkType()->genericIf_(first, false));
  ASSERT_TRUE(g);
  EXPECT_EQ(first->references(), references + 1);  // the wrapper's, not the adapter's
  auto other = Agent::_fwkType()->genericIf_(first, true);
  // Two wrappers over the same agent each register a notifiee of their own, and each reports to
  // its own client.
  EXPECT_EQ(first->notifieeCount(), idle + 2);
  Heard heard(*g);
  Heard heardToo(*other);
  first->startupReadyIs(true);
  EXPECT_EQ(heard.ids, std::vector<AttributeId>{392});
  EXPECT_EQ(heardToo.ids, std::vector<AttributeId>{392});

  // Rebinding moves the registration: first drops from idle + 2 to idle + 1, the rest being the
  // other wrapper's. The change to first then goes unheard here, leaving only 387 from second.
  g->objIs(second);
  heard.ids.clear();
  first->startupReadyIs(false);
  second->cellIdIs(9);
  EXPECT_EQ(heard.ids, std::vector<AttributeId>{387});
  EXPECT_EQ(first->notifieeCount(), idle + 1);

  // Both wrappers go while the agents and the Heard objects live on, so a count still above idle
  // would point to an adapter left behind.
  other = nullptr;
  g = nullptr;
  EXPECT_EQ(first->notifieeCount(), idle);
  EXPECT_EQ(second->notifieeCount(), idle);
  second->cellIdIs(10);  // nobody left to hear it
}

}  // namespace
}  // namespace Lumivar
