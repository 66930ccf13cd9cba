// Qor::Activity: the host's single-threaded event loop.
//
//   Qor::Activity& act = Qor::Activity::main();
//   act.post([] { ... });                 // runs on the next turn of the loop
//   act.postAfter(std::chrono::milliseconds(50), [] { ... });
//   act.runUntilIdle();                   // runs every ready task, including those it posts
//
// Tasks run in the order posted; a timer runs once its time has come, ordered by due time
// and then by posting order. Everything runs on the thread that calls run*; nothing is locked.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace Qor {

class Activity {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void()>;

  // The process's main activity, on which agents run.
  static Activity& main();

  void post(Task task);
  void postAt(Clock::time_point when, Task task);
  void postAfter(Clock::duration delay, Task task) {
    postAt(Clock::now() + delay, std::move(task));
  }

  // Runs ready tasks and due timers until none is left; returns how many ran. Does not wait
  // for timers that are not yet due.
  std::size_t runUntilIdle();
  // Like runUntilIdle, but also waits for timers due before `deadline`.
  std::size_t runUntil(Clock::time_point deadline);

  bool idle() const;
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  bool runOne(Clock::time_point now);
  std::deque<Task> ready_;
  std::multimap<Clock::time_point, Task> timers_;
};

}  // namespace Qor
