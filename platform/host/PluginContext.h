// Led::PluginContext: what an LED plugin is given when it is loaded.
//
//   Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;   // empty
//   context->entityManagerIs(em);
//   context->ledSetIs(systemSet);
//   context->hwCellDirIs(Qor::ptrCast<Qor::Dir>(em->getEntity("hardware/cell")));
//   context->ledConfigIs(ledConfig);
//   context->cellIdIs(Cell::cellId());
//
// A counted object holding counted pointers: it keeps what it points at alive as long as the
// loader or a plugin holds it. Every field may be null (cellId 0) until it is set.
#pragma once

#include <cstdint>

#include "platform/kelm/EntityManager.h"
#include "platform/model/Led.h"
#include "platform/qor/Entity.h"

namespace Led {

class PluginContext : public Qor::PtrInterface {
 public:
  PluginContext() = default;

  Qor::Ptr<Kelm::EntityManager> const& entityManager() const { return entityManager_; }
  void entityManagerIs(Qor::Ptr<Kelm::EntityManager> em) { entityManager_ = std::move(em); }

  // The LED set the plugin writes into (the agent's "system" set).
  Qor::Ptr<Led::Set> const& ledSet() const { return ledSet_; }
  void ledSetIs(Qor::Ptr<Led::Set> set) { ledSet_ = std::move(set); }

  // This cell's hardware directory.
  Qor::Ptr<Qor::Dir> const& hwCellDir() const { return hwCellDir_; }
  void hwCellDirIs(Qor::Ptr<Qor::Dir> dir) { hwCellDir_ = std::move(dir); }

  Qor::Ptr<Led::Config> const& ledConfig() const { return ledConfig_; }
  void ledConfigIs(Qor::Ptr<Led::Config> config) { ledConfig_ = std::move(config); }

  std::uint16_t cellId() const { return cellId_; }
  void cellIdIs(std::uint16_t id) { cellId_ = id; }

 private:
  Qor::Ptr<Kelm::EntityManager> entityManager_;
  Qor::Ptr<Led::Set> ledSet_;
  Qor::Ptr<Qor::Dir> hwCellDir_;
  Qor::Ptr<Led::Config> ledConfig_;
  std::uint16_t cellId_ = 0;
};

}  // namespace Led
