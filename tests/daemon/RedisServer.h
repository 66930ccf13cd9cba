// A real redis-server and a real lumivard, for the daemon's tests and benchmarks.
//
//   RedisServer server;                    // its own Unix socket in a fresh temporary folder
//   if (!server.start()) GTEST_SKIP() << server.why();
//   Redis c = server.client();
//   DaemonProcess d(server, {"--cell", "1", "--cell-type", "supervisor"});
//   waitUntil([&] { return hashOf(c, "LUMIVARD|status")["state"] == "running"; });
//   server.kill(); server.start();         // killed with SIGKILL, started again empty
//   EXPECT_EQ(d.stop(), 0);                // SIGTERM, then its exit status
//
// The server runs with --port 0 --save '' --appendonly no, so it listens on nothing else and
// keeps nothing; it is stopped by the process id it was started with, never by name.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/daemon/Redis.h"

namespace Lumivar::Daemon::Test {

class RedisServer {
 public:
  RedisServer();
  ~RedisServer();
  RedisServer(RedisServer const&) = delete;
  RedisServer& operator=(RedisServer const&) = delete;

  // False, with why(), when redis-server is not installed, does not start or does not answer.
  // `settings`: more arguments of redis-server ("--rename-command", "CONFIG", "").
  bool start(std::vector<std::string> const& settings = {});
  void kill();  // SIGKILL, and waits for it
  std::string const& why() const { return why_; }
  // Whether start() failed because redis-server is not installed (the only reason to skip).
  bool missing() const { return missing_; }
  std::string const& socket() const { return socket_; }
  std::string const& dir() const { return dir_; }
  Redis client() const;
  pid_t pid() const { return pid_; }

 private:
  std::string dir_;
  std::string socket_;
  std::string why_;
  bool missing_ = false;
  pid_t pid_ = -1;
};

class DaemonProcess {
 public:
  DaemonProcess(RedisServer const& server, std::vector<std::string> args);
  ~DaemonProcess();
  // SIGTERM (or `signal`), then the exit status (-1 when it did not exit normally).
  int stop(int signal = 15);
  bool running();
  // What it wrote to standard error so far.
  std::string log() const;
  pid_t pid() const { return pid_; }

 private:
  std::string logFile_;
  pid_t pid_ = -1;
};

// Runs lumivard with `args` after --redis to its end: its exit status and what it printed.
struct Run {
  int status;
  std::string output;
};
Run runLumivard(RedisServer const& server, std::vector<std::string> args);

// Calls `ready` every 2 ms until it returns true (true) or `limit` passed (false).
bool waitUntil(std::function<bool()> const& ready,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
// The process's time on a CPU so far, all its threads (from /proc/PID/task/*/schedstat).
std::chrono::nanoseconds cpuTime(pid_t pid);

std::map<std::string, std::string> hashOf(Redis& c, std::string const& key);
// Every LED_STATUS hash, by LED.
std::map<std::string, std::map<std::string, std::string>> ledStatus(Redis& c);

}  // namespace Lumivar::Daemon::Test
