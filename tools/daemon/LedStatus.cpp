/*
 * Turns changes in the chassis into the smallest set of status writes. Registered watchers only
 * mark LEDs, by name in dirty_ or all at once through all_; takeChanges() later computes the
 * fields of the marked LEDs and compares them with published_. Several changes to one LED between
 * two calls therefore give at most one write. The watchers hold a plain pointer to their
 * LedStatus, so they are unregistered before it goes.
 */
#include "tools/daemon/LedStatus.h"

#include <cstdio>

#include "platform/model/LightColour.h"
#include "policy/LedArbitration.h"

namespace Lumivar::Daemon {
namespace {

// "%g" drops trailing zeros, so 2.0 becomes "2" and 0.5 stays "0.5". It keeps six significant
// digits, and rates that differ only beyond those compare as equal.
std::string real(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

// The order of the fields is fixed because takeChanges() compares the vectors element by element.
// Without a winning set, "set" and "priority" are still present but empty, so an HSET overwrites
// the values of the previous winner.
StatusFields statusFieldsOf(Led::LightSetting const& s, Led::Set const* set) {
  StatusFields f;
  f.reserve(11);
  f.emplace_back("color", Led::colourName(s));
  f.emplace_back("flashing", s.flashRate != 0 ? "1" : "0");
  f.emplace_back("flash_rate", real(s.flashRate));
  f.emplace_back("max_brightness", std::to_string(s.maxBrightness));
  for (int i = 0; i < 4; ++i)
    f.emplace_back(Led::colourFlagName(i), Led::colourFlagLit(s, i) ? "1" : "0");
  f.emplace_back("state_code", std::to_string(s.stateCode));
  f.emplace_back("set", set ? set->name().stringValue() : std::string());
  f.emplace_back("priority", set ? std::to_string(set->priority()) : std::string());
  return f;
}

// One notifiee per watched object, each telling the LedStatus what it heard.
struct LedStatus::Watchers {
  // An empty name passed to inventoryChanged() means the whole inventory, not one LED.
  struct Inventory : Hardware::Led::LedSystemConfigDir::NotifieeConst {
    LedStatus* owner;
    void onLeds(Qor::Name name) override { owner->inventoryChanged(name.stringValue()); }
    void onLedsqorImmediate() override { owner->inventoryChanged({}); }
  };
  struct Lamp : Hardware::Led::LedConfig::NotifieeConst {
    LedStatus* owner;
    std::string name;
    // Tells an LED object that was replaced under the same name from one that is already being
    // watched.
    Hardware::Led::LedConfig const* target = nullptr;
    void onLightSetting() override { owner->dirty(name); }
  };
  struct Sets : Led::Config::NotifieeConst {
    LedStatus* owner;
    void onLedSet(Qor::Name) override { owner->setsChanged(); }
    void onLedSetqorImmediate() override { owner->setsChanged(); }
  };
  struct Set : Led::Set::NotifieeConst {
    LedStatus* owner;
    // A new priority can change the winner for LEDs this watcher cannot name, so all are marked; a
    // change to one LED of the set marks that LED alone.
    void onPriority() override { owner->allDirty(); }
    void onLed(Qor::String8 led) override { owner->dirty(led.stringValue()); }
    void onLedqorImmediate() override { owner->allDirty(); }
  };

  template <class W, class N>
  static Qor::Ptr<W> watch(LedStatus* owner, Qor::Ptr<N> const& notifier) {
    Qor::Ptr<W> w = new W;
    // Set before registration, because the callbacks use it without a null check.
    w->owner = owner;
    w->notifierIs(notifier);
    w->isRegisteredNotifieeIs(true);
    return w;
  }
  static void stop(Qor::NotifieeBase& w) { w.isRegisteredNotifieeIs(false); }

  Qor::Ptr<Inventory> inventory;
  Qor::Ptr<Sets> sets;
  std::map<std::string, Qor::Ptr<Lamp>> lamps;
  std::vector<Qor::Ptr<Set>> set;
};

LedStatus::LedStatus(Host::Chassis const& chassis)
    : chassis_(chassis), watchers_(std::make_unique<Watchers>()) {
  watchers_->inventory = Watchers::watch<Watchers::Inventory>(this, chassis_.ledInventory());
  watchers_->sets = Watchers::watch<Watchers::Sets>(this, chassis_.ledConfig());
  // Objects that existed before this one get their watchers here; the two watchers above only
  // report later changes.
  inventoryChanged({});
  setsChanged();
}

LedStatus::~LedStatus() {
  Watchers::stop(*watchers_->inventory);
  Watchers::stop(*watchers_->sets);
  for (auto& [name, w] : watchers_->lamps) Watchers::stop(*w);
  for (auto& w : watchers_->set) Watchers::stop(*w);
}

void LedStatus::inventoryChanged(std::string const& led) {
  auto const& inventory = chassis_.ledInventory();
  auto watchOne = [&](std::string const& name) {
    auto hw = inventory->leds(Qor::Name(name));
    // Creates an empty slot for an unknown name; the erase below removes it again if the inventory
    // has no such LED.
    auto& slot = watchers_->lamps[name];
    if (slot && hw && slot->target == hw.ptr()) return;
    if (slot) Watchers::stop(*slot);
    if (hw) {
      slot = Watchers::watch<Watchers::Lamp>(this, hw);
      slot->name = name;
      slot->target = hw.ptr();
    } else {
      watchers_->lamps.erase(name);
    }
  };
  if (!led.empty()) {
    watchOne(led);
    // Marked even when the LED is gone, so that takeChanges() reports its removal.
    dirty(led);
    return;
  }
  // The whole inventory: watch what is there, forget what is gone.
  for (auto it = watchers_->lamps.begin(); it != watchers_->lamps.end();) {
    if (!inventory->ledsHas(Qor::Name(it->first))) {
      Watchers::stop(*it->second);
      it = watchers_->lamps.erase(it);
    } else {
      ++it;
    }
  }
  for (auto const& slot : inventory->ledsMap()) watchOne(slot.fwkKey().stringValue());
  allDirty();
}

void LedStatus::setsChanged() {
  // The set watchers are rebuilt from scratch, and each old one is unregistered before its pointer
  // is dropped.
  for (auto& w : watchers_->set) Watchers::stop(*w);
  watchers_->set.clear();
  for (auto const& slot : chassis_.ledConfig()->ledSetMap())
    if (slot.value())
      watchers_->set.push_back(Watchers::watch<Watchers::Set>(this, Qor::Ptr(slot.value())));
  allDirty();
}

void LedStatus::republishAll() {
  // This also forgets LEDs that have left the inventory, so takeChanges() can no longer report
  // them as gone. The daemon calls deleteStaleStatus() first for that reason.
  published_.clear();
  all_ = true;
}

StatusFields const* LedStatus::published(std::string const& led) const {
  auto it = published_.find(led);
  return it == published_.end() ? nullptr : &it->second;
}

std::vector<LedStatus::Write> LedStatus::takeChanges() {
  std::vector<Write> out;
  auto const& inventory = *chassis_.ledInventory();
  auto const& config = *chassis_.ledConfig();
  auto visit = [&](std::string const& led) {
    auto hw = inventory.leds(Qor::Name(led));
    if (!hw) {
      // An LED that came and went between two calls was never published and yields no write.
      if (published_.erase(led)) out.push_back({led, std::nullopt});
      return;
    }
    auto fields = statusFieldsOf(hw->lightSetting(), winningSet(config, Qor::String8(led)));
    // An LED seen for the first time is inserted and always reported; the comparison applies only
    // to an existing entry.
    auto [it, inserted] = published_.try_emplace(led);
    if (!inserted && it->second == fields) return;
    it->second = fields;
    out.push_back({led, std::move(fields)});
  };
  if (all_) {
    // Names are collected first because visit() erases from published_, which would invalidate the
    // iterator of a loop over it.
    std::vector<std::string> gone;
    for (auto const& [led, fields] : published_)
      if (!inventory.ledsHas(Qor::Name(led))) gone.push_back(led);
    for (auto const& led : gone) visit(led);
    for (auto const& slot : inventory.ledsMap()) visit(slot.fwkKey().stringValue());
  } else {
    for (auto const& led : dirty_) visit(led);
  }
  all_ = false;
  dirty_.clear();
  return out;
}

}  // namespace Lumivar::Daemon
