#include "policy/LumivarTrace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// The order matters: the palette is complete before any handler runs, `initialised` is true
// when the wrapper reactions and rescans run, the trays exist before their LEDs are written,
// and the status settings are chosen before the LEDs that show them.
void PolicyStateMachine::initialisedIs(bool value) {
  LUMIVAR_TRACE(9, "initialisedIs " << value << " " << initialised_);
  if (value && !initialised_) {
    initialised_ = true;
    paletteFill();
    Qor::Ptr<Led::LightSettingWrapper> lineCards = new Led::LightSettingWrapper;
    Qor::Ptr<Led::LightSettingWrapper> fabricCards = new Led::LightSettingWrapper;
    Qor::Ptr<Led::LightSettingWrapper> powerSupplies = new Led::LightSettingWrapper;
    lineCards->lightSettingIs(offLight);
    multiLineCardLedIs(lineCards);
    fabricCards->lightSettingIs(offLight);
    multiFabricCardLedIs(fabricCards);
    powerSupplies->lightSettingIs(offLight);
    multiPowerSupplyLedIs(powerSupplies);
    handleFanStatus();
    doCalculateStatus();
    doRescanLeds(devAll);
  }
  handleInitialized();
}

void PolicyStateMachine::handleInitialized() {
  LUMIVAR_TRACE(9, "handleInitialized");
  if (initialised_) handleLedHwConfig();
}

}  // namespace Lumivar
