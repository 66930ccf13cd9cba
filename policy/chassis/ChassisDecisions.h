// The chassis LED decisions: power-supply and card LEDs, the aggregate summaries of supplies
// and cards, and the chassis-wide status, supervisor and aggregate fan settings.
//
//   if (auto const* s = Lumivar::powerLight(supply->state())) ledSet->ledIs(led, *s);
//
//   Lumivar::CardPart part = Lumivar::cardPart(*card);   // what a card adds to the summaries
//
//   Lumivar::PowerSummary summary;
//   for (each supply) summary.take(*supply);
//   sm.multiPowerSupplyStateIs(summary.value());    // smallest state taking part, or 0
//
//   Lumivar::StatusDecision d = Lumivar::statusDecision(inputs);
//
// Contract: every result is the process-wide palette entry itself (compare by identity), valid
// whether or not the palette is filled yet; null means "leave the LED (or wrapper) as it is".
// Pure: the functions read only their arguments and write nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/model/Card.h"
#include "platform/model/Enums.h"
#include "platform/model/LightSetting.h"
#include "platform/model/Power.h"
#include "policy/Palette.h"

namespace Lumivar {

// A power-supply LED, and the aggregate power LED from its summary: 0 and 1 offLight,
// 2 powerFaultLight, 3 powerOkLight; any other value (negative or above 3) null. Inline, as
// the two below: every unit event and every recomputation of the aggregates asks.
inline Led::LightSetting const* powerLight(Environment::Power::SupplyState state) {
  switch (state) {
    case Environment::Power::supplyStateUnknown:
    case Environment::Power::supplyStateOff:
      return &offLight;
    case Environment::Power::supplyStateFailed:
      return &powerFaultLight;
    case Environment::Power::supplyStateOk:
      return &powerOkLight;
    default:
      return nullptr;
  }
}

// A card LED, and each aggregate card LED from its summary, the state taken as unsigned:
// 0 and 1 offLight, 2 cardFaultLight, 3 and 4 cardTransitionLight, 5 cardOkLight; above 5 null.
inline Led::LightSetting const* cardLight(Hardware::Card::CardStateValue state) {
  switch (state) {
    case Hardware::Card::cardStateUnknown:
    case Hardware::Card::cardStateAbsent:
      return &offLight;
    case Hardware::Card::cardStateFailed:
      return &cardFaultLight;
    case Hardware::Card::cardStateBooting:
    case Hardware::Card::cardStateUpgrading:
      return &cardTransitionLight;
    case Hardware::Card::cardStateOk:
      return &cardOkLight;
    default:
      return nullptr;
  }
}

// Whether a unit in `state` takes part in its kind's summary: every state but 0 and 1 (a
// negative supply state takes part).
inline bool takesPartInSummary(std::uint32_t state) { return state > 1; }

// The smallest of the values it is given, compared as signed 32-bit values; 0 when it was
// given none. Ties change nothing.
class SmallestState {
 public:
  void take(std::int32_t state) {
    if (!seen_ || state < value_) value_ = state;
    seen_ = true;
  }
  std::int32_t value() const { return seen_ ? value_ : 0; }

 private:
  std::int32_t value_ = 0;
  bool seen_ = false;
};

// What one supply brings to the power summary: its state (kind 1), or nothing (kind 0) for a
// supply in state 0 or 1.
struct PowerPart {
  std::uint8_t kind = 0;
  Environment::Power::SupplyState state = Environment::Power::supplyStateUnknown;
  bool operator==(PowerPart const&) const = default;
};

inline PowerPart powerPart(Environment::Power::SupplyStatus const& supply) {
  Environment::Power::SupplyState const state = supply.state();
  if (!takesPartInSummary(static_cast<std::uint32_t>(state))) return {};
  return {1, state};
}

// The power-supply summary over the supplies given in the collection's order.
class PowerSummary {
 public:
  void take(Environment::Power::SupplyStatus const& supply) { take(powerPart(supply)); }
  void take(PowerPart const& part) {
    if (part.kind) smallest_.take(part.state);
  }
  Environment::Power::SupplyState value() const {
    return static_cast<Environment::Power::SupplyState>(smallest_.value());
  }

