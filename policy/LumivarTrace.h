// The agent's trace facility "Lumivar" and its trace statement.
//
//   LUMIVAR_TRACE(9, "handlePortLed " << led);
//
// Every statement carries the source position "Lumivar2" and the enclosing function's name.
// Levels: 0 unknown LEDs, 1 aggregate summaries, 3 lifecycle hooks, 9 handler entries.
#pragma once

#include "platform/qor/Trace.h"

namespace Lumivar {
extern Qor::TraceFacility& trace;
}

#define LUMIVAR_TRACE(level, expr) QOR_TRACE(::Lumivar::trace, level, "Lumivar2", expr)
