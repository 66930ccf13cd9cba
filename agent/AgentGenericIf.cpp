/*
 * Turns requests made by attribute identifier into calls on an Agent, relays changes of the host
 * base's attributes to a wrapper's clients, and builds wrappers for the type object. A request
 * enters attributeOp, whose switch pairs a schema row with lambdas that call the agent's own
 * methods. A change travels the other way, from the adapter through a handler to
 * notificationRecord and, if that returns false, on to notificationReport. The wrapper and its
 * adapter must refer to the same agent, so the constructor and objIs set both.
 */
#include "agent/AgentGenericIf.h"

#include "platform/qor/GenericAccess.h"
#include "schema/FanTrayGenericIf.h"
#include "schema/PolicyStateMachineGenericIf.h"
#include "schema/Schema.h"

namespace Lumivar {

namespace A = Schema::AgentAttrs;
using Qor::GenericValue;
using Qor::Ptr;
namespace generic = Qor::generic;

// Hears the agent's host-base notifications and hands them to the wrapper that owns it.
class Agent::GenericIf_::Adapter : public AgentBase::CAgent::NotifieeConst {
 public:
  explicit Adapter(GenericIf_* owner) : owner_(owner) {}
// The same attribute list generates these overrides, the handler bodies and both parts of the
// switch in onAttribute, so a new row in the list reaches them together.
#define LUMIVAR_AGENT_FORWARD(name, Cap, T, init, id) \
  void on##Cap() override { owner_->handle##Cap(); }
  AGENTBASE_CAGENT_ATTRS(LUMIVAR_AGENT_FORWARD, , )
#undef LUMIVAR_AGENT_FORWARD
  void onAttribute(Qor::AttributeId id) override { owner_->onAttribute(id); }

