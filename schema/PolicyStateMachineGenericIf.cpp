/*
 * Maps numeric attribute identifiers onto the typed getters, setters, collections and handlers of
 * a PolicyStateMachine. An operation enters attributeOp, is checked and bundled into a Call, and a
 * switch picks the generic helper that fits the attribute's shape, passing callbacks that run on
 * the state machine. Inputs, reactor collections and aggregates get their cases from the same
 * macro lists that build the schema rows, so a new list entry appears in both places. The two
 * public iterator methods share one private template that selects the collection and leaves the
 * kind of iterator to its caller.
 */
#include "schema/PolicyStateMachineGenericIf.h"

#include "platform/qor/GenericAccess.h"
#include "schema/Schema.h"

namespace Lumivar {

namespace A = Schema::PolicyStateMachineAttrs;
using Qor::GenericValue;
using Qor::Name;
using Qor::Ptr;
namespace generic = Qor::generic;

// A collection of entry reactors: its lookup, setter (the key is the element's) and deleter.
#define LUMIVAR_REACTORS(row, name, Key)                                              \
  generic::referenceCollection<Key>(                                                  \
      c, A::row, sm.name##Reactors().map(), [&](Key const& k) { return sm.name(k); }, \
      [&](auto const& p) { sm.name##Is(p); }, [&](Key const& k) { return sm.name##Del(k); })

GenericValue PolicyStateMachine::GenericIf_::attributeOp(Op op, GenericValue const& keyOrArguments,
                                                         GenericValue const& value) {
  // Must precede the dereference of objPtr() two lines down, which needs a non-null object.
  opCheck(op);
  // The read-only state is carried in c. The callbacks below call setters and deleters without
  // testing it, so a new case has to pass c on to its helper.
  generic::Call const c{op, keyOrArguments, value, readOnly()};
  PolicyStateMachine& sm = *objPtr();
  using Environment::Power::SupplyStatus;
  using generic::method;
  using generic::readOnlyValue;
  using Hardware::Card::CardStatus;
  // The labels are compile-time row identifiers, so two rows with one number would not compile
  // here. The framework rows with identifier 0 have no case and fall through to the base call at
  // the end.
  switch (op.attr) {
    // Constructor inputs, read only.
#define LUMIVAR_INPUT_CASE_(name, Cap, ...) \
  case A::k##Cap.id:                        \
    return readOnlyValue(c, A::k##Cap, [&] { return sm.name(); });
    // One macro serves both the plain and the watched inputs, because it needs only the first two
    // columns, name and Cap, which both kinds share; the variadic tail swallows the rest. No
    // setter is supplied.
    LUMIVAR_POLICY_INPUTS(LUMIVAR_INPUT_CASE_, LUMIVAR_INPUT_CASE_)
#undef LUMIVAR_INPUT_CASE_

    // Collections.
    case A::kFanToFanTray.id:
      // The setter needs key and value separately, since a String8 does not carry the fan's name;
      // the reactor collections take the key from the element instead.
      return generic::valueCollection<Name, Qor::String8>(
          c, A::kFanToFanTray, sm.fanToFanTrayEntries().map(),
          [&](Name const& k) { return sm.fanToFanTray(k); },
          [&](Name const& k, Qor::String8 const& v) { sm.fanToFanTrayIs(k, v); },
          [&](Name const& k) { sm.fanToFanTrayDel(k); });
    // Keyed by String8, not by Name as fanToFanTray is, so the key type has to be spelled out in
    // the template arguments and in all three callbacks.
    case A::kDiagsMode.id:
      return generic::valueCollection<Qor::String8, Hardware::Phy::DiagsMode>(
          c, A::kDiagsMode, sm.diagsModeEntries().map(),
          [&](Qor::String8 const& k) { return sm.diagsMode(k); },
          [&](Qor::String8 const& k, Hardware::Phy::DiagsMode v) { sm.diagsModeIs(k, v); },
          [&](Qor::String8 const& k) { sm.diagsModeDel(k); });
// The Key column sets the key type of each collection, and the name column is pasted into the
// accessor names. An entry named phyStatus, for example, ends up calling phyStatusReactors(),
// phyStatus(k), phyStatusIs(p) and phyStatusDel(k).
#define LUMIVAR_COLLECTION_CASE_(name, Cap, R, Key, ...) \
  case A::k##Cap.id:                                     \
    return LUMIVAR_REACTORS(k##Cap, name, Key);
      LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_CASE_)
#undef LUMIVAR_COLLECTION_CASE_

      // Aggregate wrappers and states, initialisation.
#define LUMIVAR_AGGREGATE_CASES_(led, LedCap, R, ledId, state, StateCap, StateType, ...)   \
  case A::k##LedCap.id:                                                                    \
    return generic::value<Ptr<Led::LightSettingWrapper>>(                                  \
        c, A::k##LedCap, [&] { return sm.led(); }, [&](auto const& w) { sm.led##Is(w); }); \
  case A::k##StateCap.id:                                                                  \
    return generic::value<StateType>(                                                      \
        c, A::k##StateCap, [&] { return sm.state(); }, [&](StateType s) { sm.state##Is(s); });
      LUMIVAR_POLICY_AGGREGATES(LUMIVAR_AGGREGATE_CASES_)
#undef LUMIVAR_AGGREGATE_CASES_
    case A::kInitialised.id:
      // Written by hand because this flag has no light-setting wrapper beside it, while an
      // aggregate list entry always makes a pair of cases, one for the wrapper and one for its
      // state.
      return generic::value<bool>(
          c, A::kInitialised, [&] { return sm.initialised(); },
          [&](bool b) { sm.initialisedIs(b); });

    // Handlers with a name.
    case A::kHandleLedHwConfig.id:
      // The template arguments of method list the handler's parameter types and must agree with
      // the row's parameter list, here the single entry of kLedParam.
      return method<Name>(c, A::kHandleLedHwConfig,
                          [&](Name const& n) { sm.handleLedHwConfig(n); });
    case A::kHandlePowerSupply.id:
      return method<Name>(c, A::kHandlePowerSupply,
                          [&](Name const& n) { sm.handlePowerSupply(n); });
    case A::kHandleFanStatus.id:
      return method<Name>(c, A::kHandleFanStatus, [&](Name const& n) { sm.handleFanStatus(n); });
    case A::kHandleCardStatus.id:
      return method<Name>(c, A::kHandleCardStatus, [&](Name const& n) { sm.handleCardStatus(n); });
    case A::kHandleLedSet.id:
      return method<Name>(c, A::kHandleLedSet, [&](Name const& n) { sm.handleLedSet(n); });
    // For identifier 161 with the list [Name("Fan1")], the switch lands here and the callback runs
    // doDisplayLed with the name Fan1.
    case A::kDoDisplayLed.id:
      return method<Name>(c, A::kDoDisplayLed, [&](Name const& n) { sm.doDisplayLed(n); });
    case A::kHandlePortLed.id:
      return method<Name>(c, A::kHandlePortLed, [&](Name const& n) { sm.handlePortLed(n); });
    case A::kHandlePowerLed.id:
      return method<Name>(c, A::kHandlePowerLed, [&](Name const& n) { sm.handlePowerLed(n); });
    case A::kHandleFanTrayLed.id:
      return method<Name>(c, A::kHandleFanTrayLed, [&](Name const& n) { sm.handleFanTrayLed(n); });
    case A::kHandleStatusLed.id:
      return method<Name>(c, A::kHandleStatusLed, [&](Name const& n) { sm.handleStatusLed(n); });
    case A::kHandleLocalSupeLed.id:
      return method<Name>(c, A::kHandleLocalSupeLed,
                          [&](Name const& n) { sm.handleLocalSupeLed(n); });
    case A::kHandleRemoteSupeLed.id:
      return method<Name>(c, A::kHandleRemoteSupeLed,
                          [&](Name const& n) { sm.handleRemoteSupeLed(n); });
    case A::kHandleMultiFanLed.id:
      return method<Name>(c, A::kHandleMultiFanLed,
                          [&](Name const& n) { sm.handleMultiFanLed(n); });
    case A::kHandleMultiLineCardLed.id:
      return method<Name>(c, A::kHandleMultiLineCardLed,
                          [&](Name const& n) { sm.handleMultiLineCardLed(n); });
    case A::kHandleMultiFabricCardLed.id:
      return method<Name>(c, A::kHandleMultiFabricCardLed,
                          [&](Name const& n) { sm.handleMultiFabricCardLed(n); });
    case A::kHandleMultiPowerSupplyLed.id:
      return method<Name>(c, A::kHandleMultiPowerSupplyLed,
                          [&](Name const& n) { sm.handleMultiPowerSupplyLed(n); });
    case A::kHandleCardLed.id:
      return method<Name>(c, A::kHandleCardLed, [&](Name const& n) { sm.handleCardLed(n); });
    // The one handler here whose argument is a number: its row declares devType as U16, which
    // std::uint16_t matches.
    case A::kDoRescanLeds.id:
      return method<std::uint16_t>(c, A::kDoRescanLeds,
                                   [&](std::uint16_t devType) { sm.doRescanLeds(devType); });

    // Handlers without arguments.
    case A::kDoDisplayAllLeds.id:
      // An empty template list goes with rows that have no parameters, so these callbacks take
      // nothing.
      return method<>(c, A::kDoDisplayAllLeds, [&] { sm.doDisplayAllLeds(); });
    // Unlike handleMultiLineCardLed and handleMultiFabricCardLed above, this handler takes no LED
    // name, so it belongs in this group.
    case A::kHandleMultiCardLed.id:
      return method<>(c, A::kHandleMultiCardLed, [&] { sm.handleMultiCardLed(); });
    case A::kMultiLineCardLedReactor.id:
      return method<>(c, A::kMultiLineCardLedReactor, [&] { sm.multiLineCardLedReactor(); });
    // Runs the method with identifier 173. Replacing the light-setting wrapper itself is a set on
    // a separate attribute, handled by the aggregate cases.
    case A::kSetMultiLineCardLed.id:
      return method<>(c, A::kSetMultiLineCardLed, [&] { sm.setMultiLineCardLed(); });
    case A::kMultiFabricCardLedReactor.id:
      return method<>(c, A::kMultiFabricCardLedReactor, [&] { sm.multiFabricCardLedReactor(); });
    case A::kSetMultiFabricCardLed.id:
      return method<>(c, A::kSetMultiFabricCardLed, [&] { sm.setMultiFabricCardLed(); });
    case A::kMultiPowerSupplyLedReactor.id:
      return method<>(c, A::kMultiPowerSupplyLedReactor, [&] { sm.multiPowerSupplyLedReactor(); });
    case A::kHandleMultiPowerLed.id:
      return method<>(c, A::kHandleMultiPowerLed, [&] { sm.handleMultiPowerLed(); });
    case A::kSetMultiPowerSupplyLed.id:
      return method<>(c, A::kSetMultiPowerSupplyLed, [&] { sm.setMultiPowerSupplyLed(); });
    case A::kDoCalculateStatus.id:
      return method<>(c, A::kDoCalculateStatus, [&] { sm.doCalculateStatus(); });
    case A::kHandleInitialized.id:
      return method<>(c, A::kHandleInitialized, [&] { sm.handleInitialized(); });
  }
  // Everything else, the unassigned identifiers among it.
  return GenericIfPtrInterface::attributeOp(op, keyOrArguments, value);
}

#undef LUMIVAR_REACTORS

// The maps have different types, so the callback is a template parameter and is instantiated once
// per collection. It is called before this function returns, which lets the callers capture by
// reference.
template <class At>
PolicyStateMachine::GenericIf_::Iter PolicyStateMachine::GenericIf_::iterator(Qor::AttributeId id,
                                                                              At&& at) const {
  PolicyStateMachine const* sm = objPtr();
  // A null object gives a null iterator at once, without asking the base interface; an identifier
  // that matches no collection ends the same way.
  if (!sm) return nullptr;
  // Reactor entries stand for what they watch (read-only); value entries for their value.
  auto const watched = [](auto& r) { return GenericValue::object(Ptr(r.watched())); };
  // Captures nothing, like the function above, so an iterator can hold a copy after this function
  // has returned.
  auto const valueOf = [](auto& e) { return GenericValue(e.value()); };
  switch (id) {
    case A::kFanToFanTray.id:
      return at(A::kFanToFanTray, sm->fanToFanTrayEntries().map(), valueOf);
// Every reactor collection has the same shape, so its case comes from the list that also made its
// row and its attributeOp case. The two value collections are written out around it because they
// need valueOf.
#define LUMIVAR_COLLECTION_ITERATOR_(name, Cap, ...) \
  case A::k##Cap.id:                                 \
    return at(A::k##Cap, sm->name##Reactors().map(), watched);
      LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_ITERATOR_)
#undef LUMIVAR_COLLECTION_ITERATOR_
    case A::kDiagsMode.id:
      return at(A::kDiagsMode, sm->diagsModeEntries().map(), valueOf);
  }
  return nullptr;
}

PolicyStateMachine::GenericIf_::Iter PolicyStateMachine::GenericIf_::attributeIteratorConst(
    Qor::AttributeId id) const {
  // The row is left unnamed because a walk from the start has no key to describe. The element
  // function is taken by value, as the one passed in is a local of iterator().
  return iterator(id, [&](Qor::AttrRow const&, auto const& map, auto element) {
    return generic::mapIterator(objBase(), map, element);
  });
}

PolicyStateMachine::GenericIf_::Iter PolicyStateMachine::GenericIf_::attributeIteratorKeyConst(
    Qor::AttributeId id, GenericValue const& key) const {
  // Here the row is needed: keyWhat derives from it the description that mapIteratorAt takes along
  // with the key.
  return iterator(id, [&](Qor::AttrRow const& a, auto const& map, auto element) {
    return generic::mapIteratorAt(objBase(), map, key, generic::keyWhat(a), element);
  });
}

}  // namespace Lumivar
