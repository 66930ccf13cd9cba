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

// No class prefix begins with another, so at most one matches a name and the order of the tests
// decides nothing. "Ethernet" goes first, as one word, since most LEDs of a chassis are ports;
// the others are told apart by their first letter, so each name is read once.
std::uint16_t ledToDevice(Qor::Name const& led) {
  std::string_view const name = led;
  if (name.starts_with("Ethernet")) return devEthernet;
  if (name.empty()) return 0;
  switch (name.front()) {
    case 'F':
      if (name.starts_with("Fan")) return devFan;
      return name.starts_with("Fabric") ? devCard : 0;
    case 'P':
      return name.starts_with("PowerSupply") ? devPowerSupply : 0;
    case 'S':
      return name.starts_with("Status") ? devStatus : 0;
    case 'A':
      if (!name.starts_with("Active")) return 0;
      return isThisCell(name.substr(6)) ? devActiveLocal : devActiveRemote;
    case 'L':
      return name.starts_with("Linecard") ? devCard : 0;
    case 'M':
      if (name.starts_with("MultiFan")) return devMultiFan;
      if (name.starts_with("MultiLineCard")) return devMultiLineCard;
      if (name.starts_with("MultiFabricCard")) return devMultiFabricCard;
      if (name.starts_with("MultiPowerSupply")) return devMultiPowerSupply;
      return 0;
    default:
      return 0;
  }
}

}  // namespace Lumivar
