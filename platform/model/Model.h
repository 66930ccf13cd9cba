// The whole platform data model in one include.
#pragma once

#include "platform/model/Card.h"
#include "platform/model/Cooling.h"
#include "platform/model/Enums.h"
#include "platform/model/Interface.h"
#include "platform/model/IntfId.h"
#include "platform/model/Led.h"
#include "platform/model/LedHardware.h"
#include "platform/model/LightSetting.h"
#include "platform/model/Phy.h"
#include "platform/model/Power.h"
#include "platform/model/Redundancy.h"
#include "platform/model/Thermostat.h"
