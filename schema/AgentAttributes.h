// The agent's fourteen own attributes, listed once, in declaration order.
//
// The agent's members, accessors, setters, attribute identifiers and attributeString, the
// schema's rows of the inputs and the agent's generic access are made from these rows; the
// state machine's inputs name the attribute each of them is wired from
// (policy/PolicyStateMachineInputs.h).
//
//   #define NAME(name, ...) case name##AttrId: return #name;
//   LUMIVAR_AGENT_ATTRIBUTES(NAME, NAME)
//
// LUMIVAR_AGENT_ATTRIBUTES(INPUT, OWNED):
//   INPUT(name, Cap, T, schemaType, id)  a counted pointer to what the state database holds,
//                                        set with a plain setter (null allowed)
//   OWNED(name, Cap, T, schemaType, id)  an object the agent builds and owns, with its own
//                                        instantiating setter and deleter
#pragma once

#define LUMIVAR_AGENT_ATTRIBUTES(INPUT, OWNED)                                                   \
  INPUT(ledConfig, LedConfig, Led::Config, "Led::Config", 514)                                   \
  INPUT(ledSystemSet, LedSystemSet, Led::Set, "Led::Set", 515)                                   \
  INPUT(ledBeaconSet, LedBeaconSet, Led::Set, "Led::Set", 516)                                   \
  INPUT(ledHwConfig, LedHwConfig, Hardware::Led::LedSystemConfigDir,                             \
        "Hardware::Led::LedSystemConfigDir", 517)                                                \
  INPUT(fanStatus, FanStatus, Environment::Cooling::Status, "Environment::Cooling::Status", 518) \
  INPUT(portConfig, PortConfig, Interface::AllEthPhyIntfConfigDir,                               \
        "Interface::AllEthPhyIntfConfigDir", 519)                                                \
  INPUT(portStatus, PortStatus, Interface::AllEthPhyIntfStatusDir,                               \
        "Interface::AllEthPhyIntfStatusDir", 520)                                                \
  INPUT(powerStatus, PowerStatus, Environment::Power::Status, "Environment::Power::Status", 521) \
  INPUT(cardStatus, CardStatus, Hardware::Card::Status, "Hardware::Card::Status", 522)           \
  INPUT(thermostatStatus, ThermostatStatus, Environment::Thermostat::Status const,               \
        "Environment::Thermostat::Status", 523)                                                  \
  OWNED(fanTrayDir, FanTrayDir, Lumivar::FanTrayDir, "Lumivar::FanTrayDir", 524)                 \
  INPUT(phyStatusDir, PhyStatusDir, Hardware::Phy::StatusPtrDir const,                           \
        "Hardware::Phy::StatusPtrDir", 525)                                                      \
  INPUT(supervisorRedundancyStatus, SupervisorRedundancyStatus,                                  \
        Redundancy::RedundancyStatus const, "Redundancy::RedundancyStatus", 526)                 \
  OWNED(policyStateMachine, PolicyStateMachine, Lumivar::PolicyStateMachine,                     \
        "Lumivar::PolicyStateMachine", 527)
