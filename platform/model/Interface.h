// Interface configuration and status of the Ethernet PHY interfaces, and their directories.
//
//   Qor::Ptr<Interface::EthPhyIntfStatus> st = new Interface::EthPhyIntfStatus(id);
//   statusDir->intfStatusIs(st);          // notifies onIntfStatus(id)
//   st->linkStatusIs(Interface::linkUp);  // notifies onLinkStatus()
//
// Every interface entity is named by its identifier's string form and keyed by its intfId, which
// the collections hold as that name.
#pragma once

#include "platform/model/Enums.h"
#include "platform/model/IntfId.h"
#include "platform/qor/Declare.h"

namespace Interface {

// An interface entity: anything that stands for one interface and knows its identifier.
class Intf : public Qor::Entity {
 public:
  explicit Intf(Vemo::IntfId const& id) : Entity(id.stringValue()) {}
  // An identifier is its interface's name, which the entity keeps once: made from it when asked.
  Vemo::IntfId intfId() const { return Vemo::IntfId(name()); }
};

class IntfConfig : public Intf {
 public:
#define INTF_CONFIG_ATTRS(A, R, V) \
  A(enabledStateLocal, EnabledStateLocal, EnabledState, enabledStateUnknown, 10)
  QOR_NOTIFYING(IntfConfig, Intf, INTF_CONFIG_ATTRS)
#undef INTF_CONFIG_ATTRS
  using Intf::Intf;
  // Whether the interface is configured up.
  bool enabled() const { return enabledStateLocal() == Interface::enabled; }
};

class EthIntfConfig : public IntfConfig {
 public:
#define ETH_INTF_CONFIG_ATTRS(A, R, V) A(mtu, Mtu, std::uint32_t, 1500, 20)
  QOR_NOTIFYING(EthIntfConfig, IntfConfig, ETH_INTF_CONFIG_ATTRS)
#undef ETH_INTF_CONFIG_ATTRS
  using IntfConfig::IntfConfig;
};

class EthPhyIntfConfig : public EthIntfConfig {
 public:
#define ETH_PHY_INTF_CONFIG_ATTRS(A, R, V) A(speedLocal, SpeedLocal, std::uint32_t, 0, 30)
  QOR_NOTIFYING(EthPhyIntfConfig, EthIntfConfig, ETH_PHY_INTF_CONFIG_ATTRS)
#undef ETH_PHY_INTF_CONFIG_ATTRS
  using EthIntfConfig::EthIntfConfig;
};

class AllEthPhyIntfConfigDir : public Qor::Entity {
 public:
#define ALL_ETH_PHY_INTF_CONFIG_DIR_ATTRS(A, R, V) \
  R(intfConfig, IntfConfig, Vemo::IntfId, EthPhyIntfConfig, name, 10)
  QOR_NOTIFYING(AllEthPhyIntfConfigDir, Qor::Entity, ALL_ETH_PHY_INTF_CONFIG_DIR_ATTRS)
#undef ALL_ETH_PHY_INTF_CONFIG_DIR_ATTRS
  using Entity::Entity;
};

class IntfStatus : public Intf {
 public:
#define INTF_STATUS_ATTRS(A, R, V) A(operStatus, OperStatus, std::int32_t, 0, 10)
  QOR_NOTIFYING(IntfStatus, Intf, INTF_STATUS_ATTRS)
#undef INTF_STATUS_ATTRS
  using Intf::Intf;
};

class EthIntfStatus : public IntfStatus {
 public:
#define ETH_INTF_STATUS_ATTRS(A, R, V) A(speed, Speed, std::uint32_t, 0, 20)
  QOR_NOTIFYING(EthIntfStatus, IntfStatus, ETH_INTF_STATUS_ATTRS)
#undef ETH_INTF_STATUS_ATTRS
  using IntfStatus::IntfStatus;
};

class EthPhyIntfStatus : public EthIntfStatus {
 public:
  // linkDownDark: show a down link dark instead of lit (the port's "dark when down" setting).
#define ETH_PHY_INTF_STATUS_ATTRS(A, R, V)               \
  A(linkStatus, LinkStatus, LinkStatus, linkUnknown, 30) \
  A(linkDownDark, LinkDownDark, std::uint8_t, 0, 31)
  QOR_NOTIFYING(EthPhyIntfStatus, EthIntfStatus, ETH_PHY_INTF_STATUS_ATTRS)
#undef ETH_PHY_INTF_STATUS_ATTRS
  using EthIntfStatus::EthIntfStatus;
};

class AllEthPhyIntfStatusDir : public Qor::Entity {
 public:
#define ALL_ETH_PHY_INTF_STATUS_DIR_ATTRS(A, R, V) \
  R(intfStatus, IntfStatus, Vemo::IntfId, EthPhyIntfStatus, name, 10)
  QOR_NOTIFYING(AllEthPhyIntfStatusDir, Qor::Entity, ALL_ETH_PHY_INTF_STATUS_DIR_ATTRS)
#undef ALL_ETH_PHY_INTF_STATUS_DIR_ATTRS
  using Entity::Entity;
};

}  // namespace Interface
