// agent_bench's entry: the counting allocator, the per-event counters, and a console reporter
// that ends the run with the host, the table of ratios to the lean floor and the goals they
// meet.
//
//   ./agent_bench                                 # every benchmark, then the ratio table
//   ./agent_bench --benchmark_filter='LinkFlap|LeanFloor'
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/AgentBench.h"
#include "platform/qor/Trace.h"

// --- Counting allocator ------------------------------------------------------------------------

namespace {

std::size_t gAllocations = 0;

void* counted(void* p) {
  if (!p) throw std::bad_alloc();
  ++gAllocations;
  return p;
}

void* countedNothrow(void* p) noexcept {
  if (p) ++gAllocations;
  return p;
}

// Every operator new here allocates with malloc, so free is its match; GCC pairs free with
// operator new by name alone once the two are inlined into one caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void release(void* p) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void* alignedAlloc(std::size_t n, std::align_val_t a) noexcept {
  auto const al = static_cast<std::size_t>(a);
  return std::aligned_alloc(al, (std::max<std::size_t>(n, 1) + al - 1) / al * al);
}

}  // namespace

void* operator new(std::size_t n) { return counted(std::malloc(std::max<std::size_t>(n, 1))); }
void* operator new[](std::size_t n) { return counted(std::malloc(std::max<std::size_t>(n, 1))); }
void* operator new(std::size_t n, std::nothrow_t const&) noexcept {
  return countedNothrow(std::malloc(std::max<std::size_t>(n, 1)));
}
void* operator new[](std::size_t n, std::nothrow_t const&) noexcept {
  return countedNothrow(std::malloc(std::max<std::size_t>(n, 1)));
}
void* operator new(std::size_t n, std::align_val_t a) { return counted(alignedAlloc(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted(alignedAlloc(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, std::nothrow_t const&) noexcept {
  return countedNothrow(alignedAlloc(n, a));
}
void* operator new[](std::size_t n, std::align_val_t a, std::nothrow_t const&) noexcept {
  return countedNothrow(alignedAlloc(n, a));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::nothrow_t const&) noexcept { release(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, std::nothrow_t const&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, std::nothrow_t const&) noexcept { release(p); }

namespace Lumivar::Bench {

// The allocator's own account: chunks in use (headers and padding included) and mapped blocks.
std::size_t live() {
  struct mallinfo2 const m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
std::size_t allocations() { return gAllocations; }

void EventCounter::pause() {
  state_.PauseTiming();
  pausedAt_ = allocations();
}

void EventCounter::resume() {
  allocations_ += allocations() - pausedAt_;
  state_.ResumeTiming();
}

EventCounter::~EventCounter() {
  double const allocs = static_cast<double>(allocations() - allocations_);
  state_.counters["per_event"] = benchmark::Counter(
      events_, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state_.counters["allocs_per_event"] =
      benchmark::Counter(allocs / events_, benchmark::Counter::kAvgIterations);
  if (leds_) state_.counters["leds"] = static_cast<double>(leds_);
  if (written_ > 0) state_.counters["leds_per_event"] = written_;
}

}  // namespace Lumivar::Bench

// --- Ratio table ---------------------------------------------------------------------------------

namespace {

// What a goal asks of one benchmark. Every ratio is per LED written when the benchmark counts
// the LEDs its event writes, and is to LeanFloor at the same size, or to LeanFloorSweep for the
// swept events and for the benchmarks that touch every LED.
struct Goal {
  std::optional<double> maxRatio;          // at every size (from kChassisScale on when perLed)
  bool perLed = false;                     // touches every LED: judged at chassis scale only
  std::optional<double> maxGrowth;         // per-event cost, largest size over smallest
  std::optional<double> maxGrowthToFloor;  // the same, over LeanFloorSweep's own growth
  std::optional<double> maxNs;             // absolute
};

// The smallest size at which the figures per LED are judged. At 64 LEDs half the LEDs are not
// ports and what a chassis sets up once (fan trays, the aggregates' wrappers, the class index,
// the status) is shared by 64 LEDs, so per LED it measures the chassis, not the LEDs.
constexpr unsigned long kChassisScale = 2400;
bool atChassisScale(std::string const& size) { return std::stoul(size) >= kChassisScale; }

// The heap goal per port LED, as the allocator holds it, judged at chassis scale.
constexpr double kMaxBytesPerPortLed = 768;

bool isSweep(std::string const& name) { return name.ends_with("Sweep"); }
std::string hotName(std::string const& name) {
  return isSweep(name) ? name.substr(0, name.size() - 5) : name;
}

Goal goalOf(std::string const& name) {
  Goal g;
  static std::vector<std::string> const port = {"LinkFlap", "PortEnable", "PhyDiags", "BeaconSet"};
  static std::vector<std::string> const unit = {"FanHwStatus", "SupplyState", "CardState",
                                                "Thermostat", "RedundancyMode"};
  static std::vector<std::string> const byNature = {"Init", "SetPriority", "LineCardInsert"};
  auto const in = [](auto const& v, std::string const& n) {
    return std::find(v.begin(), v.end(), n) != v.end();
  };
  std::string const hot = hotName(name);
  if (in(port, hot)) g.maxRatio = 1.5;
  if (in(unit, hot)) g.maxRatio = 2.0;
  if (name == "Init" || name == "SetPriority") {
    g.maxRatio = 3.0;
    g.perLed = true;
  }
  if (name == "TraceDisabled") {
    g.maxNs = 1.0;
  } else if (name.starts_with("Baseline") || name.starts_with("LeanFloor") || in(byNature, name)) {
    // The floors are what the others are judged by; the per-LED benchmarks grow by nature.
  } else if (isSweep(name)) {
    g.maxGrowthToFloor = 1.25;
  } else {
    g.maxGrowth = 1.5;
  }
  return g;
}

// The host the figures were taken on, so that figures of different hosts are never compared.
std::string gPinning = "not pinned";

std::string readLine(std::string const& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return {};
  char buf[256] = {};
  std::string line = std::fgets(buf, sizeof buf, f) ? buf : "";
  std::fclose(f);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string hostDescription() {
  std::string model = "unknown CPU";
  if (std::FILE* f = std::fopen("/proc/cpuinfo", "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) {
      std::string const l = buf;
      if (l.starts_with("model name")) {
        auto const colon = l.find(':');
        model = l.substr(colon + 2, l.size() - colon - 3);
        break;
      }
    }
    std::fclose(f);
  }
  int const cpu = std::max(sched_getcpu(), 0);
  std::string caches;
  for (int i = 0; i < 8; ++i) {
    std::string const dir =
        "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/index" + std::to_string(i);
    std::string const level = readLine(dir + "/level");
    if (level.empty()) break;
    std::string const type = readLine(dir + "/type");
    std::string const kind = type == "Data" ? "d" : type == "Instruction" ? "i" : "";
    caches += (caches.empty() ? "" : ", ") + std::string("L") + level + kind + " " +
              readLine(dir + "/size");
  }
  return model + "; " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs online; " +
         (caches.empty() ? "caches unknown" : caches) + "; " + gPinning;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(std::vector<Run> const& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (auto const& r : runs) {
      if (r.error_occurred) continue;
      bool const median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      std::string const family = r.run_name.function_name;
      std::string const size = r.run_name.args;
      Figures& f = figures_[family];
      if (std::find(f.order.begin(), f.order.end(), size) == f.order.end()) {
        // Interleaved repetitions arrive in any order; the table reads smallest size first.
        f.order.push_back(size);
        std::sort(f.order.begin(), f.order.end(),
                  [](auto const& a, auto const& b) { return std::stoul(a) < std::stoul(b); });
      }
      Entry& e = f.bySize[size];
      if (e.median && !median) continue;
      e.median = median;
      e.counters.clear();
      for (auto const& [k, c] : r.counters) e.counters[k] = c.value;
      if (std::find(families_.begin(), families_.end(), family) == families_.end()) {
        families_.push_back(family);
        std::stable_sort(families_.begin(), families_.end(),
                         [](auto const& a, auto const& b) { return tableRank(a) < tableRank(b); });
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& os = GetOutputStream();
    os << "\nHost: " << hostDescription() << "\n";
    os << "Per-event cost (ns), LEDs written per event, and the ratio per LED written to "
          "LeanFloor at the same size (swept events and benchmarks that touch every LED: to "
          "LeanFloorSweep)\n";
    char line[640];
    std::snprintf(line, sizeof line, "%-24s %-20s %-14s %-16s %-7s %s\n", "benchmark",
                  "ns/event by size", "LEDs/event", "ratio by size", "growth", "goals");
    os << line;
    auto const* hotFloor = find("LeanFloor");
    auto const* sweepFloor = find("LeanFloorSweep");
    std::optional<double> const sweepFloorGrowth = growthOf(sweepFloor);
    for (auto const& family : families_) {
      Figures const& f = figures_[family];
      if (family == "Memory") continue;
      std::ostringstream ns, leds, ratio, goals;
      bool ok = true;
      Goal const goal = goalOf(family);
      Figures const* floor = isSweep(family) || goal.perLed ? sweepFloor : hotFloor;
      for (auto const& size : f.order) {
        auto const t = counter(f, size, "per_event");
        if (!t) continue;
        ns << fmt(*t * 1e9) << " ";
        double perLed = *t;
        if (auto const w = counter(f, size, "leds_per_event")) {
          leds << fmt(*w) << " ";
          perLed /= *w;
        }
        if (auto const b = counter(floor, size, "per_event")) {
          double const r = perLed / *b;
          ratio << fmt(r) << " ";
          bool const judged = !goal.perLed || atChassisScale(size);
          if (goal.maxRatio && judged && r > *goal.maxRatio) ok = false;
        }
        if (goal.maxNs && *t * 1e9 > *goal.maxNs) ok = false;
      }
      std::string growth = "-";
      if (auto const g = growthOf(&f)) {
        growth = fmt(*g);
        if (goal.maxGrowth && *g > *goal.maxGrowth) ok = false;
        if (goal.maxGrowthToFloor && sweepFloorGrowth &&
            *g > *goal.maxGrowthToFloor * *sweepFloorGrowth)
          ok = false;
      }
      if (goal.maxRatio)
        goals << "ratio<=" << fmt(*goal.maxRatio)
              << (goal.perLed ? " (from " + std::to_string(kChassisScale) + ") " : " ");
      if (goal.maxGrowth) goals << "growth<=" << fmt(*goal.maxGrowth) << " ";
      if (goal.maxGrowthToFloor && sweepFloorGrowth)
        goals << "growth<=" << fmt(*goal.maxGrowthToFloor * *sweepFloorGrowth) << " ";
      if (goal.maxNs) goals << "ns<=" << fmt(*goal.maxNs) << " ";
      std::string g = goals.str();
      if (!g.empty()) g += ok ? "ok" : "MISSED";
      std::snprintf(line, sizeof line, "%-24s %-20s %-14s %-16s %-7s %s\n", family.c_str(),
                    ns.str().c_str(), leds.str().c_str(), ratio.str().c_str(), growth.c_str(),
                    g.c_str());
      os << line;
    }
    if (sweepFloorGrowth)
      os << "Swept growth goal: 1.25 times LeanFloorSweep's own growth (" << fmt(*sweepFloorGrowth)
         << ")\n";
    if (auto const* mem = find("Memory")) {
      // Judged at chassis scale, as the figures per LED are: at 64 LEDs what every chassis
      // holds once (directories, trays, wrappers) is shared by 32 ports only.
      os << "\nHeap in use for the whole chassis as the allocator holds it (mallinfo2), bytes "
            "per port LED (goal <= "
         << fmt(kMaxBytesPerPortLed) << " from " << kChassisScale << " LEDs on)\n";
      for (auto const& size : mem->order) {
        auto const& c = mem->bySize.at(size).counters;
        auto const get = [&](char const* k) { return c.count(k) ? c.at(k) : 0.0; };
        double const total = get("bytes_per_port_led");
        std::snprintf(line, sizeof line,
                      "  %-6s total %7.0f  (platform %6.0f, state machine %6.0f, "
                      "initialisation %6.0f; %5.1f allocations)  %s\n",
                      size.c_str(), total, get("platform_per_port_led"),
                      get("reactors_per_port_led"), get("init_per_port_led"),
                      get("allocs_per_port_led"),
                      !atChassisScale(size)          ? "-"
                      : total <= kMaxBytesPerPortLed ? "ok"
                                                     : "MISSED");
        os << line;
      }
    }
  }

 private:
  struct Entry {
    bool median = false;
    std::map<std::string, double> counters;
  };
  struct Figures {
    std::vector<std::string> order;
    std::map<std::string, Entry> bySize;
  };

  // One counter of one size (per_event in seconds).
  static std::optional<double> counter(Figures const* f, std::string const& size,
                                       char const* name) {
    if (!f) return std::nullopt;
    return counter(*f, size, name);
  }
  static std::optional<double> counter(Figures const& f, std::string const& size,
                                       char const* name) {
    auto it = f.bySize.find(size);
    if (it == f.bySize.end()) return std::nullopt;
    auto c = it->second.counters.find(name);
    if (c == it->second.counters.end()) return std::nullopt;
    return c->second;
  }

  // The per-event cost at the largest size over the smallest's.
  static std::optional<double> growthOf(Figures const* f) {
    if (!f || f->order.size() < 2) return std::nullopt;
    auto const first = counter(f, f->order.front(), "per_event");
    auto const last = counter(f, f->order.back(), "per_event");
    if (!first || !last) return std::nullopt;
    return *last / *first;
  }

  Figures const* find(std::string const& family) const {
    auto it = figures_.find(family);
    return it == figures_.end() ? nullptr : &it->second;
  }

  // The table's row order, whatever order the runs arrived in: the floors, then each event
  // beside its sweep; others follow, as they came.
  static std::size_t tableRank(std::string const& family) {
    static std::vector<std::string> const rows = {"LeanFloor",
                                                  "LeanFloorSweep",
                                                  "BaselineNaive",
                                                  "BaselineHashOnce",
                                                  "BaselineHashOnceSweep",
                                                  "LinkFlap",
                                                  "LinkFlapSweep",
                                                  "PortEnable",
                                                  "PortEnableSweep",
                                                  "PhyDiags",
                                                  "PhyDiagsSweep",
                                                  "BeaconSet",
                                                  "BeaconSetSweep",
                                                  "FanHwStatus",
                                                  "FanHwStatusSweep",
                                                  "SupplyState",
                                                  "SupplyStateSweep",
                                                  "CardState",
                                                  "CardStateSweep",
                                                  "Thermostat",
                                                  "RedundancyMode",
                                                  "SetPriority",
                                                  "InventoryAddRemove",
                                                  "InventoryAddRemoveSweep",
                                                  "LineCardInsert",
                                                  "Init",
                                                  "TraceDisabled",
                                                  "Memory"};
    return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), family) - rows.begin());
  }

  static std::string fmt(double v) {
    char b[32];
    if (v >= 100) {
      std::snprintf(b, sizeof b, "%.0f", v);
    } else if (v >= 10) {
      std::snprintf(b, sizeof b, "%.1f", v);
    } else {
      std::snprintf(b, sizeof b, "%.2f", v);
    }
    return b;
  }

  std::vector<std::string> families_;
  std::map<std::string, Figures> figures_;
};

// Pins the process to the CPU it runs on, so that no figure mixes cores, unless it is pinned
// already (taskset -c N) or the machine refuses.
void pinToOneCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  int const cpu = sched_getcpu();
  if (CPU_COUNT(&set) == 1) {
    gPinning = "pinned to CPU " + std::to_string(cpu) + " (as started)";
    return;
  }
  if (cpu < 0) return;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) == 0)
    gPinning = "pinned to CPU " + std::to_string(cpu);
}

}  // namespace

int main(int argc, char** argv) {
  // By default every figure is the median of nine repetitions, interleaved at random with the
  // repetitions of every other benchmark, so that the figures a ratio divides were taken under
  // the same conditions of a shared machine. Flags given on the command line come later and
  // win.
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char minTime[] = "--benchmark_min_time=0.1";
  static char aggregates[] = "--benchmark_display_aggregates_only=true";
  std::vector<char*> args{argv[0], repetitions, interleave, minTime, aggregates};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pinToOneCpu();
  // Every figure is taken with tracing off, whatever the environment asked for.
  Qor::traceDisableAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
