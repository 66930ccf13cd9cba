// Generic access to the agent: Lumivar::Agent::GenericIf_, also the notifiee that reports changes
// of the host base's attributes to the wrapper's clients.
//
//   auto g = Lumivar::Agent::_fwkType()->genericIf(Qor::Ptr<Qor::PtrInterface>(
//       new Qor::GenericIf::List_{Qor::Name("lumivar")}), false);   // a new agent (agentFactory)
//   g->changeHandlerIs([](Qor::AttributeId id) { ... });             // 390 after initializedIs
//   g->attributeOp({417, Qor::GenericIf::opRead}, Qor::GenericIf::list({}));   // doInit()
//
// Handles identifiers 258, 417 and 514 to 527 and hands every other one to the host base's
// generic interface (AgentBase::GenericIfCAgent), and from there to the entity's:
//   doMountsComplete 258       call with [mountStatus, mountGroup]
//   doInit 417                 call with []
//   the twelve inputs          read, set through the agent's setters (ledConfigIs, ...); the three
//                              held read-only (thermostatStatus, phyStatusDir,
//                              supervisorRedundancyStatus) come back read-only and take only
//                              read-only-compatible values
//   fanTrayDir 524             read, create from [name] (fanTrayDirIs), delete (fanTrayDirDel)
//   policyStateMachine 527     read, create from the twelve inputs (policyStateMachineIs),
//                              delete (policyStateMachineDel)
// No collection of its own has iterators. The raw pointer is available as the agent, the host
// base, the mounter, the entity and the counted object; the type error names "Agent".
//
// Notification: a new wrapper creates an adapter registered with the agent (which it does not
// keep alive) and forwards each change of a host-base attribute (identifiers 386 to 393) to the
// wrapper. The wrapper records each with the framework and, unless the framework consumed it
// (the wrapper's notification is off), reports the identifier to its change handler;
// isNondestructing (6) is recorded but never reported. onAttribute(-1 or -2) runs the default
// handling, then every handler in declaration order with a redispatch between them; other
// identifiers get the default handling. The agent's own attributes do not notify.
#pragma once

#include "agent/Agent.h"
#include "platform/host/HostTypes.h"

namespace Lumivar {

class Agent::GenericIf_
    : public Qor::GenericIfOf<Agent::GenericIf_, Agent, AgentBase::GenericIfCAgent> {
 public:
  GenericIf_(Qor::Ptr<Agent> const& obj, bool readOnly);
  ~GenericIf_() override;
  // Also moves the adapter to the new agent.
  void objIs(Qor::Ptr<Agent> const& obj);

  Qor::GenericValue attributeOp(Op op, Qor::GenericValue const& keyOrArguments = {},
                                Qor::GenericValue const& value = {}) override;

  void onAttribute(Qor::AttributeId id) override;
  // One handler per notifying host-base attribute, and the inherited isNondestructing.
  void handleIsNondestructing();
#define LUMIVAR_AGENT_HANDLER(name, Cap, T, init, id) void handle##Cap();
  AGENTBASE_CAGENT_ATTRS(LUMIVAR_AGENT_HANDLER, , )
#undef LUMIVAR_AGENT_HANDLER

 private:
  class Adapter;
  void handle(Qor::AttributeId id);
  Qor::Ptr<Adapter> adapter_;
};

}  // namespace Lumivar
