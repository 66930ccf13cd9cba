// Lumivar::Agent: the LED policy agent as the host sees it.
//
//   Qor::Ptr<Lumivar::Agent> agent = Lumivar::agentFactory("lumivar");   // or by type name:
//   auto same = Qor::type("Lumivar::Agent")->newEntity("lumivar", nullptr);
//   agent->entityManagerIs(em);
//   agent->doInit();             // requests the twelve mounts
//   Qor::Activity::main().runUntilIdle();   // doMountsComplete wires and starts everything
//
// The agent owns no policy. At mount completion it fetches its inputs from the state
// database, finds the LED sets "system" and "beacon", builds the fan-tray directory and the
// policy state machine, initialises the state machine and loads the LED plugins. After that
// all work happens in the state machine's notification handlers.
//
// Contract:
// - doMountsComplete builds nothing unless the mounts succeeded and the ten required inputs
//   are present; otherwise it reports the first failed condition once, at trace level 0.
// - policyStateMachineIs returns the held state machine when it was built from the very same
//   twelve objects, and otherwise builds a new one. fanTrayDirIs likewise by name.
// - Destruction drops the fan-tray directory, then the state machine (its notification off),
//   then the inputs in reverse declaration order.
#pragma once

#include "platform/host/CAgent.h"
#include "platform/model/Model.h"
#include "platform/qor/Type.h"
#include "policy/PolicyStateMachine.h"
#include "policy/cooling/FanTray.h"
#include "schema/AgentAttributes.h"

// The library shows a host its factory alone: the host reaches the agent through the factory,
// its type name and the host interface it derives from, never through the agent's own symbols.
#define LUMIVAR_EXPORT __attribute__((visibility("default")))

namespace Lumivar {

class Agent : public AgentBase::CAgent {
 public:
  // Identifiers of the agent's own attributes, in declaration order.
#define LUMIVAR_AGENT_ATTR_ID_(name, Cap, T, schemaType, id, ...) name##AttrId = id,
  enum : Qor::AttributeId {
    LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_AGENT_ATTR_ID_, LUMIVAR_AGENT_ATTR_ID_)
  };
#undef LUMIVAR_AGENT_ATTR_ID_

  // The agent's type object; its entity factory builds agents as agentFactory does, and so
  // does its generic interface from an argument list (AgentGenericIf.h).
  class _Type : public Qor::QorType {
   public:
    _Type();
    Qor::Ptr<Qor::Entity> newEntity(Qor::Name const& name, Qor::Dir* dir) const override;
    using QorType::genericIf;
    Qor::Ptr<Qor::GenericIf> genericIf_(Qor::Ptr<Qor::PtrInterface> const& object,
                                        bool readOnly) const override;
    Qor::Ptr<Qor::GenericIf> genericIf(Qor::Ptr<Qor::PtrInterface> const& arguments,
                                       bool readOnly) const override;
  };
  static _Type* _fwkType();
  Qor::QorType* fwkType() const override;
  class GenericIf_;

  explicit Agent(Qor::Name name);
  ~Agent() override;

  Qor::String8 attributeString(Qor::AttributeId id) const override;
  void doMountsComplete(Kelm::MountStatus mountStatus,
                        Qor::Ptr<Kelm::EntityManager> const& mountGroup) override;
  void doInit() override;

  // Each attribute's accessor, and a plain setter for each input.
#define LUMIVAR_AGENT_INPUT_OPS_(name, Cap, T, ...)   \
  Qor::Ptr<T> const& name() const { return name##_; } \
  void name##Is(Qor::Ptr<T> p) { name##_ = std::move(p); }
#define LUMIVAR_AGENT_OWNED_OPS_(name, Cap, T, ...) \
  Qor::Ptr<T> const& name() const { return name##_; }
  LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_AGENT_INPUT_OPS_, LUMIVAR_AGENT_OWNED_OPS_)
#undef LUMIVAR_AGENT_INPUT_OPS_
#undef LUMIVAR_AGENT_OWNED_OPS_

  Qor::Ptr<FanTrayDir> fanTrayDirIs(Qor::Name const& name);
  Qor::Ptr<FanTrayDir> fanTrayDirDel();
  Qor::Ptr<PolicyStateMachine> policyStateMachineIs(LUMIVAR_POLICY_INPUT_PARAMS);
  Qor::Ptr<PolicyStateMachine> policyStateMachineDel();

 private:
  // Own attributes in declaration order; members are released in reverse.
#define LUMIVAR_AGENT_MEMBER_(name, Cap, T, ...) Qor::Ptr<T> name##_;
  LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_AGENT_MEMBER_, LUMIVAR_AGENT_MEMBER_)
#undef LUMIVAR_AGENT_MEMBER_
};

// The library's one exported entry: a new agent named `name`, all own attributes null.
LUMIVAR_EXPORT Qor::Ptr<Agent> agentFactory(Qor::Name name);

}  // namespace Lumivar
