/*
 * Computes which light each chassis LED should show from recorded facts about ports, fans,
 * supplies, cards and chassis alarms. The free functions are pure decisions from facts to a
 * palette entry, while ReferenceModel keeps the facts and the results derived from them. Change
 * handlers do nothing until start has run; after that they refresh the fan tray maps, the
 * aggregate wrappers and the current chassis settings. expectedEntry then classifies an LED name
 * and either decides from the recorded maps or returns a result stored by an earlier handler. An
 * empty optional means that no light was chosen, which is different from choosing an off light.
 */
#include "tests/reliability/ReferenceModel.h"

#include <algorithm>
#include <sstream>
#include <tuple>

#include "platform/qor/HashMap.h"

namespace Lumivar::Model {

namespace {

// One palette entry, holding just the values that differ between lights; lightValue fills in the
// rest.
struct PaletteRow {
  Light light;
  char const* name;
  std::uint8_t color1, color2, color3;
  double flashRate;
  std::uint32_t stateCode;
};

// Every entry has color0 clear, rampRate 0.0104, maxBrightness 100 and minBrightness 0.
constexpr PaletteRow kRows[kLightCount] = {
    {Light::off, "offLight", 0, 0, 0, 0.0, 0},
    {Light::portDiags, "portDiagsLight", 1, 0, 0, 1.0, 5},
    {Light::portDisabled, "portDisabledLight", 0, 0, 1, 0.0, 4},
    {Light::portLinkDown, "portLinkDownLight", 0, 0, 1, 0.0, 4},
    {Light::portOff, "portOffLight", 0, 0, 0, 0.0, 0},
    {Light::portLinkUp, "portLinkUpLight", 1, 0, 0, 0.0, 1},
    {Light::fanOk, "fanOkLight", 1, 0, 0, 0.0, 1},
    {Light::fanWarning, "fanWarningLight", 1, 1, 0, 0.0, 2},
    {Light::fanFault, "fanFaultLight", 0, 1, 0, 0.0, 3},
    {Light::powerOk, "powerOkLight", 1, 0, 0, 0.0, 1},
    {Light::powerFault, "powerFaultLight", 0, 1, 0, 0.0, 3},
    {Light::cardOk, "cardOkLight", 1, 0, 0, 0.0, 1},
    {Light::cardTransition, "cardTransitionLight", 1, 1, 0, 0.0, 5},
    {Light::cardFault, "cardFaultLight", 0, 1, 0, 0.0, 3},
    {Light::statusOk, "statusOkLight", 1, 0, 0, 0.0, 1},
    {Light::statusAlarm, "statusAlarmLight", 1, 1, 0, 0.0, 2},
    {Light::statusFlashing, "statusFlashingLight", 1, 0, 0, 1.0, 5},
    {Light::supeOff, "supeOffLight", 0, 0, 0, 0.0, 0},
    {Light::localSupeOn, "localSupeOnLight", 1, 0, 0, 0.0, 1},
};

// The enumerator value is the index, so kRows must list its rows in the numeric order of Light. A
// row out of place would silently give another light's colours and name.
PaletteRow const& row(Light l) { return kRows[static_cast<int>(l)]; }

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is never scanned.
bool startsWith(std::string const& s, char const* prefix) { return s.rfind(prefix, 0) == 0; }

// The platform's state values are 32-bit; the agent compares some of them as signed.
std::int32_t asSigned(std::uint32_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

Led::LightSetting lightValue(Light l) {
  PaletteRow const& r = row(l);
  Led::LightSetting s;
  s.color0 = 0;
  s.color1 = r.color1;
  s.color2 = r.color2;
  s.color3 = r.color3;
  s.flashRate = r.flashRate;
  s.rampRate = 0.0104;
  s.maxBrightness = 100;
  s.minBrightness = 0;
  s.stateCode = r.stateCode;
  return s;
}

char const* lightName(Light l) { return row(l).name; }

// Different lights can have identical settings, so all matching names are joined in table order.
// The fault setting, for example, gives "fanFaultLight|powerFaultLight|cardFaultLight". A setting
// that matches no row is printed field by field through its stream operator.
std::string describe(Led::LightSetting const& s) {
  if (s == Led::LightSetting{}) return "default";
  std::string names;
  for (PaletteRow const& r : kRows) {
    if (lightValue(r.light) == s) names += std::string(names.empty() ? "" : "|") + r.name;
  }
  if (!names.empty()) return names;
  std::ostringstream os;
  os << s;
  return os.str();
}

// Classifies by case-sensitive name prefix, and 0 means the name is unknown. The Multi names
// cannot be caught by the shorter prefixes above them, because the match is anchored at the start
// of the name.
std::uint16_t deviceClass(std::string const& led, std::uint16_t cellId) {
  if (startsWith(led, "Ethernet")) return kEthernet;
  if (startsWith(led, "Fan")) return kFan;
  if (startsWith(led, "PowerSupply")) return kPowerSupply;
  if (startsWith(led, "Status")) return kStatus;
  if (startsWith(led, "Active")) {
    // The whole name must match for the local class: with cellId 1, "Active1" is local while
    // "Active2" and "Active10" are remote.
    return led == "Active" + std::to_string(cellId) ? kActiveLocal : kActiveRemote;
  }
  if (startsWith(led, "Linecard") || startsWith(led, "Fabric")) return kCard;
  if (startsWith(led, "MultiFan")) return kMultiFan;
  if (startsWith(led, "MultiLineCard")) return kMultiLineCard;
  if (startsWith(led, "MultiFabricCard")) return kMultiFabricCard;
  if (startsWith(led, "MultiPowerSupply")) return kMultiPowerSupply;
  return 0;
}

// The order of the tests is the priority: diagnostics win even when config or status is missing,
// and a disabled port ignores its link state. An unlisted link status chooses no light.
std::optional<Light> portDecision(PortFacts const& p) {
  if (p.diagsMode != 0) return Light::portDiags;
  if (!p.hasConfig || !p.hasStatus) return Light::off;
  if (!p.enabled) return Light::portDisabled;
  switch (p.linkStatus) {
    case 1:
      return p.linkDownDark ? Light::portOff : Light::portLinkDown;
    case 2:
      return Light::portLinkUp;
    case 0:
      return Light::portOff;
    default:
      return std::nullopt;
  }
}

// The first fan reporting 2 or 0 settles the result, so the order of the list matters: {1, 2, 0}
// gives fanFault but {1, 0, 2} gives off. Other unlisted values are skipped, so {1, 7} gives
// fanOk. An empty list gives off, as does a missing tray.
Light fanTrayDecision(std::optional<std::vector<std::int32_t>> const& fans) {
  if (!fans) return Light::off;
  Light working = Light::off;
  for (std::int32_t hw : *fans) {
    if (hw == 1) {
      working = Light::fanOk;
    } else if (hw == 2) {
      return Light::fanFault;
    } else if (hw == 0) {
      return Light::off;
    }
  }
  return working;
}

// A missing record gives off, while a record with an unlisted state gives no light at all.
std::optional<Light> supplyDecision(std::optional<std::int32_t> state) {
  if (!state) return Light::off;
  return supplySummaryLight(*state);
}

std::optional<Light> cardDecision(std::optional<std::uint32_t> state) {
  if (!state) return Light::off;
  return cardSummaryLight(*state);
}

// Shared by single supplies and the aggregate, so a new state added here changes both.
std::optional<Light> supplySummaryLight(std::int32_t summary) {
  switch (summary) {
    case 0:
    case 1:
      return Light::off;
    case 2:
      return Light::powerFault;
    case 3:
      return Light::powerOk;
    default:
      return std::nullopt;
  }
}

std::optional<Light> cardSummaryLight(std::uint32_t summary) {
  switch (summary) {
    case 0:
    case 1:
      return Light::off;
    case 2:
      return Light::cardFault;
    case 3:
    case 4:
      return Light::cardTransition;
    case 5:
      return Light::cardOk;
    default:
      return std::nullopt;
  }
}

// Decides all chassis-wide lights in one pass. multiFanBefore is the previous multi-fan light,
// needed because some cooling levels leave that light as it was.
ChassisSettings chassisDecision(ChassisFacts const& c, std::optional<Light> multiFanBefore) {
  ChassisSettings out;
  bool first = false;
  bool second = false;
  // A supervisor in any mode but 2 ignores the alarm levels and turns the shared lights off. Its
  // status light then depends on the mode alone: 0 flashes, 3 alarms, and the others show
  // statusOk.
  if (c.cellType == "supervisor" && c.hwMode != 2) {
    second = c.hwMode == 3;
    first = c.hwMode == 0;
    out.recomputeAggregates = false;
    out.multiFan = Light::off;
    out.remote = Light::supeOff;
    out.local = Light::supeOff;
  } else {
    out.local = c.cellType == "supervisor" ? Light::localSupeOn : Light::supeOff;
    switch (c.temperatureAlarmLevel) {
      case 0:
        first = true;
        break;
      case 3:
      case 4:
        second = true;
        break;
      default:
        break;
    }
    switch (c.coolingAlarmLevel) {
      case 0:
        out.multiFan = Light::off;
        first = true;
        break;
      case 1:
        out.multiFan = Light::fanOk;
        break;
      case 3:
        out.multiFan = Light::fanWarning;
        break;
      case 4:
      case 5:
        out.multiFan = Light::fanFault;
        second = true;
        break;
      default:
        // An unlisted level such as 2 keeps the earlier light, or off when nothing has been
        // calculated yet.
        out.multiFan = multiFanBefore.value_or(Light::off);
        break;
    }
    out.remote = Light::supeOff;
  }
  // Flashing outranks alarm: temperature level 3 with cooling level 0 sets both flags and gives
  // statusFlashing.
  out.status = first ? Light::statusFlashing : second ? Light::statusAlarm : Light::statusOk;
  return out;
}

// Sorts by bit-reversed name hash, with the name itself breaking ties, so the result doesn't
// depend on the input order. fanTrayDecision stops at the first deciding fan, so changing this
// order can change a tray's light.
std::vector<std::string> collectionOrder(std::vector<std::string> names) {
  auto key = [](std::string const& n) {
    return std::make_tuple(Qor::bitReverse(Qor::hashBytes(n.data(), n.size())), n);
  };
  std::sort(names.begin(), names.end(),
            [&](std::string const& a, std::string const& b) { return key(a) < key(b); });
  return names;
}

void ReferenceModel::start(std::vector<std::string> const& inventory) {
  if (initialised_) return;
  // Must be set before the calls below, since fanListChanged and calculateStatus return at once
  // while it is false.
  initialised_ = true;
  lineCardWrapper = fabricCardWrapper = supplyWrapper = Light::off;
  fanListChanged();
  calculateStatus();
  for (std::string const& led : inventory) {
    // Names of unknown class get no entry here, though ledAdded accepts any name.
    if (deviceClass(led, cellId) != 0) entries.insert(led);
  }
}

// A listed fan with a record is filed under its tray, and the tray name is remembered. That memory
// is needed later, because a departed fan has no record left to name its tray.
void ReferenceModel::fanChanged(std::string const& fan) {
  if (!initialised_) return;
  auto listed = fans.find(fan);
  if (listed != fans.end() && listed->second) {
    FanRef const& rec = listed->second;
    fanToFanTray[fan] = rec->tray;
    trays[rec->tray][fan] = rec;
    return;
  }
  // Gone: taken out of the tray last recorded for it (the empty-named one when none).
  auto remembered = fanToFanTray.find(fan);
  std::string const tray = remembered == fanToFanTray.end() ? "" : remembered->second;
  trays[tray].erase(fan);
}

// Returns one tray name per fan handled, so a tray with several fans appears several times. Listed
// fans come first, then the departed ones.
std::vector<std::string> ReferenceModel::fanListChanged(std::vector<std::string> const& departed) {
  if (!initialised_) return {};
  std::vector<std::string> visited;
  for (auto const& [name, rec] : fans) {
    if (!rec) continue;
    fanChanged(name);
    visited.push_back(rec->tray);
  }
  for (std::string const& name : departed) {
    auto listed = fans.find(name);
    auto record = fanToFanTray.find(name);
    // Skips a departed name that is in fact still listed with a record, and one that was never
    // filed under a tray.
    if ((listed != fans.end() && listed->second) || record == fanToFanTray.end()) continue;
    visited.push_back(record->second);
    fanChanged(name);
  }
  return visited;
}

void ReferenceModel::diagsModeNotified(PhyRecord const& phy) {
  if (!initialised_ || !phy.intf) return;
  diagsMode[*phy.intf] = phy.diagsMode;
}

// The aggregate is the lowest state once 0 and 1 are left out, so states {1, 3, 2} give 2 and the
// powerFault light. With no other states left it is 0, which gives off.
void ReferenceModel::supplyChanged() {
  if (!initialised_) return;
  bool any = false;
  std::int32_t summary = 0;
  for (auto const& [name, state] : supplies) {
    if (state == 0 || state == 1) continue;
    if (!any || state < summary) summary = state;
    any = true;
  }
  supplySummary = any ? summary : 0;
  // A summary without a light of its own leaves the wrapper showing its previous value.
  if (auto l = supplySummaryLight(supplySummary)) supplyWrapper = *l;
}

// Keeps a separate minimum for card types 1 and 2 and ignores other types. Line cards in states 5
// and 3 give 3, hence cardTransition.
void ReferenceModel::cardChanged() {
  if (!initialised_) return;
  bool anyLine = false;
  bool anyFabric = false;
  std::uint32_t line = 0;
  std::uint32_t fabric = 0;
  for (auto const& [name, card] : cards) {
    if (card.state == 0 || card.state == 1) continue;
    if (card.type == 1) {
      // The comparison is signed, so a state with the top bit set ranks below every small one:
      // 0xFFFFFFFF counts as -1 and beats 2.
      if (!anyLine || asSigned(card.state) < asSigned(line)) line = card.state;
      anyLine = true;
    } else if (card.type == 2) {
      if (!anyFabric || asSigned(card.state) < asSigned(fabric)) fabric = card.state;
      anyFabric = true;
    }
  }
  lineCardSummary = anyLine ? line : 0;
  fabricCardSummary = anyFabric ? fabric : 0;
  if (auto l = cardSummaryLight(fabricCardSummary)) fabricCardWrapper = *l;
  if (auto l = cardSummaryLight(lineCardSummary)) lineCardWrapper = *l;
}

// The previous multi-fan light is read from current before current is replaced at the end. The
// wrappers are either recomputed from the recorded cards and supplies or all forced off.
void ReferenceModel::calculateStatus() {
  if (!initialised_) return;
  ChassisSettings const s =
      chassisDecision(chassis, current ? std::optional(current->multiFan) : std::nullopt);
  if (s.recomputeAggregates) {
    cardChanged();
    supplyChanged();
  } else {
    lineCardWrapper = fabricCardWrapper = supplyWrapper = Light::off;
  }
  current = s;
}

void ReferenceModel::ledAdded(std::string const& led) {
  if (initialised_) entries.insert(led);
}

void ReferenceModel::ledRemoved(std::string const& led) {
  if (initialised_) entries.erase(led);
}

void ReferenceModel::ledsCleared() {
  if (initialised_) entries.clear();
}

// Single ports, supplies and cards are looked up in the maps at the time of the call. Diagnostics
// modes, tray membership, wrappers and chassis lights show only what the handlers last stored, so
// the matching handler must run first.
std::optional<Light> ReferenceModel::expectedEntry(std::string const& led) const {
  switch (deviceClass(led, cellId)) {
    case kEthernet: {
      PortFacts p;
      if (auto d = diagsMode.find(led); d != diagsMode.end()) p.diagsMode = d->second;
      auto config = configs.find(led);
      auto status = statuses.find(led);
      p.hasConfig = config != configs.end();
      p.hasStatus = status != statuses.end();
      // Only the value 1 counts as enabled.
      if (p.hasConfig) p.enabled = config->second == 1;
      if (p.hasStatus) {
        p.linkStatus = status->second.linkStatus;
        p.linkDownDark = status->second.linkDownDark;
      }
      return portDecision(p);
    }
    case kFan: {
      auto tray = trays.find(led);
      if (tray == trays.end()) return fanTrayDecision(std::nullopt);
      std::vector<std::string> names;
      for (auto const& [name, rec] : tray->second) names.push_back(name);
      std::vector<std::int32_t> hw;
      for (std::string const& name : collectionOrder(names)) {
        // The names come from this same map, so the lookup always succeeds, and fanChanged files
        // only non-null records.
        hw.push_back(tray->second.at(name)->hwStatus);
      }
      return fanTrayDecision(hw);
    }
    case kPowerSupply: {
      auto s = supplies.find(led);
      return supplyDecision(s == supplies.end() ? std::nullopt : std::optional(s->second));
    }
    case kCard: {
      auto c = cards.find(led);
      return cardDecision(c == cards.end() ? std::nullopt : std::optional(c->second.state));
    }
    case kStatus:
      // Until calculateStatus has run there are no chassis settings, so no light is expected.
      return current ? std::optional(current->status) : std::nullopt;
    case kActiveLocal:
      return current ? std::optional(current->local) : std::nullopt;
    case kActiveRemote:
      return current ? std::optional(current->remote) : std::nullopt;
    case kMultiFan:
      return current ? std::optional(current->multiFan) : std::nullopt;
    case kMultiLineCard:
      return lineCardWrapper;
    case kMultiFabricCard:
      return fabricCardWrapper;
    case kMultiPowerSupply:
      return supplyWrapper;
    default:
      // Never visited by a rescan: keeps the offLight it was created with.
      return Light::off;
  }
}

}  // namespace Lumivar::Model
