// The power summary counted supply by supply: whatever happens to the supplies, their
// reactors and the power status input, every recomputation gives what a fold over the
// platform's supplies gives, and the aggregate LED shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "policy/LumivarUtils.h"
#include "tests/policy/chassis/ChassisChecks.h"

namespace Lumivar::Test {
namespace {

using Environment::Power::SupplyState;
using Environment::Power::SupplyStatus;

// The summary as the test computes it: the smallest state (signed) among the supplies whose
// state is neither 0 nor 1, else 0; no input, no supplies.
std::int32_t fold(Environment::Power::Status const* power) {
  std::optional<std::int32_t> smallest;
  if (power) {
    for (auto it = power->powerSupplyMap().begin(); it; ++it) {
      SupplyStatus const* supply = it->value();
      if (!supply || supply->state() == 0 || supply->state() == 1) continue;
      smallest = smallest ? std::min(*smallest, std::int32_t{supply->state()}) : supply->state();
    }
  }
  return smallest.value_or(0);
}

// The palette name the aggregate power LED takes for a summary; null: it keeps its setting.
char const* lightOf(std::int32_t summary) {
  switch (summary) {
    case 0:
    case 1:
      return "offLight";
    case 2:
      return "powerFaultLight";
    case 3:
      return "powerOkLight";
    default:
      return nullptr;
  }
}

// Whether the state machine's next recomputation takes the summary from the counts.
bool counted(Chassis const& c) {
  return c.sm->supplySummary().exactFor(c.power->powerSupplyMap(),
                                        c.sm->powerStatusReactors().map().version());
}

struct SupplyWatcher : SupplyStatus::NotifieeConst {
  std::function<void()> f;
  void onState() override { f(); }
};

// A notifiee of a supply registered before the supply's reactor hears a change first: a
// recomputation it sets off then still finds the state the supply now has, and once it has
// gone the counts serve again.
TEST(SupplySummary, ANotifieeAheadOfTheReactorFindsTheChangeMade) {
  CellIdentity cell(1, "fixed");
  Chassis c;
  auto supply1 = c.psu("PowerSupply1", Environment::Power::supplyStateOk);
  c.psu("PowerSupply2", Environment::Power::supplyStateOk);
  std::optional<std::int32_t> seen;
  Qor::Ptr<SupplyWatcher> watcher = new SupplyWatcher;
  watcher->f = [&] {
    if (!c.sm || seen) return;
    c.sm->doCalculateStatus();
    seen = c.sm->multiPowerSupplyState();
  };
  watcher->notifierIs(supply1);
  watcher->isRegisteredNotifieeIs(true);
  c.start();
  EXPECT_FALSE(counted(c));
  supply1->stateIs(Environment::Power::supplyStateFailed);
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, 2);
  EXPECT_EQ(c.sm->multiPowerSupplyState(), 2);
  watcher->isRegisteredNotifieeIs(false);
  c.sm->doCalculateStatus();
  EXPECT_TRUE(counted(c));
  supply1->stateIs(Environment::Power::supplyStateOk);
  EXPECT_EQ(c.sm->multiPowerSupplyState(), 3);
  EXPECT_TRUE(counted(c));
}

// Random sequences of supply events; after each, and after a recomputation that follows it,
// the summary, the wrapper and the aggregate LED are what a fold over the platform says.
TEST(SupplySummary, RandomEventsMatchAFoldOverThePlatform) {
  std::vector<std::string> const names = {"PowerSupply1", "PowerSupply2", "PowerSupply3",
                                          "PowerSupply4", "PowerSupply5"};
  std::int32_t const states[] = {0, 1, 2, 3, 2, 3, 2, 3, 1, 0, 3, 2, 4, -1, 9};
  int recomputed = 0;
  int steps = 0;
  int countedSteps = 0;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    CellIdentity cell(1, "fixed");
    Chassis c;
    c.led("MultiPowerSupply1");
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto someName = [&] { return names[pick(names.size())]; };
    auto randomSupply = [&](std::string const& name) {
      Qor::Ptr<SupplyStatus> s = new SupplyStatus(name);
      s->stateIs(static_cast<SupplyState>(states[pick(std::size(states))]));
      return s;
    };
    for (auto const& n : names)
      if (pick(3)) c.power->powerSupplyIs(randomSupply(n));
    c.start();

    Qor::Ptr<Environment::Power::Status> input = c.power;  // what the machine watches, or null
    bool machineOn = true;
    bool machineZombie = false;
    std::string light = lightOf(fold(input.ptr())) ? lightOf(fold(input.ptr())) : "offLight";
    std::vector<RandomEvent> events = {
        {"state", 8,
         [&] {
           if (auto s = input ? input->powerSupply(someName()) : nullptr)
             s->stateIs(static_cast<SupplyState>(states[pick(std::size(states))]));
         }},
        {"added or replaced by another object", 2,
         [&] {
           if (input) input->powerSupplyIs(randomSupply(someName()));
         }},
        {"removed", 1,
         [&] {
           if (input) input->powerSupplyDel(someName());
         }},
        {"filed under a second name", 1,
         [&] {
           std::string const other = someName();
           if (auto s = input ? input->powerSupply(someName()) : nullptr)
             if (s->name() != other) input->powerSupplyIs(Qor::Name(other), s);
         }},
        {"input replaced", 1,
         [&] {
           Qor::Ptr<Environment::Power::Status> fresh = new Environment::Power::Status("status");
           for (auto const& n : names) {
             auto old = input ? input->powerSupply(n) : nullptr;
             if (old && pick(2)) {
               fresh->powerSupplyIs(old);
             } else if (pick(2)) {
               fresh->powerSupplyIs(randomSupply(n));
             }
           }
           c.power = fresh;
           input = fresh;
           c.sm->powerStatusDirIs(fresh);
         }},
        {"input removed", 1,
         [&] {
           input = nullptr;
           c.sm->powerStatusDirIs(input);
         }},
        // Unheard changes: the counts must not take them as heard.
        machineNotificationOff(c, machineOn),
        machineNotificationOn(c, machineOn, devMultiPowerSupply),
        {"one reactor made anew by the factory", 1,
         [&] {
           if (auto s = input ? input->powerSupply(someName()) : nullptr) c.sm->newPowerStatus(s);
         }},
        {"input given back", 3,
         [&] {
           if (input) return;
           input = c.power;
           c.sm->powerStatusDirIs(input);
         }},
        alarmSwitched(c, 2),
    };
    for (auto& e : machineZombieEvents(c, machineZombie, devMultiPowerSupply))
      events.push_back(std::move(e));
    auto reactors = [&c]() -> auto const& { return c.sm->powerStatusReactors(); };
    auto named = [&] { return someName(); };
    for (auto& e : unitReactorEvents(reactors, named)) events.push_back(std::move(e));
    // A reactor pointed at a stray object, one step in sixteen, and back the step after, drawn
    // from a stream of their own so that the other events keep their sequence.
    std::mt19937 repointRng(seed);
    auto repointName = [&] { return names[repointRng() % names.size()]; };
    auto unitNamed = [&input](Qor::Name const& name) -> Qor::Ptr<Qor::PtrInterface const> {
      return input ? input->powerSupply(name) : nullptr;
    };
    auto strayNamed = [&](Qor::Name const& name) -> Qor::Ptr<Qor::PtrInterface const> {
      Qor::Ptr<SupplyStatus> s = new SupplyStatus(name);
      s->stateIs(static_cast<SupplyState>(states[repointRng() % std::size(states)]));
      return s;
    };
    auto changeUnit = [&](Qor::Name const& name) {
      if (auto s = input ? input->powerSupply(name) : nullptr)
        s->stateIs(static_cast<SupplyState>(states[repointRng() % std::size(states)]));
    };
    auto const repoints =
        unitRepointEvents(reactors, repointName, unitNamed, strayNamed, changeUnit);
    bool strayed = false;  // a reactor watches a stray object: it is pointed back next step
    for (int step = 0; step < 300; ++step) {
      RandomEvent const& e = strayed                  ? repoints[1]
                             : repointRng() % 16 == 0 ? repoints[0]
                                                      : pickEvent(events, rng);
      strayed = &e == &repoints[0];
      SCOPED_TRACE(testing::Message() << "step " << step << ": " << e.name);
      {
        Qor::TraceCapture trace("Lumivar");
        e.apply();
        // A recomputation the event set off found what the platform holds after it.
        if (trace.count(kMultiPower) > 0) {
          EXPECT_EQ(c.sm->multiPowerSupplyState(), fold(input.ptr()));
          ++recomputed;
        }
      }
      c.sm->doCalculateStatus();
      std::int32_t const expected = fold(input.ptr());
      ASSERT_EQ(c.sm->multiPowerSupplyState(), expected);
      if (char const* l = lightOf(expected)) light = l;
      EXPECT_EQ(c.sm->multiPowerSupplyLed()->lightSetting(), *paletteValue(light));
      if (machineOn && !machineZombie) {
        EXPECT_TRUE(entryIs(c, "MultiPowerSupply1", light));
      }
      ++steps;
      if (input && counted(c)) ++countedSteps;
    }
  }
  // The events themselves set off recomputations, not only the forced ones, and the counts
  // served a good share of them, so the equality above is theirs too.
  EXPECT_GT(recomputed, steps / 5);
  EXPECT_GT(countedSteps, steps / 10) << countedSteps << " of " << steps;
}

}  // namespace
}  // namespace Lumivar::Test
