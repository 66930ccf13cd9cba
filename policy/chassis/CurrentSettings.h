// The current settings of the four chassis-wide LED classes, and the computation that
// chooses and publishes them.
//
//   Lumivar::currentStatusSetting       // shown by every "Status" LED (devStatus)
//   Lumivar::currentLocalSupeSetting    // this cell's "Active" LED (devActiveLocal)
//   Lumivar::currentRemoteSupeSetting   // every other "Active" LED (devActiveRemote)
//   Lumivar::currentMultiFanSetting     // every "MultiFan" LED (devMultiFan)
//
// Contract: each reference points at a palette entry, or is null until the process's first
// computation; they are process-wide, shared by every state machine, and are never cleared.
// A reference counts as changed only when it points at another entry (identity, not value).
// Only the computation below changes them, publishing in the order local, remote, status,
// multi-fan, each change followed by a rescan of its class (masks 16, 1024, 8 and 32).
#pragma once

#include "platform/model/LightSetting.h"

namespace Lumivar {

class PolicyStateMachine;

extern Led::LightSetting const* currentStatusSetting;
extern Led::LightSetting const* currentLocalSupeSetting;
extern Led::LightSetting const* currentRemoteSupeSetting;
extern Led::LightSetting const* currentMultiFanSetting;

// Four current-setting references to compute into.
struct CurrentSettings {
  Led::LightSetting const*& status;
  Led::LightSetting const*& localSupe;
  Led::LightSetting const*& remoteSupe;
  Led::LightSetting const*& multiFan;
};

// The process-wide four above.
CurrentSettings processCurrentSettings();

namespace chassis {

// The state machine's doCalculateStatus() over `current`: it runs with the process-wide
// references; a test may hand it references of its own to see what a process's first
// computation does (the per-LED handlers its rescans reach read the process-wide ones). Reads the
// cell type, the redundancy and thermostat statuses, recomputes the card and power summaries (or
// darkens their wrappers), then publishes. Does nothing until the state machine is initialised.
void doCalculateStatus(PolicyStateMachine& sm, CurrentSettings current);

}  // namespace chassis

}  // namespace Lumivar
