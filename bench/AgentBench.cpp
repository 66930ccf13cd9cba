// The agent at chassis scale: one platform change at a time through the real state machine,
// initialised, tracing off, at 64, 2,400 and 16,384 LEDs. Each event is a platform mutator
// call and everything it sets off (reactor, handler, "system" write, arbitration, hardware
// write). Every figure is per event ("per_event"); Init, SetPriority and LineCardInsert count
// one event per LED (or port) they touch. Memory reports the heap that the whole chassis holds
// per port LED.
//
//   ./agent_bench --benchmark_filter='LinkFlap|BaselineHashOnce'
#include <benchmark/benchmark.h>

#include <memory>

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

void LinkFlap(benchmark::State& state) {
  auto c = started(state);
  Interface::EthPhyIntfStatus& status = *c->statuses[middle(*c)];
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    status.linkStatusIs(Interface::linkDown);
    status.linkStatusIs(Interface::linkUp);
  }
}
BENCHMARK(LinkFlap)->Apply(sizes);

void PortEnable(benchmark::State& state) {
  auto c = started(state);
  Interface::EthPhyIntfConfig& config = *c->configs[middle(*c)];
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    config.enabledStateLocalIs(Interface::shutdown);
    config.enabledStateLocalIs(Interface::enabled);
  }
}
BENCHMARK(PortEnable)->Apply(sizes);

void PhyDiags(benchmark::State& state) {
  auto c = started(state);
  Hardware::Phy::PhyStatus& phy = *c->phyStatuses[middle(*c)];
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    phy.diagsModeIs(Hardware::Phy::diagsModeLoopback);
    phy.diagsModeIs(Hardware::Phy::diagsModeNone);
  }
}
BENCHMARK(PhyDiags)->Apply(sizes);

void FanHwStatus(benchmark::State& state) {
  auto c = started(state);
  Environment::Cooling::FanStatus& fan = *c->fans[c->fans.size() / 2];
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    fan.hwStatusIs(Environment::Cooling::hwStatusFailed);
    fan.hwStatusIs(Environment::Cooling::hwStatusOk);
  }
}
BENCHMARK(FanHwStatus)->Apply(sizes);

void SupplyState(benchmark::State& state) {
  auto c = started(state);
  Environment::Power::SupplyStatus& supply = *c->supplies[c->supplies.size() / 2];
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    supply.stateIs(Environment::Power::supplyStateFailed);
    supply.stateIs(Environment::Power::supplyStateOk);
  }
}
BENCHMARK(SupplyState)->Apply(sizes);

void CardState(benchmark::State& state) {
  auto c = started(state);
  Hardware::Card::CardStatus& card = *c->lineCards[c->lineCards.size() / 2];
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    card.stateIs(Hardware::Card::cardStateFailed);
    card.stateIs(Hardware::Card::cardStateOk);
  }
}
BENCHMARK(CardState)->Apply(sizes);

void Thermostat(benchmark::State& state) {
  auto c = started(state);
  Environment::Thermostat::Status& thermostat = *c->thermostat;
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    thermostat.temperatureAlarmLevelIs(Environment::Thermostat::temperatureAlarm);
    thermostat.temperatureAlarmLevelIs(Environment::Thermostat::temperatureOk);
  }
}
BENCHMARK(Thermostat)->Apply(sizes);

void RedundancyMode(benchmark::State& state) {
  auto c = started(state);
  Redundancy::RedundancyStatus& redundancy = *c->redundancy;
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    redundancy.hwModeIs(Redundancy::hwModeFailed);
    redundancy.hwModeIs(Redundancy::hwModeActive);
  }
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
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    beacon.ledIs(led, flashing);
    beacon.ledDel(led);
  }
}
BENCHMARK(BeaconSet)->Apply(sizes);

// The same hardware LED object leaves and comes back, so the platform's allocation of a new
// one is not counted against the agent.
void InventoryAddRemove(benchmark::State& state) {
  auto c = started(state);
  Qor::Name const led = c->ports[middle(*c)];
  Qor::Ptr<Hardware::Led::LedConfig> hw = c->ledHw->leds(led);
  Hardware::Led::LedSystemConfigDir& inventory = *c->ledHw;
  EventCounter events(state, 2, c->leds.size());
  for (auto _ : state) {
    inventory.ledsDel(led);
    inventory.ledsIs(hw);
  }
}
BENCHMARK(InventoryAddRemove)->Apply(sizes);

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

// The heap the whole chassis holds, per port LED: the platform's entities, the state
// machine's reactors and collections, and what initialisation adds (LED entries, trays).
void Memory(benchmark::State& state) {
  ChassisShape const shape = ChassisShape::forLeds(static_cast<std::size_t>(state.range(0)));
  double const ports = static_cast<double>(shape.portLeds());
  double platform = 0, reactors = 0, init = 0;
  for (auto _ : state) {
    std::size_t const before = live();
    Chassis c(shape);
    c.forgetHandles();
    std::size_t const built = live();
    c.build();
    std::size_t const constructed = live();
    c.start();
    std::size_t const initialised = live();
    platform = static_cast<double>(built - before);
    reactors = static_cast<double>(constructed - built);
    init = static_cast<double>(initialised - constructed);
  }
  state.counters["bytes_per_port_led"] = (platform + reactors + init) / ports;
  state.counters["platform_per_port_led"] = platform / ports;
  state.counters["reactors_per_port_led"] = reactors / ports;
  state.counters["init_per_port_led"] = init / ports;
  state.counters["leds"] = static_cast<double>(shape.leds());
}
BENCHMARK(Memory)->Apply(sizes)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Lumivar::Bench
