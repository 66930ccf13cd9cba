// A small chassis for tests: every platform object a state machine watches, helpers to add
// and change ports, PHYs, fans, supplies, cards and LEDs, and readers of what an LED shows.
//
//   Lumivar::Test::Chassis c;
//   c.led("Ethernet1");
//   c.port("Ethernet1", true, Interface::linkUp);
//   c.start();                                   // build the state machine, initialise it
//   EXPECT_EQ(c.showsName("Ethernet1"), "portLinkUpLight");
//
// The LED sets "system" (priority 10) and "beacon" (priority 5) exist from the start.
// Helpers that create an object build it fully before it enters its collection; helpers that
// update an existing one change it in place, one notifying change per value.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/model/Model.h"
#include "platform/qor/Trace.h"
#include "policy/PolicyStateMachine.h"

namespace Lumivar::Test {

struct Chassis {
  Chassis();
  ~Chassis();

  Qor::Ptr<Led::Config> ledConfig;
  Qor::Ptr<Led::Set> system;
  Qor::Ptr<Led::Set> beacon;
  Qor::Ptr<Interface::AllEthPhyIntfConfigDir> portConfigDir;
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> portStatusDir;
  Qor::Ptr<Environment::Cooling::Status> cooling;
  Qor::Ptr<Environment::Power::Status> power;
  Qor::Ptr<Environment::Thermostat::Status> thermostat;
  Qor::Ptr<Redundancy::RedundancyStatus> redundancy;
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> ledHw;
  Qor::Ptr<Hardware::Card::Status> cards;
  Qor::Ptr<Hardware::Phy::StatusPtrDir> phys;
  Qor::Ptr<FanTrayDir> fanTrayDir;
  Qor::Ptr<PolicyStateMachine> sm;

  // Builds the state machine over the inputs above (through PolicyStateMachineIs).
  PolicyStateMachine& build();
  // build() when not built yet, then initialisedIs(true).
  PolicyStateMachine& start();

  // Adds hardware LEDs to the inventory / removes one.
  void led(std::string const& name);
  void ledDel(std::string const& name);

  Qor::Ptr<Interface::EthPhyIntfConfig> config(std::string const& name, bool enabled = true);
  Qor::Ptr<Interface::EthPhyIntfStatus> status(std::string const& name,
                                               Interface::LinkStatus link = Interface::linkUp,
                                               bool linkDownDark = false);
  // Both of the above.
  void port(std::string const& name, bool enabled, Interface::LinkStatus link,
            bool linkDownDark = false);
  Qor::Ptr<Hardware::Phy::PhyStatus> phy(
      std::string const& name, std::string const& intf,
      Hardware::Phy::DiagsMode mode = Hardware::Phy::diagsModeNone);
  Qor::Ptr<Environment::Cooling::FanStatus> fan(std::string const& name, std::string const& tray,
                                                Environment::Cooling::HwStatus hw);
  Qor::Ptr<Environment::Power::SupplyStatus> psu(std::string const& name,
                                                 Environment::Power::SupplyState state);
  Qor::Ptr<Hardware::Card::CardStatus> card(std::string const& name,
                                            Hardware::Card::CardStateValue state,
                                            Hardware::Card::CardType type);
  Qor::Ptr<Led::Set> ledSet(std::string const& name, std::uint32_t priority);

  // What the LED's hardware configuration shows; nullopt when the LED is not in the inventory.
  std::optional<Led::LightSetting> shows(std::string const& led) const;
  // The palette name whose value the hardware LED shows, "default", "-" (no palette value),
  // or "absent" (not in the inventory).
  std::string showsName(std::string const& led) const;
  // The "system" entry of the LED as a palette name, or "absent".
  std::string entryName(std::string const& led) const;
  // The "system" entry of the LED; nullopt when it has none. Tells offLight from the entries
  // that share its value.
  std::optional<Led::LightSetting> entry(std::string const& led) const;
};

// Runs `probe` at the moment a trace record with exactly `text` is emitted, while it lives, so
// a test can look at the state a handler finds when it starts. Every facility is traced at
// every level meanwhile; capture() holds all records seen. Probes nest, also inside a
// Qor::TraceCapture: each record goes on to the sink that was current before the probe.
//
//   std::optional<Led::LightSetting> entry;
//   TraceProbe p("handlePortLed Ethernet7", [&] { entry = c.entry("Ethernet7"); });
class TraceProbe {
 public:
  TraceProbe(std::string text, std::function<void()> probe);
  ~TraceProbe();
  TraceProbe(TraceProbe const&) = delete;
  TraceProbe& operator=(TraceProbe const&) = delete;

  Qor::TraceCapture const& capture() const { return capture_; }
  int hits() const { return hits_; }

 private:
  // Puts the outer sink back once the capture has gone.
  struct OuterSink {
    Qor::TraceSink sink;
    ~OuterSink();
  };
  OuterSink outer_;
  Qor::TraceCapture capture_;  // enables tracing, collects; restores the masks when it goes
  Qor::TraceSink previous_;
  int hits_ = 0;
};

// The palette name of a value ("default" for the default value, "-" when none matches). Where
// several entries share a value, the first in palette order is named.
std::string paletteName(Led::LightSetting const& s);

}  // namespace Lumivar::Test
