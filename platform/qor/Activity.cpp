/*
 * Tasks wait in a first-in, first-out queue and timers in a map sorted by due time; runOne moves
 * due timers to the queue, then runs its front task. The run loops read now() afresh each turn, so
 * a task that always posts another keeps them from returning.
 */
#include "platform/qor/Activity.h"

#include <thread>

namespace Qor {

Activity& Activity::main() {
  static Activity a;
  return a;
}

void Activity::post(Task task) { ready_.push_back(std::move(task)); }

void Activity::postAt(Clock::time_point when, Task task) {
  timers_.emplace(when, std::move(task));  // equal times keep posting order
}

bool Activity::idle() const { return ready_.empty() && timers_.empty(); }

bool Activity::runOne(Clock::time_point now) {
  if (!timers_.empty() && timers_.begin()->first <= now) {
    // Due timers join the ready queue in due order, behind tasks already posted.
    while (!timers_.empty() && timers_.begin()->first <= now) {
      ready_.push_back(std::move(timers_.begin()->second));
      timers_.erase(timers_.begin());
    }
  }
  if (ready_.empty()) return false;
  // Dequeued before the call, so a task that re-enters the loop cannot run itself again.
  Task t = std::move(ready_.front());
  ready_.pop_front();
  t();
  return true;
}

void Activity::clockHeldIs(bool held) {
  if (held == held_) return;
  // On release, held at 50 s with the steady clock at 80 s, the offset becomes -30 s and now()
  // continues from 50 s.
  if (held)
    heldAt_ = now();
  else
    offset_ = heldAt_ - Clock::now();
  held_ = held;
}

std::size_t Activity::advance(Clock::duration by) {
  if (by > Clock::duration::zero()) {
    if (held_)
      heldAt_ += by;
    else
      offset_ += by;
  }
  return runUntilIdle();
}

std::size_t Activity::runUntilIdle() {
  std::size_t n = 0;
  while (runOne(now())) ++n;
  return n;
}

std::size_t Activity::runUntil(Clock::time_point deadline) {
  std::size_t n = 0;
  for (;;) {
    if (runOne(now())) {
      ++n;
      continue;
    }
    // The sleep takes steady-clock time, hence minus offset_: due at 70 s with offset 10 s wakes
    // at 60 s.
    if (held_ || timers_.empty() || timers_.begin()->first > deadline) break;
    std::this_thread::sleep_until(std::min(timers_.begin()->first, deadline) - offset_);
  }
  return n;
}

}  // namespace Qor
