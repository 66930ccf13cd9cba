// Qor::Activity: the host's single-threaded event loop.
//
//   Qor::Activity& act = Qor::Activity::main();
//   act.post([] { ... });                 // runs on the next turn of the loop
//   act.postAfter(std::chrono::milliseconds(50), [] { ... });
//   act.runUntilIdle();                   // runs every ready task, including those it posts
//   act.advance(std::chrono::seconds(10)); // a simulated ten seconds: the timers due run now
//
// Tasks run in the order posted; a timer runs once its time has come, ordered by due time
// and then by posting order. Everything runs on the thread that calls run*; nothing is locked.
//
// Time is the activity's own clock, now(): the steady clock plus every advance() so far. A
// host that simulates time holds the clock (clockHeldIs(true)): then only advance() moves it,
// so a timer falls due exactly when a script says, however long the host takes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace Qor {

class Activity {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void()>;

  // The process's main activity, on which agents run.
  static Activity& main();

  void post(Task task);
  void postAt(Clock::time_point when, Task task);
  void postAfter(Clock::duration delay, Task task) { postAt(now() + delay, std::move(task)); }

  Clock::time_point now() const { return held_ ? heldAt_ : Clock::now() + offset_; }
  // Held, the clock stands still between advances; released, it runs on from where it stood.
  void clockHeldIs(bool held);
  bool clockHeld() const { return held_; }
  // Moves the clock forward by `by` (nothing for a negative duration) and runs every task and
  // timer then due; returns how many ran.
  std::size_t advance(Clock::duration by);

  // Runs ready tasks and due timers until none is left; returns how many ran. Does not wait
  // for timers that are not yet due.
  std::size_t runUntilIdle();
  // Like runUntilIdle, but also waits for timers due before `deadline` (with the clock held
  // nothing falls due by waiting, so it waits for none).
  std::size_t runUntil(Clock::time_point deadline);

  bool idle() const;
  std::size_t pendingTimers() const { return timers_.size(); }
  // When the earliest timer falls due on this activity's clock; none without timers.
  std::optional<Clock::time_point> nextTimer() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first;
  }

 private:
  bool runOne(Clock::time_point now);
  std::deque<Task> ready_;
  std::multimap<Clock::time_point, Task> timers_;
  Clock::duration offset_{};
  Clock::time_point heldAt_{};
  bool held_ = false;
};

}  // namespace Qor
