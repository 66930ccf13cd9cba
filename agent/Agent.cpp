#include "agent/Agent.h"

#include <array>

#include "platform/host/LedPluginLoader.h"
#include "platform/host/PluginContext.h"
#include "platform/kelm/EntityManager.h"
#include "platform/kelm/MountGroup.h"
#include "policy/LumivarTrace.h"

namespace Lumivar {
namespace {

struct MountRequest {
  char const* path;
  char const* typeName;
  char const* mode;
};

// What the agent mounts. The "w" mounts are the LED configuration and the hardware LED
// inventory, which the agent writes; the two "slice" directories are mounted, never read.
constexpr std::array<MountRequest, 12> kMounts = {{
    {"led/config", "Led::Config", "w"},
    {"hardware/led/config", "Hardware::Led::LedSystemConfigDir", "w"},
    {"interface/config/eth/phy/slice", "Qor::Dir", "ri"},
    {"interface/config/eth/phy/all", "Interface::AllEthPhyIntfConfigDir", "r"},
    {"interface/status/eth/phy/slice", "Qor::Dir", "ri"},
    {"interface/status/eth/phy/all", "Interface::AllEthPhyIntfStatusDir", "r"},
    {"environment/cooling/status", "Environment::Cooling::Status", "r"},
    {"environment/power/status", "Environment::Power::Status", "r"},
    {"hardware/card/status", "Hardware::Card::Status", "r"},
    {"environment/thermostat/status", "Environment::Thermostat::Status", "r"},
    {"hardware/cell", "Qor::Dir", "r"},
    {"hardware/phy/status/generic/all", "Hardware::Phy::StatusPtrDir", "r"},
}};

template <class T>
Qor::Ptr<T> fetch(Qor::Ptr<Kelm::EntityManager> const& em, char const* path) {
  return em ? Qor::ptrCast<T>(em->getEntity(path)) : nullptr;
}

}  // namespace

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
  for (auto const& m : kMounts) group->doMount(Kelm::Mount(m.path, m.typeName, m.mode));
  group->doClose(false, "", 0.0);
}

void Agent::doMountsComplete(Kelm::MountStatus mountStatus,
                             Qor::Ptr<Kelm::EntityManager> const& mountGroup) {
  LUMIVAR_TRACE(3, "doMountsComplete");
  if (mountStatus != Kelm::mountSuccess_) {
    LUMIVAR_TRACE(0, "doMountsComplete failed: mount status " << mountStatus);
    return;
  }
  Qor::Ptr<Kelm::EntityManager> const& em = mountGroup;
  ledConfigIs(fetch<Led::Config>(em, "led/config"));
  ledHwConfigIs(fetch<Hardware::Led::LedSystemConfigDir>(em, "hardware/led/config"));
  portConfigIs(fetch<Interface::AllEthPhyIntfConfigDir>(em, "interface/config/eth/phy/all"));
  portStatusIs(fetch<Interface::AllEthPhyIntfStatusDir>(em, "interface/status/eth/phy/all"));
  fanStatusIs(fetch<Environment::Cooling::Status>(em, "environment/cooling/status"));
  powerStatusIs(fetch<Environment::Power::Status>(em, "environment/power/status"));
  cardStatusIs(fetch<Hardware::Card::Status>(em, "hardware/card/status"));
  thermostatStatusIs(fetch<Environment::Thermostat::Status>(em, "environment/thermostat/status"));
  supervisorRedundancyStatusIs(redundancyStatus());
  phyStatusDirIs(fetch<Hardware::Phy::StatusPtrDir>(em, "hardware/phy/status/generic/all"));

  ledSystemSetIs(ledConfig_ ? ledConfig_->ledSet("system") : nullptr);
  ledBeaconSetIs(ledConfig_ ? ledConfig_->ledSet("beacon") : nullptr);

  // The state machine must never run with a missing input: name the first one missing.
  struct Required {
    bool present;
    char const* name;
  };
  Required const required[] = {
      {bool(ledSystemSet_), "ledSystemSet"},
      {bool(ledBeaconSet_), "ledBeaconSet"},
      {bool(fanStatus_), "fanStatus"},
      {bool(portConfig_), "portConfig"},
      {bool(portStatus_), "portStatus"},
      {bool(powerStatus_), "powerStatus"},
      {bool(ledConfig_), "ledConfig"},
      {bool(ledHwConfig_), "ledHwConfig"},
      {bool(thermostatStatus_), "thermostatStatus"},
      {bool(cardStatus_), "cardStatus"},
  };
  for (auto const& r : required) {
    if (!r.present) {
      LUMIVAR_TRACE(0, "doMountsComplete failed: missing input " << r.name);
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
  context->hwCellDirIs(fetch<Qor::Dir>(em, "hardware/cell"));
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
