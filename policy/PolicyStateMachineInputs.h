// The policy state machine's inputs, reactor collections and aggregate LEDs, each listed once.
//
// Everything that walks them is made from the rows below: the constructor and
// PolicyStateMachineIs, the members and generated operations, the construction and switching
// order, the type schema's rows and constructor arguments, generic access and the agent's
// wiring; the schema registers the rows by their identifiers. Adding an input is one row here,
// its reactor and handlers, and the row of the agent's attribute it is wired from
// (schema/AgentAttributes.h).
//
//   PolicyStateMachine(LUMIVAR_POLICY_INPUT_PARAMS);   // the twelve parameters, in order
//   #define ROW(name, Cap, ...) case A::k##Cap.id: return read(sm.name());
//   LUMIVAR_POLICY_INPUTS(ROW, ROW)
//
// LUMIVAR_POLICY_INPUTS(PLAIN, WATCHED), in constructor order:
//   PLAIN(name, Cap, T, schemaType, id, agentAttr)       held as Qor::Ptr<T>, no reactor
//   WATCHED(name, Cap, T, R, schemaType, id, agentAttr)  held through reactor R, whose
//                                                        Watched type is T
// T is the type the state machine holds (const where it only reads); schemaType the type name
// the schema registers and id its attribute identifier; agentAttr the agent's attribute that
// the agent passes in.
//
// LUMIVAR_POLICY_AGGREGATES(X), the aggregate LEDs in switching order (line card, fabric card,
// power supply):
//   X(led, LedCap, R, ledId, state, StateCap, StateType, stateSchemaType, stateId)
// the light-setting wrapper `led` held through reactor R, and the summary `state` beside it.
//
// LUMIVAR_POLICY_COLLECTIONS(X), in switching order (also the order construction mirrors them):
//   X(name, Cap, R, Key, schemaType, keyName, keyType, id, input, DirR, platformMap)
// the keyed collection of entry reactors R that the reactor DirR of the input `input` mirrors
// from the input's `platformMap`.
#pragma once

#define LUMIVAR_POLICY_INPUTS(PLAIN, WATCHED)                                                      \
  PLAIN(ledSet, LedSet, Led::Set, "Led::Set", 130, ledSystemSet)                                   \
  WATCHED(portConfigDir, PortConfigDir, Interface::AllEthPhyIntfConfigDir const, QorPortConfigDir, \
          "Interface::AllEthPhyIntfConfigDir", 131, portConfig)                                    \
  WATCHED(portStatusDir, PortStatusDir, Interface::AllEthPhyIntfStatusDir const, QorPortStatusDir, \
          "Interface::AllEthPhyIntfStatusDir", 132, portStatus)                                    \
  WATCHED(fanStatusDir, FanStatusDir, Environment::Cooling::Status const, QorFanStatusDir,         \
          "Environment::Cooling::Status", 133, fanStatus)                                          \
  WATCHED(powerStatusDir, PowerStatusDir, Environment::Power::Status const, QorPowerStatusDir,     \
          "Environment::Power::Status", 134, powerStatus)                                          \
  WATCHED(thermostatStatus, ThermostatStatus, Environment::Thermostat::Status const,               \
          QorThermostatStatus, "Environment::Thermostat::Status", 135, thermostatStatus)           \
  WATCHED(ledConfig, LedConfig, Led::Config const, QorLedConfig, "Led::Config", 136, ledConfig)    \
  WATCHED(supervisorRedundancyStatus, SupervisorRedundancyStatus,                                  \
          Redundancy::RedundancyStatus const, QorSupervisorRedundancyStatus,                       \
          "Redundancy::RedundancyStatus", 137, supervisorRedundancyStatus)                         \
  WATCHED(ledHwConfigs, LedHwConfigs, Hardware::Led::LedSystemConfigDir, QorLedHwConfigs,          \
          "Hardware::Led::LedSystemConfigDir", 138, ledHwConfig)                                   \
  WATCHED(cardStatusDir, CardStatusDir, Hardware::Card::Status const, QorCardStatusDir,            \
          "Hardware::Card::Status", 139, cardStatus)                                               \
  WATCHED(phyStatusDir, PhyStatusDir, Hardware::Phy::StatusPtrDir const, QorPhyStatusDir,          \
          "Hardware::Phy::StatusPtrDir", 140, phyStatusDir)                                        \
  PLAIN(fanTrayDir, FanTrayDir, Lumivar::FanTrayDir, "Lumivar::FanTrayDir", 148, fanTrayDir)

