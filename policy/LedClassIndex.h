// Lumivar::LedClassIndex: the LEDs of the hardware inventory by device class, each class in
// the inventory's own iteration order, so that a rescan of one class visits what a walk of the
// whole inventory filtered by that class would visit, in the same order, at the cost of the
// class alone.
//
//   index.sync(*inventory);                       // in line with the inventory (rebuilds if not)
//   for (auto it = index.leds(devStatus).begin(); it; ++it) {
//     visit(it->fwkKey());
//     index.sync(*inventory);                     // follows what the visit changed, in place
//   }
//
// Contract:
// - Every class but devEthernet is indexed (`indexes(c)`): the port LEDs are the bulk of an
//   inventory, so walking their class is walking the inventory, and leaving them out saves an
//   entry per port. LEDs of class 0 are never indexed.
// - Each class is a Qor::HashMap keyed by LED name, so it iterates in the inventory's order
//   (ascending bit-reversed hash, then name) and its iterators resume after their position when
//   the class changes under them, as the inventory's do.
// - `ledChanged(inventory, name)` follows one change of the inventory (the LED added, removed
//   or replaced) when it is the only change since the index last agreed with that inventory;
//   anything else (a change it was not told of, another inventory, another cell identity, on
//   which the Active classes depend) makes `sync` rebuild, in place, at its next call. Its
//   caller vouches that `name` is the LED the change was made to: only the inventory's own
//   notification of that name can, so a visit of an LED for another reason must not call it.
// - Each entry knows the LED's entry in the inventory, valid while the inventory's collection
//   is at the version the index last agreed with, so that a rescan need not look it up. It may
//   also keep the LED's entry in the one LED set its owner writes, with that set's version (a
//   set's version steps on every insertion and deletion, so the same set at the same version
//   holds the same entries).
// - The index keeps the inventory it mirrors alive until it mirrors another one or is cleared.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "platform/host/Cell.h"
#include "platform/model/Led.h"
#include "platform/model/LedHardware.h"
#include "platform/qor/Entity.h"
#include "platform/qor/HashMap.h"
#include "policy/LumivarUtils.h"

namespace Lumivar {

class LedClassIndex {
 public:
  using Inventory = Hardware::Led::LedSystemConfigDir;

  using InventoryEntry = Inventory::LedsMap::ConstEntryRef;
  using SetEntry = Led::Set::LedMap::EntryType;

  // One LED of a class, by name, with its entry in the inventory.
  class Entry : public Qor::PtrInterface, public Qor::HashMapLink {
   public:
    Entry(Qor::Name name, InventoryEntry at) : name_(std::move(name)), at_(at) {}
    Qor::Name const& fwkKey() const { return name_; }
    // The inventory's entry of this LED: valid while the index agrees with the inventory
    // (until anything changes the inventory's collection after a sync or a change followed).
    InventoryEntry const& inventoryEntry() const { return at_; }
    // The LED's entry in an LED set as a visit last found it (null: none), while that set is
    // at `version`, or null. A rescan keeps it, for one set only, through a const walk.
    SetEntry const* setEntry(std::uint64_t version) const {
      return version == setVersion_ ? setEntry_ : nullptr;
    }
    void setEntryIs(SetEntry const* entry, std::uint64_t version) const {
      setEntry_ = entry;
      setVersion_ = version;
    }

   private:
    friend class LedClassIndex;
    Qor::Name name_;
    InventoryEntry at_;
    mutable SetEntry const* setEntry_ = nullptr;
    mutable std::uint64_t setVersion_ = 0;
  };
  using ClassMap = Qor::HashMap<Entry, Qor::Name>;

  // Whether `devClass` (one class bit) has a map of its own here. One bit set, tested without
  // a population count (a library call on a baseline target).
  static bool indexes(std::uint16_t devClass) {
    return devClass != 0 && (devClass & (devClass - 1)) == 0 && devClass != devEthernet &&
           devClass <= (1u << (kClasses - 1));
  }

  // Rebuilds the index from `inventory` unless it already agrees with it. Inline: a rescan
  // asks after every visit, and almost always nothing has changed.
  void sync(Inventory const& inventory) {
    if (stale_ || source_.ptr() != &inventory || version_ != inventory.ledsMap().version() ||
        cellId_ != Cell::cellId()) {
      rebuild(inventory);
    }
  }
  // Follows the change of `name` in `inventory`, or leaves the rebuild to `sync`.
  void ledChanged(Inventory const& inventory, Qor::Name const& name);
  // Forgets everything, the mirrored inventory included.
  void clear();

  // The LEDs of an indexed class, as of the last sync or change followed; empty for a class
  // that is not indexed.
  ClassMap const& leds(std::uint16_t devClass) const {
    return indexes(devClass) ? classes_[static_cast<std::size_t>(std::countr_zero(devClass))]
                             : none();
  }

 private:
  static constexpr std::size_t kClasses = 11;  // devEthernet (1) to devActiveRemote (1024)
  static ClassMap const& none();
  void rebuild(Inventory const& inventory);
  void follow(Inventory const& inventory, Qor::Name const& name);
  ClassMap& classMap(std::uint16_t devClass);

  Qor::Ptr<Inventory const> source_;
  std::uint64_t version_ = 0;  // the inventory's version the index agrees with
  std::uint16_t cellId_ = 0;
  bool stale_ = true;
  std::array<ClassMap, kClasses> classes_;
};

}  // namespace Lumivar
