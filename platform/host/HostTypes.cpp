/*
 * Describes the agent base to the framework's type system and lets callers read its attributes by
 * identifier. One constant row per attribute or hook serves both sides: the type object registers
 * the rows, and the wrapper's switch takes its case labels from the attribute rows. A name goes
 * through attributeId() to an identifier, which attributeOp() turns into a getter call on the
 * wrapped agent. What the agent's own tables do not cover goes on to the entity's wrapper.
 */
#include "platform/host/HostTypes.h"

#include "platform/qor/GenericAccess.h"
#include "platform/qor/Registration.h"

namespace AgentBase {
namespace {

using Qor::AttrKind;
using Qor::AttrRow;
using Qor::IntrospectionCategory;
using Qor::ParamRow;

constexpr auto kData = IntrospectionCategory::data;
constexpr std::uint32_t kNotifying = Qor::attrNotifying;

// The number repeats the one in the class's attribute list; a mismatch stops the build at the
// static_assert below.
constexpr AttrRow kEntityManager{
    "entityManager", AttrKind::reference, "Kelm::EntityManager", "", "", {}, 386,
    kData,           kNotifying};
constexpr AttrRow kCellId{"cellId", AttrKind::value, "U16", "", "", {}, 387, kData, kNotifying};
constexpr AttrRow kRedundancyStatus{
    "redundancyStatus", AttrKind::reference, "Redundancy::RedundancyStatus", "", "", {}, 388, kData,
    kNotifying};
constexpr AttrRow kCellType{"cellType", AttrKind::value, "Qor::String8", "", "", {},
                            389,        kData,           kNotifying};
constexpr AttrRow kInitialized{"initialized", AttrKind::value, "bool",    "", "", {},
                               390,           kData,           kNotifying};
constexpr AttrRow kWarm{"warm", AttrKind::value, "bool", "", "", {}, 391, kData, kNotifying};
constexpr AttrRow kStartupReady{"startupReady", AttrKind::value, "bool", "", "", {}, 392,
                                kData,          kNotifying};
constexpr AttrRow kRestartCount{"restartCount", AttrKind::value, "U32", "", "", {}, 393,
                                kData,          kNotifying};

constexpr ParamRow kMountsCompleteParams[] = {{"status", "Kelm::MountStatus"},
                                              {"entityManager", "Kelm::EntityManager"}};
// Hook rows take their identifier from the class and carry no notifying flag, unlike the attribute
// rows.
constexpr AttrRow kDoMountsComplete{"doMountsComplete",
                                    AttrKind::method,
                                    "void",
                                    "",
                                    "",
                                    kMountsCompleteParams,
                                    CAgent::doMountsCompleteAttrId,
                                    IntrospectionCategory::method,
                                    0};
constexpr AttrRow kDoInit{"doInit",
                          AttrKind::method,
                          "void",
                          "",
                          "",
                          {},
                          CAgent::doInitAttrId,
                          IntrospectionCategory::method,
                          0};

// In declaration order.
constexpr AttrRow const* kRows[] = {
    &kEntityManager, &kCellId,       &kRedundancyStatus, &kCellType,         &kInitialized,
    &kWarm,          &kStartupReady, &kRestartCount,     &kDoMountsComplete, &kDoInit};

// Compares each attribute identifier with the row at the same position; the two hook rows at the
// end are not compared. With kCellId and kCellType swapped, position 1 holds 389 where 387 is
// expected, and the result is false.
constexpr bool rowsFollowTheDeclaration() {
  std::size_t i = 0;
  for (Qor::AttributeId id : CAgent::kAttributeIds)
    if (kRows[i++]->id != id) return false;
  return i == std::size(CAgent::kAttributeIds);
}
static_assert(rowsFollowTheDeclaration(), "the rows list the host attributes in their order");

class CAgentType : public Qor::QorType {
 public:
  CAgentType() : QorType("CAgent", Qor::entityType()) {
    objectSizeIs(sizeof(CAgent));
    isEntityIs(true);
    hasGenericIfIs(true);
    // Mirrors the CAgent constructor, which takes one name; the two must change together.
    constructorArgEnq("name", "Qor::Name");
    Qor::attrsInherit(this, false);
    for (AttrRow const* row : kRows) Qor::attrRegister(this, *row, false);
  }
  Qor::Ptr<Qor::GenericIf> genericIf_(Qor::Ptr<Qor::PtrInterface> const& object,
                                      bool readOnly) const override {
    return new GenericIfCAgent(Qor::ptrCast<CAgent>(object), readOnly);
  }
};

}  // namespace

Qor::QorType* cAgentType() {
  // Built on the first call and kept for the whole run. The CAgentType constructor runs inside
  // this initialiser, so it must not call cAgentType() itself.
  static Qor::QorType* t = [] {
    Qor::QorType* x = new CAgentType;
    Qor::entityType()->derivedTypeEnq(x);
    Qor::typeIs("AgentBase::CAgent", x);
    return x;
  }();
  return t;
}

Qor::AttributeId GenericIfCAgent::attributeId(Qor::String8 const& name) const {
  if (Qor::QorAttr const* a = cAgentType()->attr(name)) return a->id();
  return GenericIfEntity::attributeId(name);
}

Qor::GenericValue GenericIfCAgent::attributeOp(Op op, Qor::GenericValue const& keyOrArguments,
                                               Qor::GenericValue const& value) {
  opCheck(op);
  CAgent* a = agentBase();
  Qor::generic::Call const c{op, keyOrArguments, value, readOnly()};
  using Qor::generic::readOnlyValue;
  switch (op.attr) {
    // The labels are compile-time constants, so two cases with the same number would not compile.
    // Each case hands over a getter and no setter.
    case kEntityManager.id:
      return readOnlyValue(c, kEntityManager, [&] { return a->entityManager(); });
    case kCellId.id:
      return readOnlyValue(c, kCellId, [&] { return a->cellId(); });
    case kRedundancyStatus.id:
      return readOnlyValue(c, kRedundancyStatus, [&] { return a->redundancyStatus(); });
    case kCellType.id:
      return readOnlyValue(c, kCellType, [&] { return a->cellType(); });
    case kInitialized.id:
      return readOnlyValue(c, kInitialized, [&] { return a->initialized(); });
    case kWarm.id:
      return readOnlyValue(c, kWarm, [&] { return a->warm(); });
    case kStartupReady.id:
      return readOnlyValue(c, kStartupReady, [&] { return a->startupReady(); });
    case kRestartCount.id:
      return readOnlyValue(c, kRestartCount, [&] { return a->restartCount(); });
  }
  // Reached for inherited attributes and also for the two hooks, which have rows but no case
  // above.
  return GenericIfEntity::attributeOp(op, keyOrArguments, value);
}

std::optional<void*> GenericIfCAgent::voidPtrOf(Qor::QorType const* t) const {
  if (t == cAgentType()) return static_cast<void*>(agentBase());
  if (t == Kelm::mounterType()) {
    // The cast to Mounter must come before the one to void*: Mounter is the second base, so its
    // part of the agent can start at another address, and a void pointer no longer carries the
    // type needed to adjust it.
    return static_cast<void*>(static_cast<Kelm::Mounter*>(agentBase()));
  }
  return GenericIfEntity::voidPtrOf(t);
}

}  // namespace AgentBase

namespace Kelm {

// One object for every call, so voidPtrOf() can recognise the type by comparing pointers.
Qor::QorType* mounterType() {
  static Qor::QorType* t = [] {
    Qor::QorType* x = new Qor::QorType("Mounter", nullptr);
    Qor::typeIs("Kelm::Mounter", x);
    return x;
  }();
  return t;
}

}  // namespace Kelm
