/*
 * Keeps LED-class devices showing the light settings of the LED inventory. The constructor matches
 * LEDs to devices, applies their settings and hooks up reactors; a later change reaches doApply
 * through handleLed or handleLightSetting. doApply reads a device it has no sample of, plans the
 * writes and carries them out. A failure marks the lamp faulty and queues a retry with a growing
 * delay, while a periodic readback finds devices that another writer changed and applies their
 * lamp again. All of this works on lamps_, and delayed work runs through the activity.
 */
#include "platform/plugins/sysfs/Driver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>

#include "platform/model/LightColour.h"
#include "platform/qor/Trace.h"

namespace SysfsLed {

namespace {

constexpr char const kSource[] = "SysfsLedPlugin";
constexpr std::size_t kNamesListed = 20;

Qor::TraceFacility& tr() {
  static Qor::TraceFacility& f = Qor::traceFacility("SysfsLed");
  return f;
}

// Bit i stands for flag i, so color1 and color2 lit give 0b0110.
unsigned litMask(Led::LightSetting const& s) {
  unsigned lit = 0;
  for (int i = 0; i < 4; ++i) lit |= Led::colourFlagLit(s, i) ? 1u << i : 0u;
  return lit;
}

// All flags of the mask must be lit: 0b0110 is not lit by 0b0010 alone. An empty mask stands for
// no colour and stays dark.
bool lights(unsigned mask, unsigned lit) { return mask != 0 && (mask & lit) == mask; }

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The key under which a device (or an LED) is found by the kernel naming convention.
std::string nameKey(std::string_view ledOrDevice) {
  // Only the part before the first colon counts, and a name without one is taken whole.
  // "Ethernet1/2" and "ethernet1_2:green:status" thus share the key "ethernet1_2".
  std::string key(ledOrDevice.substr(0, ledOrDevice.find(':')));
  std::replace(key.begin(), key.end(), '/', '_');
  return lowered(std::move(key));
}

std::string errorText(int err) { return errorName(err) + " (" + std::strerror(err) + ")"; }

// "what (3): a, b, c", with the first few names of a long list.
std::string nameList(std::vector<std::string> const& names, char const* what) {
  std::string s = std::string(what) + " (" + std::to_string(names.size()) + "): ";
  for (std::size_t i = 0; i < names.size() && i < kNamesListed; ++i)
    s += (i ? ", " : "") + names[i];
  if (names.size() > kNamesListed) s += ", ...";
  return s;
}

}  // namespace

// One device of a lamp. It starts unsampled, so its first use in doApply reads the files before
// anything is planned.
struct Driver::Device {
  std::string name;
  std::string dir;  // root/name/
  // The colour flags that this device stands for, as bits of litMask; unused for a multicolour
  // device.
  unsigned mask = 0;
  bool multi = false;
  std::vector<unsigned> order;  // a multicolour device's slots as the mapping gives them
  // Filled by readDevice and left empty for a single-colour device.
  std::vector<unsigned> slots;  // the slots in use (the mapping's order or multi_index)
  int maxBrightness = 0;
  DeviceState known;  // what it shows, valid while `sampled`
  // The readback compares the device with this, not with `known`.
  DeviceState want;   // what was decided last
  bool sampled = false;
};

// One LED of the inventory with its devices. An LED without devices is kept as well, so that the
// readback can find devices for it later.
struct Driver::Lamp {
  std::string name;
  Qor::Ptr<LampReactor> reactor;
  std::vector<Device> devices;
  // Set by fault() and cleared by doApply once every device of the lamp went through without an
  // error.
  bool faulty = false;
  // Holds the lamp to one queued retry, however many of its devices fail.
  bool retryPending = false;
  // The wait before the next retry; it grows with each one and returns to the first value on
  // recovery.
  Clock::duration retryDelay{};
  std::map<int, Clock::time_point> logged;  // error kind -> last fault line
};

// Holds a plain pointer to the driver, so the destructor has to unhook it before the driver is
// gone.
class Driver::InventoryReactor : public Hardware::Led::LedSystemConfigDir::NotifieeConst {
 public:
  explicit InventoryReactor(Driver* driver) : driver_(driver) {}
  void onLeds(Qor::Name name) override { driver_->handleLed(name); }
  void onLedsqorImmediate() override { driver_->handleAllLeds(); }

