// Generic access to the fan-tray entities: Lumivar::FanTray::GenericIf_ and
// Lumivar::FanTrayDir::GenericIf_.
//
//   auto dir = Lumivar::FanTrayDir::_fwkType()->genericIf_(fanTrayDir, false);
//   dir->attributeOp({258, Qor::GenericIf::opSet}, {}, Qor::GenericIf::list({Qor::Name("T1")}));
//   auto tray = Qor::genericIfOf(dir->attributeOp({258, Qor::GenericIf::opRead}, Qor::Name("T1")));
//   tray->attributeOp({258, Qor::GenericIf::opSet}, {}, Qor::GenericValue::object(fanStatus));
//
// Each handles identifier 258 and hands every other one to Qor::GenericIfEntity:
//   FanTray     fanStatus: collection of references to read-only fan statuses keyed by name;
//               read, count, counter, presence, add (the key is the fan's name; giving one is a
//               bad index), delete (fanStatusDel)
//   FanTrayDir  fanTray: instantiating collection of trays keyed by name; read, count, counter,
//               presence, create from [name] (fanTrayIs: an existing tray is returned as it is),
//               delete (fanTrayDel)
// The trays a directory returns are as read-only as the wrapper; fan statuses always are.
// Iterators walk fanStatus / fanTray in the collection's order. The raw pointer is available as
// the type itself, the entity and the counted object; the type error names "FanTray" or
// "FanTrayDir". An operation on a wrapper around null raises the type error with that name.
#pragma once

#include "platform/qor/GenericIf.h"
#include "policy/cooling/FanTray.h"

namespace Lumivar {

class FanTray::GenericIf_
    : public Qor::GenericIfOf<FanTray::GenericIf_, FanTray, Qor::GenericIfEntity> {
 public:
  using GenericIfOf::GenericIfOf;
  Qor::GenericValue attributeOp(Op op, Qor::GenericValue const& keyOrArguments = {},
                                Qor::GenericValue const& value = {}) override;
  Iter attributeIteratorConst(Qor::AttributeId id) const override;
  Iter attributeIteratorKeyConst(Qor::AttributeId id, Qor::GenericValue const& key) const override;
};

class FanTrayDir::GenericIf_
    : public Qor::GenericIfOf<FanTrayDir::GenericIf_, FanTrayDir, Qor::GenericIfEntity> {
 public:
  using GenericIfOf::GenericIfOf;
  Qor::GenericValue attributeOp(Op op, Qor::GenericValue const& keyOrArguments = {},
                                Qor::GenericValue const& value = {}) override;
  Iter attributeIteratorConst(Qor::AttributeId id) const override;
  Iter attributeIteratorKeyConst(Qor::AttributeId id, Qor::GenericValue const& key) const override;
};

}  // namespace Lumivar
