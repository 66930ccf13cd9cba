// Fan statuses and the cooling status that lists them. Each fan names its tray.
#pragma once

#include "platform/model/Enums.h"
#include "platform/qor/Declare.h"

namespace Environment::Cooling {

class FanStatus : public Qor::Entity {
 public:
#define FAN_STATUS_ATTRS(A, R, V)                      \
  A(hwStatus, HwStatus, HwStatus, hwStatusUnknown, 10) \
  A(fanTrayName, FanTrayName, Qor::String8, "", 11)    \
  A(speed, Speed, std::uint32_t, 0, 12)
  QOR_NOTIFYING(FanStatus, Qor::Entity, FAN_STATUS_ATTRS)
#undef FAN_STATUS_ATTRS
  using Entity::Entity;
};

class Status : public Qor::Entity {
 public:
#define COOLING_STATUS_ATTRS(A, R, V) R(fan, Fan, Qor::Name, FanStatus, name, 10)
  QOR_NOTIFYING(Status, Qor::Entity, COOLING_STATUS_ATTRS)
#undef COOLING_STATUS_ATTRS
  using Entity::Entity;
};

}  // namespace Environment::Cooling
