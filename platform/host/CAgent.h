// AgentBase::CAgent: the agent host's base of every agent: an entity and a Kelm::Mounter.
//
//   class MyAgent : public AgentBase::CAgent {
//    public:
//     using CAgent::CAgent;
//     void doInit() override {
//       auto group = entityManager()->getMountGroup(this);
//       group->doMount(Kelm::Mount("led/config", "Led::Config", "w"));
//       group->doClose(false, "", 0.0);
//     }
//     void doMountsComplete(Kelm::MountStatus status,
//                           Qor::Ptr<Kelm::EntityManager> const& em) override { ... }
//   };
//   // the host:
//   agent->entityManagerIs(em); agent->redundancyStatusIs(redundancy); agent->doInit();
//
// The host sets the base attributes before it calls doInit(); cellId starts as this cell's
// Cell::cellId(). Every base attribute notifies its change (a write of the same value
// notifies nothing); their identifiers lie between 386 and 427. The hooks keep identifiers of
// their own that no base attribute takes: doMountsComplete 258 and doInit 417 (derived
// agents redeclare them), and isNondestructing, inherited, is 6. The default hooks do
// nothing. attributeString(id) names the base's attributes and hooks, "unknown" otherwise.
#pragma once

#include <cstdint>

#include "platform/host/Cell.h"
#include "platform/kelm/EntityManager.h"
#include "platform/kelm/Mounter.h"
#include "platform/model/Redundancy.h"
#include "platform/qor/Declare.h"

namespace AgentBase {

class CAgent : public Qor::Entity, public Kelm::Mounter {
 public:
  static constexpr Qor::AttributeId isNondestructingAttrId = 6;
  static constexpr Qor::AttributeId doMountsCompleteAttrId = 258;
  static constexpr Qor::AttributeId doInitAttrId = 417;
  static constexpr Qor::AttributeId kFirstAttrId = 386;
  static constexpr Qor::AttributeId kLastAttrId = 427;

  // The list stays defined for the type registration, which walks the base's attributes.
  // initialized: the agent finished its start-up; warm: it has taken over the state of a
  // previous run; startupReady: the host may report the agent as started.
#define AGENTBASE_CAGENT_ATTRS(A, R, V)                                                        \
  A(entityManager, EntityManager, Qor::Ptr<Kelm::EntityManager>, nullptr, 386)                 \
  A(cellId, CellId, std::uint16_t, ::Cell::cellId(), 387)                                      \
  A(redundancyStatus, RedundancyStatus, Qor::Ptr<Redundancy::RedundancyStatus const>, nullptr, \
    388)                                                                                       \
  A(cellType, CellType, Qor::String8, ::Cell::cellType(), 389)                                 \
  A(initialized, Initialized, bool, false, 390)                                                \
  A(warm, Warm, bool, false, 391)                                                              \
  A(startupReady, StartupReady, bool, false, 392)                                              \
  A(restartCount, RestartCount, std::uint32_t, 0, 393)
  QOR_NOTIFYING(CAgent, Qor::Entity, AGENTBASE_CAGENT_ATTRS)

  explicit CAgent(Qor::Name name);
  ~CAgent() override;

  Qor::String8 attributeString(Qor::AttributeId id) const override;

  // Called by the host once the base attributes are set.
  virtual void doInit();
  void doMountsComplete(Kelm::MountStatus status,
                        Qor::Ptr<Kelm::EntityManager> const& entityManager) override;

  // The identifiers of the base attributes, in declaration order.
#define AGENTBASE_CAGENT_ID(name, Cap, T, init, id) id,
  static constexpr Qor::AttributeId kAttributeIds[] = {
      AGENTBASE_CAGENT_ATTRS(AGENTBASE_CAGENT_ID, , )};
#undef AGENTBASE_CAGENT_ID
};

namespace detail {
constexpr bool attributeIdsInRange() {
  for (auto id : CAgent::kAttributeIds)
    if (id < CAgent::kFirstAttrId || id > CAgent::kLastAttrId || id == CAgent::doInitAttrId)
      return false;
  return true;
}
static_assert(attributeIdsInRange(),
              "host attributes use identifiers 386 to 427, except doInit's 417");
}  // namespace detail

}  // namespace AgentBase
