// The floors the agent is measured against: one port event written by hand over the same LED
// names, sets and port states as the agent's chassis. Per event: the platform's change of the
// link status, the look-up of the LED's "system" entry, of the diagnostics mode, of the
// interface config and status, the port decision, the write of the entry, the arbitration over
// the sets and the hardware write.
//
// LeanFloor and LeanFloorSweep, what the ratio table judges by: the name hashed once, seven
// look-ups, on a power-of-two table with sorted chains. The earlier floors stay for
// comparison, on std::unordered_map<std::string, ...> with nine look-ups (the status and the
// "system" entry twice): BaselineNaive hashes the name at every look-up; BaselineHashOnce
// hashes it once per event and hands the hash to every look-up (heterogeneous look-up with a
// pre-hashed key); both repeat one port's event. The Sweep rows do the event for every port in
// a shuffled order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/AgentBench.h"
#include "bench/ChassisGenerator.h"
#include "platform/qor/Hash.h"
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

// What every floor's port event reads: the interface's config and status, and the palette's
// final values, as the agent shows them.
struct PortFloor {
  struct Config {
    bool enabled = true;
  };
  struct Status {
    int linkStatus = 2;
    bool linkDownDark = false;
  };
  Led::LightSetting const off = *paletteValue("offLight");
  Led::LightSetting const diags = *paletteValue("portDiagsLight");
  Led::LightSetting const disabled = *paletteValue("portDisabledLight");
  Led::LightSetting const down = *paletteValue("portLinkDownLight");
  Led::LightSetting const dark = *paletteValue("portOffLight");
  Led::LightSetting const up = *paletteValue("portLinkUpLight");
};

template <class M>
struct Floor : PortFloor {
  struct Set {
    std::uint32_t priority;
    typename M::template Map<Led::LightSetting>* leds;
  };

  typename M::template Map<Led::LightSetting> system, beacon, locator, hardware;
  typename M::template Map<int> diagsMode;
  typename M::template Map<Config> configs;
  typename M::template Map<Status> statuses;
  std::vector<Set> sets;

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

// --- The lean floor ------------------------------------------------------------------------------
//
// The same port event as a competent hand-written pipeline does it: the name hashed once with
// the framework's string hash, seven look-ups (the interface status, read once and kept; the
// LED's "system" entry, kept for the arbitration; the diagnostics mode; the interface config;
// the beacon and locator sets; the hardware LED), on a power-of-two table whose chains are
// sorted by hash and whose nodes keep hash, key and value together, as Qor::HashMap orders
// its entries.

// Chains in ascending hash, equal hashes in ascending key; buckets by the hash's top bits.
template <class V>
class LeanTable {
 public:
  struct Node {
    Node* next = nullptr;
    std::uint32_t hash = 0;
    std::string key;
    V value{};
  };

  explicit LeanTable(std::size_t expected) {
    std::size_t n = 8;
    while (n < expected) n *= 2;
    buckets_.assign(n, nullptr);
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(n));
  }
  LeanTable(LeanTable const&) = delete;
  LeanTable& operator=(LeanTable const&) = delete;
  ~LeanTable() {
    for (Node* head : buckets_) {
      while (head) delete std::exchange(head, head->next);
    }
  }

  void insert(std::string const& key, V value) {
    std::uint32_t const h = Qor::hashBytes(key.data(), key.size());
    Node** slot = &buckets_[h >> shift_];
    while (*slot && ((*slot)->hash < h || ((*slot)->hash == h && (*slot)->key < key)))
      slot = &(*slot)->next;
    if (*slot && (*slot)->hash == h && (*slot)->key == key) {
      (*slot)->value = value;
      return;
    }
    *slot = new Node{*slot, h, key, value};
  }

  V* find(std::string_view key, std::uint32_t h) {
    for (Node* n = buckets_[h >> shift_]; n && n->hash <= h; n = n->next)
      if (n->hash == h && n->key == key) return &n->value;
    return nullptr;
  }

 private:
  std::vector<Node*> buckets_;
  unsigned shift_ = 29;
};

struct Lean : PortFloor {
  LeanTable<Led::LightSetting> system, beacon, locator, hardware;
  LeanTable<int> diagsMode;
  LeanTable<Config> configs;
  LeanTable<Status> statuses;
  std::uint32_t const systemPriority = 10, beaconPriority = 5, locatorPriority = 7;

