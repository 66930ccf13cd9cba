#include <gtest/gtest.h>

#include "platform/host/Cell.h"
#include "policy/LumivarUtils.h"

namespace {

using namespace Lumivar;

TEST(LedToDevice, ClassifiesByTheFirstMatchingPrefix) {
  struct Case {
    char const* name;
    std::uint16_t device;
  };
  Case const cases[] = {
      {"Ethernet1", devEthernet},
      {"Ethernet3/1/2", devEthernet},
      {"Ethernet", devEthernet},  // a name equal to its prefix matches it
      {"ethernet1", 0},           // case-sensitive
      {"Ether", 0},
      {"Fan1", devFan},
      {"FanTray1", devFan},
      {"Fan", devFan},
      {"PowerSupply2", devPowerSupply},
      {"PowerSupply", devPowerSupply},
      {"Power1", 0},
      {"Status1", devStatus},
      {"Status", devStatus},
      {"Linecard3", devCard},
      {"Linecard", devCard},
      {"Fabric3", devCard},
      {"Fabric", devCard},
      {"MultiFan", devMultiFan},
      {"MultiFanTray", devMultiFan},
      {"MultiLineCard", devMultiLineCard},
      {"MultiLineCard1", devMultiLineCard},
      {"MultiFabricCard", devMultiFabricCard},
      {"MultiPowerSupply", devMultiPowerSupply},
      {"MultiPowerSupply1", devMultiPowerSupply},
      {"Multi", 0},
      {"MultiCard", 0},
      {"Fa", 0},  // shares its first letter with two prefixes, matches neither
      {"Fabri", 0},
      {"Act", 0},
      {"M", 0},
      {"Beacon", 0},
      {"", 0},
      // A name that holds another class's prefix after its own is decided by its own; one
      // that holds a prefix anywhere but at its start matches none.
      {"FanEthernet1", devFan},
      {"EthernetFan1", devEthernet},
      {"StatusActive1", devStatus},
      {"ActiveEthernet1", devActiveRemote},
      {"LinecardFabric1", devCard},
      {"PowerSupplyMultiFan", devPowerSupply},
      {"MultiFanLineCard", devMultiFan},
      {"MultiLineCardFan", devMultiLineCard},
      {"XEthernet1", 0},
      {" Status1", 0},
      // One character short of a prefix, or off in its last one.
      {"Etherne", 0},
      {"Ethernex1", 0},
      {"PowerSuppl", 0},
      {"MultiFa", 0},
      {"MultiFabric", 0},
      {"MultiPowerSuppl", 0},
  };
  Cell::cellIdIs(1);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ledToDevice(c.name), c.device);
  }
}

TEST(LedToDevice, ActiveIsLocalOnlyForThisCellsIdentifierInDecimal) {
  struct Case {
    std::uint16_t cell;
    char const* name;
    std::uint16_t device;
  };
  Case const cases[] = {
      {1, "Active1", devActiveLocal},         {1, "Active2", devActiveRemote},
      {1, "Active", devActiveRemote},         {1, "Active01", devActiveRemote},
      {1, "Active10", devActiveRemote},       {1, "Active1x", devActiveRemote},
      {12, "Active12", devActiveLocal},       {12, "Active1", devActiveRemote},
      {0, "Active0", devActiveLocal},         {0, "Active", devActiveRemote},
      {65535, "Active65535", devActiveLocal},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell) + " " + c.name);
    Cell::cellIdIs(c.cell);
    EXPECT_EQ(ledToDevice(c.name), c.device);
  }
  Cell::cellIdIs(1);
}

// The numbers are part of the interface: callers pass masks of them.
TEST(LedToDevice, ClassNumbers) {
  EXPECT_EQ(devEthernet, 1);
  EXPECT_EQ(devFan, 2);
  EXPECT_EQ(devPowerSupply, 4);
  EXPECT_EQ(devStatus, 8);
  EXPECT_EQ(devActiveLocal, 16);
  EXPECT_EQ(devMultiFan, 32);
  EXPECT_EQ(devCard, 64);
  EXPECT_EQ(devMultiLineCard, 128);
  EXPECT_EQ(devMultiFabricCard, 256);
  EXPECT_EQ(devMultiPowerSupply, 512);
  EXPECT_EQ(devActiveRemote, 1024);
  EXPECT_EQ(devAll, 0xffff);
}

}  // namespace
