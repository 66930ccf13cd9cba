// The agent at chassis scale: one platform change at a time through the real state machine,
// initialised, tracing off, at 64, 2,400 and 16,384 LEDs. Each event is a platform mutator
// call and everything it sets off (reactor, handler, "system" write, arbitration, hardware
// write). Every figure is per event ("per_event"), with the hardware LEDs an event writes
// ("leds_per_event"); Init, SetPriority and LineCardInsert count one event per LED (or port)
// they touch. The per-port and per-unit events repeat one unit, and their Sweep variants take
// every unit of the kind in a shuffled order. Memory reports the heap that the whole chassis
// holds per port LED.
//
//   ./agent_bench --benchmark_filter='LinkFlap|LeanFloor'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "bench/AgentBench.h"
#include "bench/ChassisGenerator.h"
#include "policy/LumivarTrace.h"
#include "policy/Palette.h"

namespace Lumivar::Bench {
namespace {

std::unique_ptr<Chassis> started(benchmark::State const& state) {
  auto c =
      std::make_unique<Chassis>(ChassisShape::forLeds(static_cast<std::size_t>(state.range(0))));
  c->start();
  Qor::traceDisableAll();
  return c;
}

// The port every per-port event uses: one in the middle of the chassis.
std::size_t middle(Chassis const& c) { return c.ports.size() / 2; }

// Hears every write of one hardware LED's setting.
struct WriteCounter : Hardware::Led::LedConfig::NotifieeConst {
  std::size_t* writes = nullptr;
  void onLightSetting() override { ++*writes; }
};

// The hardware LED writes that `run` makes, counted by one notifiee per hardware LED that
// exists only while counting (a notifier holds a single notifiee in place, so nothing of the
// chassis is left changed).
template <class Run>
double ledWrites(Chassis const& c, Run&& run) {
  std::size_t writes = 0;
  std::vector<Qor::Ptr<WriteCounter>> counters;
  counters.reserve(c.leds.size());
  for (auto const& led : c.leds) {
    Qor::Ptr<WriteCounter> w = new WriteCounter;
    w->writes = &writes;
    w->notifierIs(c.ledHw->leds(led));
    w->isRegisteredNotifieeIs(true);
    counters.push_back(std::move(w));
  }
  run();
  return static_cast<double>(writes);
}

// A hot event: one unit's change and its way back, repeated. Before the timing, one change and
// its way back count the LEDs an event writes.
template <class Away, class Back>
void hot(benchmark::State& state, Chassis const& c, Away&& away, Back&& back) {
  double const written = ledWrites(c,
                                   [&] {
                                     away();
                                     back();
                                   }) /
                         2;
  EventCounter events(state, 2, c.leds.size());
  events.ledsWrittenIs(written);
  for (auto _ : state) {
    away();
    back();
  }
}

// A swept event: every unit in a shuffled order, one event each per pass; the passes change
// every unit away and back in turn. Two passes before the timing count the LEDs written.
template <class Unit, class Event>
void sweep(benchmark::State& state, Chassis const& c, std::vector<Unit> units, Event&& event) {
  std::shuffle(units.begin(), units.end(), std::mt19937(42));
  bool away = true;
  auto const pass = [&] {
    for (auto const& u : units) event(u, away);
    away = !away;
  };
  double const written = ledWrites(c,
                                   [&] {
                                     pass();
                                     pass();
                                   }) /
                         (2.0 * static_cast<double>(units.size()));
  EventCounter events(state, static_cast<double>(units.size()), c.leds.size());
  events.ledsWrittenIs(written);
  for (auto _ : state) pass();
}

template <class T>
std::vector<T*> raw(std::vector<Qor::Ptr<T>> const& v) {
  std::vector<T*> r;
  for (auto const& p : v) r.push_back(p.ptr());
  return r;
}

void LinkFlap(benchmark::State& state) {
  auto c = started(state);
  Interface::EthPhyIntfStatus& status = *c->statuses[middle(*c)];
  hot(
      state, *c, [&] { status.linkStatusIs(Interface::linkDown); },
      [&] { status.linkStatusIs(Interface::linkUp); });
}
BENCHMARK(LinkFlap)->Apply(sizes);

void LinkFlapSweep(benchmark::State& state) {
  auto c = started(state);
  sweep(state, *c, raw(c->statuses), [](Interface::EthPhyIntfStatus* s, bool away) {
    s->linkStatusIs(away ? Interface::linkDown : Interface::linkUp);
  });
}
BENCHMARK(LinkFlapSweep)->Apply(sizes);

void PortEnable(benchmark::State& state) {
  auto c = started(state);
  Interface::EthPhyIntfConfig& config = *c->configs[middle(*c)];
  hot(
      state, *c, [&] { config.enabledStateLocalIs(Interface::shutdown); },
      [&] { config.enabledStateLocalIs(Interface::enabled); });
}
BENCHMARK(PortEnable)->Apply(sizes);

void PortEnableSweep(benchmark::State& state) {
  auto c = started(state);
  sweep(state, *c, raw(c->configs), [](Interface::EthPhyIntfConfig* s, bool away) {
    s->enabledStateLocalIs(away ? Interface::shutdown : Interface::enabled);
  });
}
BENCHMARK(PortEnableSweep)->Apply(sizes);

void PhyDiags(benchmark::State& state) {
  auto c = started(state);
  Hardware::Phy::PhyStatus& phy = *c->phyStatuses[middle(*c)];
  hot(
      state, *c, [&] { phy.diagsModeIs(Hardware::Phy::diagsModeLoopback); },
      [&] { phy.diagsModeIs(Hardware::Phy::diagsModeNone); });
}
BENCHMARK(PhyDiags)->Apply(sizes);

void PhyDiagsSweep(benchmark::State& state) {
  auto c = started(state);
  sweep(state, *c, raw(c->phyStatuses), [](Hardware::Phy::PhyStatus* s, bool away) {
    s->diagsModeIs(away ? Hardware::Phy::diagsModeLoopback : Hardware::Phy::diagsModeNone);
  });
}
BENCHMARK(PhyDiagsSweep)->Apply(sizes);

void FanHwStatus(benchmark::State& state) {
  auto c = started(state);
  Environment::Cooling::FanStatus& fan = *c->fans[c->fans.size() / 2];
  hot(
      state, *c, [&] { fan.hwStatusIs(Environment::Cooling::hwStatusFailed); },
      [&] { fan.hwStatusIs(Environment::Cooling::hwStatusOk); });
}
BENCHMARK(FanHwStatus)->Apply(sizes);

void FanHwStatusSweep(benchmark::State& state) {
  auto c = started(state);
  sweep(state, *c, raw(c->fans), [](Environment::Cooling::FanStatus* s, bool away) {
    s->hwStatusIs(away ? Environment::Cooling::hwStatusFailed : Environment::Cooling::hwStatusOk);
  });
}
BENCHMARK(FanHwStatusSweep)->Apply(sizes);

void SupplyState(benchmark::State& state) {
  auto c = started(state);
  Environment::Power::SupplyStatus& supply = *c->supplies[c->supplies.size() / 2];
  hot(
      state, *c, [&] { supply.stateIs(Environment::Power::supplyStateFailed); },
      [&] { supply.stateIs(Environment::Power::supplyStateOk); });
}
BENCHMARK(SupplyState)->Apply(sizes);

void SupplyStateSweep(benchmark::State& state) {
  auto c = started(state);
  sweep(state, *c, raw(c->supplies), [](Environment::Power::SupplyStatus* s, bool away) {
    s->stateIs(away ? Environment::Power::supplyStateFailed : Environment::Power::supplyStateOk);
  });
}
BENCHMARK(SupplyStateSweep)->Apply(sizes);

void CardState(benchmark::State& state) {
  auto c = started(state);
  Hardware::Card::CardStatus& card = *c->lineCards[c->lineCards.size() / 2];
  hot(
      state, *c, [&] { card.stateIs(Hardware::Card::cardStateFailed); },
      [&] { card.stateIs(Hardware::Card::cardStateOk); });
}
BENCHMARK(CardState)->Apply(sizes);

void CardStateSweep(benchmark::State& state) {
  auto c = started(state);
  sweep(state, *c, raw(c->lineCards), [](Hardware::Card::CardStatus* s, bool away) {
    s->stateIs(away ? Hardware::Card::cardStateFailed : Hardware::Card::cardStateOk);
  });
}
BENCHMARK(CardStateSweep)->Apply(sizes);

void Thermostat(benchmark::State& state) {
  auto c = started(state);
  Environment::Thermostat::Status& thermostat = *c->thermostat;
  hot(
      state, *c,
      [&] { thermostat.temperatureAlarmLevelIs(Environment::Thermostat::temperatureAlarm); },
      [&] { thermostat.temperatureAlarmLevelIs(Environment::Thermostat::temperatureOk); });
}
BENCHMARK(Thermostat)->Apply(sizes);

void RedundancyMode(benchmark::State& state) {
  auto c = started(state);
  Redundancy::RedundancyStatus& redundancy = *c->redundancy;
  hot(
      state, *c, [&] { redundancy.hwModeIs(Redundancy::hwModeFailed); },
      [&] { redundancy.hwModeIs(Redundancy::hwModeActive); });
}
BENCHMARK(RedundancyMode)->Apply(sizes);

// A priority change redisplays every LED: one event per LED.
void SetPriority(benchmark::State& state) {
  auto c = started(state);
  Led::Set& beacon = *c->beacon;
  EventCounter events(state, 2.0 * static_cast<double>(c->leds.size()), c->leds.size());
  for (auto _ : state) {
    beacon.priorityIs(6);
    beacon.priorityIs(5);
  }
}
BENCHMARK(SetPriority)->Apply(sizes);

void BeaconSet(benchmark::State& state) {
  auto c = started(state);
  Led::Set& beacon = *c->beacon;
  Qor::String8 const led = c->ports[middle(*c)];
  Led::LightSetting const flashing = statusFlashingLight;
  hot(
      state, *c, [&] { beacon.ledIs(led, flashing); }, [&] { beacon.ledDel(led); });
}
BENCHMARK(BeaconSet)->Apply(sizes);

// Every port LED the beacon set does not hold already.
void BeaconSetSweep(benchmark::State& state) {
  auto c = started(state);
  Led::Set& beacon = *c->beacon;
  Led::LightSetting const flashing = statusFlashingLight;
  std::vector<Qor::String8> leds;
  for (auto const& p : c->ports)
    if (!beacon.ledHas(p)) leds.push_back(p);
  sweep(state, *c, std::move(leds), [&](Qor::String8 const& led, bool away) {
    if (away) {
      beacon.ledIs(led, flashing);
    } else {
      beacon.ledDel(led);
    }
  });
}
BENCHMARK(BeaconSetSweep)->Apply(sizes);

// The same hardware LED object leaves and comes back, so the platform's allocation of a new
// one is not counted against the agent.
void InventoryAddRemove(benchmark::State& state) {
  auto c = started(state);
  Qor::Name const led = c->ports[middle(*c)];
  Qor::Ptr<Hardware::Led::LedConfig> hw = c->ledHw->leds(led);
  Hardware::Led::LedSystemConfigDir& inventory = *c->ledHw;
  hot(
      state, *c, [&] { inventory.ledsDel(led); }, [&] { inventory.ledsIs(hw); });
}
BENCHMARK(InventoryAddRemove)->Apply(sizes);

void InventoryAddRemoveSweep(benchmark::State& state) {
  auto c = started(state);
  Hardware::Led::LedSystemConfigDir& inventory = *c->ledHw;
  std::vector<Qor::Ptr<Hardware::Led::LedConfig>> leds;
  for (auto const& p : c->ports) leds.push_back(inventory.leds(p));
  sweep(state, *c, std::move(leds), [&](Qor::Ptr<Hardware::Led::LedConfig> const& hw, bool away) {
    if (away) {
      inventory.ledsDel(hw->name());
    } else {
      inventory.ledsIs(hw);
    }
  });
}
BENCHMARK(InventoryAddRemoveSweep)->Apply(sizes);

// A line card's 144 ports arrive together, config and status of each; one event per port.
// Between iterations (timer stopped) the card's interfaces leave and new objects are made.
void LineCardInsert(benchmark::State& state) {
  auto c = started(state);
  std::size_t const perCard = c->shape.portsPerCard();
  std::size_t const first = (c->lineCards.size() / 2) * perCard;
  std::vector<Qor::Ptr<Interface::EthPhyIntfConfig>> configs(perCard);
  std::vector<Qor::Ptr<Interface::EthPhyIntfStatus>> statuses(perCard);
  EventCounter events(state, static_cast<double>(perCard), c->leds.size());
  for (auto _ : state) {
    events.pause();
    for (std::size_t i = 0; i < perCard; ++i) {
      Vemo::IntfId const id{c->ports[first + i]};
      c->portConfigDir->intfConfigDel(id);
      c->portStatusDir->intfStatusDel(id);
      configs[i] = new Interface::EthPhyIntfConfig(id);
      configs[i]->enabledStateLocalIs(Interface::enabled);
      statuses[i] = new Interface::EthPhyIntfStatus(id);
      statuses[i]->linkStatusIs(Interface::linkUp);
    }
    events.resume();
    for (std::size_t i = 0; i < perCard; ++i) {
      c->portConfigDir->intfConfigIs(configs[i]);
      c->portStatusDir->intfStatusIs(statuses[i]);
    }
  }
}
BENCHMARK(LineCardInsert)->Apply(sizes);

// The first initialisation over the whole chassis: one event per LED. Each iteration starts
// from a fresh state machine over the same platform, with an empty "system" set.
void Init(benchmark::State& state) {
  auto c =
      std::make_unique<Chassis>(ChassisShape::forLeds(static_cast<std::size_t>(state.range(0))));
  Qor::traceDisableAll();
  EventCounter events(state, static_cast<double>(c->leds.size()), c->leds.size());
  for (auto _ : state) {
    events.pause();
    c->stop();
    c->system->ledDelAll();
    c->build();
    events.resume();
    c->sm->initialisedIs(true);
  }
}
BENCHMARK(Init)->Apply(sizes)->Unit(benchmark::kMicrosecond);

// A handler's entry trace with the facility off.
void TraceDisabled(benchmark::State& state) {
  Qor::traceDisableAll();
  Qor::Name const led = "Ethernet3/1/1";
  constexpr int kStatements = 64;
  EventCounter events(state, kStatements);
  for (auto _ : state) {
    for (int i = 0; i < kStatements; ++i) {
      LUMIVAR_TRACE(9, "handlePortLed " << led);
      benchmark::ClobberMemory();  // every statement tests the flag again
    }
  }
}
BENCHMARK(TraceDisabled);

// The heap the whole chassis holds, per port LED, as the allocator holds it: the platform's
// entities, the state machine's reactors and collections, and what initialisation adds (LED
// entries, trays); and the allocations made while building and starting it.
void Memory(benchmark::State& state) {
  ChassisShape const shape = ChassisShape::forLeds(static_cast<std::size_t>(state.range(0)));
  double const ports = static_cast<double>(shape.portLeds());
  double platform = 0, reactors = 0, init = 0, allocs = 0;
  for (auto _ : state) {
    std::size_t const before = live();
    std::size_t const allocsBefore = allocations();
    Chassis c(shape);
    c.forgetHandles();
    std::size_t const built = live();
    c.build();
    std::size_t const constructed = live();
    c.start();
    std::size_t const initialised = live();
    allocs = static_cast<double>(allocations() - allocsBefore);
    platform = static_cast<double>(built) - static_cast<double>(before);
    reactors = static_cast<double>(constructed) - static_cast<double>(built);
    init = static_cast<double>(initialised) - static_cast<double>(constructed);
  }
  state.counters["bytes_per_port_led"] = (platform + reactors + init) / ports;
  state.counters["platform_per_port_led"] = platform / ports;
  state.counters["reactors_per_port_led"] = reactors / ports;
  state.counters["init_per_port_led"] = init / ports;
  state.counters["allocs_per_port_led"] = allocs / ports;
  state.counters["leds"] = static_cast<double>(shape.leds());
}
BENCHMARK(Memory)->Apply(sizes)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Lumivar::Bench
