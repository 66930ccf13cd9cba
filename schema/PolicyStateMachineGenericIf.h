// Generic access to the policy state machine: Lumivar::PolicyStateMachine::GenericIf_.
//
//   auto g = Lumivar::PolicyStateMachine::_fwkType()->genericIf_(sm, false);
//   g->attributeOp({190, Qor::GenericIf::opSet}, {}, true);                     // initialisedIs
//   g->attributeOp({161, Qor::GenericIf::opRead}, Qor::GenericIf::list({Qor::Name("Fan1")}));
//   g->attributeOp({152, Qor::GenericIf::opCount});                            // ports known
//
// Handles identifiers 130 to 191 except the unassigned 142, 146, 150, 156 and 158, which go to
// the counted object's generic interface like any other identifier:
//   inputs 130 to 140 and 148   read only (set is refused as unsupported); the platform objects
//                               watched through reactors come back read-only, ledSet and
//                               fanTrayDir as read-only as the wrapper
//   multi*Led                   read, set (the light-setting wrapper: multiLineCardLedIs, ...)
//   multi*State, initialised    read, set (multiLineCardStateIs, ..., initialisedIs)
//   the seven reference         read, count, counter, presence, add (the key is the element's:
//   collections                 phyStatusIs, portConfigIs, ...), delete (phyStatusDel, ...);
//                               elements come back read-only
//   fanToFanTray, diagsMode     read, count, counter, presence, set under key, delete
//   every method                call with an argument list converted to its parameters
// Iterators walk the nine collections in their own order. The raw pointer is available as the
// type itself and as the counted object; the type error names "PolicyStateMachine".
#pragma once

#include "platform/qor/GenericIf.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

class PolicyStateMachine::GenericIf_
    : public Qor::GenericIfOf<PolicyStateMachine::GenericIf_, PolicyStateMachine,
                              Qor::GenericIfPtrInterface> {
 public:
  using GenericIfOf::GenericIfOf;
  Qor::GenericValue attributeOp(Op op, Qor::GenericValue const& keyOrArguments = {},
                                Qor::GenericValue const& value = {}) override;
  Iter attributeIteratorConst(Qor::AttributeId id) const override;
  Iter attributeIteratorKeyConst(Qor::AttributeId id, Qor::GenericValue const& key) const override;

 private:
  // Calls at(row, map, element) for collection `id`; null for another identifier.
  template <class At>
  Iter iterator(Qor::AttributeId id, At&& at) const;
};

}  // namespace Lumivar
