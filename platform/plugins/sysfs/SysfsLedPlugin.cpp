// The sysfs LED plugin: the platform LED driver that lights the hardware LED inventory on
// Linux LED-class devices (see Driver.h; settings in Settings.h).
//
// Its entry finds the inventory at "hardware/led/config" through the context's entity manager
// and starts a driver that lives for the rest of the process, as the plugin stays loaded. A
// context without one, and a bad setting, make the entry throw: the loader reports the text
// and the plugin lights nothing.
#include <stdexcept>

#include "platform/host/LedPluginLoader.h"
#include "platform/plugins/sysfs/Driver.h"

namespace {

SysfsLed::PosixLedFiles files;
// Deliberately never destroyed: timers and notifiees may reach it until the process ends.
SysfsLed::Driver* driver = nullptr;

}  // namespace

extern "C" int lumivarLedPluginInit(Led::PluginContext* context) {
  auto settings = SysfsLed::settingsFromEnvironment();
  auto const& em = context->entityManager();
  if (!em) throw std::invalid_argument("the plugin context has no entity manager");
  auto inventory =
      Qor::ptrCast<Hardware::Led::LedSystemConfigDir>(em->getEntity("hardware/led/config"));
  if (!inventory) throw std::invalid_argument("no hardware LED inventory at hardware/led/config");
  // A second loader hands a new context: the LEDs follow the newest one.
  delete driver;
  driver = new SysfsLed::Driver(inventory, std::move(settings), files);
  return 0;
}
