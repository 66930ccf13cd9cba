/*
 * Forwards to the header's inline decision, so both give identical answers.
 */
#include "policy/cooling/FanTrayDecision.h"

namespace Lumivar {

FanTrayDecision fanTrayDecision(std::span<Environment::Cooling::HwStatus const> fans) {
  return detail::decideFanTray(fans);
}

}  // namespace Lumivar
