// The attribute schema of the agent's four own types, as the registration states it.
//
//   Qor::QorType* t = Lumivar::PolicyStateMachine::_fwkType();
//   t->attr("doDisplayLed")->arguments()[0].name;     // "led"
//   Lumivar::Schema::PolicyStateMachineAttrs::kDoDisplayLed.id;   // 161
//   Lumivar::Schema::descriptor(Lumivar::Schema::AgentAttrs::kPolicyStateMachine);   // cached
//
// One constant row (Qor::AttrRow) per own attribute, in registration order, grouped by type;
// kRows lists a type's rows in that order. The registration (agent/TypeRegistration.h) turns the
// rows into descriptors, and the generic interfaces take their attribute names, parameter names
// and identifiers from the same rows.
//
//   Lumivar::FanTray             after the entity's attributes: isNondestructing 6 (internal),
//                                fanStatus 258 (references to Environment::Cooling::FanStatus by
//                                name), fwkKey 0 (internal)
//   Lumivar::FanTrayDir          after the entity's attributes: isNondestructing 6, fanTray 258
//                                (instantiating: an element from its `name`)
//   Lumivar::PolicyStateMachine  no base; sixty attributes: the twelve inputs (130 to 140 and
//                                fanTrayDir 148; ledSet and fanTrayDir without reactor), the
//                                handlers, the collections, the aggregate wrappers and states,
//                                initialised 190, diagsMode 191 and two framework hooks (0).
//                                Identifiers 142, 146, 150, 156 and 158 are unassigned.
//   Lumivar::Agent               after the host base's attributes: doMountsComplete 258, doInit
//                                417, then its fourteen inputs and owned objects 514 to 527
//                                (fanTrayDir and policyStateMachine instantiating)
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "platform/qor/Attr.h"
#include "policy/PolicyStateMachineInputs.h"
#include "schema/AgentAttributes.h"

