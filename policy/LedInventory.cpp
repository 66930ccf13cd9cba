#include "policy/LumivarTrace.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar {

// What the walk that reaches an LED has just found, so that the visit need not find it again.
// Each fact holds only while what it was read from is unchanged: a trace's sink, a notifiee of
// a write or a plugin runs code of its own, which may change the inventory, the "system" set or
// the cell identity. A collection's version steps on every insertion, replacement and deletion,
// whoever makes it and whether or not anyone hears it: the same collection at the same version
// holds the same entries (an entry's value is read when it is used).
// - `slot`: the walked inventory's entry of the LED, while that inventory is still the input
//   and its collection is at `inventoryVersion`;
// - `device`, when `classKnown`: the LED's class; the Active classes also depend on the cell
//   identity, so the visit classifies those again;
// - `inSet`: the walk is over the "system" set, which holds the LED while at `setVersion` (the
//   state machine keeps one set for its whole life, so the version alone decides).
struct PolicyStateMachine::LedVisit {
  Hardware::Led::LedSystemConfigDir const* inventory = nullptr;
  Hardware::Led::LedSystemConfigDir::LedsMap::ConstEntryRef slot;
  std::uint64_t inventoryVersion = 0;
  bool classKnown = false;
  std::uint16_t device = 0;
  bool inSet = false;
  std::uint64_t setVersion = 0;
  // The class index's entry of the LED, which keeps its entry in the set between rescans.
  LedClassIndex::Entry const* indexed = nullptr;
};

// Inlined into each walk, so that what the walk knows (and what it never knows) is constant there.
[[gnu::always_inline]] inline void PolicyStateMachine::handleLedHwConfig(Qor::Name const& name,
                                                                         LedVisit const& known) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleLedHwConfig " << name);
  // Without an inventory (or a set to write) there is nothing to bring in line.
  Hardware::Led::LedSystemConfigDir const* inventory = ledHwConfigs_.notifierPtr();
  if (!inventory || !ledSet_) return;
  // An inventory entry that holds no LED counts as absent.
  auto slot = known.slot && known.inventory == inventory &&
                      known.inventoryVersion == inventory->ledsMap().version()
                  ? known.slot
                  : inventory->ledsMap().find(name);
  if (!slot || !slot->value()) {
    LUMIVAR_TRACE(9, "handleLedHwConfig deleted led: " << name);
    ledSet_->ledDel(name);
    return;
  }
  LUMIVAR_TRACE(9, "handleLedHwConfig added led: " << name);
  // The per-class handlers write only existing entries; an existing one keeps its setting.
  // One found here is handed to the handlers that take it; those that trace before they write
  // look it up again while a trace's sink may run.
  std::uint64_t const setVersion = ledSet_->ledMap().version();
  bool const held = known.inSet && known.setVersion == setVersion;
  LedEntry const* entry = nullptr;
  if (!held) {
    if (known.indexed) entry = known.indexed->setEntry(setVersion);
    if (!entry) {
      entry = ledSet_->ledEntry(name);
      if (known.indexed) known.indexed->setEntryIs(entry, setVersion);
    }
    if (!entry) ledSet_->ledIsNew(name, offLight);
  }
  std::uint16_t device = known.device;
  if (!known.classKnown || (device & (devActiveLocal | devActiveRemote)) != 0)
    device = ledToDevice(name);
  switch (device) {
    case devEthernet:
      [[likely]] handlePortLed(name);
      break;
    case devFan:
      handleFanTrayLed(name);
      break;
    case devPowerSupply:
      handlePowerLed(name);
      break;
    case devStatus:
      handleStatusLed(name, entry);
      break;
    case devActiveLocal:
      handleLocalSupeLed(name, entry);
      break;
    case devActiveRemote:
      handleRemoteSupeLed(name, entry);
      break;
    case devCard:
      handleCardLed(name);
      break;
    case devMultiFan:
      handleMultiFanLed(name, entry);
      break;
    case devMultiLineCard:
      handleMultiLineCardLed(name, entry);
      break;
    case devMultiFabricCard:
      handleMultiFabricCardLed(name, entry);
      break;
    case devMultiPowerSupply:
      handleMultiPowerSupplyLed(name, entry);
      break;
    default:
      LUMIVAR_TRACE(0, "LED " << name << " has unsupported type " << device);
      break;
  }
}

void PolicyStateMachine::handleLedHwConfig(Qor::Name const& name) {
  handleLedHwConfig(name, LedVisit{});
}

// The walks are flattened, as the port handlers are: the look-ups, the counts and the set's
// insertion stay inline whatever else the headers bring into this unit.
[[gnu::flatten]] void PolicyStateMachine::handleLedHwConfig() {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleLedHwConfig");
  if (!ledHwConfigs_.notifierPtr() || !ledSet_) return;
  // Starts from the set, so entries whose LED has left the inventory are found and deleted;
  // the iterator survives the handlers adding and deleting entries behind it.
  for (auto it = ledSet_->ledMap().begin(); it; ++it) {
    Qor::Name const name = it->fwkKey();  // the set keys by String8, the handlers by Name
    LedVisit known;
    known.inSet = true;
    known.setVersion = ledSet_->ledMap().version();
    handleLedHwConfig(name, known);
  }
}

[[gnu::flatten]] void PolicyStateMachine::doRescanLeds(std::uint16_t devType) {
  LUMIVAR_TRACE(9, "doRescanLeds " << devType);
  Hardware::Led::LedSystemConfigDir const* inventory = ledHwConfigs_.notifierPtr();
  if (!inventory || devType == 0) return;
  // The iterator keeps its entry (and so its key) alive while the handlers change the
  // inventory; `keep` keeps the inventory itself should the input be replaced behind it.
  Qor::Ptr<Hardware::Led::LedSystemConfigDir const> keep = inventory;
  if (LedClassIndex::indexes(devType)) {
    // One class: its LEDs alone, in the inventory's order. After each visit the index is
    // brought in line with the walked inventory, so the walk goes on as the inventory's own
    // would: at the first LED of the class after the one just visited.
    ledClassIndex_.sync(*inventory);
    // An index in line with the inventory and the cell holds each LED under its class, with
    // the LED's inventory entry.
    LedVisit known;
    known.inventory = inventory;
    known.classKnown = true;
    known.device = devType;
    for (auto it = ledClassIndex_.leds(devType).begin(); it; ++it) {
      known.indexed = it.ptr();
      known.slot = it->inventoryEntry();
      known.inventoryVersion = inventory->ledsMap().version();
      handleLedHwConfig(it->fwkKey(), known);
      ledClassIndex_.sync(*inventory);
    }
    return;
  }
  for (auto it = inventory->ledsMap().begin(); it; ++it) {
    Qor::Name const& name = it->fwkKey();
    std::uint16_t const device = ledToDevice(name);
    if (!(device & devType)) continue;
    LedVisit known;
    known.inventory = inventory;
    known.slot = it.ptr();
    known.inventoryVersion = inventory->ledsMap().version();
    known.classKnown = true;
    known.device = device;
    handleLedHwConfig(name, known);
  }
}

}  // namespace Lumivar
