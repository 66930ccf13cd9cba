// The platform's enumerations that the agent decides on. Each is a plain 32-bit value (any
// number may occur, including ones without a name) with the platform's names for the values
// it knows; the stream form prints the name, or the number for a value without one.
#pragma once

#include <cstdint>
#include <ostream>

namespace Interface {
enum EnabledState : std::int32_t { enabledStateUnknown = 0, enabled = 1, shutdown = 2 };
enum LinkStatus : std::int32_t { linkUnknown = 0, linkDown = 1, linkUp = 2 };
std::ostream& operator<<(std::ostream&, EnabledState);
std::ostream& operator<<(std::ostream&, LinkStatus);
}  // namespace Interface

namespace Hardware::Phy {
enum DiagsMode : std::int32_t {
  diagsModeNone = 0,
  diagsModeLoopback = 1,
  diagsModePrbs = 2,
  diagsModeLocate = 3
};
std::ostream& operator<<(std::ostream&, DiagsMode);
}  // namespace Hardware::Phy

namespace Environment::Cooling {
enum HwStatus : std::int32_t { hwStatusUnknown = 0, hwStatusOk = 1, hwStatusFailed = 2 };
std::ostream& operator<<(std::ostream&, HwStatus);
}  // namespace Environment::Cooling

namespace Environment::Power {
enum SupplyState : std::int32_t {
  supplyStateUnknown = 0,
  supplyStateOff = 1,
  supplyStateFailed = 2,
  supplyStateOk = 3
};
std::ostream& operator<<(std::ostream&, SupplyState);
}  // namespace Environment::Power

namespace Hardware::Card {
enum CardStateValue : std::uint32_t {
  cardStateUnknown = 0,
  cardStateAbsent = 1,
  cardStateFailed = 2,
  cardStateBooting = 3,
  cardStateUpgrading = 4,
  cardStateOk = 5
};
enum CardType : std::uint32_t { cardTypeUnknown = 0, cardTypeLinecard = 1, cardTypeFabric = 2 };
std::ostream& operator<<(std::ostream&, CardStateValue);
std::ostream& operator<<(std::ostream&, CardType);
}  // namespace Hardware::Card

namespace Environment::Thermostat {
enum TemperatureAlarmLevel : std::int32_t {
  temperatureUnknown = 0,
  temperatureOk = 1,
  temperatureWarm = 2,
  temperatureAlarm = 3,
  temperatureCritical = 4
};
enum CoolingAlarmLevel : std::int32_t {
  coolingUnknown = 0,
  coolingOk = 1,
  coolingDegraded = 2,
  coolingWarning = 3,
  coolingAlarm = 4,
  coolingCritical = 5
};
std::ostream& operator<<(std::ostream&, TemperatureAlarmLevel);
std::ostream& operator<<(std::ostream&, CoolingAlarmLevel);
}  // namespace Environment::Thermostat

namespace Redundancy {
enum HwMode : std::int32_t {
  hwModeUnknown = 0,
  hwModeStandby = 1,
  hwModeActive = 2,
  hwModeFailed = 3
};
std::ostream& operator<<(std::ostream&, HwMode);
}  // namespace Redundancy