 private:
  Driver* driver_;
};

// Keeps the LED's name rather than a pointer to its Lamp, so each notification looks the lamp up
// anew.
class Driver::LampReactor : public Hardware::Led::LedConfig::NotifieeConst {
 public:
  LampReactor(Driver* driver, std::string name) : driver_(driver), name_(std::move(name)) {}
  void onLightSetting() override { driver_->handleLightSetting(name_); }

 private:
  Driver* driver_;
  std::string name_;
};

Driver::Driver(Qor::Ptr<Hardware::Led::LedSystemConfigDir> const& inventory, Settings settings,
               LedFiles& files, Qor::Activity& activity)
    : settings_(std::move(settings)),
      files_(files),
      activity_(activity),
      self_(std::make_shared<Driver*>(this)) {
  // Listed once and shared by all LEDs, where addLamp would otherwise list the root for each of
  // them.
  auto const listing = listRoot();
  std::vector<std::string> unmapped;
  for (auto it = inventory->ledsMap().begin(); it; ++it) {
    std::string const name = it->fwkKey().stringValue();
    addLamp(name, it->value(), &listing);
    // addLamp skips an LED without a config object, so the lamp may be missing here.
    if (lamps_.count(name) && lamps_.find(name)->second->devices.empty()) unmapped.push_back(name);
  }
  if (!unmapped.empty()) QOR_TRACE(tr(), 0, kSource, nameList(unmapped, "LEDs without devices"));

  std::set<std::string, std::less<>> used;
  for (auto const& [name, lamp] : lamps_)
    for (auto const& d : lamp->devices) used.insert(d.name);
  std::vector<std::string> unused;
  for (auto const& [key, names] : listing)
    for (auto const& device : names)
      if (!used.count(device)) unused.push_back(device);
  std::sort(unused.begin(), unused.end());
  if (!unused.empty()) QOR_TRACE(tr(), 1, kSource, nameList(unused, "devices no LED uses"));

  // Created after the loop above, because addLamp takes a null inventoryReactor_ as the sign that
  // the driver is still starting and leaves the report on unmapped LEDs to the constructor.
  inventoryReactor_ = new InventoryReactor(this);
  inventoryReactor_->notifierWeakIs(inventory.ptr());
  inventoryReactor_->isRegisteredNotifieeIs(true);
  scheduleReadback();
}

Driver::~Driver() {
  // Comes first: with the token gone, delayed calls still queued in the activity find nothing to
  // lock and return.
  self_.reset();
  inventoryReactor_->isRegisteredNotifieeIs(false);
  inventoryReactor_->notifierIs(nullptr);
  for (auto& [name, lamp] : lamps_) {
    lamp->reactor->isRegisteredNotifieeIs(false);
    lamp->reactor->notifierIs(nullptr);
  }
}

// An LED that the driver does not know counts as not faulty.
bool Driver::faulty(std::string_view led) const {
  auto it = lamps_.find(led);
  return it != lamps_.end() && it->second->faulty;
}

std::vector<std::string> Driver::devicesOf(std::string_view led) const {
  std::vector<std::string> names;
  if (auto it = lamps_.find(led); it != lamps_.end())
    for (auto const& d : it->second->devices) names.push_back(d.name);
  return names;
}

template <class Fn>
void Driver::after(Clock::duration delay, Fn fn) {
  // The queued call holds only a weak reference to the token that the driver owns, so it neither
  // keeps the token alive nor touches a driver that was destroyed during the wait.
  std::weak_ptr<Driver*> weak = self_;
  activity_.postAfter(delay, [weak, fn]() {
    if (auto self = weak.lock()) fn(**self);
  });
}

Driver::Listing Driver::listRoot() {
  int err = 0;
  auto names = files_.list(settings_.root, &err);
  // Readback lists the root again while LEDs lack devices: a failure is told once a while.
  auto const now = activity_.now();
  // A different error is logged at once, the same one only after faultLogEvery has passed.
  if (err && (rootError_ != err || now - rootLogged_ >= settings_.faultLogEvery)) {
    rootError_ = err;
    rootLogged_ = now;
    QOR_TRACE(tr(), 0, kSource,
              "cannot list the LED-class devices in " << settings_.root << ": " << errorText(err));
  }
  // A success forgets the error, so the next failure is logged without waiting.
  if (!err) rootError_ = 0;
  Listing listing;
  // The key is computed before the name is moved away, since the move itself happens inside
  // push_back.
  for (auto& name : names) listing[nameKey(name)].push_back(std::move(name));
  return listing;
}

// A configured map decides alone, and an LED missing from it gets no devices. Without a map the
// listing is used and must not be null.
LedDevices Driver::devicesFor(std::string const& name, Listing const* listing) {
  if (settings_.map) {
    auto const* devs = settings_.map->find(name);
    return devs ? *devs : LedDevices{};
  }
  auto it = listing->find(nameKey(name));
  return it == listing->end() ? LedDevices{} : devicesByName(name, it->second);
}

// Replaces the lamp's devices with fresh, unsampled ones and tells whether there are any. Nothing
// is read or written until doApply runs.
bool Driver::devicesIs(Lamp& lamp, LedDevices const& devs) {
  lamp.devices.clear();
  for (auto const& c : devs.colours) {
    Device d;
    d.name = c.device;
    d.mask = c.mask;
    lamp.devices.push_back(std::move(d));
  }
  if (!devs.multicolour.empty()) {
    Device d;
    d.name = devs.multicolour;
    d.multi = true;
    d.order = devs.order;
    lamp.devices.push_back(std::move(d));
  }
  for (auto& d : lamp.devices) d.dir = settings_.root + "/" + d.name + "/";
  return !lamp.devices.empty();
}

void Driver::addLamp(std::string const& name, Qor::Ptr<Hardware::Led::LedConfig> const& config,
                     Listing const* listing) {
  if (!config) return;
  Listing own;
  if (!listing && !settings_.map) {
    own = listRoot();
    listing = &own;
  }
  auto lamp = std::make_unique<Lamp>();
  lamp->name = name;
  lamp->retryDelay = settings_.retryFirst;
  lamp->reactor = new LampReactor(this, name);
  lamp->reactor->notifierWeakIs(config.ptr());
  lamp->reactor->isRegisteredNotifieeIs(true);
  // Moving the unique_ptr into the map leaves the Lamp where it is, so this reference stays good.
  Lamp& added = *lamp;
  lamps_[name] = std::move(lamp);
  if (devicesIs(added, devicesFor(name, listing))) {
    doApply(added);
  } else if (inventoryReactor_) {
    // At start the driver lists the unmapped LEDs at once; a later one is named alone.
    QOR_TRACE(tr(), 0, kSource, "no devices for LED " << name);
  }
}

// Brings one LED in line with the inventory: it may be gone, new, or now held by another config
// object.
void Driver::handleLed(Qor::Name const& key) {
  std::string const name = key.stringValue();
  auto const* inventory = inventoryReactor_->notifierPtr();
  if (!inventory) return;
  auto config = inventory->leds(key);
  auto it = lamps_.find(name);
  if (!config) {
    if (it == lamps_.end()) return;
    // The LED left the inventory: its devices keep what they show.
    it->second->reactor->isRegisteredNotifieeIs(false);
    it->second->reactor->notifierIs(nullptr);
    lamps_.erase(it);
    return;
  }
  if (it == lamps_.end()) {
    addLamp(name, config, nullptr);
    return;
  }
  Lamp& lamp = *it->second;
  // With the same config object there is nothing to do, as changes to its light setting arrive
  // through the LampReactor.
  if (lamp.reactor->notifierPtr() == config.ptr()) return;
  lamp.reactor->notifierWeakIs(config.ptr());
  if (!lamp.devices.empty()) doApply(lamp);
}

void Driver::handleAllLeds() {
  auto const* inventory = inventoryReactor_->notifierPtr();
  if (!inventory) return;
  // Names are collected first because handleLed erases from lamps_, which would break a loop
  // running over it.
  std::vector<std::string> gone;
  for (auto const& [name, lamp] : lamps_)
    if (!inventory->ledsHas(Qor::Name(name))) gone.push_back(name);
  for (auto const& name : gone) handleLed(Qor::Name(name));
  // LEDs already followed through the same object return early, so only new or replaced ones cause
  // writes.
  for (auto it = inventory->ledsMap().begin(); it; ++it) handleLed(it->fwkKey());
}

void Driver::handleLightSetting(std::string const& name) {
  auto it = lamps_.find(name);
  if (it != lamps_.end() && !it->second->devices.empty()) doApply(*it->second);
}

void Driver::doApply(Lamp& lamp) {
  auto const* config = lamp.reactor->notifierPtr();
  if (!config) return;  // the inventory and the LED are gone with their host
  Led::LightSetting const& s = config->lightSetting();
  unsigned const lit = litMask(s);
  std::vector<ColourDevice> colours;
  for (auto const& d : lamp.devices)
    if (!d.multi) colours.push_back({d.name, d.mask});
  // The single-colour devices are decided together, and the answers come back in the order they
  // were passed.
  auto const colourOn = litColourDevices(colours, lit);

  bool failed = false;
  std::size_t colour = 0;
  for (auto& d : lamp.devices) {
    // The counter moves for single-colour devices only, and before the read below can skip to the
    // next device, so each answer stays with its device.
    bool on = !d.multi && colourOn[colour++];
    std::string what;
    if (!d.sampled) {
      DeviceState seen;
      if (int err = readDevice(d, &seen, &what)) {
        fault(lamp, err, what);
        failed = true;
        // A device that cannot be read does not keep the others of the lamp from being set.
        continue;
      }
      d.known = seen;
      d.sampled = true;
    }
    std::vector<int> intensity;
    for (unsigned slot : d.slots) {
      // With slots for color2, color1 and color0, a maximum of 255 and color1 and color2 lit, the
      // intensities are 255, 255, 0. One lit slot is enough to switch the device on.
      intensity.push_back(lights(slot, lit) ? d.maxBrightness : 0);
      on = on || lights(slot, lit);
    }
    d.want = wantedState(s, on, d.maxBrightness, std::move(intensity));
    // The plan works on a copy, because planWrites records its writes as done before they are
    // carried out. The copy becomes `known` only when all of them succeeded.
    DeviceState next = d.known;
    bool written = true;
    for (auto const& w : planWrites(next, d.want)) {
      if (int err = files_.write(d.dir + w.file, w.value)) {
        fault(lamp, err, "write " + w.value + " to " + d.dir + w.file);
        // Makes the next doApply read the device again.
        d.sampled = false;  // part of the change may have been taken
        failed = true;
        written = false;
        break;
      }
    }
    if (written) d.known = next;
  }
  if (!failed && lamp.faulty) {
    lamp.faulty = false;
    lamp.retryDelay = settings_.retryFirst;
    QOR_TRACE(tr(), 1, kSource, "LED " << lamp.name << " recovered");
  }
}

void Driver::fault(Lamp& lamp, int err, std::string const& what) {
  lamp.faulty = true;
  auto const now = activity_.now();
  // Errors are limited by their number, so a new kind of error is logged at once even while
  // another is being held back.
  auto [it, fresh] = lamp.logged.emplace(err, now);
  if (fresh || now - it->second >= settings_.faultLogEvery) {
    it->second = now;
    QOR_TRACE(
        tr(), 0, kSource,
        "LED " << lamp.name << ": cannot " << what << ": " << errorText(err) << "; trying again");
  }
  scheduleRetry(lamp);
}

void Driver::scheduleRetry(Lamp& lamp) {
  if (lamp.retryPending) return;
  lamp.retryPending = true;
  auto const delay = lamp.retryDelay;
  // With a first delay of 1 s and a longest of 5 s, the waits are 1, 2, 4, 5 and 5 s.
  lamp.retryDelay = std::min<Clock::duration>(delay * 2, settings_.retryLongest);
  // The name is captured instead of the lamp, which may leave the inventory during the wait.
  after(delay, [name = lamp.name](Driver& driver) {
    auto it = driver.lamps_.find(name);
    if (it == driver.lamps_.end()) return;
    Lamp& lamp = *it->second;
    // Cleared before doApply, so that another failure there can queue the next retry.
    lamp.retryPending = false;
    // A change of the light setting may have cured the lamp in the meantime, and then there is
    // nothing left to do.
    if (lamp.faulty) driver.doApply(lamp);
  });
}

void Driver::scheduleReadback() {
  // A readback interval of zero or less turns the readback off.
  if (settings_.readback.count() <= 0) return;
  after(settings_.readback, [](Driver& driver) {
    driver.doReadback();
    // Queued again only after the pass is done, so two passes cannot overlap.
    driver.scheduleReadback();
  });
}

void Driver::doReadback() {
  bool anyUnmapped = false;
  for (auto& [name, lampPtr] : lamps_) {
    Lamp& lamp = *lampPtr;
    anyUnmapped = anyUnmapped || lamp.devices.empty();
    if (lamp.faulty || lamp.devices.empty()) continue;  // its retry reads everything anew
    if (!lamp.reactor->notifierPtr()) continue;         // gone with its host
    bool differs = false;
    bool failed = false;
    std::vector<std::string> changed;
    for (auto& d : lamp.devices) {
      DeviceState seen;
      std::string what;
      if (int err = readDevice(d, &seen, &what)) {
        d.sampled = false;
        fault(lamp, err, what);
        failed = true;
        continue;
      }
      if (!shows(seen, d.want)) {
        // Taking over what was read lets planWrites send just the files that differ.
        d.known = seen;
        changed.push_back(d.name);
        differs = true;
      }
    }
    // After a failed read the retry sets the whole lamp, so no repair is tried here.
    if (failed || !differs) continue;
    doApply(lamp);
    if (lamp.faulty) continue;
    // Counts lamps, not devices, and only when the repair went through.
    ++repairs_;
    QOR_TRACE(tr(), 1, kSource,
              "LED " << lamp.name << " repaired: " << nameList(changed, "devices")
                     << " showed what another writer set");
  }
  // With a map the devices do not depend on what the root holds, so listing it again would find
  // nothing new.
  if (!anyUnmapped || settings_.map) return;
  // Devices that appear later (a card's LEDs) light the LEDs that had none.
  auto const listing = listRoot();
  for (auto& [name, lamp] : lamps_)
    if (lamp->devices.empty() && devicesIs(*lamp, devicesFor(name, &listing))) doApply(*lamp);
}

namespace {

int readFile(LedFiles& files, std::string const& path, std::string* text, std::string* what) {
  int err = files.read(path, text);
  if (err) *what = "read " + path;
  return err;
}

}  // namespace

// Reads the files of a device into `seen` and refreshes its maximum brightness and colour slots.
// On failure it returns the error number, and `what` completes the phrase "cannot ..." in the log
// line.
int Driver::readDevice(Device& d, DeviceState* seen, std::string* what) {
  LedFiles& files = files_;
  std::string text;
  if (int err = readFile(files, d.dir + "max_brightness", &text, what)) return err;
  long const maxBrightness = parseNumber(text);
  if (maxBrightness <= 0 || maxBrightness > std::numeric_limits<int>::max()) {
    *what = "use " + d.dir + "max_brightness, which holds no positive number";
    // Content that cannot be used is reported like a failed read, so it takes the same path of
    // logging and retry.
    return EINVAL;
  }
  d.maxBrightness = static_cast<int>(maxBrightness);
  // Read before the brightness, whose meaning depends on whether the timer runs.
  if (int err = readFile(files, d.dir + "trigger", &text, what)) return err;
  seen->trigger = parseTrigger(text);
  if (int err = readFile(files, d.dir + "brightness", &text, what)) return err;
  long const brightness = parseNumber(text);
  // A flashing device reads 0 or its level, whichever the timer shows now.
  seen->brightness = seen->trigger == Trigger::timer || brightness > maxBrightness
                         ? -1
                         : static_cast<int>(brightness);
  if (seen->trigger == Trigger::timer) {
    // Unreadable delays count as unknown: they are written anew.
    if (files.read(d.dir + "delay_on", &text) == 0) seen->delayOn = parseNumber(text);
    if (files.read(d.dir + "delay_off", &text) == 0) seen->delayOff = parseNumber(text);
  }
  if (!d.multi) return 0;
  if (int err = readFile(files, d.dir + "multi_index", &text, what)) return err;
  auto const colours = parseWords(text);
  // Without an order from the mapping, each colour word in multi_index is turned into its flags.
  if (d.order.empty()) {
    d.slots.clear();
    for (auto const& c : colours) d.slots.push_back(colourMask(c));
  } else if (d.order.size() != colours.size()) {
    *what = "use " + d.dir + ": multi_index lists " + std::to_string(colours.size()) +
            " colours, the mapping's order " + std::to_string(d.order.size());
    return EINVAL;
  } else {
    d.slots = d.order;
  }
  if (int err = readFile(files, d.dir + "multi_intensity", &text, what)) return err;
  // A malformed text leaves the list empty, which counts as unknown, so doApply writes the
  // intensities again.
  seen->intensity = parseNumbers(text);
  return 0;
}

}  // namespace SysfsLed
