// daemon_bench: lumivard against a real redis-server on a chassis held in Redis (2,401 LEDs;
// start-up also at 16,417).
//
//   build/release/bench/daemon_bench
//
// StartUp: from starting the process to LUMIVARD|status state=running (every LED published).
// ChangeLatency: from sending HSET of a port's link to hearing the notification of its
// LED_STATUS hash, median and p99; in the same loop, Redis's own delivery: from HSET of a key
// the daemon ignores to hearing its notification.
// SustainedChanges: 10,000 pipelined link changes to the notification of a last one, as
// changes per second; and the CPU time per change of the daemon and of redis-server over the
// same changes, with their ratio (what the daemon adds for each change, against what Redis
// spends delivering it: the notification, the daemon's read and its LED_STATUS write).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/daemon/RedisServer.h"

namespace {

using Lumivar::Daemon::Redis;
using Lumivar::Daemon::Reply;
using namespace Lumivar::Daemon::Test;
using Clock = std::chrono::steady_clock;

// The chassis of agent_bench: line cards of 36 cages of 4 lanes (16 of them for 2,401 LEDs, 112
// for 16,417), each port with its configuration, status and PHY; two LEDs per line card, 16
// fabric cards, 8 supervisor LEDs, 24 fan trays of two fans, 12 supplies and the five chassis
// LEDs.
struct Chassis {
  int lineCards = 16;
  std::vector<std::string> ports;
  std::size_t leds = 0;

  void write(Redis& r) {
    std::size_t n = 0;
    auto put = [&](std::vector<std::string> argv) {
      argv.insert(argv.begin(), "HSET");
      r.append(argv);
      ++n;
    };
    auto led = [&](std::string const& name) {
      put({"LED_INVENTORY|" + name, "present", "1"});
      ++leds;
    };
    put({"LED_SET|system", "priority", "10"});
    put({"LED_SET|beacon", "priority", "5"});
    put({"REDUNDANCY|local", "hw_mode", "active"});
    put({"THERMOSTAT|chassis", "temperature_alarm", "ok", "cooling_alarm", "ok"});
    for (int c = 1; c <= lineCards; ++c) {
      for (int cage = 1; cage <= 36; ++cage)
        for (int lane = 1; lane <= 4; ++lane) {
          std::string p = "Ethernet" + std::to_string(c) + "/" + std::to_string(cage) + "/" +
                          std::to_string(lane);
          ports.push_back(p);
          led(p);
          put({"PORT_CONFIG|" + p, "admin_status", "up"});
          put({"PORT_STATUS|" + p, "oper_status", "up"});
          put({"PHY_STATUS|Phy" + p.substr(8), "intf", p, "diags_mode", "none"});
        }
      led("Linecard" + std::to_string(c));
      led("Linecard" + std::to_string(c) + "/Module1");
      put({"CARD_STATUS|Linecard" + std::to_string(c), "state", "ok", "type", "linecard"});
    }
    for (int c = 1; c <= 16; ++c) {
      led("Fabric" + std::to_string(c));
      put({"CARD_STATUS|Fabric" + std::to_string(c), "state", "ok", "type", "fabric"});
    }
    for (int s = 1; s <= 8; ++s) led("Active" + std::to_string(s));
    for (int t = 1; t <= 24; ++t) {
      std::string tray = "FanTray" + std::to_string(t);
      led(tray);
      put({"FAN_STATUS|" + tray + "/1", "tray", tray, "status", "ok"});
      put({"FAN_STATUS|" + tray + "/2", "tray", tray, "status", "ok"});
    }
    for (int s = 1; s <= 12; ++s) {
      led("PowerSupply" + std::to_string(s));
      put({"PSU_STATUS|PowerSupply" + std::to_string(s), "state", "ok"});
    }
    for (char const* l :
         {"Status1", "MultiFan1", "MultiLineCard1", "MultiFabricCard1", "MultiPowerSupply1"})
      led(l);
    for (auto const& reply : r.replies(n))
      if (reply.isError()) throw std::runtime_error("writing the chassis: " + reply.str());
  }
};

// One redis-server holding the chassis, a subscriber, and a daemon when one runs.
struct Bench {
  RedisServer server;
  std::optional<Redis> redis;
  std::optional<Redis> events;
  Chassis chassis;
  std::unique_ptr<DaemonProcess> daemon;

  explicit Bench(int lineCards) {
    if (!server.start()) throw std::runtime_error(server.why());
    redis.emplace(server.client());
    chassis.lineCards = lineCards;
    chassis.write(*redis);
    redis->command({"CONFIG", "SET", "notify-keyspace-events", "Kghx"});
    events.emplace(server.client());
    events->command({"PSUBSCRIBE", "__keyspace@0__:*"});
  }
  // The bench of a chassis with `lineCards` line cards, made on first use.
  static Bench& get(int lineCards = 16) {
    static std::map<int, std::unique_ptr<Bench>> benches;
    auto& b = benches[lineCards];
    if (!b) b = std::make_unique<Bench>(lineCards);
    return *b;
  }

