// The type objects of the agent host's bases, and the generic interface of the host base.
//
//   Qor::QorType* base = AgentBase::cAgentType();        // "AgentBase::CAgent", base entity
//   base->attr("cellId")->id();                           // 387
//   class MyAgentGenericIf : public AgentBase::GenericIfCAgent { ... };
//
// AgentBase::cAgentType() registers, on first use and in this order: the entity's attributes
// again, the host base's notifying attributes (entityManager 386 to restartCount 393, all
// notifying), then its hooks doMountsComplete (258; status, entityManager) and doInit (417).
// Kelm::mounterType() is the mounter's type object ("Kelm::Mounter", no base, no attributes).
// Both are in the type tree from their first use. Framework types register without announcing to
// the introspection reactor.
//
// AgentBase::GenericIfCAgent reads the host base's attributes (codes other than read are
// refused as unsupported, a key as a bad index) and hands every other identifier to
// Qor::GenericIfEntity; the wrapped object is available as the host base and as the mounter.
#pragma once

#include "platform/host/CAgent.h"
#include "platform/qor/GenericIf.h"

namespace Kelm {
Qor::QorType* mounterType();
}

namespace AgentBase {

Qor::QorType* cAgentType();

class GenericIfCAgent : public Qor::GenericIfEntity {
 public:
  GenericIfCAgent(Qor::Ptr<CAgent> obj, bool readOnly)
      : GenericIfEntity(std::move(obj), readOnly) {}
  CAgent* agentBase() const { return static_cast<CAgent*>(entity()); }

  Qor::QorType* type() const override { return cAgentType(); }
  Qor::AttributeId attributeId(Qor::String8 const& name) const override;
  Qor::GenericValue attributeOp(Op op, Qor::GenericValue const& keyOrArguments = {},
                                Qor::GenericValue const& value = {}) override;
  Qor::Ptr<Qor::GenericIf> clone() const override {
    return new GenericIfCAgent(agentBase(), readOnly());
  }

 protected:
  std::optional<void*> voidPtrOf(Qor::QorType const* t) const override;
};

}  // namespace AgentBase