  explicit Lean(Chassis const& c)
      : system(c.leds.size()),
        beacon(c.beacon->ledMap().size()),
        locator(c.locator->ledMap().size()),
        hardware(c.leds.size()),
        diagsMode(c.ports.size()),
        configs(c.ports.size()),
        statuses(c.ports.size()) {
    for (auto const& led : c.leds) {
      system.insert(led.stringValue(), off);
      hardware.insert(led.stringValue(), off);
    }
    c.beacon->ledMap().forEach(
        [&](auto const& e) { beacon.insert(e.fwkKey().stringValue(), e.value()); });
    c.locator->ledMap().forEach(
        [&](auto const& e) { locator.insert(e.fwkKey().stringValue(), e.value()); });
    for (auto const& port : c.ports) {
      diagsMode.insert(port.stringValue(), 0);
      configs.insert(port.stringValue(), Config{});
      statuses.insert(port.stringValue(), Status{});
    }
  }

  void linkStatusIs(std::string_view name, int link) {
    std::uint32_t const h = Qor::hashBytes(name.data(), name.size());
    Status* const status = statuses.find(name, h);
    if (!status || status->linkStatus == link) return;
    status->linkStatus = link;

    Led::LightSetting* const entry = system.find(name, h);
    if (!entry) return;
    Led::LightSetting const* setting = nullptr;
    int const* const mode = diagsMode.find(name, h);
    if (mode && *mode != 0) {
      setting = &diags;
    } else if (Config const* const config = configs.find(name, h); !config) {
      setting = &off;
    } else if (!config->enabled) {
      setting = &disabled;
    } else if (status->linkStatus == 1) {
      setting = status->linkDownDark ? &dark : &down;
    } else if (status->linkStatus == 2) {
      setting = &up;
    } else if (status->linkStatus == 0) {
      setting = &dark;
    }
    if (!setting || *entry == *setting) return;
    *entry = *setting;

    // The arbitration, with the "system" entry already in hand: the smaller priority wins.
    Led::LightSetting const* result = entry;
    std::uint32_t best = systemPriority;
    if (beaconPriority < best) {
      if (Led::LightSetting const* b = beacon.find(name, h)) {
        result = b;
        best = beaconPriority;
      }
    }
    if (locatorPriority < best) {
      if (Led::LightSetting const* l = locator.find(name, h)) result = l;
    }
    Led::LightSetting* const hw = hardware.find(name, h);
    if (hw && !(*hw == *result)) *hw = *result;
  }
};

// --- The runs -----------------------------------------------------------------------------------

// One port's event and its way back, repeated: the port stays in the cache.
template <class F>
void hotFloor(benchmark::State& state) {
  Chassis c(ChassisShape::forLeds(static_cast<std::size_t>(state.range(0))));
  F floor(c);
  std::string const port = c.ports[c.ports.size() / 2].stringValue();
  EventCounter events(state, 2, c.leds.size());
  for (auto _ : state) {
    floor.linkStatusIs(port, 1);
    floor.linkStatusIs(port, 2);
    benchmark::ClobberMemory();
  }
}

// Every port in turn, one event each per pass: the floor of the swept events and of the
// benchmarks that touch every LED. The ports are visited in a shuffled order, as the agent's
// walks in hash order visit its LEDs: neither follows the order of allocation.
template <class F>
void sweepFloor(benchmark::State& state) {
  Chassis c(ChassisShape::forLeds(static_cast<std::size_t>(state.range(0))));
  F floor(c);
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

void LeanFloor(benchmark::State& state) { hotFloor<Lean>(state); }
void LeanFloorSweep(benchmark::State& state) { sweepFloor<Lean>(state); }
void BaselineNaive(benchmark::State& state) { hotFloor<Floor<NaiveMaps>>(state); }
void BaselineHashOnce(benchmark::State& state) { hotFloor<Floor<HashOnceMaps>>(state); }
void BaselineHashOnceSweep(benchmark::State& state) { sweepFloor<Floor<HashOnceMaps>>(state); }
BENCHMARK(LeanFloor)->Apply(sizes);
BENCHMARK(LeanFloorSweep)->Apply(sizes);
BENCHMARK(BaselineNaive)->Apply(sizes);
BENCHMARK(BaselineHashOnce)->Apply(sizes);
BENCHMARK(BaselineHashOnceSweep)->Apply(sizes);

}  // namespace
}  // namespace Lumivar::Bench
