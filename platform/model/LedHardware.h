// The hardware LED inventory: one LedConfig per LED, keyed by LED name. An LED's light
// setting is what its driver shows.
#pragma once

#include "platform/model/LightSetting.h"
#include "platform/qor/Declare.h"

namespace Hardware::Led {

class LedConfig : public Qor::Entity {
 public:
#define LED_HW_CONFIG_ATTRS(A, R, V) \
  A(lightSetting, LightSetting, ::Led::LightSetting, ::Led::LightSetting{}, 10)
  QOR_NOTIFYING(LedConfig, Qor::Entity, LED_HW_CONFIG_ATTRS)
#undef LED_HW_CONFIG_ATTRS
  using Entity::Entity;
};

class LedSystemConfigDir : public Qor::Entity {
 public:
#define LED_SYSTEM_CONFIG_DIR_ATTRS(A, R, V) R(leds, Leds, Qor::Name, LedConfig, name, 10)
  QOR_NOTIFYING(LedSystemConfigDir, Qor::Entity, LED_SYSTEM_CONFIG_DIR_ATTRS)
#undef LED_SYSTEM_CONFIG_DIR_ATTRS
  using Entity::Entity;
};

}  // namespace Hardware::Led
