// Power-supply statuses and the power status that lists them. The state is signed.
#pragma once

#include "platform/model/Enums.h"
#include "platform/qor/Declare.h"

namespace Environment::Power {

class SupplyStatus : public Qor::Entity {
 public:
  using State = SupplyState;
#define SUPPLY_STATUS_ATTRS(A, R, V) A(state, State, State, supplyStateUnknown, 10)
  QOR_NOTIFYING(SupplyStatus, Qor::Entity, SUPPLY_STATUS_ATTRS)
#undef SUPPLY_STATUS_ATTRS
  using Entity::Entity;
};

class Status : public Qor::Entity {
 public:
#define POWER_STATUS_ATTRS(A, R, V) R(powerSupply, PowerSupply, Qor::Name, SupplyStatus, name, 10)
  QOR_NOTIFYING(Status, Qor::Entity, POWER_STATUS_ATTRS)
#undef POWER_STATUS_ATTRS
  using Entity::Entity;
};

}  // namespace Environment::Power
