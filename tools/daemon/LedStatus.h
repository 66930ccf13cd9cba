// Lumivar::Daemon::LedStatus: what every hardware LED shows, as the fields of its status hash,
// and which LEDs changed since they were last published.
//
//   LedStatus status(chassis);
//   ... changes, the agent reacts ...
//   for (auto const& w : status.takeChanges())   // only LEDs whose fields differ
//     w.fields ? hset("LED_STATUS|" + w.led, *w.fields) : del("LED_STATUS|" + w.led);
//
// The fields: color (Led::colourName), flashing (0/1), flash_rate, max_brightness, color0 to
// color3, state_code, set (the LED set that won, empty when none) and priority (the winner's,
// empty when none).
//
// Contract:
// - It watches the hardware LED inventory, every hardware LED, the LED configuration and
//   every LED set, so takeChanges() looks only at the LEDs something happened to (all of them
//   after a set appears, goes or changes its priority).
// - takeChanges() compares with what it returned before: an LED whose fields are the same is
//   left out; an LED that left the inventory comes once with no fields. republishAll() forgets
//   what was published, so the next takeChanges() returns every LED.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/host/Chassis.h"

namespace Lumivar::Daemon {

using StatusFields = std::vector<std::pair<std::string, std::string>>;

// The status fields of an LED showing `shown`, won by `set` (null: none).
StatusFields statusFieldsOf(Led::LightSetting const& shown, Led::Set const* set);

class LedStatus {
 public:
  explicit LedStatus(Host::Chassis const& chassis);
  ~LedStatus();
  LedStatus(LedStatus const&) = delete;
  LedStatus& operator=(LedStatus const&) = delete;

  struct Write {
    std::string led;
    std::optional<StatusFields> fields;  // nullopt: the key goes
  };
  std::vector<Write> takeChanges();
  void republishAll();
  // The published fields of `led`, or null.
  StatusFields const* published(std::string const& led) const;
  std::size_t publishedCount() const { return published_.size(); }

  // Notifications (the watchers call these).
  void dirty(std::string const& led) { dirty_.insert(led); }
  void allDirty() { all_ = true; }
  void inventoryChanged(std::string const& led);
  void setsChanged();

 private:
  struct Watchers;
  Host::Chassis const& chassis_;
  std::unique_ptr<Watchers> watchers_;
  std::map<std::string, StatusFields> published_;
  std::set<std::string> dirty_;
  bool all_ = true;
};

}  // namespace Lumivar::Daemon
