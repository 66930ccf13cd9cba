// The agent's own grouping of fans into trays.
//
//   Qor::Ptr<Lumivar::FanTrayDir> dir = new Lumivar::FanTrayDir("fanTrayDir");
//   dir->fanTrayIs("FanTray1")->fanStatusIs(fan);   // tray created on first use
//
// Lumivar::FanTrayDir holds trays by name and owns them (each tray's parent is the
// directory, recorded under the attribute fanTray). Lumivar::FanTray holds counted references
// to the read-only fan statuses entered under its name, keyed by fan name; it does not watch
// them. Both collections iterate in the framework's collection order.
#pragma once

#include <span>
#include <vector>

#include "platform/model/Cooling.h"
#include "platform/qor/Entity.h"
#include "platform/qor/HashMap.h"

namespace Lumivar {

class FanTray : public Qor::Entity, public Qor::HashMapLink {
 public:
  static constexpr Qor::AttributeId fanStatusAttrId = 258;

  // One fan of the tray.
  class QorFanStatus
      : public Qor::Slot<Qor::Name, Qor::Ptr<Environment::Cooling::FanStatus const>> {
   public:
    using Slot::Slot;
  };
  using FanStatusMap = Qor::HashMap<QorFanStatus, Qor::Name>;

  explicit FanTray(Qor::Name name) : Entity(std::move(name)) {}
  ~FanTray() override;

  // The registered type and the generic interface (schema/).
  class GenericIf_;
  static Qor::QorType* _fwkType();
  Qor::QorType* fwkType() const override;

  Qor::Name const& fwkKey() const { return name(); }

  Qor::Ptr<Environment::Cooling::FanStatus const> fanStatus(Qor::Name const& name) const;
  FanStatusMap const& fanStatusMap() const { return fanStatus_; }
  // The fans the collection holds, in its order: what a walk of it gives, gathered again only
  // after one of the mutators below changed it (every tray LED write reads them all).
  std::span<Environment::Cooling::FanStatus const* const> fans() const {
    if (!fansHold_) gatherFans();
    return fans_;
  }
  void fanStatusIs(Qor::Ptr<Environment::Cooling::FanStatus const> const& fan);
  Qor::Ptr<Environment::Cooling::FanStatus const> newFanStatus(
      Qor::Ptr<Environment::Cooling::FanStatus const> const& fan);
  Qor::Ptr<Environment::Cooling::FanStatus const> fanStatusDel(Qor::Name const& name);
  Qor::Ptr<Environment::Cooling::FanStatus const> fanStatusDel(
      FanStatusMap::ConstIterator const& it);
  void fanStatusDelAll();
  void fanStatusNotify(Qor::Name const&) {}

  void isNondestructingIs(bool b) override { Entity::isNondestructingIs(b); }
  Qor::String8 attributeString(Qor::AttributeId id) const override;

 private:
  void gatherFans() const;
  FanStatusMap fanStatus_;
  mutable std::vector<Environment::Cooling::FanStatus const*> fans_;
  mutable bool fansHold_ = false;
};

class FanTrayDir : public Qor::Entity {
 public:
  static constexpr Qor::AttributeId fanTrayAttrId = 258;
  using FanTrayMap = Qor::HashMap<FanTray, Qor::Name>;

  explicit FanTrayDir(Qor::Name name) : Entity(std::move(name)) {}
  ~FanTrayDir() override;

  // The registered type and the generic interface (schema/).
  class GenericIf_;
  static Qor::QorType* _fwkType();
  Qor::QorType* fwkType() const override;

  // The tray named `name`, created when there is none; never null.
  Qor::Ptr<FanTray> fanTrayIs(Qor::Name const& name);
  Qor::Ptr<FanTray> newFanTray(Qor::Name const& name);
  // Lookup only.
  Qor::Ptr<FanTray> fanTray(Qor::Name const& name) const;
  FanTrayMap const& fanTrayMap() const { return fanTray_; }
  Qor::Ptr<FanTray> fanTrayDel(Qor::Name const& name);
  Qor::Ptr<FanTray> fanTrayDel(FanTrayMap::ConstIterator const& it);
  void fanTrayDelAll();
  void fanTrayNotify(Qor::Name const&) {}

  void isNondestructingIs(bool b) override { Entity::isNondestructingIs(b); }
  Qor::String8 attributeString(Qor::AttributeId id) const override;

 private:
  FanTrayMap fanTray_;
};

}  // namespace Lumivar
