/*
 * Files one entry in each of three model collections and looks two of them up again.
 */
#include <gtest/gtest.h>

#include "platform/model/Model.h"

TEST(ModelSmoke, Compiles) {
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> dir = new Interface::AllEthPhyIntfStatusDir("all");
  Qor::Ptr<Interface::EthPhyIntfStatus> st = new Interface::EthPhyIntfStatus(Vemo::IntfId("Ethernet1"));
  dir->intfStatusIs(st);
  // The key is built afresh, so it must match by value, yet yield the very same object.
  EXPECT_EQ(dir->intfStatus(Vemo::IntfId("Ethernet1")), st);
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> leds = new Hardware::Led::LedSystemConfigDir("c");
  leds->ledsIs(new Hardware::Led::LedConfig("Status1"));
  Qor::Ptr<Led::Set> set = new Led::Set("system");
  // A default setting still makes an entry.
  set->ledIs("Status1", Led::LightSetting{});
  EXPECT_TRUE(set->ledHas("Status1"));
}
