// SysfsLed::Driver: lights the LEDs of the hardware LED inventory on Linux LED-class devices.
//
//   SysfsLed::PosixLedFiles files;
//   SysfsLed::Driver driver(inventory, SysfsLed::settingsFromEnvironment(), files);
//   // from now on every change of an LED's light setting reaches its devices
//
// It follows the inventory (a Hardware::Led::LedSystemConfigDir) and each LedConfig in it
// with notifiees, LEDs added and removed later included, and on every change of an LED's light
// setting writes that LED's devices at once (SysfsLed::planWrites gives the writes and their
// order): a lit colour at maxBrightness percent of the device's max_brightness, the others at
// 0; a flashing setting as the "timer" trigger with delay_on = delay_off = 500 / flashRate ms;
// a steady one with trigger "none". Which devices light an LED comes from the mapping file or
// the kernel naming convention (LedMap.h).
//
// Contract:
// - At start it reads each device's state (max_brightness, brightness, trigger, and what the
//   timer or the colours add) and writes only what differs from it; later it writes only what
//   differs from what it wrote. It traces once the LEDs it found no device for (level 0) and
//   the devices under the root that no LED uses (level 1), on facility "SysfsLed".
// - A device that cannot be read or written (missing, EACCES, EIO, ENODEV...): one line per LED
//   and error kind per faultLogEvery (level 0), and the LED is tried again on the activity's
//   timer, retryFirst after the failure, doubling up to retryLongest, until it works; then one
//   line "LED <name> recovered" (level 1). Each try reads the device anew, so a device that
//   went away and came back (a card pulled and inserted) is picked up with its new state. No
//   try waits or loops: each is one pass of single reads and writes. All these times are the
//   activity's own (Qor::Activity::now), so a host that simulates time sees them as it does.
// - Every `readback` (when not 0) it reads every device back and repairs what differs from what
//   it decided (another process wrote it), counting the LEDs repaired (repairs(), a level-1
//   line each); with the kernel naming convention it then also maps the LEDs that had no device.
// - Everything happens on the thread that changes the inventory and runs the activity. A
//   driver destroyed stops at once: its notifiees leave and its timers do nothing.
// - It keeps nothing of the platform alive: its notifiees bind weakly, so the inventory lives
//   as long as its host keeps it, and once it is gone the driver does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/LedHardware.h"
#include "platform/plugins/sysfs/DeviceState.h"
#include "platform/plugins/sysfs/LedFiles.h"
#include "platform/plugins/sysfs/Settings.h"
#include "platform/qor/Activity.h"

namespace SysfsLed {

class Driver {
 public:
  Driver(Qor::Ptr<Hardware::Led::LedSystemConfigDir> const& inventory, Settings settings,
         LedFiles& files, Qor::Activity& activity = Qor::Activity::main());
  ~Driver();
  Driver(Driver const&) = delete;
  Driver& operator=(Driver const&) = delete;

  // LEDs repaired by readback so far.
  std::uint64_t repairs() const { return repairs_; }
  // Whether the LED is waiting for a device that failed.
  bool faulty(std::string_view led) const;
  // The devices that light the LED, none when it is unmapped or not in the inventory.
  std::vector<std::string> devicesOf(std::string_view led) const;

 private:
  class InventoryReactor;
  class LampReactor;
  struct Device;
  struct Lamp;
  using Clock = Qor::Activity::Clock;

  void handleLed(Qor::Name const& name);
  void handleAllLeds();
  void handleLightSetting(std::string const& name);

  // LED-class device names grouped by the device name of the kernel naming convention.
  using Listing = std::map<std::string, std::vector<std::string>>;

  void addLamp(std::string const& name, Qor::Ptr<Hardware::Led::LedConfig> const& config,
               Listing const* listing);
  LedDevices devicesFor(std::string const& name, Listing const* listing);
  bool devicesIs(Lamp& lamp, LedDevices const& devs);
  void doApply(Lamp& lamp);
  void doReadback();
  void fault(Lamp& lamp, int err, std::string const& what);
  void scheduleRetry(Lamp& lamp);
  void scheduleReadback();
  Listing listRoot();
  // Reads what `d` shows into `seen`, with its max_brightness and colour slots; 0 or the
  // error, with what failed in `what`.
  int readDevice(Device& d, DeviceState* seen, std::string* what);
  template <class Fn>
  void after(Clock::duration delay, Fn fn);

  Settings settings_;
  LedFiles& files_;
  Qor::Activity& activity_;
  Qor::Ptr<InventoryReactor> inventoryReactor_;
  std::map<std::string, std::unique_ptr<Lamp>, std::less<>> lamps_;
  std::uint64_t repairs_ = 0;
  int rootError_ = 0;  // the last failure to list the root, 0 when it worked
  Clock::time_point rootLogged_{};
  // Timers hold this weakly: a timer of a destroyed driver finds it empty.
  std::shared_ptr<Driver*> self_;
};

}  // namespace SysfsLed
