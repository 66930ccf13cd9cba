// The floor the agent is measured against: one port event written by hand on
// std::unordered_map<std::string, ...>, over the same LED names, sets and port states as the
// agent's chassis. Per event: the platform's change of the link status, the look-up of the
// LED's "system" entry, of the diagnostics mode, of the interface config and status, the port
// decision, the write of the entry, the arbitration over the sets and the hardware write.
//
// BaselineNaive hashes the name at every look-up; BaselineHashOnce hashes it once per event
// and hands the hash to every look-up (heterogeneous look-up with a pre-hashed key); both
// repeat one port's event. BaselineHashOnceSweep does the hash-once event for every port in
// turn. The ratio table divides every agent figure by BaselineHashOnce's at the same size,
// and Init and SetPriority, which touch every LED, also by BaselineHashOnceSweep's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/AgentBench.h"
#include "bench/ChassisGenerator.h"
#include "policy/Palette.h"

namespace Lumivar::Bench {
namespace {

// A name with its hash, computed once.
struct PreHashed {
  std::string_view name;
  std::size_t hash;
  explicit PreHashed(std::string const& s) : name(s), hash(std::hash<std::string_view>{}(s)) {}
};

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string const& s) const { return std::hash<std::string_view>{}(s); }
  std::size_t operator()(PreHashed const& k) const { return k.hash; }
};

struct NameEq {
  using is_transparent = void;
  bool operator()(std::string const& a, std::string const& b) const { return a == b; }
  bool operator()(PreHashed const& a, std::string const& b) const { return a.name == b; }
  bool operator()(std::string const& a, PreHashed const& b) const { return a == b.name; }
};

struct NaiveMaps {
  template <class V>
  using Map = std::unordered_map<std::string, V>;
  using Key = std::string const&;
  static std::string const& key(std::string const& name) { return name; }
};

struct HashOnceMaps {
  template <class V>
  using Map = std::unordered_map<std::string, V, NameHash, NameEq>;
  using Key = PreHashed;
  static PreHashed key(std::string const& name) { return PreHashed(name); }
};

template <class M>
struct Floor {
  struct Config {
    bool enabled = true;
  };
  struct Status {
    int linkStatus = 2;
    bool linkDownDark = false;
  };
  struct Set {
    std::uint32_t priority;
    typename M::template Map<Led::LightSetting>* leds;
  };

  typename M::template Map<Led::LightSetting> system, beacon, locator, hardware;
  typename M::template Map<int> diagsMode;
  typename M::template Map<Config> configs;
  typename M::template Map<Status> statuses;
  std::vector<Set> sets;

  // The palette's final values, as the agent shows them.
  Led::LightSetting const off = *paletteValue("offLight");
  Led::LightSetting const diags = *paletteValue("portDiagsLight");
  Led::LightSetting const disabled = *paletteValue("portDisabledLight");
  Led::LightSetting const down = *paletteValue("portLinkDownLight");
  Led::LightSetting const dark = *paletteValue("portOffLight");
  Led::LightSetting const up = *paletteValue("portLinkUpLight");

  explicit Floor(Chassis const& c) {
    for (auto const& led : c.leds) {
      system.emplace(led.stringValue(), off);
      hardware.emplace(led.stringValue(), off);
    }
    for (auto it = c.beacon->ledMap().begin(); it; ++it)
      beacon.emplace(it->fwkKey().stringValue(), it->value());
    for (auto it = c.locator->ledMap().begin(); it; ++it)
      locator.emplace(it->fwkKey().stringValue(), it->value());
    for (auto const& port : c.ports) {
      configs.emplace(port.stringValue(), Config{});
      statuses.emplace(port.stringValue(), Status{});
    }
    sets = {{10, &system}, {5, &beacon}, {7, &locator}};
  }

  void linkStatusIs(std::string const& name, int link) {
    typename M::Key key = M::key(name);
    auto st = statuses.find(key);
    if (st == statuses.end() || st->second.linkStatus == link) return;
    st->second.linkStatus = link;

    auto entry = system.find(key);
    if (entry == system.end()) return;
    Led::LightSetting const* setting = nullptr;
    auto mode = diagsMode.find(key);
    if (mode != diagsMode.end() && mode->second != 0) {
      setting = &diags;
    } else {
      auto config = configs.find(key);
      auto status = statuses.find(key);
      if (config == configs.end() || status == statuses.end()) {
        setting = &off;
      } else if (!config->second.enabled) {
        setting = &disabled;
      } else if (status->second.linkStatus == 1) {
        setting = status->second.linkDownDark ? &dark : &down;
      } else if (status->second.linkStatus == 2) {
        setting = &up;
      } else if (status->second.linkStatus == 0) {
        setting = &dark;
      }
    }
    if (!setting || entry->second == *setting) return;
    entry->second = *setting;

    Led::LightSetting const* result = &off;
    std::uint32_t best = 0xffffffffu;
    for (auto const& set : sets) {
      if (set.priority >= best) continue;
      auto it = set.leds->find(key);
      if (it != set.leds->end()) {
        result = &it->second;
        best = set.priority;
      }
    }
    auto hw = hardware.find(key);
    if (hw != hardware.end() && !(hw->second == *result)) hw->second = *result;
  }
};

template <class M>
void baseline(benchmark::State& state) {
  Chassis c(ChassisShape::forLeds(static_cast<std::size_t>(state.range(0))));
  Floor<M> floor(c);
  std::string const port = c.ports[c.ports.size() / 2].stringValue();
  EventCounter events(state, 2, c.leds.size());
  for (auto _ : state) {
    floor.linkStatusIs(port, 1);
    floor.linkStatusIs(port, 2);
    benchmark::ClobberMemory();
  }
}

// The same event for every port in turn, one event per LED: the floor of the benchmarks
// that touch every LED (Init, SetPriority). The ports are visited in a shuffled order, as the
// agent's walks in hash order visit its LEDs: neither walk follows the order of allocation.
void BaselineHashOnceSweep(benchmark::State& state) {
  Chassis c(ChassisShape::forLeds(static_cast<std::size_t>(state.range(0))));
  Floor<HashOnceMaps> floor(c);
  std::vector<std::string> ports;
  for (auto const& p : c.ports) ports.push_back(p.stringValue());
  std::shuffle(ports.begin(), ports.end(), std::mt19937(42));
  int link = 1;
  EventCounter events(state, static_cast<double>(ports.size()), c.leds.size());
  for (auto _ : state) {
    for (auto const& port : ports) floor.linkStatusIs(port, link);
    link = 3 - link;
    benchmark::ClobberMemory();
  }
}

void BaselineNaive(benchmark::State& state) { baseline<NaiveMaps>(state); }
BENCHMARK(BaselineNaive)->Apply(sizes);

void BaselineHashOnce(benchmark::State& state) { baseline<HashOnceMaps>(state); }
BENCHMARK(BaselineHashOnce)->Apply(sizes);
BENCHMARK(BaselineHashOnceSweep)->Apply(sizes);

}  // namespace
}  // namespace Lumivar::Bench
