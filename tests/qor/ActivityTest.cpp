// Qor::Activity: the order in which posted tasks and timers run.
#include "platform/qor/Activity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = Qor::Activity::Clock;
using std::chrono::milliseconds;
using Log = std::vector<std::string>;

TEST(Activity, TasksRunInPostingOrder) {
  Qor::Activity act;
  Log log;
  EXPECT_TRUE(act.idle());
  // The lambda copies the pointer `t`, as the loop variable is gone when the task runs; `log` is
  // held by reference.
  for (char const* t : {"a", "b", "c"}) act.post([&log, t] { log.push_back(t); });
  EXPECT_FALSE(act.idle());
  EXPECT_TRUE(log.empty()) << "posting runs nothing";
  EXPECT_EQ(act.runUntilIdle(), 3u);
  EXPECT_EQ(log, (Log{"a", "b", "c"}));
  EXPECT_TRUE(act.idle());
  EXPECT_EQ(act.runUntilIdle(), 0u);
}

TEST(Activity, TasksPostedByTasksRunAfterThoseAlreadyWaiting) {
  Qor::Activity act;
  Log log;
  // The queue starts as a, b. Running a puts a1 and a2 behind b, and running a1 puts a1x behind
  // a2. The count of 5 shows that one call also drains what is posted while it runs.
  act.post([&] {
    log.push_back("a");
    act.post([&] {
      log.push_back("a1");
      act.post([&] { log.push_back("a1x"); });
    });
    act.post([&] { log.push_back("a2"); });
  });
  act.post([&] { log.push_back("b"); });
  EXPECT_EQ(act.runUntilIdle(), 5u);
  EXPECT_EQ(log, (Log{"a", "b", "a1", "a2", "a1x"}));
}

TEST(Activity, DueTimersRunByDueTimeThenPostingOrder) {
  Qor::Activity act;
  Log log;
  // The largest offset is 30 ms, so even the last timer was due 70 ms ago and nothing has to wait.
  Clock::time_point const base = Clock::now() - milliseconds(100);
  struct Timer {
    char const* name;
    int at;  // milliseconds after `base`, all in the past
  };
  // Three timers share offset 20, so only posting order can rank t20a, t20b and t20c.
  for (Timer t : {Timer{"t30", 30}, Timer{"t10", 10}, Timer{"t20a", 20}, Timer{"t0", 0},
                  Timer{"t20b", 20}, Timer{"t20c", 20}}) {
    act.postAt(base + milliseconds(t.at), [&log, t] { log.push_back(t.name); });
  }
  EXPECT_EQ(act.pendingTimers(), 6u);
  EXPECT_EQ(act.runUntilIdle(), 6u);
  EXPECT_EQ(log, (Log{"t0", "t10", "t20a", "t20b", "t20c", "t30"}));
  EXPECT_EQ(act.pendingTimers(), 0u);
}

TEST(Activity, TimersNotYetDueWait) {
  Qor::Activity act;
  Log log;
  act.postAfter(std::chrono::hours(1), [&] { log.push_back("later"); });
  act.post([&] { log.push_back("now"); });
  EXPECT_EQ(act.runUntilIdle(), 1u);
  EXPECT_EQ(log, Log{"now"});
  // A waiting timer keeps the activity from being idle, even though runUntilIdle has returned.
  EXPECT_FALSE(act.idle());
  EXPECT_EQ(act.pendingTimers(), 1u);
  // A deadline before the timer's time does not run it either.
  EXPECT_EQ(act.runUntil(Clock::now() + milliseconds(1)), 0u);
  EXPECT_EQ(log, Log{"now"});
}

TEST(Activity, RunUntilWaitsForTimersDueBeforeTheDeadline) {
  Qor::Activity act;
  Log log;
  act.postAfter(milliseconds(2), [&] {
    log.push_back("timer");
    act.post([&] { log.push_back("posted by timer"); });
  });
  act.post([&] { log.push_back("task"); });
  // The count covers the task, the timer and the task the timer posts; the wide deadline leaves
  // slack for a slow machine.
  EXPECT_EQ(act.runUntil(Clock::now() + std::chrono::seconds(5)), 3u);
  EXPECT_EQ(log, (Log{"task", "timer", "posted by timer"}));
  EXPECT_TRUE(act.idle());
}

}  // namespace

TEST(Activity, AHeldClockMovesOnlyByAdvanceAndRunsWhatFallsDue) {
  using std::chrono::seconds;
  Qor::Activity act;
  act.clockHeldIs(true);
  Clock::time_point const start = act.now();
  Log log;
  for (auto [name, at] : {std::pair{"ten", 10}, {"one", 1}, {"five", 5}})
    act.postAfter(seconds(at), [&log, name] { log.push_back(name); });
  struct Step {
    int advance;
    Log ran;
  };
  // Seconds since the start after each step: 0, 0, 4, 5, 9, 10. The negative step leaves the clock
  // where it is, and a timer runs when the clock exactly reaches its time, as "five" does at 5.
  Step const steps[] = {{0, {}}, {-3, {}}, {4, {"one"}}, {1, {"five"}}, {4, {}}, {1, {"ten"}}};
  for (auto const& step : steps) {
    SCOPED_TRACE(step.advance);
    log.clear();
    act.advance(seconds(step.advance));
    EXPECT_EQ(log, step.ran);
  }
  // 4 + 1 + 4 + 1 makes 10; counting the -3 would give 7.
  EXPECT_EQ(act.now() - start, seconds(10)) << "a held clock stands still between advances";
  act.clockHeldIs(false);
  // Not an equality, because real time may pass after the release.
  EXPECT_GE(act.now() - start, seconds(10)) << "released, it runs on from where it stood";
  act.postAfter(seconds(30), [&log] { log.push_back("later"); });
  log.clear();
  // No run call follows: advance itself runs what falls due.
  act.advance(seconds(31));
  EXPECT_EQ(log, (Log{"later"})) << "advance also moves a running clock";
}
