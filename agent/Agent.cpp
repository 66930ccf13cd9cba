#include "agent/Agent.h"

#include <array>

#include "platform/host/LedPluginLoader.h"
#include "platform/host/PluginContext.h"
#include "platform/kelm/EntityManager.h"
#include "platform/kelm/MountGroup.h"
#include "policy/LumivarTrace.h"

namespace Lumivar {
namespace {

template <class T>
Qor::Ptr<T> entityAt(Qor::Ptr<Kelm::EntityManager> const& em, char const* path) {
  return em ? Qor::ptrCast<T>(em->getEntity(path)) : nullptr;
}

}  // namespace

// The agent's three orders, made from its input rows: the mount requests, the fetching and
// the check of the required inputs. Each is a table put in rank order at compile time.
namespace AgentInputs {
namespace {

struct MountRequest {
  int rank = 0;  // 0: no mount
  char const* path = nullptr;
  char const* typeName = nullptr;
  char const* mode = nullptr;
};
struct FetchStep {
  int rank = 0;
  void (*store)(Agent&, Qor::Ptr<Kelm::EntityManager> const&) = nullptr;
};
struct RequiredInput {
  int rank = 0;  // 0: not required
  char const* name = nullptr;
  bool (*present)(Agent const&) = nullptr;
};

// How many of `rows` the order holds (a rank of 0 leaves a row out).
template <class Row, std::size_t M>
constexpr std::size_t rankedCount(Row const (&rows)[M]) {
  std::size_t n = 0;
  for (Row const& row : rows) n += row.rank != 0;
  return n;
}
// Whether the ranks held run 1 to n, each once.
template <class Row, std::size_t M>
constexpr bool ranksRunFromOne(Row const (&rows)[M]) {
  for (std::size_t rank = 1; rank <= rankedCount(rows); ++rank) {
    std::size_t holders = 0;
    for (Row const& row : rows) holders += row.rank >= 0 && std::size_t(row.rank) == rank;
    if (holders != 1) return false;
  }
  return true;
}
// The ranked rows of `rows` in rank order.
template <std::size_t N, class Row, std::size_t M>
constexpr std::array<Row, N> inRankOrder(Row const (&rows)[M]) {
  std::array<Row, N> ordered{};
  for (Row const& row : rows)
    if (row.rank != 0) ordered[row.rank - 1] = row;
  return ordered;
}

constexpr MountRequest mountOf(Mount m, char const* typeName) {
  return {m.rank, m.path, typeName, m.mode};
}
constexpr MountRequest mountOf(LedConfigSet, char const*) { return {}; }
constexpr MountRequest mountOf(HostRedundancyStatus, char const*) { return {}; }

// An input's value at mount completion, from where its row says.
template <class T>
Qor::Ptr<T> inputFrom(Mount m, Agent const&, Qor::Ptr<Kelm::EntityManager> const& em) {
  return entityAt<T>(em, m.path);
}
template <class T>
Qor::Ptr<T> inputFrom(LedConfigSet set, Agent const& agent, Qor::Ptr<Kelm::EntityManager> const&) {
  return agent.ledConfig() ? agent.ledConfig()->ledSet(set.name) : nullptr;
}
template <class T>
Qor::Ptr<T> inputFrom(HostRedundancyStatus, Agent const& agent,
                      Qor::Ptr<Kelm::EntityManager> const&) {
  return agent.redundancyStatus();
}

// Every mount request: the three that are no input (the two "slice" directories are mounted,
// never read; the cell directory goes to the LED plugins), then the inputs' own.
constexpr MountRequest kHardwareCell = {11, "hardware/cell", "Qor::Dir", "r"};
#define LUMIVAR_INPUT_MOUNT_(name, Cap, T, schemaType, id, from, ...) mountOf(from, schemaType),
#define LUMIVAR_NO_MOUNT_(...)
constexpr MountRequest kMountRows[] = {
    {3, "interface/config/eth/phy/slice", "Qor::Dir", "ri"},
    {5, "interface/status/eth/phy/slice", "Qor::Dir", "ri"},
    kHardwareCell,
    LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_INPUT_MOUNT_, LUMIVAR_NO_MOUNT_)};
#undef LUMIVAR_INPUT_MOUNT_
#undef LUMIVAR_NO_MOUNT_

#define LUMIVAR_FETCH_STEP_(name, Cap, T, schemaType, id, from, fetchAt, requiredAt) \
  {fetchAt.rank, [](Agent& agent, Qor::Ptr<Kelm::EntityManager> const& em) {         \
     agent.name##Is(inputFrom<T>(from, agent, em));                                  \
   }},
#define LUMIVAR_REQUIRED_INPUT_(name, Cap, T, schemaType, id, from, fetchAt, requiredAt) \
  {requiredAt.rank, #name, [](Agent const& agent) { return bool(agent.name()); }},
#define LUMIVAR_NOT_AN_INPUT_(...)
constexpr FetchStep kFetchSteps[] = {
    LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_FETCH_STEP_, LUMIVAR_NOT_AN_INPUT_)};
constexpr RequiredInput kRequiredInputs[] = {
    LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_REQUIRED_INPUT_, LUMIVAR_NOT_AN_INPUT_)};
#undef LUMIVAR_FETCH_STEP_
#undef LUMIVAR_REQUIRED_INPUT_
#undef LUMIVAR_NOT_AN_INPUT_

static_assert(ranksRunFromOne(kMountRows), "mount ranks run from 1, each once");
static_assert(ranksRunFromOne(kFetchSteps), "fetch ranks run from 1, each once");
static_assert(ranksRunFromOne(kRequiredInputs), "required ranks run from 1, each once");
constexpr auto kMounts = inRankOrder<rankedCount(kMountRows)>(kMountRows);
constexpr auto kFetchOrder = inRankOrder<rankedCount(kFetchSteps)>(kFetchSteps);
constexpr auto kRequiredOrder = inRankOrder<rankedCount(kRequiredInputs)>(kRequiredInputs);

}  // namespace
}  // namespace AgentInputs