#define LUMIVAR_POLICY_COLLECTIONS(X)                                                             \
  X(phyStatus, PhyStatus, QorPhyStatus, Qor::Name, "Hardware::Phy::PhyStatus", "name",            \
    "Qor::Name", 151, phyStatusDir, QorPhyStatusDir, statusMap)                                   \
  X(portConfig, PortConfig, QorPortConfig, Vemo::IntfId, "Interface::EthPhyIntfConfig", "intfId", \
    "Vemo::IntfId", 152, portConfigDir, QorPortConfigDir, intfConfigMap)                          \
  X(portStatus, PortStatus, QorPortStatus, Vemo::IntfId, "Interface::EthPhyIntfStatus", "intfId", \
    "Vemo::IntfId", 153, portStatusDir, QorPortStatusDir, intfStatusMap)                          \
  X(fanStatus, FanStatus, QorFanStatus, Qor::Name, "Environment::Cooling::FanStatus", "name",     \
    "Qor::Name", 154, fanStatusDir, QorFanStatusDir, fanMap)                                      \
  X(powerStatus, PowerStatus, QorPowerStatus, Qor::Name, "Environment::Power::SupplyStatus",      \
    "name", "Qor::Name", 155, powerStatusDir, QorPowerStatusDir, powerSupplyMap)                  \
  X(cardStatus, CardStatus, QorCardStatus, Qor::Name, "Hardware::Card::CardStatus", "name",       \
    "Qor::Name", 157, cardStatusDir, QorCardStatusDir, cardStatusMap)                             \
  X(ledSet2, LedSet2, QorLedSet2, Qor::Name, "Led::Set", "name", "Qor::Name", 159, ledConfig,     \
    QorLedConfig, ledSetMap)

#define LUMIVAR_POLICY_AGGREGATES(X)                                                              \
  X(multiLineCardLed, MultiLineCardLed, QorMultiLineCardLed, 170, multiLineCardState,             \
    MultiLineCardState, Hardware::Card::CardStatus::CardState,                                    \
    "Hardware::Card::CardStatus::CardState", 172)                                                 \
  X(multiFabricCardLed, MultiFabricCardLed, QorMultiFabricCardLed, 175, multiFabricCardState,     \
    MultiFabricCardState, Hardware::Card::CardStatus::CardState,                                  \
    "Hardware::Card::CardStatus::CardState", 177)                                                 \
  X(multiPowerSupplyLed, MultiPowerSupplyLed, QorMultiPowerSupplyLed, 180, multiPowerSupplyState, \
    MultiPowerSupplyState, Environment::Power::SupplyStatus::State,                               \
    "Environment::Power::SupplyStatus::State", 182)

// The rows expanded as a comma-separated list: each row's macro yields ", item", and the
// first comma goes.
#define LUMIVAR_COMMA_LIST(...) LUMIVAR_COMMA_LIST_DROP_(__VA_ARGS__)
#define LUMIVAR_COMMA_LIST_DROP_(first, ...) __VA_ARGS__

// Row macros that several users share.
#define LUMIVAR_INPUT_PARAM_(name, Cap, T, ...) , Qor::Ptr<T> const& name
#define LUMIVAR_INPUT_ARG_(name, ...) , name
#define LUMIVAR_INPUT_TYPE_(name, Cap, T, ...) , Qor::Ptr<T>

// The twelve inputs as parameters (each a Qor::Ptr const reference of its type), as
// arguments (by their names), and as types.
#define LUMIVAR_POLICY_INPUT_PARAMS \
  LUMIVAR_COMMA_LIST(LUMIVAR_POLICY_INPUTS(LUMIVAR_INPUT_PARAM_, LUMIVAR_INPUT_PARAM_))
#define LUMIVAR_POLICY_INPUT_ARGS \
  LUMIVAR_COMMA_LIST(LUMIVAR_POLICY_INPUTS(LUMIVAR_INPUT_ARG_, LUMIVAR_INPUT_ARG_))
#define LUMIVAR_POLICY_INPUT_TYPES \
  LUMIVAR_COMMA_LIST(LUMIVAR_POLICY_INPUTS(LUMIVAR_INPUT_TYPE_, LUMIVAR_INPUT_TYPE_))
