/*
 * Stream output for the model's enumerations and for light settings. Each enum operator passes its
 * own list of value and name pairs to one shared helper, which prints the matching name or falls
 * back to the number. The lists are separate from the enum declarations: an enumerator added there
 * without a pair here still compiles, but prints as a number.
 */
#include "platform/model/Enums.h"

#include <initializer_list>
#include <utility>

#include "platform/model/LightSetting.h"

namespace {

// Searches the pairs in order and stops at the first match. The lists are short, so a linear scan
// is enough, and the values need not be contiguous or sorted.
template <class E>
std::ostream& named(std::ostream& os, E v, std::initializer_list<std::pair<E, char const*>> names) {
  for (auto const& [value, name] : names)
    if (value == v) return os << name;
  // long long holds the full range of both signed and unsigned 32-bit enums, so a CardStateValue
  // of 4294967295 prints as that and not as -1. The cast also keeps the call from going back to
  // the enum's own operator.
  return os << static_cast<long long>(v);
}

}  // namespace

namespace Interface {
// Defined in the enum's namespace, as the other operators are, so that argument-dependent lookup
// finds it from code in any namespace.
std::ostream& operator<<(std::ostream& os, EnabledState v) {
  return named(
      os, v,
      {{enabledStateUnknown, "enabledStateUnknown"}, {enabled, "enabled"}, {shutdown, "shutdown"}});
}
std::ostream& operator<<(std::ostream& os, LinkStatus v) {
  return named(os, v, {{linkUnknown, "linkUnknown"}, {linkDown, "linkDown"}, {linkUp, "linkUp"}});
}
}  // namespace Interface

namespace Hardware::Phy {
std::ostream& operator<<(std::ostream& os, DiagsMode v) {
  return named(os, v,
               {{diagsModeNone, "diagsModeNone"},
                {diagsModeLoopback, "diagsModeLoopback"},
                {diagsModePrbs, "diagsModePrbs"},
                {diagsModeLocate, "diagsModeLocate"}});
}
}  // namespace Hardware::Phy

namespace Environment::Cooling {
std::ostream& operator<<(std::ostream& os, HwStatus v) {
  return named(os, v,
               {{hwStatusUnknown, "hwStatusUnknown"},
                {hwStatusOk, "hwStatusOk"},
                {hwStatusFailed, "hwStatusFailed"}});
}
}  // namespace Environment::Cooling

namespace Environment::Power {
// For example, 2 prints supplyStateFailed, while 7 matches no pair and prints 7.
std::ostream& operator<<(std::ostream& os, SupplyState v) {
  return named(os, v,
               {{supplyStateUnknown, "supplyStateUnknown"},
                {supplyStateOff, "supplyStateOff"},
                {supplyStateFailed, "supplyStateFailed"},
                {supplyStateOk, "supplyStateOk"}});
}
}  // namespace Environment::Power

namespace Hardware::Card {
// This enum and CardType are unsigned, unlike the others here; the helper's template takes either.
std::ostream& operator<<(std::ostream& os, CardStateValue v) {
  return named(os, v,
               {{cardStateUnknown, "cardStateUnknown"},
                {cardStateAbsent, "cardStateAbsent"},
                {cardStateFailed, "cardStateFailed"},
                {cardStateBooting, "cardStateBooting"},
                {cardStateUpgrading, "cardStateUpgrading"},
                {cardStateOk, "cardStateOk"}});
}
std::ostream& operator<<(std::ostream& os, CardType v) {
  return named(os, v,
               {{cardTypeUnknown, "cardTypeUnknown"},
                {cardTypeLinecard, "cardTypeLinecard"},
                {cardTypeFabric, "cardTypeFabric"}});
}
}  // namespace Hardware::Card

namespace Environment::Thermostat {
std::ostream& operator<<(std::ostream& os, TemperatureAlarmLevel v) {
  return named(os, v,
               {{temperatureUnknown, "temperatureUnknown"},
                {temperatureOk, "temperatureOk"},
                {temperatureWarm, "temperatureWarm"},
                {temperatureAlarm, "temperatureAlarm"},
                {temperatureCritical, "temperatureCritical"}});
}
std::ostream& operator<<(std::ostream& os, CoolingAlarmLevel v) {
  return named(os, v,
               {{coolingUnknown, "coolingUnknown"},
                {coolingOk, "coolingOk"},
                {coolingDegraded, "coolingDegraded"},
                {coolingWarning, "coolingWarning"},
                {coolingAlarm, "coolingAlarm"},
                {coolingCritical, "coolingCritical"}});
}
}  // namespace Environment::Thermostat

namespace Redundancy {
std::ostream& operator<<(std::ostream& os, HwMode v) {
  return named(os, v,
               {{hwModeUnknown, "hwModeUnknown"},
                {hwModeStandby, "hwModeStandby"},
                {hwModeActive, "hwModeActive"},
                {hwModeFailed, "hwModeFailed"}});
}
}  // namespace Redundancy

namespace Led {
// A light setting is a structure, so its fields are written out in a fixed order instead of being
// looked up by name. The int conversions make the four colors print as numbers, since a
// character-sized integer would otherwise be written as a character. Colors 1, 2, 3 and 4 begin
// the text as "{1 2 3 4 flash=".
std::ostream& operator<<(std::ostream& os, LightSetting const& s) {
  return os << '{' << int(s.color0) << ' ' << int(s.color1) << ' ' << int(s.color2) << ' '
            << int(s.color3) << " flash=" << s.flashRate << " ramp=" << s.rampRate
            << " max=" << s.maxBrightness << " min=" << s.minBrightness << " state=" << s.stateCode
            << '}';
}
}  // namespace Led
