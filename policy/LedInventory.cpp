#include "policy/LumivarTrace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// Placeholder bodies: the LED inventory comes with its own change.
void PolicyStateMachine::handleLedHwConfig(Qor::Name const& name) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleLedHwConfig" << " " << name);
}

void PolicyStateMachine::handleLedHwConfig() {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleLedHwConfig");
}

void PolicyStateMachine::doRescanLeds(std::uint16_t devType) {
  LUMIVAR_TRACE(9, "doRescanLeds" << " " << devType);
}

}  // namespace Lumivar
