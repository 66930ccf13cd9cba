// LED configuration: named LED sets with priorities, and the light-setting wrapper.
//
// A Led::Set maps LED names to light settings; among the sets of a Led::Config that hold an
// LED, the one with the smallest priority number is the one the LED shows.
#pragma once

#include "platform/model/LightSetting.h"
#include "platform/qor/Declare.h"

namespace Led {

class Set : public Qor::Entity {
 public:
#define LED_SET_ATTRS(A, R, V)                \
  A(priority, Priority, std::uint32_t, 0, 10) \
  V(led, Led, Qor::String8, LightSetting, 11)
  QOR_NOTIFYING(Set, Qor::Entity, LED_SET_ATTRS)
#undef LED_SET_ATTRS
  using Entity::Entity;
};

class Config : public Qor::Entity {
 public:
#define LED_CONFIG_ATTRS(A, R, V) R(ledSet, LedSet, Qor::Name, Set, name, 10)
  QOR_NOTIFYING(Config, Qor::Entity, LED_CONFIG_ATTRS)
#undef LED_CONFIG_ATTRS
  using Entity::Entity;
};

// One light setting that notifies its changes.
class LightSettingWrapper : public Qor::Entity {
 public:
#define LIGHT_SETTING_WRAPPER_ATTRS(A, R, V) \
  A(lightSetting, LightSetting, LightSetting, LightSetting{}, 10)
  QOR_NOTIFYING(LightSettingWrapper, Qor::Entity, LIGHT_SETTING_WRAPPER_ATTRS)
#undef LIGHT_SETTING_WRAPPER_ATTRS
  LightSettingWrapper() = default;
};

}  // namespace Led