namespace Lumivar::Schema {

using Qor::AttrKind;
using Qor::AttrRow;
using Qor::ParamRow;

inline constexpr auto kData = Qor::IntrospectionCategory::data;
inline constexpr auto kCollection = Qor::IntrospectionCategory::dataCollection;
inline constexpr auto kMethod = Qor::IntrospectionCategory::method;
inline constexpr auto kInternal = Qor::IntrospectionCategory::internal;
inline constexpr std::uint32_t kInput = Qor::attrConstructorArg;
inline constexpr std::uint32_t kWatchedInput = Qor::attrConstructorArg | Qor::attrWatched;
inline constexpr std::uint32_t kWatched = Qor::attrWatched;
inline constexpr std::uint32_t kInstantiating = Qor::attrInstantiating;

// Parameter lists shared by several rows.
inline constexpr ParamRow kNameParam[] = {{"name", "Qor::Name"}};
inline constexpr ParamRow kLedParam[] = {{"led", "Qor::Name"}};
// The state machine's constructor arguments, in order, from its input rows.
#define LUMIVAR_PLAIN_INPUT_ARG_(name, Cap, T, schemaType, ...) {#name, schemaType},
#define LUMIVAR_WATCHED_INPUT_ARG_(name, Cap, T, R, schemaType, ...) {#name, schemaType},
inline constexpr ParamRow kStateMachineInputs[] = {
    LUMIVAR_POLICY_INPUTS(LUMIVAR_PLAIN_INPUT_ARG_, LUMIVAR_WATCHED_INPUT_ARG_)};
#undef LUMIVAR_PLAIN_INPUT_ARG_
#undef LUMIVAR_WATCHED_INPUT_ARG_

// Row builders, one per shape.
constexpr AttrRow reference(char const* name, char const* type, Qor::AttributeId id,
                            std::uint32_t properties = 0) {
  return {name, AttrKind::reference, type, "", "", {}, id, kData, properties};
}
constexpr AttrRow value(char const* name, char const* type, Qor::AttributeId id) {
  return {name, AttrKind::value, type, "", "", {}, id, kData, 0};
}
constexpr AttrRow method(char const* name, Qor::AttributeId id,
                         std::span<ParamRow const> params = {}) {
  return {name, AttrKind::method, "void", "", "", params, id, kMethod, 0};
}
constexpr AttrRow references(char const* name, char const* type, char const* keyName,
                             char const* keyType, Qor::AttributeId id) {
  return {name, AttrKind::referenceCollection, type, keyName, keyType, {}, id, kCollection, 0};
}
constexpr AttrRow values(char const* name, char const* type, char const* keyType,
                         Qor::AttributeId id) {
  return {name, AttrKind::valueCollection, type, "", keyType, {}, id, kCollection, 0};
}
constexpr AttrRow internal(AttrRow a) {
  a.category = kInternal;
  return a;
}
// A reference or collection that creates what it holds from `args`.
constexpr AttrRow instantiating(AttrRow a, std::span<ParamRow const> args) {
  a.properties |= kInstantiating;
  a.arguments = args;
  return a;
}

namespace FanTrayAttrs {
inline constexpr AttrRow kIsNondestructing = internal(value("isNondestructing", "bool", 6));
inline constexpr AttrRow kFanStatus =
    references("fanStatus", "Environment::Cooling::FanStatus", "name", "Qor::Name", 258);
inline constexpr AttrRow kFwkKey = internal(value("fwkKey", "Qor::Name", 0));
inline constexpr AttrRow const* kRows[] = {&kIsNondestructing, &kFanStatus, &kFwkKey};
}  // namespace FanTrayAttrs

namespace FanTrayDirAttrs {
inline constexpr AttrRow kIsNondestructing = FanTrayAttrs::kIsNondestructing;
inline constexpr AttrRow kFanTray =
    instantiating(references("fanTray", "Lumivar::FanTray", "name", "Qor::Name", 258), kNameParam);
inline constexpr AttrRow const* kRows[] = {&kIsNondestructing, &kFanTray};
}  // namespace FanTrayDirAttrs

namespace PolicyStateMachineAttrs {
// The rows of the inputs and of the reactor collections, from their lists.
#define LUMIVAR_PLAIN_INPUT_ROW_(name, Cap, T, schemaType, id, ...) \
  inline constexpr AttrRow k##Cap = reference(#name, schemaType, id, kInput);
#define LUMIVAR_WATCHED_INPUT_ROW_(name, Cap, T, R, schemaType, id, ...) \
  inline constexpr AttrRow k##Cap = reference(#name, schemaType, id, kWatchedInput);
LUMIVAR_POLICY_INPUTS(LUMIVAR_PLAIN_INPUT_ROW_, LUMIVAR_WATCHED_INPUT_ROW_)
#undef LUMIVAR_PLAIN_INPUT_ROW_
#undef LUMIVAR_WATCHED_INPUT_ROW_
#define LUMIVAR_COLLECTION_ROW_(name, Cap, R, Key, schemaType, keyName, keyType, id, ...) \
  inline constexpr AttrRow k##Cap = references(#name, schemaType, keyName, keyType, id);
LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_ROW_)
#undef LUMIVAR_COLLECTION_ROW_
#define LUMIVAR_AGGREGATE_ROWS_(led, LedCap, R, ledId, state, StateCap, StateType, stateType, \
                                stateId)                                                      \
  inline constexpr AttrRow k##LedCap =                                                        \
      reference(#led, "Led::LightSettingWrapper", ledId, kWatched);                           \
  inline constexpr AttrRow k##StateCap = value(#state, stateType, stateId);
LUMIVAR_POLICY_AGGREGATES(LUMIVAR_AGGREGATE_ROWS_)
#undef LUMIVAR_AGGREGATE_ROWS_

inline constexpr AttrRow kQorFwkActivity =
    internal(reference("qorFwkActivity", "Qor::ActivityConfig", 0));
inline constexpr AttrRow kHandleLedHwConfig = method("handleLedHwConfig", 141, kLedParam);
inline constexpr AttrRow kHandlePowerSupply = method("handlePowerSupply", 143, kNameParam);
inline constexpr AttrRow kHandleFanStatus = method("handleFanStatus", 144, kNameParam);
inline constexpr AttrRow kFanToFanTray = values("fanToFanTray", "Qor::String8", "Qor::Name", 145);
inline constexpr AttrRow kHandleCardStatus = method("handleCardStatus", 147, kNameParam);
inline constexpr AttrRow kHandleLedSet = method("handleLedSet", 149, kNameParam);
inline constexpr AttrRow kDoDisplayAllLeds = method("doDisplayAllLeds", 160);
inline constexpr AttrRow kDoDisplayLed = method("doDisplayLed", 161, kLedParam);
inline constexpr AttrRow kHandlePortLed = method("handlePortLed", 162, kLedParam);
inline constexpr AttrRow kHandlePowerLed = method("handlePowerLed", 163, kLedParam);
inline constexpr AttrRow kHandleFanTrayLed = method("handleFanTrayLed", 164, kLedParam);
inline constexpr AttrRow kHandleStatusLed = method("handleStatusLed", 165, kLedParam);
inline constexpr AttrRow kHandleLocalSupeLed = method("handleLocalSupeLed", 166, kLedParam);
inline constexpr AttrRow kHandleRemoteSupeLed = method("handleRemoteSupeLed", 167, kLedParam);
inline constexpr AttrRow kHandleMultiFanLed = method("handleMultiFanLed", 168, kLedParam);
inline constexpr AttrRow kHandleMultiCardLed = method("handleMultiCardLed", 169);
inline constexpr AttrRow kMultiLineCardLedReactor = method("multiLineCardLedReactor", 171);
inline constexpr AttrRow kSetMultiLineCardLed = method("setMultiLineCardLed", 173);
inline constexpr AttrRow kHandleMultiLineCardLed = method("handleMultiLineCardLed", 174, kLedParam);
inline constexpr AttrRow kMultiFabricCardLedReactor = method("multiFabricCardLedReactor", 176);
inline constexpr AttrRow kSetMultiFabricCardLed = method("setMultiFabricCardLed", 178);
inline constexpr AttrRow kHandleMultiFabricCardLed =
    method("handleMultiFabricCardLed", 179, kLedParam);
inline constexpr AttrRow kMultiPowerSupplyLedReactor = method("multiPowerSupplyLedReactor", 181);
inline constexpr AttrRow kHandleMultiPowerLed = method("handleMultiPowerLed", 183);
inline constexpr AttrRow kSetMultiPowerSupplyLed = method("setMultiPowerSupplyLed", 184);
inline constexpr AttrRow kHandleMultiPowerSupplyLed =
    method("handleMultiPowerSupplyLed", 185, kLedParam);
inline constexpr AttrRow kHandleCardLed = method("handleCardLed", 186, kLedParam);
inline constexpr ParamRow kDevTypeParam[] = {{"devType", "U16"}};
inline constexpr AttrRow kDoRescanLeds = method("doRescanLeds", 187, kDevTypeParam);
inline constexpr AttrRow kDoCalculateStatus = method("doCalculateStatus", 188);
inline constexpr AttrRow kHandleInitialized = method("handleInitialized", 189);
inline constexpr AttrRow kInitialised = value("initialised", "bool", 190);
inline constexpr AttrRow kDiagsMode =
    values("diagsMode", "Hardware::Phy::DiagsMode", "Qor::String8", 191);
inline constexpr ParamRow kHasNotificationActiveParam[] = {{"hasNotificationActiveIs", "bool"}};
inline constexpr AttrRow kHasNotificationActiveIs =
    internal(method("hasNotificationActiveIs", 0, kHasNotificationActiveParam));
inline constexpr ParamRow kOnParam[] = {{"on", "bool"}};
inline constexpr AttrRow kQorDoZombieReactors =
    internal(method("qorDoZombieReactors", 0, kOnParam));

// The rows the three lists make, and the others: the handlers, fanToFanTray, initialised and
// diagsMode (by identifier).
#define LUMIVAR_ROW_REF_(name, Cap, ...) &k##Cap,
#define LUMIVAR_AGGREGATE_ROW_REFS_(led, LedCap, R, ledId, state, StateCap, ...) \
  &k##LedCap, &k##StateCap,
inline constexpr AttrRow const* kInputRows[] = {
    LUMIVAR_POLICY_INPUTS(LUMIVAR_ROW_REF_, LUMIVAR_ROW_REF_)};
inline constexpr AttrRow const* kCollectionRows[] = {LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_ROW_REF_)};
inline constexpr AttrRow const* kAggregateRows[] = {
    LUMIVAR_POLICY_AGGREGATES(LUMIVAR_AGGREGATE_ROW_REFS_)};
