// agent_bench's entry: the counting allocator, the per-event counters, and a console reporter
// that ends the run with the table of ratios to the hash-once floor and the goals they meet.
//
//   ./agent_bench                                 # every benchmark, then the ratio table
//   ./agent_bench --benchmark_filter='LinkFlap|Baseline'
#include <malloc.h>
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
std::size_t gLive = 0;

void* counted(void* p) {
  if (!p) throw std::bad_alloc();
  ++gAllocations;
  gLive += malloc_usable_size(p);
  return p;
}

void* countedNothrow(void* p) noexcept {
  if (p) {
    ++gAllocations;
    gLive += malloc_usable_size(p);
  }
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  gLive -= malloc_usable_size(p);
  std::free(p);
}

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

std::size_t live() { return gLive; }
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
}

}  // namespace Lumivar::Bench

// --- Ratio table ---------------------------------------------------------------------------------

namespace {

// What a goal asks of one benchmark.
struct Goal {
  std::optional<double> maxRatio;   // to the hash-once floor at every size
  bool perLed = false;              // touches every LED: the ratio that counts is to the sweep,
                                    // at chassis scale (see kChassisScale)
  std::optional<double> maxGrowth;  // per-event cost, largest size over smallest
  std::optional<double> maxNs;      // absolute
};

// The smallest size at which the figures per LED are judged. At 64 LEDs half the LEDs are not
// ports and what a chassis sets up once (fan trays, the aggregates' wrappers, the class index,
// the status) is shared by 64 LEDs, so per LED it measures the chassis, not the LEDs.
constexpr unsigned long kChassisScale = 2400;
bool atChassisScale(std::string const& size) { return std::stoul(size) >= kChassisScale; }

Goal goalOf(std::string const& name) {
  Goal g;
  static std::vector<std::string> const ratio2 = {"LinkFlap", "PortEnable", "FanHwStatus",
                                                  "BeaconSet"};
  static std::vector<std::string> const byNature = {"Init", "SetPriority", "LineCardInsert"};
  if (std::find(ratio2.begin(), ratio2.end(), name) != ratio2.end()) g.maxRatio = 2.0;
  if (name == "Init" || name == "SetPriority") {
    g.maxRatio = 3.0;
    g.perLed = true;
  }
  if (name == "TraceDisabled") {
    g.maxNs = 1.0;
  } else if (!name.starts_with("Baseline") &&
             std::find(byNature.begin(), byNature.end(), name) == byNature.end()) {
    g.maxGrowth = 1.5;
  }
  return g;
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
    os << "\nPer-event cost (ns), ratio to BaselineHashOnce at the same size and, for the "
          "benchmarks that touch every LED, to BaselineHashOnceSweep\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-20s %-22s %-18s %-18s %-7s %s\n", "benchmark",
                  "ns/event by size", "ratio by size", "to sweep", "growth", "goals");
    os << line;
    auto const* floor = find("BaselineHashOnce");
    auto const* sweep = find("BaselineHashOnceSweep");
    for (auto const& family : families_) {
      Figures const& f = figures_[family];
      if (family == "Memory") continue;
      std::ostringstream ns, ratio, toSweep, goals;
      std::optional<double> first, last;
      bool ok = true;
      Goal const goal = goalOf(family);
      for (auto const& size : f.order) {
        auto const t = perEvent(f, size);
        if (!t) continue;
        ns << fmt(*t) << " ";
        if (!first) first = t;
        last = t;
        if (auto const b = perEvent(floor, size)) {
          double const r = *t / *b;
          ratio << fmt(r) << " ";
          if (goal.maxRatio && !goal.perLed && r > *goal.maxRatio) ok = false;
        }
        if (auto const b = perEvent(sweep, size); b && goal.perLed) {
          double const r = *t / *b;
          toSweep << fmt(r) << " ";
          if (goal.maxRatio && r > *goal.maxRatio && atChassisScale(size)) ok = false;
        }
        if (goal.maxNs && *t > *goal.maxNs) ok = false;
      }
      std::string growth = "-";
      if (first && last && f.order.size() > 1) {
        double const g = *last / *first;
        growth = fmt(g);
        if (goal.maxGrowth && g > *goal.maxGrowth) ok = false;
      }
      if (goal.maxRatio)
        goals << "ratio<=" << fmt(*goal.maxRatio)
              << (goal.perLed ? " (sweep, from " + std::to_string(kChassisScale) + ") " : " ");
      if (goal.maxGrowth) goals << "growth<=" << fmt(*goal.maxGrowth) << " ";
      if (goal.maxNs) goals << "ns<=" << fmt(*goal.maxNs) << " ";
      std::string g = goals.str();
      if (!g.empty()) g += ok ? "ok" : "MISSED";
      std::snprintf(line, sizeof line, "%-20s %-22s %-18s %-18s %-7s %s\n", family.c_str(),
                    ns.str().c_str(), ratio.str().c_str(), toSweep.str().c_str(), growth.c_str(),
                    g.c_str());
      os << line;
    }
    if (auto const* mem = find("Memory")) {
      // Judged at chassis scale, as the figures per LED are: at 64 LEDs what every chassis
      // holds once (directories, trays, wrappers) is shared by 32 ports only.
      os << "\nHeap in use for the whole chassis, bytes per port LED (goal <= 1024 from "
         << kChassisScale << " LEDs on)\n";
      for (auto const& size : mem->order) {
        auto const& c = mem->bySize.at(size).counters;
        auto const get = [&](char const* k) { return c.count(k) ? c.at(k) : 0.0; };
        double const total = get("bytes_per_port_led");
        std::snprintf(line, sizeof line,
                      "  %-6s total %7.0f  (platform %6.0f, state machine %6.0f, "
                      "initialisation %6.0f)  %s\n",
                      size.c_str(), total, get("platform_per_port_led"),
                      get("reactors_per_port_led"), get("init_per_port_led"),
                      !atChassisScale(size) ? "-"
                      : total <= 1024       ? "ok"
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

  // The per-event figure of one size, in ns.
  static std::optional<double> perEvent(Figures const* f, std::string const& size) {
    if (!f) return std::nullopt;
    return perEvent(*f, size);
  }
  static std::optional<double> perEvent(Figures const& f, std::string const& size) {
    auto it = f.bySize.find(size);
    if (it == f.bySize.end()) return std::nullopt;
    auto c = it->second.counters.find("per_event");
    if (c == it->second.counters.end()) return std::nullopt;
    return c->second * 1e9;
  }

  Figures const* find(std::string const& family) const {
    auto it = figures_.find(family);
    return it == figures_.end() ? nullptr : &it->second;
  }

  // The table's row order, whatever order the runs arrived in; others follow, as they came.
  static std::size_t tableRank(std::string const& family) {
    static std::vector<std::string> const rows = {
        "BaselineNaive", "BaselineHashOnce",   "BaselineHashOnceSweep",
        "LinkFlap",      "PortEnable",         "PhyDiags",
        "FanHwStatus",   "SupplyState",        "CardState",
        "Thermostat",    "RedundancyMode",     "SetPriority",
        "BeaconSet",     "InventoryAddRemove", "LineCardInsert",
        "Init",          "TraceDisabled",      "Memory"};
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
  // Every figure is taken with tracing off, whatever the environment asked for.
  Qor::traceDisableAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