  // Waits for the notification of `key`, passing over every other.
  void heard(std::string const& key) {
    std::string channel = "__keyspace@0__:" + key;
    for (;;) {
      auto m = events->replies(1).front();
      if (m.isArray() && m.size() == 4 && m[2].str() == channel) return;
    }
  }
  std::string state() {
    auto r = redis->command({"HGET", "LUMIVARD|status", "state"});
    return r.str();
  }
  void startDaemon() {
    daemon = std::make_unique<DaemonProcess>(
        server, std::vector<std::string>{"--cell", "1", "--cell-type", "supervisor"});
    while (state() != "running") heard("LUMIVARD|status");
  }
  void stopDaemon() {
    if (daemon && daemon->stop() != 0) throw std::runtime_error("lumivard did not exit 0");
    daemon.reset();
    redis->command({"DEL", "LUMIVARD|status"});
  }
  void ensureDaemon() {
    if (!daemon) startDaemon();
  }
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void StartUp(benchmark::State& state, int lineCards) {
  Bench& b = Bench::get(lineCards);
  b.stopDaemon();
  for (auto _ : state) {
    auto t0 = Clock::now();
    b.startDaemon();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    b.stopDaemon();
  }
  state.counters["leds"] = static_cast<double>(b.chassis.leds);
}
BENCHMARK_CAPTURE(StartUp, 2400, 16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(StartUp, 16384, 112)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void ChangeLatency(benchmark::State& state) {
  Bench& b = Bench::get();
  b.ensureDaemon();
  std::vector<double> daemon, redis;
  std::size_t i = 0;
  for (auto _ : state) {
    std::string const& port = b.chassis.ports[(i * 37) % b.chassis.ports.size()];
    bool down = (i / b.chassis.ports.size()) % 2 == 0;
    ++i;
    auto t0 = Clock::now();
    b.redis->command({"HSET", "BENCH|probe", "n", std::to_string(i)});
    b.heard("BENCH|probe");
    auto t1 = Clock::now();
    b.redis->command({"HSET", "PORT_STATUS|" + port, "oper_status", down ? "down" : "up"});
    b.heard("LED_STATUS|" + port);
    auto t2 = Clock::now();
    redis.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    daemon.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  state.counters["median_us"] = percentile(daemon, 0.5);
  state.counters["p99_us"] = percentile(daemon, 0.99);
  state.counters["redis_median_us"] = percentile(redis, 0.5);
  state.counters["redis_p99_us"] = percentile(redis, 0.99);
}
BENCHMARK(ChangeLatency)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void SustainedChanges(benchmark::State& state) {
  Bench& b = Bench::get();
  b.ensureDaemon();
  constexpr std::size_t kChanges = 10000;
  std::size_t round = 0, changes = 0;
  std::chrono::nanoseconds daemonCpu{0}, redisCpu{0};
  for (auto _ : state) {
    ++round;
    auto d0 = cpuTime(b.daemon->pid());
    auto r0 = cpuTime(b.server.pid());
    auto t0 = Clock::now();
    for (std::size_t k = 0; k + 1 < kChanges; ++k) {
      std::string const& port = b.chassis.ports[k % b.chassis.ports.size()];
      bool down = ((k / b.chassis.ports.size()) + round) % 2 == 0;
      b.redis->append({"HSET", "PORT_STATUS|" + port, "oper_status", down ? "down" : "up"});
    }
    // The last change, heard when everything before it was applied and published.
    b.redis->append({"HSET", "LED_SET_ENTRY|beacon|Status1", "setting",
                     round % 2 ? "statusAlarmLight" : "statusOkLight"});
    b.redis->replies(kChanges);
    b.heard("LED_STATUS|Status1");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    daemonCpu += cpuTime(b.daemon->pid()) - d0;
    redisCpu += cpuTime(b.server.pid()) - r0;
    changes += kChanges;
  }
  state.counters["changes_per_s"] =
      benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kIsRate);
  double perChange = 1e-3 / static_cast<double>(changes);
  state.counters["daemon_cpu_us"] = static_cast<double>(daemonCpu.count()) * perChange;
  state.counters["redis_cpu_us"] = static_cast<double>(redisCpu.count()) * perChange;
  state.counters["daemon_per_redis"] =
      static_cast<double>(daemonCpu.count()) /
      static_cast<double>(std::max<long long>(1, redisCpu.count()));
}
BENCHMARK(SustainedChanges)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