#undef LUMIVAR_ROW_REF_
#undef LUMIVAR_AGGREGATE_ROW_REFS_
inline constexpr AttrRow const* kOtherRows[] = {
    &kHandleLedHwConfig,
    &kHandlePowerSupply,
    &kHandleFanStatus,
    &kFanToFanTray,
    &kHandleCardStatus,
    &kHandleLedSet,
    &kDoDisplayAllLeds,
    &kDoDisplayLed,
    &kHandlePortLed,
    &kHandlePowerLed,
    &kHandleFanTrayLed,
    &kHandleStatusLed,
    &kHandleLocalSupeLed,
    &kHandleRemoteSupeLed,
    &kHandleMultiFanLed,
    &kHandleMultiCardLed,
    &kMultiLineCardLedReactor,
    &kSetMultiLineCardLed,
    &kHandleMultiLineCardLed,
    &kMultiFabricCardLedReactor,
    &kSetMultiFabricCardLed,
    &kHandleMultiFabricCardLed,
    &kMultiPowerSupplyLedReactor,
    &kHandleMultiPowerLed,
    &kSetMultiPowerSupplyLed,
    &kHandleMultiPowerSupplyLed,
    &kHandleCardLed,
    &kDoRescanLeds,
    &kDoCalculateStatus,
    &kHandleInitialized,
    &kInitialised,
    &kDiagsMode,
};