// --- Type and factory (the type object itself is made by the registration, TypeRegistration.cpp) -

Qor::Ptr<Qor::Entity> Agent::_Type::newEntity(Qor::Name const& name, Qor::Dir*) const {
  return agentFactory(name);
}

Qor::QorType* Agent::fwkType() const { return _fwkType(); }

Qor::Ptr<Agent> agentFactory(Qor::Name name) { return new Agent(std::move(name)); }

Agent::Agent(Qor::Name name) : CAgent(std::move(name)) {}

Agent::~Agent() {
  fanTrayDirDel();
  policyStateMachineDel();
}

Qor::String8 Agent::attributeString(Qor::AttributeId id) const {
  Qor::String8 result = "unknown";
  switch (id) {
#define LUMIVAR_AGENT_ATTR_NAME_(name, ...) \
  case name##AttrId:                        \
    result = #name;                         \
    break;
    LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_AGENT_ATTR_NAME_, LUMIVAR_AGENT_ATTR_NAME_)
#undef LUMIVAR_AGENT_ATTR_NAME_
    default:
      result = CAgent::attributeString(id);
  }
  return result;
}

// --- Lifecycle ----------------------------------------------------------------------------------

void Agent::doInit() {
  LUMIVAR_TRACE(3, "doInit");
  if (!entityManager()) {
    // A host that set no entity manager gives the agent nothing to mount from.
    LUMIVAR_TRACE(0, "doInit: no entity manager, nothing mounted");
    return;
  }
  Qor::Ptr<Kelm::MountGroup> group = entityManager()->getMountGroup(this);
  for (auto const& m : AgentInputs::kMounts)
    group->doMount(Kelm::Mount(m.path, m.typeName, m.mode));
  group->doClose(false, "", 0.0);
}

