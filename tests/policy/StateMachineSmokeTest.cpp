/*
 * Starts a state machine on a chassis with one port and one power supply and checks that it
 * mirrors both.
 */
#include <gtest/gtest.h>

#include "tests/support/Chassis.h"

TEST(StateMachineSmoke, BuildsAndInitialises) {
  Lumivar::Test::Chassis c;
  c.port("Ethernet1", true, Interface::linkUp);
  c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.start();
  EXPECT_TRUE(c.sm->initialised());
  EXPECT_TRUE(c.sm->portStatus(Vemo::IntfId("Ethernet1")));
  EXPECT_TRUE(c.sm->powerStatus("PowerSupply1"));
}
