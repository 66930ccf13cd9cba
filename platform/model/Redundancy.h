// Supervisor redundancy status: the hardware mode of this supervisor.
#pragma once

#include "platform/model/Enums.h"
#include "platform/qor/Declare.h"

namespace Redundancy {

class RedundancyStatus : public Qor::Entity {
 public:
#define REDUNDANCY_STATUS_ATTRS(A, R, V) A(hwMode, HwMode, HwMode, hwModeUnknown, 10)
  QOR_NOTIFYING(RedundancyStatus, Qor::Entity, REDUNDANCY_STATUS_ATTRS)
#undef REDUNDANCY_STATUS_ATTRS
  using Entity::Entity;
};

}  // namespace Redundancy
