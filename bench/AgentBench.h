// Shared pieces of agent_bench: the chassis sizes, the counting allocator's figures and the
// per-event counters every benchmark of the binary reports.
//
//   void LinkFlap(benchmark::State& state) {
//     ...
//     Lumivar::Bench::EventCounter events(state, 2);   // two events per iteration
//     for (auto _ : state) { down(); up(); }
//   }                                                  // reports per_event, allocs_per_event
//
// Contract:
// - per_event is in seconds per event (the console prints it in ns); the ratio table that the
//   binary prints at the end divides it by LeanFloor's at the same size (LeanFloorSweep's for
//   the swept events and the benchmarks that touch every LED).
// - leds_per_event, when a benchmark sets it, is the number of hardware LEDs an event writes;
//   the ratio table divides per_event by it, so an event that writes six LEDs is compared with
//   six runs of the floor.
// - live() is the heap in use as the allocator holds it (mallinfo2: the chunks in use with
//   their headers and alignment, and the mapped blocks); allocations() is the number of
//   allocations so far, counted by the binary's global operator new, which every allocation of
//   the process goes through, the platform's shared libraries included.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace Lumivar::Bench {

// The LED counts every sized benchmark runs at (the presets of ChassisShape::forLeds).
inline constexpr std::int64_t kSizes[] = {64, 2400, 16384};

inline void sizes(benchmark::internal::Benchmark* b) {
  for (auto s : kSizes) b->Arg(s);
}

std::size_t live();
std::size_t allocations();

// Reports per_event, allocs_per_event and the chassis' LED count when it goes out of scope;
// construct it right before the timed loop.
class EventCounter {
 public:
  EventCounter(benchmark::State& state, double eventsPerIteration, std::size_t leds = 0)
      : state_(state), events_(eventsPerIteration), leds_(leds), allocations_(allocations()) {}
  ~EventCounter();
  EventCounter(EventCounter const&) = delete;
  // Around set-up inside the timed loop: the timer stops and its allocations do not count.
  void pause();
  void resume();
  // The hardware LEDs one event writes (reported as leds_per_event).
  void ledsWrittenIs(double leds) { written_ = leds; }
  EventCounter& operator=(EventCounter const&) = delete;

 private:
  benchmark::State& state_;
  double events_;
  std::size_t leds_;
  std::size_t allocations_;
  std::size_t pausedAt_ = 0;
  double written_ = 0;
};

}  // namespace Lumivar::Bench
