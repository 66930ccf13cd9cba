#include <utility>

#include "platform/host/Cell.h"
#include "policy/LumivarTrace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "policy/chassis/ChassisDecisions.h"
#include "policy/chassis/CurrentSettings.h"

namespace Lumivar {

Led::LightSetting const* currentStatusSetting = nullptr;
Led::LightSetting const* currentLocalSupeSetting = nullptr;
Led::LightSetting const* currentRemoteSupeSetting = nullptr;
Led::LightSetting const* currentMultiFanSetting = nullptr;

CurrentSettings processCurrentSettings() {
  return {currentStatusSetting, currentLocalSupeSetting, currentRemoteSupeSetting,
          currentMultiFanSetting};
}

namespace {

// Stores a wrapper's new setting; the wrapper's reactor rescans its LEDs on a change.
void darken(Led::LightSettingWrapper* wrapper) {
  if (!wrapper) return;
  Qor::Ptr<Led::LightSettingWrapper> keep = wrapper;  // the rescan may replace the wrapper
  keep->lightSettingIs(offLight);
}

// Whether this cell's type is "supervisor", compared again only after the type changed: every
// chassis-wide event asks.
bool cellIsSupervisor() {
  static std::uint32_t round = 0;  // the cell type's round of `supervisor`; 0: none yet
  static bool supervisor = false;
  if (round != Cell::cellTypeRound()) {
    supervisor = Cell::cellType() == "supervisor";
    round = Cell::cellTypeRound();
  }
  return supervisor;
}

// Writes the class's current setting into an LED that has an entry (`entry`, or looked up when
// null); nothing before the first computation chose one.
[[gnu::always_inline]] inline void showCurrent(Led::Set* set, Qor::Name const& led,
                                               Led::Set::LedMap::EntryType const* entry,
                                               Led::LightSetting const* current) {
  if (!set || !current) return;
  if (!entry) entry = set->ledEntry(led);
  if (entry) set->ledIs(led, *entry, *current);
}

// The computation over `current`, inlined into its two callers (its trace names it as before):
// the state machine's, over the process-wide references, runs on every chassis-wide event.
[[gnu::always_inline]] inline void doCalculateStatus(PolicyStateMachine& sm,
                                                     CurrentSettings current) {
  if (!sm.initialised()) return;
  LUMIVAR_TRACE(9, "doCalculateStatus");

  StatusInputs in;
  in.supervisor = cellIsSupervisor();
  if (in.supervisor) {
    if (auto const* r = sm.reactorOfSupervisorRedundancyStatus(); r && r->watched())
      in.hwMode = r->watched()->hwMode();
  }
  if (auto const* r = sm.reactorOfThermostatStatus(); r && r->watched()) {
    in.temperature = r->watched()->temperatureAlarmLevel();
    in.cooling = r->watched()->coolingAlarmLevel();
  }
  in.multiFanBefore = current.multiFan;
  StatusDecision const d = statusDecision(in);

  if (d.alarmPath) {
    sm.handleMultiCardLed();
    sm.handleMultiPowerLed();
  } else {
    auto wrapper = [](auto const* reactor) { return reactor ? reactor->watched() : nullptr; };
    darken(wrapper(sm.reactorOfMultiLineCardLed()));
    darken(wrapper(sm.reactorOfMultiFabricCardLed()));
    darken(wrapper(sm.reactorOfMultiPowerSupplyLed()));
  }

  if (d.localSupe != current.localSupe) {
    current.localSupe = d.localSupe;
    sm.doRescanLeds(devActiveLocal);
  }
  if (d.remoteSupe != current.remoteSupe) {
    LUMIVAR_TRACE(9, "doCalculateStatus remote supe status ");
    current.remoteSupe = d.remoteSupe;
    sm.doRescanLeds(devActiveRemote);
  }
  if (d.status != current.status) {
    current.status = d.status;
    sm.doRescanLeds(devStatus);
  }
  if (d.multiFan != current.multiFan) {
    current.multiFan = d.multiFan;
    sm.doRescanLeds(devMultiFan);
  }
}

}  // namespace

namespace chassis {

void doCalculateStatus(PolicyStateMachine& sm, CurrentSettings current) {
  ::Lumivar::doCalculateStatus(sm, current);
}

}  // namespace chassis

void PolicyStateMachine::doCalculateStatus() {
  ::Lumivar::doCalculateStatus(*this, processCurrentSettings());
}

void PolicyStateMachine::handleStatusLed(Qor::Name const& led) { handleStatusLed(led, nullptr); }
// Flattened, as the display and the walks are: the set's write and the look-ups stay inline
// whatever else the unit holds.
[[gnu::flatten]] void PolicyStateMachine::handleStatusLed(Qor::Name const& led,
                                                          LedEntry const* entry) {
  showCurrent(ledSet_.ptr(), led, entry, currentStatusSetting);
}

void PolicyStateMachine::handleLocalSupeLed(Qor::Name const& led) {
  handleLocalSupeLed(led, nullptr);
}
void PolicyStateMachine::handleLocalSupeLed(Qor::Name const& led, LedEntry const* entry) {
  // The trace's sinks may change the set: a traced call looks the entry up after the trace.
  if (trace.isActive(9)) entry = nullptr;
  LUMIVAR_TRACE(9, "handleLocalSupeLed " << led);
  showCurrent(ledSet_.ptr(), led, entry, currentLocalSupeSetting);
}

void PolicyStateMachine::handleRemoteSupeLed(Qor::Name const& led) {
  handleRemoteSupeLed(led, nullptr);
}
void PolicyStateMachine::handleRemoteSupeLed(Qor::Name const& led, LedEntry const* entry) {
  // The trace's sinks may change the set: a traced call looks the entry up after the trace.
  if (trace.isActive(9)) entry = nullptr;
  LUMIVAR_TRACE(9, "handleRemoteSupeLed " << led);
  showCurrent(ledSet_.ptr(), led, entry, currentRemoteSupeSetting);
}

void PolicyStateMachine::handleMultiFanLed(Qor::Name const& led) {
  handleMultiFanLed(led, nullptr);
}
void PolicyStateMachine::handleMultiFanLed(Qor::Name const& led, LedEntry const* entry) {
  showCurrent(ledSet_.ptr(), led, entry, currentMultiFanSetting);
}

}  // namespace Lumivar
