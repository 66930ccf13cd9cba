// The agent's fourteen own attributes, listed once, in declaration order.
//
// The agent's members, accessors, setters, attribute identifiers and attributeString, the
// schema's rows of the inputs and the agent's generic access are made from these rows; the
// state machine's inputs name the attribute each of them is wired from
// (policy/PolicyStateMachineInputs.h). An input's row also says where the input comes from at
// mount completion, and its places in the three orders the agent keeps: the mounts it
// requests, the fetching and the check that nothing required is missing (agent/Agent.cpp
// makes all three from the rows).
//
//   #define NAME(name, ...) case name##AttrId: return #name;
//   LUMIVAR_AGENT_ATTRIBUTES(NAME, NAME)
//
// LUMIVAR_AGENT_ATTRIBUTES(INPUT, OWNED):
//   INPUT(name, Cap, T, schemaType, id, from, fetchAt, requiredAt)
//       a counted pointer to what the state database holds, set with a plain setter (null
//       allowed). `from` is where it comes from: mount(rank, path, mode) is the entity mounted
//       at `path` with `mode`, as the rank-th mount request, its type name `schemaType`;
//       ledConfigSet(name) is the set `name` of ledConfig (so it must be fetched after
//       ledConfig); hostRedundancyStatus() the host base's redundancy status. fetch(rank) is
//       its place in the fetch order, required(rank) its place in the check, or notRequired.
//   OWNED(name, Cap, T, schemaType, id)
//       an object the agent builds and owns, with its own instantiating setter and deleter
//
// Every order counts from 1 without a gap or a repeat (the build refuses anything else). The
// mount order also holds three mounts that are no input (agent/Agent.cpp): 3, 5 and 11.
#pragma once

#define LUMIVAR_AGENT_ATTRIBUTES(INPUT, OWNED)                                                    \
  INPUT(ledConfig, LedConfig, Led::Config, "Led::Config", 514, mount(1, "led/config", "w"),       \
        fetch(1), required(7))                                                                    \
  INPUT(ledSystemSet, LedSystemSet, Led::Set, "Led::Set", 515, ledConfigSet("system"), fetch(11), \
        required(1))                                                                              \
  INPUT(ledBeaconSet, LedBeaconSet, Led::Set, "Led::Set", 516, ledConfigSet("beacon"), fetch(12), \
        required(2))                                                                              \
  INPUT(ledHwConfig, LedHwConfig, Hardware::Led::LedSystemConfigDir,                              \
        "Hardware::Led::LedSystemConfigDir", 517, mount(2, "hardware/led/config", "w"), fetch(2), \
        required(8))                                                                              \
  INPUT(fanStatus, FanStatus, Environment::Cooling::Status, "Environment::Cooling::Status", 518,  \
        mount(7, "environment/cooling/status", "r"), fetch(5), required(3))                       \
  INPUT(portConfig, PortConfig, Interface::AllEthPhyIntfConfigDir,                                \
        "Interface::AllEthPhyIntfConfigDir", 519, mount(4, "interface/config/eth/phy/all", "r"),  \
        fetch(3), required(4))                                                                    \
  INPUT(portStatus, PortStatus, Interface::AllEthPhyIntfStatusDir,                                \
        "Interface::AllEthPhyIntfStatusDir", 520, mount(6, "interface/status/eth/phy/all", "r"),  \
        fetch(4), required(5))                                                                    \
  INPUT(powerStatus, PowerStatus, Environment::Power::Status, "Environment::Power::Status", 521,  \
        mount(8, "environment/power/status", "r"), fetch(6), required(6))                         \
  INPUT(cardStatus, CardStatus, Hardware::Card::Status, "Hardware::Card::Status", 522,            \
        mount(9, "hardware/card/status", "r"), fetch(7), required(10))                            \
  INPUT(thermostatStatus, ThermostatStatus, Environment::Thermostat::Status const,                \
        "Environment::Thermostat::Status", 523, mount(10, "environment/thermostat/status", "r"),  \
        fetch(8), required(9))                                                                    \
  OWNED(fanTrayDir, FanTrayDir, Lumivar::FanTrayDir, "Lumivar::FanTrayDir", 524)                  \
  INPUT(phyStatusDir, PhyStatusDir, Hardware::Phy::StatusPtrDir const,                            \
        "Hardware::Phy::StatusPtrDir", 525, mount(12, "hardware/phy/status/generic/all", "r"),    \
        fetch(10), notRequired)                                                                   \
  INPUT(supervisorRedundancyStatus, SupervisorRedundancyStatus,                                   \
        Redundancy::RedundancyStatus const, "Redundancy::RedundancyStatus", 526,                  \
        hostRedundancyStatus(), fetch(9), notRequired)                                            \
  OWNED(policyStateMachine, PolicyStateMachine, Lumivar::PolicyStateMachine,                      \
        "Lumivar::PolicyStateMachine", 527)

// The words of an input row's last three columns.
namespace Lumivar::AgentInputs {

struct Mount {
  int rank;  // the place among the mount requests
  char const* path;
  char const* mode;
};
struct LedConfigSet {
  char const* name;
};
struct HostRedundancyStatus {};
struct FetchRank {
  int rank;
};
struct RequiredRank {
  int rank;  // 0: not required
};

constexpr Mount mount(int rank, char const* path, char const* mode) { return {rank, path, mode}; }
constexpr LedConfigSet ledConfigSet(char const* name) { return {name}; }
constexpr HostRedundancyStatus hostRedundancyStatus() { return {}; }
constexpr FetchRank fetch(int rank) { return {rank}; }
constexpr RequiredRank required(int rank) { return {rank}; }
inline constexpr RequiredRank notRequired{0};

}  // namespace Lumivar::AgentInputs
