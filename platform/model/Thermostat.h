// The thermostat's alarm levels.
#pragma once

#include "platform/model/Enums.h"
#include "platform/qor/Declare.h"

namespace Environment::Thermostat {

// Both levels start as unknown rather than ok, so a reader can tell a level that was not set yet
// from one that was found to be good.
class Status : public Qor::Entity {
 public:
#define THERMOSTAT_STATUS_ATTRS(A, R, V)                                                         \
  A(temperatureAlarmLevel, TemperatureAlarmLevel, TemperatureAlarmLevel, temperatureUnknown, 10) \
  A(coolingAlarmLevel, CoolingAlarmLevel, CoolingAlarmLevel, coolingUnknown, 11)
  QOR_NOTIFYING(Status, Qor::Entity, THERMOSTAT_STATUS_ATTRS)
#undef THERMOSTAT_STATUS_ATTRS
  using Entity::Entity;
};

}  // namespace Environment::Thermostat
