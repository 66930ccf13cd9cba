// Qor::HashMap (Qor::Slot entries keyed by Qor::Name) against std::unordered_map<std::string, int>
// at 64, 1024 and 16384 keys shaped like "Ethernet3/12/1": insertion, lookup of present and
// absent keys, full iteration and erasure. Every figure is per key ("per_key").
//
//   ./hashmap_bench --benchmark_filter=Lookup
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/qor/Entity.h"
#include "platform/qor/HashMap.h"

namespace {

// Splits i into three fields that count from 1, in steps of 256, 4 and 1: 300 gives 300 / 256 + 1
// = 2, 75 % 64 + 1 = 12 and 300 % 4 + 1 = 1, so "Ethernet2/12/1". Different i give different
// names, so ranges that do not overlap share no key; LookupMiss depends on this.
std::vector<std::string> portNames(std::size_t from, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < from + n; ++i) {
    out.push_back("Ethernet" + std::to_string(i / 256 + 1) + "/" + std::to_string(i / 4 % 64 + 1) +
                  "/" + std::to_string(i % 4 + 1));
  }
  return out;
}

// The same keys in a fixed shuffled order, so that neither map is walked in its own order.
std::vector<std::string> shuffled(std::vector<std::string> v) {
  // The generator is seeded anew on each call, so vectors of equal length get the same permutation
  // and both maps see the same key order.
  std::shuffle(v.begin(), v.end(), std::mt19937(42));
  return v;
}

// QorMap and StdMap offer the same names (Map, Key, insert, find, erase, sum), and the benchmark
// templates reach a map's contents only through them; an operation added to one needs its twin in
// the other.
struct QorMap {
  using Slot = Qor::Slot<Qor::Name, int>;
  using Map = Qor::HashMap<Slot, Qor::Name>;
  using Key = Qor::Name;
  // The entry is allocated here, inside the timed part of Insert, just as emplace below allocates
  // its node.
  static void insert(Map& m, Key const& k) { m.insert(new Slot(k, 1)); }
  static bool find(Map const& m, Key const& k) { return m.find(k) != nullptr; }
  static void erase(Map& m, Key const& k) { m.erase(k); }
  static long sum(Map const& m) {
    long s = 0;
    for (auto it = m.begin(); it; ++it) s += it->value();
    return s;
  }
};

struct StdMap {
  using Map = std::unordered_map<std::string, int>;
  using Key = std::string;
  static void insert(Map& m, Key const& k) { m.emplace(k, 1); }
  static bool find(Map const& m, Key const& k) { return m.find(k) != m.end(); }
  static void erase(Map& m, Key const& k) { m.erase(k); }
  static long sum(Map const& m) {
    long s = 0;
    for (auto const& [k, v] : m) s += v;
    return s;
  }
};

template <class M>
std::vector<typename M::Key> keysOf(std::vector<std::string> const& names) {
  std::vector<typename M::Key> keys;
  for (auto const& n : names) keys.emplace_back(n);
  return keys;
}

template <class M>
void fill(typename M::Map& m, std::vector<typename M::Key> const& keys) {
  for (auto const& k : keys) M::insert(m, k);
}

// Small maps are built and torn down in batches of about 16384 keys so that pausing the timer
// costs little against the work measured.
std::size_t batchFor(std::size_t n) { return std::max<std::size_t>(1, 16384 / n); }

void perKey(benchmark::State& state, std::size_t keysPerIteration) {
  // The rate flag multiplies the keys of one iteration by the iterations run and divides by the
  // time; the invert flag turns keys per second into seconds per key. With 16384 keys, 1000
  // iterations in 0.5 s come to 0.5 / 16384000, about 30.5 ns.
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(keysPerIteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class M>
void Insert(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  auto const keys = keysOf<M>(shuffled(portNames(0, n)));
  std::size_t const batch = batchFor(n);
  std::vector<typename M::Map> maps(batch);
  for (auto _ : state) {
    state.PauseTiming();
    // Replacing the vector destroys the maps filled in the last round, which is why it stands
    // where the timer is paused.
    maps = std::vector<typename M::Map>(batch);
    state.ResumeTiming();
    for (auto& m : maps) fill<M>(m, keys);
    benchmark::ClobberMemory();
  }
  perKey(state, n * batch);
}

// missFrom is the index of the first name probed: 0 repeats the stored names, n asks for names n
// to 2n - 1, none of them stored.
template <class M>
void Lookup(benchmark::State& state, std::size_t missFrom) {
  auto const n = static_cast<std::size_t>(state.range(0));
  typename M::Map m;
  fill<M>(m, keysOf<M>(portNames(0, n)));
  auto const probes = keysOf<M>(shuffled(portNames(missFrom, n)));
  for (auto _ : state) {
    for (auto const& k : probes) benchmark::DoNotOptimize(M::find(m, k));
  }
  perKey(state, n);
}

template <class M>
void LookupHit(benchmark::State& state) {
  Lookup<M>(state, 0);
}

template <class M>
void LookupMiss(benchmark::State& state) {
  Lookup<M>(state, static_cast<std::size_t>(state.range(0)));
}

// The key is built from text for every lookup, as when it arrives from outside.
template <class M>
void LookupHitFreshKey(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  typename M::Map m;
  fill<M>(m, keysOf<M>(portNames(0, n)));
  auto const texts = shuffled(portNames(0, n));
  for (auto _ : state) {
    for (auto const& t : texts) {
      typename M::Key const k(t.c_str());
      benchmark::DoNotOptimize(M::find(m, k));
    }
  }
  perKey(state, n);
}

template <class M>
void Iterate(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  typename M::Map m;
  fill<M>(m, keysOf<M>(shuffled(portNames(0, n))));
  for (auto _ : state) benchmark::DoNotOptimize(M::sum(m));
  perKey(state, n);
}

template <class M>
void Erase(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  auto const keys = keysOf<M>(portNames(0, n));
  // The maps are filled in name order but emptied in shuffled order. Erasing leaves them empty, so
  // each round refills them, untimed.
  auto const order = keysOf<M>(shuffled(portNames(0, n)));
  std::size_t const batch = batchFor(n);
  std::vector<typename M::Map> maps;
  for (auto _ : state) {
    state.PauseTiming();
    maps = std::vector<typename M::Map>(batch);
    for (auto& m : maps) fill<M>(m, keys);
    state.ResumeTiming();
    for (auto& m : maps)
      for (auto const& k : order) M::erase(m, k);
    benchmark::ClobberMemory();
  }
  perKey(state, n * batch);
}

// Each use registers two benchmarks at three sizes, with names such as "Insert/Qor/64". The last
// line has no semicolon because the use supplies it.
#define LUMIVAR_MAP_BENCH(fn)                                                       \
  BENCHMARK_TEMPLATE(fn, QorMap)->Arg(64)->Arg(1024)->Arg(16384)->Name(#fn "/Qor"); \
  BENCHMARK_TEMPLATE(fn, StdMap)->Arg(64)->Arg(1024)->Arg(16384)->Name(#fn "/std")

LUMIVAR_MAP_BENCH(Insert);
LUMIVAR_MAP_BENCH(LookupHit);
LUMIVAR_MAP_BENCH(LookupMiss);
LUMIVAR_MAP_BENCH(LookupHitFreshKey);
LUMIVAR_MAP_BENCH(Iterate);
LUMIVAR_MAP_BENCH(Erase);

}  // namespace

BENCHMARK_MAIN();