void Agent::doMountsComplete(Kelm::MountStatus mountStatus,
                             Qor::Ptr<Kelm::EntityManager> const& mountGroup) {
  LUMIVAR_TRACE(3, "doMountsComplete");
  if (mountStatus != Kelm::mountSuccess_) {
    LUMIVAR_TRACE(0, "doMountsComplete failed: mount status " << mountStatus);
    return;
  }
  for (auto const& step : AgentInputs::kFetchOrder) step.store(*this, mountGroup);
  // The state machine must never run with a missing input: name the first one missing.
  for (auto const& input : AgentInputs::kRequiredOrder) {
    if (!input.present(*this)) {
      LUMIVAR_TRACE(0, "doMountsComplete failed: missing input " << input.name);
      return;
    }
  }

  fanTrayDirIs("fanTrayDir");
  // Each input of the state machine from the agent's attribute that its row names.
#define LUMIVAR_AGENT_PLAIN_ARG_(name, Cap, T, schemaType, id, agentAttr) , agentAttr##_
#define LUMIVAR_AGENT_WATCHED_ARG_(name, Cap, T, R, schemaType, id, agentAttr) , agentAttr##_
  policyStateMachineIs(LUMIVAR_COMMA_LIST(
      LUMIVAR_POLICY_INPUTS(LUMIVAR_AGENT_PLAIN_ARG_, LUMIVAR_AGENT_WATCHED_ARG_)));
#undef LUMIVAR_AGENT_PLAIN_ARG_
#undef LUMIVAR_AGENT_WATCHED_ARG_
  policyStateMachine_->initialisedIs(true);

  Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;
  context->entityManagerIs(entityManager());
  context->ledSetIs(ledSystemSet_);
  context->hwCellDirIs(entityAt<Qor::Dir>(mountGroup, AgentInputs::kHardwareCell.path));
  context->ledConfigIs(ledConfig_);
  context->cellIdIs(cellId());
  Qor::Ptr<Led::PluginLoader> loader = Led::DefaultPluginLoader();
  loader->pluginContextIs(context);
  loader->loadPlugins(loader->pluginDir(), "LedPlugin", "", "");
}

// --- Owned objects ------------------------------------------------------------------------------

Qor::Ptr<FanTrayDir> Agent::fanTrayDirIs(Qor::Name const& name) {
  if (fanTrayDir_ && fanTrayDir_->name() == name) return fanTrayDir_;
  if (fanTrayDir_) fanTrayDir_->parentIs(nullptr);
  fanTrayDir_ = new FanTrayDir(name);
  fanTrayDir_->parentAttrIdIs(fanTrayDirAttrId);
  fanTrayDir_->parentIs(this);
  if (!fanTrayDir_) throwNullValidPtr();
  return fanTrayDir_;
}

Qor::Ptr<FanTrayDir> Agent::fanTrayDirDel() {
  Qor::Ptr<FanTrayDir> old = std::move(fanTrayDir_);
  if (old) old->parentIs(nullptr);
  return old;
}

Qor::Ptr<PolicyStateMachine> Agent::policyStateMachineIs(LUMIVAR_POLICY_INPUT_PARAMS) {
  if (PolicyStateMachine* sm = policyStateMachine_.ptr()) {
#define LUMIVAR_SAME_INPUT_(name, ...) &&sm->name() == name
    bool const same = true LUMIVAR_POLICY_INPUTS(LUMIVAR_SAME_INPUT_, LUMIVAR_SAME_INPUT_);
#undef LUMIVAR_SAME_INPUT_
    if (same) return policyStateMachine_;
  }
  Qor::Ptr<PolicyStateMachine> sm = new PolicyStateMachine(LUMIVAR_POLICY_INPUT_ARGS);
  sm->hasNotificationActiveIs(true);
  policyStateMachine_ = sm;
  sm->hasNotificationActiveIs(true);
  if (!policyStateMachine_) throwNullValidPtr();
  return policyStateMachine_;
}

Qor::Ptr<PolicyStateMachine> Agent::policyStateMachineDel() {
  Qor::Ptr<PolicyStateMachine> old = std::move(policyStateMachine_);
  if (old) old->hasNotificationActiveIs(false);
  return old;
}

}  // namespace Lumivar
