#include "policy/LumivarUtils.h"

#include "platform/host/Cell.h"

namespace Lumivar {

std::uint16_t ledToDevice(Qor::Name const& led) {
  if (led.startsWith("Ethernet")) return devEthernet;
  if (led.startsWith("Fan")) return devFan;
  if (led.startsWith("PowerSupply")) return devPowerSupply;
  if (led.startsWith("Status")) return devStatus;
  if (led.startsWith("Active")) {
    return led == Qor::format("Active%d", Cell::cellId()) ? devActiveLocal : devActiveRemote;
  }
  if (led.startsWith("Linecard") || led.startsWith("Fabric")) return devCard;
  if (led.startsWith("MultiFan")) return devMultiFan;
  if (led.startsWith("MultiLineCard")) return devMultiLineCard;
  if (led.startsWith("MultiFabricCard")) return devMultiFabricCard;
  if (led.startsWith("MultiPowerSupply")) return devMultiPowerSupply;
  return 0;
}

}  // namespace Lumivar
