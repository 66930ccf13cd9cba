/*
 * Turns the supervisor mode and the thermostat levels into the status, supervisor and fan
 * settings. Either the mode or the two level readers raise the flags, and the status light is
 * picked from them only at the end, so flashing outranks alarm whichever input raised which.
 */
#include "policy/chassis/ChassisDecisions.h"

#include "policy/Palette.h"

namespace Lumivar {

namespace {

struct Flags {
  bool first = false;   // flashing: an unknown level, or a supervisor in mode 0
  bool second = false;  // alarm
};

void readTemperature(Environment::Thermostat::TemperatureAlarmLevel level, Flags& flags) {
  using namespace Environment::Thermostat;
  switch (level) {
    case temperatureUnknown:
      flags.first = true;
      break;
    case temperatureOk:
    case temperatureWarm:
      break;
    case temperatureAlarm:
    case temperatureCritical:
      flags.second = true;
      break;
    default:
      break;  // outside the table: no flag
  }
}

// The aggregate fan setting of `level`, or null for a level outside the table.
Led::LightSetting const* readCooling(Environment::Thermostat::CoolingAlarmLevel level,
                                     Flags& flags) {
  using namespace Environment::Thermostat;
  switch (level) {
    case coolingUnknown:
      flags.first = true;
      return &offLight;
    case coolingOk:
      return &fanOkLight;
    case coolingWarning:
      return &fanWarningLight;
    case coolingAlarm:
    case coolingCritical:
      flags.second = true;
      return &fanFaultLight;
    default:
      return nullptr;
  }
}

}  // namespace

StatusDecision statusDecision(StatusInputs const& in) {
  Flags flags;
  StatusDecision d{};
  d.remoteSupe = &supeOffLight;
  // The presence test must come before the dereference; a supervisor without a mode takes the else
  // branch.
  if (in.supervisor && in.hwMode && *in.hwMode != Redundancy::hwModeActive) {
    flags.second = *in.hwMode == Redundancy::hwModeFailed;
    flags.first = *in.hwMode == Redundancy::hwModeUnknown;
    d.localSupe = &supeOffLight;
    d.multiFan = &offLight;
    d.alarmPath = false;
  } else {
    d.localSupe = in.supervisor && in.hwMode ? &localSupeOnLight : &supeOffLight;
    d.multiFan = nullptr;
    // The readers set flags and never clear them, so temperature 0 with cooling 4 leaves both set,
    // and the status flashes.
    if (in.temperature) readTemperature(*in.temperature, flags);
    if (in.cooling) d.multiFan = readCooling(*in.cooling, flags);
    // Still null when the cooling input is absent or outside the table: the earlier choice carries
    // over, with offLight before there is one.
    if (!d.multiFan) d.multiFan = in.multiFanBefore ? in.multiFanBefore : &offLight;
    d.alarmPath = true;
  }
  d.status = flags.first ? &statusFlashingLight : flags.second ? &statusAlarmLight : &statusOkLight;
  d.flashing = flags.first;
  d.alarm = flags.second;
  return d;
}

}  // namespace Lumivar
