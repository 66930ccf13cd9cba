// An independent reference model of the agent's LED decisions, for the randomized model test.
//
//   Model::ReferenceModel model;
//   model.supplies["PowerSupply1"] = 3;     // told every platform change the test makes
//   model.start({"PowerSupply1"});            // the agent's initialisation
//   model.supplyChanged();                    // a change the agent reacts to
//   model.expectedEntry("PowerSupply1");      // Light::powerOk: the entry after a full rescan
//
// The model holds its own copy of the platform values that decide LEDs, and the histories
// that the agent keeps on purpose: the last diagnostics mode per interface name, the last tray
// of each fan, the trays with every fan ever entered and not taken out again (holding the fan
// record that was entered, so a replaced fan object keeps its old values there), the
// process-wide chassis settings and the aggregate wrappers with their summaries. It shares no
// code with the agent: the palette values, the device classes and every decision table are
// written here again from the rules.
//
// Contract: the caller mirrors each platform change into the public state first, then calls
// the hook that names the agent's reaction (fanChanged, supplyChanged, calculateStatus...);
// hooks do nothing before start(). expectedEntry() gives the entry an LED must hold right
// after a full rescan, or nullopt where the rules leave the entry as it was.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/model/Model.h"

namespace Lumivar::Model {

// The nineteen named light settings, in the model's own order.
enum class Light : std::uint8_t {
  off,
  portDiags,
  portDisabled,
  portLinkDown,
  portOff,
  portLinkUp,
  fanOk,
  fanWarning,
  fanFault,
  powerOk,
  powerFault,
  cardOk,
  cardTransition,
  cardFault,
  statusOk,
  statusAlarm,
  statusFlashing,
  supeOff,
  localSupeOn,
};
inline constexpr int kLightCount = 19;

Led::LightSetting lightValue(Light l);
char const* lightName(Light l);
// The name of the model light with that value (the first in model order), "default" for the
// default value, or the value's stream form.
std::string describe(Led::LightSetting const& s);

// Device classes as bits; 0 for a name of no known class.
enum DeviceClass : std::uint16_t {
  kEthernet = 1,
  kFan = 2,
  kPowerSupply = 4,
  kStatus = 8,
  kActiveLocal = 16,
  kMultiFan = 32,
  kCard = 64,
  kMultiLineCard = 128,
  kMultiFabricCard = 256,
  kMultiPowerSupply = 512,
  kActiveRemote = 1024,
};
std::uint16_t deviceClass(std::string const& led, std::uint16_t cellId);

// --- Decision tables (pure) ---------------------------------------------------------------------

struct PortFacts {
  std::int32_t diagsMode = 0;  // 0 when the interface has no recorded mode
  bool hasConfig = false;
  bool hasStatus = false;
  bool enabled = false;
  std::int32_t linkStatus = 0;
  bool linkDownDark = false;
};
std::optional<Light> portDecision(PortFacts const& p);
// The hardware statuses of a tray's fans in the tray's iteration order; nullopt: no tray.
Light fanTrayDecision(std::optional<std::vector<std::int32_t>> const& fans);
std::optional<Light> supplyDecision(std::optional<std::int32_t> state);
std::optional<Light> cardDecision(std::optional<std::uint32_t> state);
std::optional<Light> supplySummaryLight(std::int32_t summary);
std::optional<Light> cardSummaryLight(std::uint32_t summary);

struct ChassisFacts {
  std::string cellType;
  std::int32_t hwMode = 0;
  std::int32_t temperatureAlarmLevel = 0;
  std::int32_t coolingAlarmLevel = 0;
};
struct ChassisSettings {
  Light status = Light::off;
  Light local = Light::off;
  Light remote = Light::off;
  Light multiFan = Light::off;
  // True: the aggregate summaries are recomputed; false: all three wrappers become off.
  bool recomputeAggregates = true;
};
// `multiFanBefore`: the aggregate fan setting chosen last, kept (offLight when none) when the
// cooling level is outside its table; a level outside its table raises no flag.
ChassisSettings chassisDecision(ChassisFacts const& c, std::optional<Light> multiFanBefore = {});

// --- Platform records ---------------------------------------------------------------------------

struct FanRecord {
  std::int32_t hwStatus = 0;
  std::string tray;
  // The platform object this record stands for; the agent's trays must hold the same one.
  Qor::Ptr<Environment::Cooling::FanStatus> object;
};
using FanRef = std::shared_ptr<FanRecord>;

struct PhyRecord {
  std::int32_t diagsMode = 0;
  std::optional<std::string> intf;  // nullopt: the PHY refers to no interface
};
using PhyRef = std::shared_ptr<PhyRecord>;  // null: a directory entry without an object

struct PortStatusRecord {
  std::int32_t linkStatus = 0;
  bool linkDownDark = false;
};

struct CardRecord {
  std::uint32_t state = 0;
  std::uint32_t type = 0;
};

// Visits a tray's fans in the order the framework's collections iterate a name key.
std::vector<std::string> collectionOrder(std::vector<std::string> names);

class ReferenceModel {
 public:
  // Platform state, mirrored by the caller.
  std::map<std::string, std::int32_t> configs;  // interface name -> enabledStateLocal
  std::map<std::string, PortStatusRecord> statuses;
  std::map<std::string, PhyRef> phys;
  std::map<std::string, FanRef> fans;
  std::map<std::string, std::int32_t> supplies;
  std::map<std::string, CardRecord> cards;
  ChassisFacts chassis;
  std::uint16_t cellId = 1;

  // Histories the agent keeps.
  std::map<std::string, std::int32_t> diagsMode;
  std::map<std::string, std::string> fanToFanTray;
  std::map<std::string, std::map<std::string, FanRef>> trays;
  std::optional<ChassisSettings> current;  // the process-wide references, once computed
  Light lineCardWrapper = Light::off;
  Light fabricCardWrapper = Light::off;
  Light supplyWrapper = Light::off;
  std::uint32_t lineCardSummary = 0;
  std::uint32_t fabricCardSummary = 0;
  std::int32_t supplySummary = 0;
  std::set<std::string> entries;  // the LEDs that hold an entry in the "system" set

  bool initialised() const { return initialised_; }

  // The agent's initialisation over the inventory LEDs present then.
  void start(std::vector<std::string> const& inventory);

  // Reactions.
  void fanChanged(std::string const& fan);  // one fan listed, changed or gone
  // The whole fan list: every listed fan, then each of `departed` (fans listed before the
  // change, no longer listed) that has a tray on record; returns the trays visited, in order.
  std::vector<std::string> fanListChanged(std::vector<std::string> const& departed = {});
  void diagsModeNotified(PhyRecord const& phy);
  void supplyChanged();
  void cardChanged();
  void calculateStatus();
  void ledAdded(std::string const& led);  // an inventory LED notified as present
  void ledRemoved(std::string const& led);
  void ledsCleared();

  // The entry of an inventory LED right after a full rescan; nullopt: left as it was.
  std::optional<Light> expectedEntry(std::string const& led) const;

 private:
  bool initialised_ = false;
};

}  // namespace Lumivar::Model
