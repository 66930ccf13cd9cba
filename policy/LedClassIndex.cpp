#include "policy/LedClassIndex.h"

#include <bit>

#include "platform/host/Cell.h"
#include "policy/LumivarUtils.h"

namespace Lumivar {

LedClassIndex::ClassMap& LedClassIndex::classMap(std::uint16_t devClass) {
  return classes_[static_cast<std::size_t>(std::countr_zero(devClass))];
}

LedClassIndex::ClassMap const& LedClassIndex::none() {
  static ClassMap const empty;
  return empty;
}

void LedClassIndex::ledChanged(Inventory const& inventory, Qor::Name const& name) {
  if (stale_ || source_.ptr() != &inventory) return;
  std::uint64_t const version = inventory.ledsMap().version();
  if (version == version_) return;
  // Exactly one change since the index agreed: the one this notification tells of.
  if (version != version_ + 1 || cellId_ != Cell::cellId()) {
    stale_ = true;
    return;
  }
  version_ = version;
  follow(inventory, name);
}

void LedClassIndex::clear() {
  for (auto& m : classes_) m.clear();
  source_ = nullptr;
  stale_ = true;
}

// In place, so that an iterator walking a class resumes after its position.
void LedClassIndex::rebuild(Inventory const& inventory) {
  for (auto& m : classes_) m.clear();
  // Nothing here changes the inventory, so the walk needs no iterator that survives changes.
  inventory.ledsMap().forEach([&](auto const& led) {
    std::uint16_t const device = ledToDevice(led.fwkKey());
    if (indexes(device)) classMap(device).insert(new Entry(led.fwkKey(), led));
  });
  source_ = &inventory;
  version_ = inventory.ledsMap().version();
  cellId_ = Cell::cellId();
  stale_ = false;
}

// An entry whose value is null still counts: the inventory's own walk visits it too.
void LedClassIndex::follow(Inventory const& inventory, Qor::Name const& name) {
  std::uint16_t const device = ledToDevice(name);
  if (!indexes(device)) return;
  ClassMap& m = classMap(device);
  if (InventoryEntry const at = inventory.ledsMap().find(name)) {
    // A replaced entry keeps its place in the class: the key, and so the order, is the same.
    if (Entry* e = m.find(name)) {
      e->at_ = at;
    } else {
      m.insert(new Entry(name, at));
    }
  } else {
    m.erase(name);
  }
}

}  // namespace Lumivar