 private:
  SmallestState smallest_;
};

// What one card brings to the card summaries: its state, to the line-card or the fabric-card
// summary, or nothing. A card in state 0 or 1 is passed over before its type is read; a card
// taking part whose type is neither a line card (1) nor a fabric card (2) joins neither summary.
struct CardPart {
  enum Kind : std::uint8_t { none, line, fabric };
  Kind kind = none;
  Hardware::Card::CardStateValue state = Hardware::Card::cardStateUnknown;
  bool operator==(CardPart const&) const = default;
};

inline CardPart cardPart(Hardware::Card::CardStatus const& card) {
  Hardware::Card::CardStateValue const state = card.state();
  if (!takesPartInSummary(state)) return {};
  switch (card.cardType()) {
    case Hardware::Card::cardTypeLinecard:
      return {CardPart::line, state};
    case Hardware::Card::cardTypeFabric:
      return {CardPart::fabric, state};
    default:
      return {};
  }
}

// The line-card and fabric-card summaries over the cards given in the collection's order.
class CardSummaries {
 public:
  void take(Hardware::Card::CardStatus const& card) { take(cardPart(card)); }
  void take(CardPart const& part) {
    if (part.kind == CardPart::line) line_.take(static_cast<std::int32_t>(part.state));
    if (part.kind == CardPart::fabric) fabric_.take(static_cast<std::int32_t>(part.state));
  }
  Hardware::Card::CardStateValue line() const { return toState(line_); }
  Hardware::Card::CardStateValue fabric() const { return toState(fabric_); }

 private:
  static Hardware::Card::CardStateValue toState(SmallestState const& s) {
    return static_cast<Hardware::Card::CardStateValue>(static_cast<std::uint32_t>(s.value()));
  }
  SmallestState line_;
  SmallestState fabric_;
};

// What the chassis-wide computation looks at. An absent optional is an input the state
// machine does not have.
struct StatusInputs {
  bool supervisor = false;  // this cell's type is "supervisor"
  std::optional<Redundancy::HwMode> hwMode;
  std::optional<Environment::Thermostat::TemperatureAlarmLevel> temperature;
  std::optional<Environment::Thermostat::CoolingAlarmLevel> cooling;
  // The aggregate fan setting chosen last (null before the first choice): kept when the
  // cooling level gives no choice of its own.
  Led::LightSetting const* multiFanBefore = nullptr;
};

struct StatusDecision {
  Led::LightSetting const* status;
  Led::LightSetting const* localSupe;
  Led::LightSetting const* remoteSupe;
  Led::LightSetting const* multiFan;
  // True: the alarm levels counted and the card and power summaries are to be recomputed.
  // False (a supervisor not in hardware mode 2): the three aggregate wrappers go dark.
  bool alarmPath;
  // What chose the status: flashing (an unknown level, or a supervisor in mode 0) takes
  // precedence over alarm (an alarm level, or a supervisor in mode 3); neither gives ok.
  bool flashing;
  bool alarm;
};

// The four chassis-wide settings. A supervisor in hardware mode 2 lights its local LED and
// follows the alarm levels; in any other mode everything but the status LED goes dark and the
// status tells the mode (0 flashing, 3 alarm, else ok). Any other cell, and a supervisor
// without a redundancy status, follows the alarm levels with its local LED dark. On the alarm
// path a level of 0 flashes the status and takes precedence over an alarm (temperature 3 or 4,
// cooling 4 or 5); the cooling level also picks the aggregate fan setting. A level outside its
// table, or an absent thermostat status, raises no flag and keeps the aggregate fan setting
// chosen before (offLight when there was none). The remote LEDs are dark on every path, never
// null; no result is null. Inline, as the unit decisions: every chassis-wide event asks.
namespace detail {

struct StatusFlags {
  bool first = false;   // flashing: an unknown level, or a supervisor in mode 0
  bool second = false;  // alarm
};

inline void readTemperature(Environment::Thermostat::TemperatureAlarmLevel level,
                            StatusFlags& flags) {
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
inline Led::LightSetting const* readCooling(Environment::Thermostat::CoolingAlarmLevel level,
                                            StatusFlags& flags) {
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

}  // namespace detail

inline StatusDecision statusDecision(StatusInputs const& in) {
  detail::StatusFlags flags;
  StatusDecision d{};
  d.remoteSupe = &supeOffLight;
  if (in.supervisor && in.hwMode && *in.hwMode != Redundancy::hwModeActive) {
    flags.second = *in.hwMode == Redundancy::hwModeFailed;
    flags.first = *in.hwMode == Redundancy::hwModeUnknown;
    d.localSupe = &supeOffLight;
    d.multiFan = &offLight;
    d.alarmPath = false;
  } else {
    d.localSupe = in.supervisor && in.hwMode ? &localSupeOnLight : &supeOffLight;
    d.multiFan = nullptr;
    if (in.temperature) detail::readTemperature(*in.temperature, flags);
    if (in.cooling) d.multiFan = detail::readCooling(*in.cooling, flags);
    if (!d.multiFan) d.multiFan = in.multiFanBefore ? in.multiFanBefore : &offLight;
    d.alarmPath = true;
  }
  d.status = flags.first ? &statusFlashingLight : flags.second ? &statusAlarmLight : &statusOkLight;
  d.flashing = flags.first;
  d.alarm = flags.second;
  return d;
}

}  // namespace Lumivar
