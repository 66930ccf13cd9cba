// Lumivar::Daemon::Daemon: the agent hosted on a Redis state database.
//
//   DaemonOptions o;
//   o.redis = Endpoint::parse("unix:/run/redis/redis.sock");
//   o.agentPath = Host::AgentHost::defaultAgentPath();
//   Daemon d(o, Mapping::builtIn());
//   return d.run(stopFd);   // until stopFd (a signalfd for SIGTERM/SIGINT) is readable
//
// Two connections: one for commands and one subscribed to the keyspace notifications of its
// database; both sockets and stopFd are watched in one poll, and every change is applied on
// the calling thread, the host's activity thread.
//
// Contract:
// - On start and on every reconnection: keyspace notifications for hashes, generic commands
//   and expired keys are switched on when they are off (logged), the subscription comes first, then
//   every mapped table is scanned and the difference applied (Mirror.h); a change arriving
//   during the scan is heard afterwards and read again, so none is lost. A server that
//   refuses CONFIG keeps its own setting (logged).
// - Until the LED sets "system" and "beacon" both exist the agent waits: LUMIVARD|status holds
//   state=waiting and a reason, logged once. Then the agent starts and, once every LED's
//   LED_STATUS hash is written, state=running.
// - A notification reads the key's hash again and applies what changed; after the agent has
//   reacted, only LED_STATUS hashes that changed are written, pipelined (LedStatus.h).
// - When Redis goes away the LEDs keep their state; the daemon reconnects with a backoff that
//   doubles from backoffMin up to backoffMax, rescans, and republishes every LED_STATUS hash
//   (deleting those of LEDs no longer in the inventory).
// - run() returns 0 after stopFd became readable (the agent is destroyed with the daemon),
//   1 when the agent could not start.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/daemon/LedStatus.h"
#include "tools/daemon/Mapping.h"
#include "tools/daemon/Mirror.h"
#include "tools/daemon/Redis.h"
#include "tools/host/AgentHost.h"
#include "tools/host/Chassis.h"

namespace Lumivar::Daemon {

struct DaemonOptions {
  Endpoint redis;
  int db = 0;
  std::uint16_t cellId = 1;
  std::string cellType = "fixed";
  std::string agentPath;
  std::string pluginDir;
  std::chrono::milliseconds timeout{2000};
  std::chrono::milliseconds backoffMin{50};
  std::chrono::milliseconds backoffMax{2000};
};

// The prefix of the daemon's own keys, the key of its state hash, and the prefix of the LEDs'
// status hashes. The daemon writes under both prefixes and reads neither as platform state.
inline constexpr char kOwnPrefix[] = "LUMIVARD|";
inline constexpr char kStatusKey[] = "LUMIVARD|status";
inline constexpr char kLedStatusPrefix[] = "LED_STATUS|";
static_assert(std::string_view(kStatusKey).starts_with(kOwnPrefix));

// The wait before the next connection attempt: from `min`, doubled by every attempt that fails,
// never past `max`; back to `min` once an attempt succeeds.
class Backoff {
 public:
  Backoff(std::chrono::milliseconds min, std::chrono::milliseconds max)
      : min_(min), max_(std::max(min, max)), wait_(min) {}
  std::chrono::milliseconds wait() const { return wait_; }
  // The wait after this failed attempt; the one after the next failure is twice as long.
  std::chrono::milliseconds failed() {
    auto const now = wait_;
    wait_ = std::min(wait_ * 2, max_);
    return now;
  }
  void succeeded() { wait_ = min_; }

 private:
  std::chrono::milliseconds min_, max_, wait_;
};

class Daemon {
 public:
  Daemon(DaemonOptions options, Mapping mapping);
  ~Daemon();

  int run(int stopFd);

 private:
  bool connect();
  void disconnect(std::string const& why);
  void enableNotifications();
  void subscribe();
  std::vector<std::string> scan(std::string const& pattern);
  std::vector<std::optional<Hash>> read(std::vector<std::string> const& keys);
  void rescan();
  void heard();
  void refresh(std::vector<std::string> const& keys);
  // Starts the agent when it can, and publishes what changed; false when the agent failed.
  bool settle();
  void publish();
  void deleteStaleStatus();
  void stateIs(std::string const& state, std::string const& reason);
  void say(int level, std::string const& line);

  DaemonOptions options_;
  Mapping mapping_;
  Host::Chassis chassis_;
  Host::AgentHost host_;
  LedStatus status_;
  Mirror mirror_;
  std::optional<Redis> commands_;
  std::optional<Redis> events_;
  std::string channelPrefix_;
  bool waitingTold_ = false;
  bool lost_ = false;  // the last attempt failed, or the connection was lost: told once
  bool connectedOnce_ = false;
  bool failed_ = false;
  std::string state_;
};

}  // namespace Lumivar::Daemon
