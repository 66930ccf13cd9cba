// agent_count: one kind of event, a given number of times, on a chassis of a given size, for
// counting instructions under callgrind (which repeat to the instruction on a shared machine,
// where wall figures move). Only `countedEvents` is meant to be collected:
//
//   valgrind --tool=callgrind --toggle-collect='*countedEvents*'
//       build/release/bench/agent_count LinkFlap 2400 1000      (one command line)
//
// prints the number of events; the collected instructions over it are the cost of one event.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ChassisGenerator.h"
#include "platform/qor/Trace.h"
#include "policy/Palette.h"

namespace {

using Lumivar::Bench::Chassis;
using Event = std::function<void(Chassis&, std::size_t i)>;

// Event i of a kind: the hot ones alternate away and back on one unit, the swept ones take
// unit i of a shuffled order, away on odd passes and back on even ones.
template <class T>
Event hot(std::vector<Qor::Ptr<T>> Chassis::*units, void (*change)(T&, bool away)) {
  return [=](Chassis& c, std::size_t i) {
    auto const& v = c.*units;
    change(*v[v.size() / 2], i % 2 == 0);
  };
}
template <class T>
Event swept(std::vector<Qor::Ptr<T>> Chassis::*units, void (*change)(T&, bool away)) {
  return [=](Chassis& c, std::size_t i) {
    static std::vector<std::size_t> order;
    auto const& v = c.*units;
    if (order.size() != v.size()) {
      order.resize(v.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
      std::shuffle(order.begin(), order.end(), std::mt19937(42));
    }
    change(*v[order[i % v.size()]], (i / v.size()) % 2 == 0);
  };
}

void link(Interface::EthPhyIntfStatus& s, bool away) {
  s.linkStatusIs(away ? Interface::linkDown : Interface::linkUp);
}
void enable(Interface::EthPhyIntfConfig& s, bool away) {
  s.enabledStateLocalIs(away ? Interface::shutdown : Interface::enabled);
}
void diags(Hardware::Phy::PhyStatus& s, bool away) {
  s.diagsModeIs(away ? Hardware::Phy::diagsModeLoopback : Hardware::Phy::diagsModeNone);
}
void fan(Environment::Cooling::FanStatus& s, bool away) {
  s.hwStatusIs(away ? Environment::Cooling::hwStatusFailed : Environment::Cooling::hwStatusOk);
}
void supply(Environment::Power::SupplyStatus& s, bool away) {
  s.stateIs(away ? Environment::Power::supplyStateFailed : Environment::Power::supplyStateOk);
}
void card(Hardware::Card::CardStatus& s, bool away) {
  s.stateIs(away ? Hardware::Card::cardStateFailed : Hardware::Card::cardStateOk);
}

std::map<std::string, Event> const& events() {
  static std::map<std::string, Event> const e = {
      {"LinkFlap", hot(&Chassis::statuses, link)},
      {"LinkFlapSweep", swept(&Chassis::statuses, link)},
      {"PortEnable", hot(&Chassis::configs, enable)},
      {"PortEnableSweep", swept(&Chassis::configs, enable)},
      {"PhyDiags", hot(&Chassis::phyStatuses, diags)},
      {"PhyDiagsSweep", swept(&Chassis::phyStatuses, diags)},
      {"FanHwStatus", hot(&Chassis::fans, fan)},
      {"FanHwStatusSweep", swept(&Chassis::fans, fan)},
      {"SupplyState", hot(&Chassis::supplies, supply)},
      {"SupplyStateSweep", swept(&Chassis::supplies, supply)},
      {"CardState", hot(&Chassis::lineCards, card)},
      {"CardStateSweep", swept(&Chassis::lineCards, card)},
      {"Thermostat",
       [](Chassis& c, std::size_t i) {
         c.thermostat->temperatureAlarmLevelIs(i % 2 == 0
                                                   ? Environment::Thermostat::temperatureAlarm
                                                   : Environment::Thermostat::temperatureOk);
       }},
      {"RedundancyMode",
       [](Chassis& c, std::size_t i) {
         c.redundancy->hwModeIs(i % 2 == 0 ? Redundancy::hwModeFailed : Redundancy::hwModeActive);
       }},
      {"BeaconSet",
       [](Chassis& c, std::size_t i) {
         Qor::String8 const& led = c.ports[c.ports.size() / 2];
         if (i % 2 == 0) {
           c.beacon->ledIs(led, Lumivar::statusFlashingLight);
         } else {
           c.beacon->ledDel(led);
         }
       }},
  };
  return e;
}

// Events first to first + n - 1 of a kind, so that a count continues what a warm-up began.
[[gnu::noinline]] void countedEvents(Chassis& c, Event const& event, std::size_t first,
                                     std::size_t n) {
  for (std::size_t i = first; i < first + n; ++i) event(c, i);
}

// Init counts one event per LED of each first initialisation.
[[gnu::noinline]] void countedEvents(Chassis& c) { c.sm->initialisedIs(true); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: agent_count EVENT|Init LEDS COUNT\n");
    return 2;
  }
  std::string const kind = argv[1];
  Chassis c(Lumivar::Bench::ChassisShape::forLeds(std::strtoul(argv[2], nullptr, 10)));
  std::size_t const n = std::strtoul(argv[3], nullptr, 10);
  Qor::traceDisableAll();
  if (kind == "Init") {
    for (std::size_t k = 0; k < n; ++k) {
      c.stop();
      c.system->ledDelAll();
      c.build();
      countedEvents(c);
    }
    std::printf("%zu\n", n * c.leds.size());
    return 0;
  }
  auto const it = events().find(kind);
  if (it == events().end()) {
    std::fprintf(stderr, "agent_count: no event %s\n", kind.c_str());
    return 2;
  }
  c.start();
  Qor::traceDisableAll();
  // The same number of events first, uncounted: every unit has been changed both ways before.
  std::size_t const warm = std::max<std::size_t>(n, 2 * c.ports.size());
  for (std::size_t i = 0; i < warm; ++i) it->second(c, i);
  countedEvents(c, it->second, warm, n);
  std::printf("%zu\n", n);
  return 0;
}
