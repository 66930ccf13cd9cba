#include "policy/LumivarUtils.h"

#include <charconv>
#include <string_view>

#include "platform/host/Cell.h"

namespace Lumivar {

namespace {

// Whether `rest` is this cell's identifier in decimal, as "Active%d" would print it; compared
// in place so that classifying an LED builds no string.
bool isThisCell(std::string_view rest) {
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Cell::cellId());
  return ec == std::errc{} &&
         rest == std::string_view(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

std::uint16_t ledToDevice(Qor::Name const& led) {
  std::string_view const name = led;
  if (name.starts_with("Ethernet")) return devEthernet;
  if (name.starts_with("Fan")) return devFan;
  if (name.starts_with("PowerSupply")) return devPowerSupply;
  if (name.starts_with("Status")) return devStatus;
  if (name.starts_with("Active")) {
    return isThisCell(name.substr(6)) ? devActiveLocal : devActiveRemote;
  }
  if (name.starts_with("Linecard") || name.starts_with("Fabric")) return devCard;
  if (name.starts_with("MultiFan")) return devMultiFan;
  if (name.starts_with("MultiLineCard")) return devMultiLineCard;
  if (name.starts_with("MultiFabricCard")) return devMultiFabricCard;
  if (name.starts_with("MultiPowerSupply")) return devMultiPowerSupply;
  return 0;
}

}  // namespace Lumivar