 private:
  // Raw because a counted pointer back to the wrapper would form a cycle with adapter_, and
  // neither object would be freed.
  GenericIf_* owner_;  // owns the adapter
};

Agent::GenericIf_::GenericIf_(Ptr<Agent> const& obj, bool readOnly)
    : GenericIfOf(obj, readOnly), adapter_(new Adapter(this)) {
  adapter_->notifierWeakIs(obj.ptr());
  adapter_->isRegisteredNotifieeIs(true);
}

// Ends the registration while the wrapper is still whole: the adapter's callbacks go through the
// raw owner_, which dangles once the wrapper is gone.
Agent::GenericIf_::~GenericIf_() { adapter_->isRegisteredNotifieeIs(false); }

// Without the second step, requests would act on the new agent while changes were still heard from
// the old one.
void Agent::GenericIf_::objIs(Ptr<Agent> const& obj) {
  objBaseIs(obj);
  adapter_->notifierWeakIs(obj.ptr());
}

// An input that the agent holds through a plain setter.
#define LUMIVAR_AGENT_INPUT(row, name, T) \
  generic::value<Ptr<T>>(                 \
      c, A::row, [&] { return agent.name(); }, [&](Ptr<T> const& p) { agent.name##Is(p); })

GenericValue Agent::GenericIf_::attributeOp(Op op, GenericValue const& keyOrArguments,
                                            GenericValue const& value) {
  opCheck(op);
  // Carries the wrapper's read-only flag along with the request, since the helpers below are not
  // given the wrapper itself.
  generic::Call const c{op, keyOrArguments, value, readOnly()};
  Agent& agent = *objPtr();
  switch (op.attr) {
    case A::kDoMountsComplete.id:
      return generic::method<Kelm::MountStatus, Ptr<Kelm::EntityManager>>(
          c, A::kDoMountsComplete,
          [&](Kelm::MountStatus status, Ptr<Kelm::EntityManager> const& group) {
            agent.doMountsComplete(status, group);
          });
    case A::kDoInit.id:
      return generic::method<>(c, A::kDoInit, [&] { agent.doInit(); });
// For a row with name ledConfig and Cap LedConfig this yields the case A::kLedConfig.id, which
// reads agent.ledConfig() and writes through agent.ledConfigIs(p).
#define LUMIVAR_AGENT_INPUT_CASE_(name, Cap, T, ...) \
  case A::k##Cap.id:                                 \
    return LUMIVAR_AGENT_INPUT(k##Cap, name, T);
// Expands to nothing because the owned attributes have no plain setter; their cases are written
// out below.
#define LUMIVAR_AGENT_OWNED_CASE_(...)
      LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_AGENT_INPUT_CASE_, LUMIVAR_AGENT_OWNED_CASE_)
#undef LUMIVAR_AGENT_INPUT_CASE_
#undef LUMIVAR_AGENT_OWNED_CASE_
    case A::kFanTrayDir.id:
      return generic::instantiatingReference<Qor::Name>(
          c, A::kFanTrayDir, [&] { return agent.fanTrayDir(); },
          [&](Qor::Name const& name) { return agent.fanTrayDirIs(name); },
          [&] { return agent.fanTrayDirDel(); });
    case A::kPolicyStateMachine.id:
      // The lambda passes the inputs on in the order of LUMIVAR_POLICY_INPUT_TYPES, which must
      // match the parameter order of policyStateMachineIs.
      return generic::instantiatingReference<LUMIVAR_POLICY_INPUT_TYPES>(
          c, A::kPolicyStateMachine, [&] { return agent.policyStateMachine(); },
          [&](auto const&... inputs) { return agent.policyStateMachineIs(inputs...); },
          [&] { return agent.policyStateMachineDel(); });
  }
  // Reached only by identifiers without a case, since each case above returns.
  return GenericIfCAgent::attributeOp(op, keyOrArguments, value);
}

#undef LUMIVAR_AGENT_INPUT

// --- Notification -------------------------------------------------------------------------------

void Agent::GenericIf_::handle(Qor::AttributeId id) {
  if (!notificationRecord(id)) notificationReport(id);
}

void Agent::GenericIf_::handleIsNondestructing() {
  notificationRecord(Qor::kIsNondestructingAttrId);
}

#define LUMIVAR_AGENT_HANDLER(name, Cap, T, init, id) \
  void Agent::GenericIf_::handle##Cap() { handle(id); }
AGENTBASE_CAGENT_ATTRS(LUMIVAR_AGENT_HANDLER, , )
#undef LUMIVAR_AGENT_HANDLER

void Agent::GenericIf_::onAttribute(Qor::AttributeId id) {
  switch (id) {
    case Qor::kAllAttributes:
    case Qor::kAllAttributesImmediate:
      // Called here because this branch returns before the common call at the end, so the base
      // handles the request once.
      GenericIfCAgent::onAttribute(id);
      handleIsNondestructing();
// The redispatch comes before each handler, so the first one already separates isNondestructing
// from the first attribute in the list.
#define LUMIVAR_AGENT_ALL(name, Cap, T, init, id) \
  notificationRedispatch();                       \
  handle##Cap();
      AGENTBASE_CAGENT_ATTRS(LUMIVAR_AGENT_ALL, , )
#undef LUMIVAR_AGENT_ALL
      return;
    case Qor::kIsNondestructingAttrId:
      handleIsNondestructing();
      return;
#define LUMIVAR_AGENT_CASE(name, Cap, T, init, id) \
  case id:                                         \
    handle##Cap();                                 \
    return;
      AGENTBASE_CAGENT_ATTRS(LUMIVAR_AGENT_CASE, , )
#undef LUMIVAR_AGENT_CASE
  }
  GenericIfCAgent::onAttribute(id);
}

// --- The agent's type object --------------------------------------------------------------------

Ptr<Qor::GenericIf> Agent::_Type::genericIf_(Ptr<Qor::PtrInterface> const& object,
                                             bool readOnly) const {
  return new GenericIf_(Qor::ptrCast<Agent>(object), readOnly);
}

Ptr<Qor::GenericIf> Agent::_Type::genericIf(Ptr<Qor::PtrInterface> const& arguments,
                                            bool readOnly) const {
  generic::ArgList args(GenericValue::object(arguments));
  Qor::Name const name = args.next<Qor::Name>(Schema::kNameParam);
  args.end("agentFactory");
  // Goes through genericIf_, so a new agent gets the same kind of wrapper as an existing one;
  // readOnly affects the wrapper and not how the agent is built.
  return genericIf_(agentFactory(name), readOnly);
}

}  // namespace Lumivar
