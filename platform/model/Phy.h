// PHY statuses and their directory.
//
// A PhyStatus names the interface it serves through `intf`; the directory `status` may hold an
// entry without any PHY status object (a PHY slot that is known but not yet populated).
#pragma once

#include "platform/model/Enums.h"
#include "platform/model/Interface.h"
#include "platform/qor/Declare.h"

namespace Hardware::Phy {

class PhyStatus : public Qor::Entity {
 public:
#define PHY_STATUS_ATTRS(A, R, V)                       \
  A(diagsMode, DiagsMode, DiagsMode, diagsModeNone, 10) \
  A(intf, Intf, Qor::Ptr<Interface::Intf const>, nullptr, 11)
  QOR_NOTIFYING(PhyStatus, Qor::Entity, PHY_STATUS_ATTRS)
#undef PHY_STATUS_ATTRS
  using Entity::Entity;
};

class StatusPtrDir : public Qor::Entity {
 public:
#define STATUS_PTR_DIR_ATTRS(A, R, V) R(status, Status, Qor::Name, PhyStatus, name, 10)
  QOR_NOTIFYING(StatusPtrDir, Qor::Entity, STATUS_PTR_DIR_ATTRS)
#undef STATUS_PTR_DIR_ATTRS
  using Entity::Entity;
};

}  // namespace Hardware::Phy