// Registration goes by identifier, the framework-internal rows (0) aside at either end.
constexpr auto registrationOrder() {
  std::span<AttrRow const* const> const parts[] = {kInputRows, kCollectionRows, kAggregateRows,
                                                   kOtherRows};
  std::array<AttrRow const*, std::size(kInputRows) + std::size(kCollectionRows) +
                                 std::size(kAggregateRows) + std::size(kOtherRows) + 3>
      rows{};
  auto next = rows.begin();
  *next++ = &kQorFwkActivity;
  for (auto const& part : parts)
    for (AttrRow const* row : part) *next++ = row;
  std::sort(rows.begin() + 1, next,
            [](AttrRow const* a, AttrRow const* b) { return a->id < b->id; });
  *next++ = &kHasNotificationActiveIs;
  *next++ = &kQorDoZombieReactors;
  return rows;
}
inline constexpr auto kRows = registrationOrder();

// No identifier is taken twice, and no listed or other row is framework-internal.
constexpr bool identifiersAscend() {
  for (std::size_t i = 2; i + 2 < kRows.size(); ++i)
    if (kRows[i]->id <= kRows[i - 1]->id) return false;
  return kRows[1]->id != 0;
}
static_assert(identifiersAscend(), "each row of the state machine has an identifier of its own");
}  // namespace PolicyStateMachineAttrs

namespace AgentAttrs {
inline constexpr ParamRow kMountsCompleteParams[] = {{"mountStatus", "Kelm::MountStatus"},
                                                     {"mountGroup", "Kelm::EntityManager"}};
inline constexpr AttrRow kDoMountsComplete = method("doMountsComplete", 258, kMountsCompleteParams);
inline constexpr AttrRow kDoInit = method("doInit", 417);
// The rows of the inputs, from the agent's list; the two owned objects are instantiating.
#define LUMIVAR_AGENT_INPUT_ROW_(name, Cap, T, schemaType, id, ...) \
  inline constexpr AttrRow k##Cap = reference(#name, schemaType, id);
#define LUMIVAR_AGENT_OWNED_ROW_(...)
LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_AGENT_INPUT_ROW_, LUMIVAR_AGENT_OWNED_ROW_)
#undef LUMIVAR_AGENT_INPUT_ROW_
#undef LUMIVAR_AGENT_OWNED_ROW_
inline constexpr AttrRow kFanTrayDir =
    instantiating(reference("fanTrayDir", "Lumivar::FanTrayDir", 524), kNameParam);
inline constexpr AttrRow kPolicyStateMachine = instantiating(
    reference("policyStateMachine", "Lumivar::PolicyStateMachine", 527), kStateMachineInputs);
#define LUMIVAR_AGENT_ROW_REF_(name, Cap, ...) &k##Cap,
inline constexpr AttrRow const* kRows[] = {
    &kDoMountsComplete, &kDoInit,
    LUMIVAR_AGENT_ATTRIBUTES(LUMIVAR_AGENT_ROW_REF_, LUMIVAR_AGENT_ROW_REF_)};
#undef LUMIVAR_AGENT_ROW_REF_
}  // namespace AgentAttrs

// The descriptor cached at load time for `row` (one of the rows above); null when the schema was
// not registered.
Qor::QorAttr* descriptor(AttrRow const& row);

}  // namespace Lumivar::Schema
