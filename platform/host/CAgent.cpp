/*
 * Gives the agent base its empty hooks and names its attributes, passing identifiers it does not
 * know to the entity base.
 */
#include "platform/host/CAgent.h"

namespace AgentBase {

CAgent::CAgent(Qor::Name name) : Entity(std::move(name)) {}

CAgent::~CAgent() = default;

Qor::String8 CAgent::attributeString(Qor::AttributeId id) const {
  switch (id) {
#define CAGENT_NAME(name, Cap, T, init, id) \
  case id:                                  \
    return #name;
    // Expands to one case per listed attribute: 387 returns "cellId", and a new list entry needs
    // no edit here.
    AGENTBASE_CAGENT_ATTRS(CAGENT_NAME, , )
#undef CAGENT_NAME
    case isNondestructingAttrId:
      return "isNondestructing";
    case doMountsCompleteAttrId:
      return "doMountsComplete";
    case doInitAttrId:
      return "doInit";
  }
  return Entity::attributeString(id);
}

void CAgent::doInit() {}

void CAgent::doMountsComplete(Kelm::MountStatus, Qor::Ptr<Kelm::EntityManager> const&) {}

}  // namespace AgentBase
