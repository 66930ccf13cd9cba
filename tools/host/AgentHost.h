// Lumivar::Host::AgentHost: the host side of the agent's life, as the platform's agent host
// would run it.
//
//   AgentHost host;
//   host.start(chassis, AgentHost::defaultAgentPath(), "");   // throws HostError on failure
//   host.plugins();                                          // the LED plugins now loaded
//
// start() opens the agent library with dlopen (never linked: loading it registers its types),
// builds the agent by its type name "Lumivar::Agent", gives it the chassis's entity manager
// and the host's redundancy status, calls doInit and runs the main activity until idle, which
// completes the mounts. The agent has started when it handed the LED plugin loader a context
// holding the chassis's "system" set: that is the last step of its mount completion.
//
// Contract:
// - A library that cannot be opened, one without the agent type, a type that builds no agent,
//   and an agent that did not start (its mounts failed or an input it requires is missing)
//   each raise HostError in plain words, e.g. "the agent did not start:
//   doMountsComplete failed: missing input ledBeaconSet". The reasons come from the level-0
//   trace records of the agent and the state database during the start; they are collected
//   without changing what the trace setting prints.
// - The library stays loaded for the life of the process; the agent lives as long as the host,
//   and so does the plugin context it hands the LED plugin loader: the host's end clears it.
// - A started agent is the framework's object root named after it ("lumivar"), so object
//   references such as "/lumivar/policyStateMachine" reach it, until the host ends.
#pragma once

#include <string>
#include <vector>

#include "platform/host/CAgent.h"
#include "tools/host/Chassis.h"

namespace Lumivar::Host {

class AgentHost {
 public:
  AgentHost() = default;
  AgentHost(AgentHost const&) = delete;
  AgentHost& operator=(AgentHost const&) = delete;
  ~AgentHost();

  // The agent library beside the running binary if there is one, else the one of the build.
  static std::string defaultAgentPath();

  // `pluginDir` empty leaves the loader's plugin directory as it is.
  void start(Chassis& chassis, std::string const& agentPath, std::string const& pluginDir);
  bool started() const { return bool(agent_); }

  // The names of the LED plugins loaded at start.
  std::vector<std::string> const& plugins() const { return plugins_; }
  // What went wrong without stopping the start (LED plugins that failed to load).
  std::vector<std::string> const& warnings() const { return warnings_; }

 private:
  Qor::Ptr<AgentBase::CAgent> agent_;
  std::vector<std::string> plugins_;
  std::vector<std::string> warnings_;
};

}  // namespace Lumivar::Host
