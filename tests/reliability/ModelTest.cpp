// Randomized model test of the whole agent: random sequences of platform changes on a small
// mounted chassis, each checked against the reference model (ReferenceModel.h).
//
// After every event:
// - the "system" set holds an entry for exactly the LEDs the model expects;
// - every hardware LED shows the arbitration of the current LED sets, except where nothing
//   was due to display it since the sets changed under it (an added set, a replaced LED), where
//   it may also still show what it showed before;
// - the agent's diagnostics modes, fan-to-tray records, trays, aggregate wrappers and summaries
//   equal the model's;
// - the LEDs the event makes the agent compute at once (the port of a changed link, the tray of
//   a changed fan, the class of a changed wrapper or chassis-wide setting...) hold the model's
//   decision. Other LEDs may lag until their next computation, as the rules allow;
// - every other entry kept its value or now holds the model's decision (a new one may also
//   hold offLight): a handler that writes into an LED the event does not concern is caught.
// After a full rescan (a rescan event, and the end of every run) every entry equals the
// model's decision, or what it was before the rescan where the rules leave it alone.
//
// Budget: LUMIVAR_MODEL_EVENTS events in all (default 20000) over LUMIVAR_MODEL_RUNS runs
// (default 4), the runs seeded LUMIVAR_MODEL_SEED (default 1729), +1, +2, ...
// A longer run is one command:
//   LUMIVAR_MODEL_EVENTS=2000000 LUMIVAR_MODEL_RUNS=100 build/tests/reliability_tests
// A failure names its seed and event index; this replays exactly that run:
//   LUMIVAR_MODEL_SEED=<seed> LUMIVAR_MODEL_RUNS=1 LUMIVAR_MODEL_EVENTS=<index + 1> ...
// (one seed gives the same events wherever the standard library is the same; a failure lists
// the last LUMIVAR_MODEL_HISTORY events, default 20).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <sstream>

#include "platform/host/Cell.h"
#include "tests/reliability/ReferenceModel.h"
#include "tests/support/MountedChassis.h"

namespace Lumivar {
namespace {

using Model::Light;
using Model::lightValue;

// --- The small chassis ------------------------------------------------------------------------

std::vector<std::string> const kInterfaces = {"Ethernet1", "Ethernet2", "Ethernet3",
                                              "Ethernet4", "Ethernet5", "Ethernet6"};
// PHYs may also serve an interface that has neither configuration nor status.
std::vector<std::string> const kPhyTargets = {"Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4",
                                              "Ethernet5", "Ethernet6", "Ethernet7"};
std::vector<std::string> const kPhys = {"Phy1", "Phy2", "Phy3", "Phy4"};
std::vector<std::string> const kFans = {"Fan1/1", "Fan1/2", "Fan2/1", "Fan3/1", "Fan3/2"};
// pick() is uniform, so a repeated name is a weight. Each numbered tray comes in 2 draws of 8,
// "Fan" and the empty name in 1 of 8 each.
std::vector<std::string> const kTrays = {"FanTray1", "FanTray2", "FanTray3", "FanTray1",
                                         "FanTray2", "FanTray3", "Fan",      ""};
std::vector<std::string> const kSupplies = {"PowerSupply1", "PowerSupply2", "PowerSupply3"};
std::vector<std::string> const kCards = {"Linecard3", "Linecard4", "Fabric1", "Fabric2"};
// Some of these names have no device behind them in the lists above: PowerSupply4 is not in
// kSupplies, Fabric3 is not in kCards, and Ethernet7 can only be the target of a PHY. "ethernet1"
// differs from "Ethernet1" in case alone and is a separate LED.
std::vector<std::string> const kLeds = {"Ethernet1",
                                        "Ethernet2",
                                        "Ethernet3",
                                        "Ethernet4",
                                        "Ethernet5",
                                        "Ethernet6",
                                        "Ethernet7",
                                        "FanTray1",
                                        "FanTray2",
                                        "FanTray3",
                                        "Fan",
                                        "PowerSupply1",
                                        "PowerSupply2",
                                        "PowerSupply3",
                                        "PowerSupply4",
                                        "Status1",
                                        "Status2",
                                        "Active1",
                                        "Active2",
                                        "Active",
                                        "Linecard3",
                                        "Linecard4",
                                        "Fabric1",
                                        "Fabric2",
                                        "Fabric3",
                                        "MultiFan1",
                                        "MultiFan2",
                                        "MultiLineCard1",
                                        "MultiLineCard2",
                                        "MultiFabricCard1",
                                        "MultiPowerSupply1",
                                        "Beacon",
                                        "ethernet1"};
// Entries of other sets may name LEDs the inventory never has.
std::vector<std::string> const kOtherSetLeds = {
    "Ethernet1", "Ethernet2", "FanTray1",  "Status1",           "Active1", "Active2",
    "Linecard3", "Fabric1",   "MultiFan1", "MultiPowerSupply1", "Beacon",  "Nowhere1"};
std::vector<std::string> const kExtraSets = {"user1", "user2"};

// In this and the following value lists a repeated number is a weight for the uniform pick(). Here
// 1 comes in 3 draws of 7, 2 in 2 of 7, and 0 and 5 in 1 of 7 each.
std::vector<std::int32_t> const kEnabledStates = {0, 1, 1, 1, 2, 2, 5};
std::vector<std::int32_t> const kLinkStates = {0, 1, 1, 2, 2, 2, 3};
std::vector<std::int32_t> const kDiagsModes = {0, 0, 0, 1, 2, 3, 7};
std::vector<std::int32_t> const kFanStates = {0, 1, 1, 1, 1, 2, 2, 5};
std::vector<std::int32_t> const kSupplyStates = {-1, 0, 1, 2, 2, 3, 3, 3, 4, 5};
std::vector<std::uint32_t> const kCardStates = {0, 1, 2, 3, 4, 5, 5, 5, 6, 0xffffffffu};
std::vector<std::uint32_t> const kCardTypes = {1, 1, 1, 2, 2, 2, 0, 3};
std::vector<std::int32_t> const kTemperatureLevels = {0, 1, 1, 2, 3, 4};
std::vector<std::int32_t> const kCoolingLevels = {0, 1, 1, 3, 4, 5};
// Levels outside the tables raise no flag and keep the aggregate fan setting chosen before;
// only after the start, so that a setting has been chosen in this run.
std::vector<std::int32_t> const kTemperatureLevelsLater = {0, 1, 1, 2, 3, 4, 5, -1};
// Compared with the start list this one adds 2 and 6, so those two levels can reach the agent only
// through a later cooling() event.
std::vector<std::int32_t> const kCoolingLevelsLater = {0, 1, 1, 2, 3, 4, 5, 6};
std::vector<std::int32_t> const kHwModes = {0, 1, 2, 2, 2, 3, 7};
std::vector<std::string> const kCellTypes = {"supervisor", "supervisor", "linecard", "fixed"};
// The doubled 5 and 10 make ties between sets likely, which exercises the rule that the first set
// in collection order wins. 0xfffffffe is the largest number that can still win an arbitration;
// 0xffffffff is the one that cannot.
std::vector<std::uint32_t> const kPriorities = {0, 3, 5, 5, 10, 10, 15, 0xfffffffeu, 0xffffffffu};

// --- Environment --------------------------------------------------------------------------------

std::uint64_t envNumber(char const* name, std::uint64_t fallback) {
  char const* v = std::getenv(name);
  // An unset variable and one set to the empty string both give the fallback.
  if (!v || !*v) return fallback;
  char* end = nullptr;
  // Base 0 takes the radix from the prefix: "20" is 20, "0x10" is 16 and "010" is 8.
  std::uint64_t n = std::strtoull(v, &end, 0);
  // The whole text has to be a number. For "20k" the parse stops at the k, so the fallback is used
  // instead of 20; for "abc" it stops at the first character, with the same result.
  return end && *end == '\0' ? n : fallback;
}

// How many of the last events a failure lists (LUMIVAR_MODEL_HISTORY, default 20).
std::size_t const kRecent = envNumber("LUMIVAR_MODEL_HISTORY", 20);

// The members read the environment when a Budget is constructed, so the test sees the values that
// hold at the moment it runs.
struct Budget {
  std::uint64_t seed = envNumber("LUMIVAR_MODEL_SEED", 1729);
  std::uint64_t events = envNumber("LUMIVAR_MODEL_EVENTS", 20000);
  // At least one run, because the test divides the number of events by this value.
  std::uint64_t runs = std::max<std::uint64_t>(1, envNumber("LUMIVAR_MODEL_RUNS", 4));
};

std::string show(Led::LightSetting const& s) { return Model::describe(s); }

// --- One run ------------------------------------------------------------------------------------

class ModelRun {
 public:
  // Members are initialised in the order of their declaration, so m_ exists before c_ is bound to
  // the chassis inside it. Moving c_ above m_ would break that. The seed feeds the one generator
  // that the random choices of the run draw from, so adding, dropping or reordering a draw changes
  // the events a given seed produces.
  explicit ModelRun(std::uint64_t seed) : rng_(seed), c_(m_.chassis) {}
  // The cell identity is set through static functions and so outlives the run. It goes back to
  // identifier 1 and an empty type here so that the next run or test in the process does not
  // inherit it. The reference to the agent is dropped first.
  ~ModelRun() {
    agent_ = nullptr;
    Cell::cellIdIs(1);
    Cell::cellTypeIs("");
  }

  // Populates the chassis, starts the agent, checks; "" or what failed.
  std::string start();
  // One random event and the checks after it.
  std::string step();
  // A last full rescan.
  std::string finish() { return rescan(); }

  // One indented line per event, oldest first. step() keeps the list to the last kRecent events,
  // and the test prints it with a failure.
  std::string recentEvents() const {
    std::string out;
    for (std::string const& e : recent_) out += "  " + e + "\n";
    return out;
  }

 private:
  // What the test knows about the hardware state of one inventory LED. The flag persists: no check
  // clears it, so an LED stays due from one event to the next until an event marks it stale or
  // replaces the record.
  struct Shown {
    bool due = true;           // must show the arbitration
    // Only consulted while due is false, when the LED may show either this or the arbitration.
    Led::LightSetting last{};  // what it showed at the previous check
  };
  using Entries = std::map<std::string, Led::LightSetting>;

  // Random choices.
  template <class T>
  T const& pick(std::vector<T> const& v) {
    // The list must not be empty, since size() - 1 would wrap around. Callers that draw from a
    // filtered list therefore return first when nothing is left.
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng_)];
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  // Three settings in ten are markers with color0 1 and stateCode 70, 71 or 72; the rest are the
  // settings of the model's own lights. The narrow marker range means that two sets, or two writes
  // to the same entry, sometimes carry equal values, so the case of a write that changes nothing
  // comes up too.
  Led::LightSetting randomSetting() {
    if (chance(0.3)) {
      Led::LightSetting marker;
      marker.color0 = 1;
      marker.stateCode = 70 + static_cast<std::uint32_t>(rng_() % 3);
      return marker;
    }
    return lightValue(static_cast<Light>(rng_() % Model::kLightCount));
  }

  // Each event handler describes itself here, and step() adds the index and moves the text into
  // the history. Handlers that find nothing to act on leave a note too, so the history has one
  // line per index.
  void note(std::string text) { event_ = std::move(text); }
  // The event makes the agent compute this LED at once.
  void rewrite(std::string const& led) { rewritten_.insert(led); }

  // Platform changes, each mirrored into the model.
  void portConfig();
  void portConfigReplace();
  void portConfigDel();
  void portConfigDelAll();
  void portConfigEmpty();
  void portStatusLink();
  void portStatusDark();
  void portStatusReplace();
  void portStatusDel();
  void portStatusDelAll();
  void portStatusEmpty();
  void phyMode();
  void phyIntf();
  void phyReplace();
  void phyEmpty();
  void phyDel();
  void phyDelAll();
  void fanHw();
  void fanTray();
  void fanReplace();
  void fanDel();
  void fanDelAll();
  void fanEmpty();
  void supplyState();
  void supplyReplace();
  void supplyDel();
  void supplyDelAll();
  void supplyEmpty();
  void cardState();
  void cardType();
  void cardReplace();
  void cardDel();
  void cardDelAll();
  void cardEmpty();
  void temperature();
  void cooling();
  void hwMode();
  void cellType();
  void cellId();
  void setPriority();
  void setAdd();
  void setRemove();
  void setReplace();
  void setDelAll();
  void setEntry();
  void setEntryDel();
  void ledAdd();
  void ledRemove();
  void ledEmpty();
  void ledReplace();
  void ledDelAll();
  void rescanEvent() { note("rescan"); }

  // Building blocks.
  Qor::Ptr<Interface::EthPhyIntfConfig> newConfig(std::string const& name, std::int32_t state);
  Qor::Ptr<Interface::EthPhyIntfStatus> newStatus(std::string const& name, std::int32_t link,
                                                  bool dark);
  Qor::Ptr<Hardware::Phy::PhyStatus> newPhy(std::string const& name, Model::PhyRecord const& r);
  // The interface is left out in about one PHY of ten, which covers the PHY that serves no port.
  Model::PhyRecord randomPhy() {
    Model::PhyRecord r;
    r.diagsMode = pick(kDiagsModes);
    if (!chance(0.1)) r.intf = pick(kPhyTargets);
    return r;
  }
  Model::FanRef newFan(std::string const& name);
  Qor::Ptr<Environment::Power::SupplyStatus> newSupply(std::string const& name, std::int32_t s);
  Qor::Ptr<Hardware::Card::CardStatus> newCard(std::string const& name, Model::CardRecord const& r);
  std::vector<Qor::Ptr<Led::Set>> otherSets() const;
  // Compared by object, not by name: it is false while "system" is out of the configuration, even
  // though c_.system still holds the set and the agent may go on writing entries into it.
  bool systemDisplays() const { return c_.ledConfig->ledSet("system") == c_.system; }
  // An inventory entry without an LED object counts as absent, the same as a missing key.
  bool inInventory(std::string const& led) const { return bool(c_.ledHw->leds(Qor::Name(led))); }
  std::vector<std::string> inventory() const;
  // From now on the LED may keep what it showed at the last check. Names outside the inventory
  // have no record and are ignored, which lets callers pass the entries of a set without filtering
  // them.
  void stale(std::string const& led) {
    if (auto it = shown_.find(led); it != shown_.end()) it->second.due = false;
  }
  // For events that make the agent redisplay the whole inventory: from here on an old setting is
  // no longer accepted on any known LED.
  void allDue() {
    for (auto& [led, s] : shown_) s.due = true;
  }
  void inventoryAdded(std::string const& led);

  // Checks.
  Entries systemEntries() const;
  Led::LightSetting arbitration(std::string const& led) const;
  std::string checkAfterEvent(Entries const& before);
  std::string checkEntrySet() const;
  std::string checkDisplay();
  std::string checkHistories() const;
  std::string checkRewritten(Entries const& before) const;
  std::string checkOthersKept(Entries const& before) const;
  std::string rescan();

  // The event kinds with their weights.
  struct Kind {
    // A member pointer, so step() can call the drawn handler on itself and can also recognise
    // rescanEvent by comparing pointers.
    void (ModelRun::*fn)();
    double weight;
  };
  static Kind const kinds_[];
  static std::discrete_distribution<std::size_t> kindDistribution();

  std::mt19937_64 rng_;
  // The distribution yields indexes into kinds_, so its weights have to stay in the order of that
  // table.
  std::discrete_distribution<std::size_t> choose_ = kindDistribution();
  Test::MountedChassis m_;
  Test::Chassis& c_;
  Qor::Ptr<Agent> agent_;
  // Borrowed from agent_ and null until start() has run. It is valid only as long as agent_ holds
  // the agent.
  PolicyStateMachine* sm_ = nullptr;
  Model::ReferenceModel model_;
  // Keyed by the LEDs that have an object in the inventory. The handlers that add or remove LEDs
  // must keep it in step, because checkDisplay() reports an inventory LED without a record as a
  // failure.
  std::map<std::string, Shown> shown_;
  std::map<std::string, Qor::Ptr<Led::Set>> detachedSets_;  // removed, may come back
  std::string event_;
  // Filled by the event handler and by step(), and cleared before each event. checkRewritten()
  // examines the names in it and checkOthersKept() the entries outside it, so between them the two
  // cover the "system" set.
  std::set<std::string> rewritten_;
  std::deque<std::string> recent_;
  // Counts from 0 in step with the test's loop variable, so the "#n" in the history and the event
  // number in a failure are the same.
  std::size_t index_ = 0;
};

// --- Building blocks ------------------------------------------------------------------------

Vemo::IntfId idOf(std::string const& name) { return Vemo::IntfId(Qor::String8(name)); }

Qor::Ptr<Interface::EthPhyIntfConfig> ModelRun::newConfig(std::string const& name,
                                                          std::int32_t state) {
  // The object gets its state before the caller puts it into the directory, so the agent meets it
  // complete and there is no separate state change to mirror. The other builders below work the
  // same way.
  Qor::Ptr<Interface::EthPhyIntfConfig> cfg = new Interface::EthPhyIntfConfig(idOf(name));
  cfg->enabledStateLocalIs(static_cast<Interface::EnabledState>(state));
  return cfg;
}

Qor::Ptr<Interface::EthPhyIntfStatus> ModelRun::newStatus(std::string const& name,
                                                          std::int32_t link, bool dark) {
  Qor::Ptr<Interface::EthPhyIntfStatus> st = new Interface::EthPhyIntfStatus(idOf(name));
  st->linkStatusIs(static_cast<Interface::LinkStatus>(link));
  st->linkDownDarkIs(dark);
  return st;
}

Qor::Ptr<Hardware::Phy::PhyStatus> ModelRun::newPhy(std::string const& name,
                                                    Model::PhyRecord const& r) {
  Qor::Ptr<Hardware::Phy::PhyStatus> phy = new Hardware::Phy::PhyStatus(Qor::Name(name));
  // Without an interface in the record the pointer is left as the new object has it, which stands
  // for a PHY that serves no port.
  if (r.intf) phy->intfIs(new Interface::Intf(idOf(*r.intf)));
  phy->diagsModeIs(static_cast<Hardware::Phy::DiagsMode>(r.diagsMode));
  return phy;
}

Model::FanRef ModelRun::newFan(std::string const& name) {
  // The record is shared: the model's fan list holds it, and its trays may still refer to it after
  // the fan has left that list. It also carries the platform object, because checkHistories()
  // compares the contents of trays by object address and not just by fan name.
  auto rec = std::make_shared<Model::FanRecord>();
  rec->hwStatus = pick(kFanStates);
  rec->tray = pick(kTrays);
  Qor::Ptr<Environment::Cooling::FanStatus> fan =
      new Environment::Cooling::FanStatus(Qor::Name(name));
  fan->fanTrayNameIs(rec->tray);
  fan->hwStatusIs(static_cast<Environment::Cooling::HwStatus>(rec->hwStatus));
  rec->object = fan;
  return rec;
}

Qor::Ptr<Environment::Power::SupplyStatus> ModelRun::newSupply(std::string const& name,
                                                               std::int32_t s) {
  Qor::Ptr<Environment::Power::SupplyStatus> p =
      new Environment::Power::SupplyStatus(Qor::Name(name));
  p->stateIs(static_cast<Environment::Power::SupplyState>(s));
  return p;
}

Qor::Ptr<Hardware::Card::CardStatus> ModelRun::newCard(std::string const& name,
                                                       Model::CardRecord const& r) {
  Qor::Ptr<Hardware::Card::CardStatus> card = new Hardware::Card::CardStatus(Qor::Name(name));
  card->stateIs(static_cast<Hardware::Card::CardStateValue>(r.state));
  card->cardTypeIs(static_cast<Hardware::Card::CardType>(r.type));
  return card;
}

std::vector<Qor::Ptr<Led::Set>> ModelRun::otherSets() const {
  std::vector<Qor::Ptr<Led::Set>> sets;
  // Sets come in collection order, and entries without a set are skipped. The filter is by object,
  // so c_.system is left out whether or not it takes part at the moment.
  for (auto it = c_.ledConfig->ledSetMap().begin(); it; ++it) {
    if (it->value() && it->value() != c_.system) sets.push_back(it->value());
  }
  return sets;
}

std::vector<std::string> ModelRun::inventory() const {
  std::vector<std::string> leds;
  for (auto it = c_.ledHw->ledsMap().begin(); it; ++it) {
    if (it->value()) leds.push_back(it->fwkKey().stringValue());
  }
  return leds;
}

// A new inventory LED gains its entry, whose creation displays it through the "system" set
// while that set takes part; otherwise it keeps the setting it was made with.
void ModelRun::inventoryAdded(std::string const& led) {
  model_.ledAdded(led);
  // If "system" is out of the configuration, the LED may stay on the default setting that a new
  // LED object carries, hence the default value as what it showed last.
  shown_[led] = Shown{systemDisplays(), Led::LightSetting{}};
}

// --- Events: ports --------------------------------------------------------------------------

void ModelRun::portConfig() {
  std::string const name = pick(kInterfaces);
  std::int32_t const state = pick(kEnabledStates);
  if (auto cfg = c_.portConfigDir->intfConfig(idOf(name))) {
    // Writing the value already there notifies nobody, so the LED is expected to be computed at
    // once only for a real change. From 1 to 2 it must hold the model's decision after this event;
    // from 1 to 1 nothing is asked of it. The comparison has to come before the model takes the
    // new state below.
    if (model_.configs[name] != state) rewrite(name);
    cfg->enabledStateLocalIs(static_cast<Interface::EnabledState>(state));
    note("config " + name + " enabledStateLocal " + std::to_string(state));
  } else {
    // A new configuration sets no rewrite demand. The LED then falls under checkOthersKept(),
    // which accepts either its old value or the model's decision.
    c_.portConfigDir->intfConfigIs(newConfig(name, state));
    note("config " + name + " added, enabledStateLocal " + std::to_string(state));
  }
  model_.configs[name] = state;
}

void ModelRun::portConfigReplace() {
  std::string const name = pick(kInterfaces);
  std::int32_t const state = pick(kEnabledStates);
  // Read before the model is updated. portConfigEmpty() erases the model's record, so an object
  // put into an entry that had none counts as added, not replaced.
  bool const had = model_.configs.count(name) > 0;
  c_.portConfigDir->intfConfigIs(newConfig(name, state));
  model_.configs[name] = state;
  if (had) rewrite(name);  // the reactor is handed the new object
  note("config " + name + (had ? " replaced" : " added") + ", enabledStateLocal " +
       std::to_string(state));
}

void ModelRun::portConfigDel() {
  std::string const name = pick(kInterfaces);
  // The interface may well be absent, in which case both the directory and the model stay as they
  // are. No rewrite is demanded, so the LED may keep its old setting until its next computation.
  c_.portConfigDir->intfConfigDel(idOf(name));
  model_.configs.erase(name);
  note("config " + name + " deleted");
}

void ModelRun::portConfigDelAll() {
  c_.portConfigDir->intfConfigDelAll();
  model_.configs.clear();
  note("configs all deleted");
}

// An entry without an object counts as no interface: its reactor goes, the LED waits.
void ModelRun::portConfigEmpty() {
  std::string const name = pick(kInterfaces);
  c_.portConfigDir->intfConfigIs(idOf(name), nullptr);
  model_.configs.erase(name);
  note("config " + name + " entry without object");
}

void ModelRun::portStatusLink() {
  std::string const name = pick(kInterfaces);
  std::int32_t const link = pick(kLinkStates);
  if (auto st = c_.portStatusDir->intfStatus(idOf(name))) {
    // The model still holds the old link state here, so this must stay ahead of the assignment two
    // lines down.
    if (model_.statuses[name].linkStatus != link) rewrite(name);
    st->linkStatusIs(static_cast<Interface::LinkStatus>(link));
    model_.statuses[name].linkStatus = link;
    note("status " + name + " linkStatus " + std::to_string(link));
  } else {
    bool const dark = chance(0.3);
    c_.portStatusDir->intfStatusIs(newStatus(name, link, dark));
    model_.statuses[name] = {link, dark};
    note("status " + name + " added, linkStatus " + std::to_string(link) + " linkDownDark " +
         std::to_string(dark));
  }
}

void ModelRun::portStatusDark() {
  std::string const name = pick(kInterfaces);
  bool const dark = chance(0.5);
  if (auto st = c_.portStatusDir->intfStatus(idOf(name))) {
    // No rewrite follows: the model takes the flag at once, but the LED may lag until something
    // else has it computed, for instance the next link change.
    st->linkDownDarkIs(dark);
    model_.statuses[name].linkDownDark = dark;
    note("status " + name + " linkDownDark " + std::to_string(dark));
  } else {
    note("status " + name + " linkDownDark: no status");
  }
}

void ModelRun::portStatusReplace() {
  std::string const name = pick(kInterfaces);
  std::int32_t const link = pick(kLinkStates);
  bool const dark = chance(0.3);
  bool const had = model_.statuses.count(name) > 0;
  c_.portStatusDir->intfStatusIs(newStatus(name, link, dark));
  model_.statuses[name] = {link, dark};
  // As with the configuration, only the replacement of an existing object demands a computation at
  // once; a status that is new may leave the LED waiting.
  if (had) rewrite(name);
  note("status " + name + (had ? " replaced" : " added") + ", linkStatus " + std::to_string(link) +
       " linkDownDark " + std::to_string(dark));
}

void ModelRun::portStatusDel() {
  std::string const name = pick(kInterfaces);
  c_.portStatusDir->intfStatusDel(idOf(name));
  model_.statuses.erase(name);
  note("status " + name + " deleted");
}

void ModelRun::portStatusDelAll() {
  c_.portStatusDir->intfStatusDelAll();
  model_.statuses.clear();
  note("statuses all deleted");
}

void ModelRun::portStatusEmpty() {
  std::string const name = pick(kInterfaces);
  c_.portStatusDir->intfStatusIs(idOf(name), nullptr);
  model_.statuses.erase(name);
  note("status " + name + " entry without object");
}

// --- Events: PHYs ---------------------------------------------------------------------------

std::string describePhy(Model::PhyRecord const& r) {
  return "diagsMode " + std::to_string(r.diagsMode) + " intf " + (r.intf ? *r.intf : "(none)");
}

void ModelRun::phyMode() {
  std::string const name = pick(kPhys);
  std::int32_t const mode = pick(kDiagsModes);
  auto phy = c_.phys->status(Qor::Name(name));
  // The model can hold a null record for an entry without an object. Looking the name up with
  // count() first keeps the lookup from inserting a record for a PHY that does not exist.
  auto rec = model_.phys.count(name) ? model_.phys[name] : nullptr;
  if (!phy || !rec) {
    note("phy " + name + " diagsMode: no PHY");
    return;
  }
  bool const changed = rec->diagsMode != mode;
  phy->diagsModeIs(static_cast<Hardware::Phy::DiagsMode>(mode));
  rec->diagsMode = mode;
  // The agent records a mode only when it is notified of one, so the model must do so only on a
  // change. A PHY added with mode 2 and then written 2 again still has no record; writing 3
  // creates it. The record takes the new mode first, because it is what the model is handed.
  if (changed) model_.diagsModeNotified(*rec);
  if (changed && rec->intf) rewrite(*rec->intf);
  note("phy " + name + " diagsMode " + std::to_string(mode));
}

void ModelRun::phyIntf() {
  std::string const name = pick(kPhys);
  auto phy = c_.phys->status(Qor::Name(name));
  auto rec = model_.phys.count(name) ? model_.phys[name] : nullptr;
  if (!phy || !rec) {
    note("phy " + name + " intf: no PHY");
    return;
  }
  if (chance(0.1)) {
    // Changing the interface demands no rewrite, for the old port or for the new one. The model
    // knows the new target from here on, while the LEDs may lag until their next computation.
    rec->intf.reset();
    phy->intfIs(nullptr);
  } else {
    rec->intf = pick(kPhyTargets);
    phy->intfIs(new Interface::Intf(idOf(*rec->intf)));
  }
  note("phy " + name + " intf " + (rec->intf ? *rec->intf : "(none)"));
}

// A new object under a name whose entry already holds one re-points its reactor, which
// records the new object's mode; a new name (or an entry without object) gets a new reactor,
// which records nothing.
void ModelRun::phyReplace() {
  std::string const name = pick(kPhys);
  auto rec = std::make_shared<Model::PhyRecord>(randomPhy());
  // Must be read before statusIs() stores the new object, after which the answer would be true in
  // either case.
  bool const hadObject = bool(c_.phys->status(Qor::Name(name)));
  c_.phys->statusIs(newPhy(name, *rec));
  model_.phys[name] = rec;
  if (hadObject) model_.diagsModeNotified(*rec);
  if (hadObject && rec->intf) rewrite(*rec->intf);
  note("phy " + name + (hadObject ? " replaced, " : " added, ") + describePhy(*rec));
}

void ModelRun::phyEmpty() {
  std::string const name = pick(kPhys);
  c_.phys->statusIs(Qor::Name(name), nullptr);
  // The model keeps the name with a null record here, whereas phyDel() erases it. The handlers
  // that change a PHY test for both forms.
  model_.phys[name] = nullptr;
  note("phy " + name + " entry without object");
}

void ModelRun::phyDel() {
  std::string const name = pick(kPhys);
  c_.phys->statusDel(Qor::Name(name));
  model_.phys.erase(name);
  note("phy " + name + " deleted");
}

void ModelRun::phyDelAll() {
  c_.phys->statusDelAll();
  model_.phys.clear();
  note("phys all deleted");
}

// --- Events: fans ---------------------------------------------------------------------------

void ModelRun::fanHw() {
  std::string const name = pick(kFans);
  auto it = model_.fans.find(name);
  if (it == model_.fans.end()) {
    note("fan " + name + " hwStatus: no fan");
    return;
  }
  std::int32_t const hw = pick(kFanStates);
  bool const changed = it->second->hwStatus != hw;
  // The model lists only fans that have an object, since fanEmpty() and fanDel() both erase the
  // name, so the lookup gives a fan here.
  c_.cooling->fan(Qor::Name(name))->hwStatusIs(static_cast<Environment::Cooling::HwStatus>(hw));
  it->second->hwStatus = hw;
  if (changed) {
    // The record has its new status by now, and it may also carry a tray name set earlier by
    // fanTray(). Suppose a fan moved from FanTray1 to FanTray2 without a notification: this change
    // is where the model takes up the move, and it is the LED of FanTray2 that must be right at
    // once.
    model_.fanChanged(name);
    rewrite(it->second->tray);
  }
  note("fan " + name + " hwStatus " + std::to_string(hw));
}

// The tray name is not watched: the fan changes trays at its next notified change.
void ModelRun::fanTray() {
  std::string const name = pick(kFans);
  auto it = model_.fans.find(name);
  if (it == model_.fans.end()) {
    note("fan " + name + " fanTrayName: no fan");
    return;
  }
  std::string const tray = pick(kTrays);
  c_.cooling->fan(Qor::Name(name))->fanTrayNameIs(tray);
  it->second->tray = tray;
  note("fan " + name + " fanTrayName '" + tray + "'");
}

void ModelRun::fanReplace() {
  std::string const name = pick(kFans);
  bool const had = model_.fans.count(name) > 0;
  Model::FanRef rec = newFan(name);
  model_.fans[name] = rec;
  c_.cooling->fanIs(rec->object);
  model_.fanChanged(name);
  // Unlike a port, a fan that is new demands a computation at once, just as a replaced one does.
  rewrite(rec->tray);
  note("fan " + name + (had ? " replaced" : " added") + ", tray '" + rec->tray + "' hwStatus " +
       std::to_string(rec->hwStatus));
}

void ModelRun::fanDel() {
  std::string const name = pick(kFans);
  c_.cooling->fanDel(Qor::Name(name));
  bool const had = model_.fans.erase(name) > 0;
  if (had) {
    model_.fanChanged(name);
    // The fan's own record is gone, so the tray comes from the model's fan-to-tray records as they
    // stand after the change. Without a record the name is empty; kLeds has no such LED, and
    // checkRewritten() passes over names without an LED.
    rewrite(model_.fanToFanTray.count(name) ? model_.fanToFanTray.at(name) : "");
  }
  note("fan " + name + " deleted");
}

// The whole-list change visits the fans it took away: those the agent had heard of.
void ModelRun::fanDelAll() {
  // Collected before the model's list is cleared, since the names cannot be recovered afterwards.
  std::vector<std::string> departed;
  for (auto const& [fan, rec] : model_.fans)
    if (rec) departed.push_back(fan);
  bool const any = !model_.fans.empty();
  c_.cooling->fanDelAll();
  model_.fans.clear();
  if (any) {
    for (std::string const& tray : model_.fanListChanged(departed)) rewrite(tray);
  }
  note("fans all deleted");
}

// An entry without an object is a fan that is not listed; it is notified unless the entry was
// empty already.
void ModelRun::fanEmpty() {
  std::string const name = pick(kFans);
  Qor::Name const key(name);
  // Must be worked out before the entry is overwritten. A missing name gives true, a name with a
  // fan gives true, and a name whose entry is already empty gives false.
  bool const notifies = !c_.cooling->fanHas(key) || c_.cooling->fan(key);
  c_.cooling->fanIs(key, nullptr);
  model_.fans.erase(name);
  if (notifies) {
    model_.fanChanged(name);
    rewrite(model_.fanToFanTray.count(name) ? model_.fanToFanTray.at(name) : "");
  }
  note("fan " + name + " entry without object");
}

// --- Events: supplies and cards ---------------------------------------------------------------

void ModelRun::supplyState() {
  std::string const name = pick(kSupplies);
  std::int32_t const s = pick(kSupplyStates);
  auto p = c_.power->powerSupply(Qor::Name(name));
  if (!p) {
    note("supply " + name + " state: no supply");
    return;
  }
  // Only a changed state reaches the agent, so only then does the model recompute its summary. The
  // model's old value is needed for the comparison, so it is updated afterwards.
  bool const changed = model_.supplies[name] != s;
  p->stateIs(static_cast<Environment::Power::SupplyState>(s));
  model_.supplies[name] = s;
  if (changed) {
    model_.supplyChanged();
    rewrite(name);
  }
  note("supply " + name + " state " + std::to_string(s));
}

void ModelRun::supplyReplace() {
  std::string const name = pick(kSupplies);
  std::int32_t const s = pick(kSupplyStates);
  bool const had = model_.supplies.count(name) > 0;
  model_.supplies[name] = s;
  c_.power->powerSupplyIs(newSupply(name, s));
  // Unconditional, because a new object is notified even when its state equals that of the one it
  // replaces.
  model_.supplyChanged();
  rewrite(name);
  note("supply " + name + (had ? " replaced" : " added") + ", state " + std::to_string(s));
}

void ModelRun::supplyDel() {
  std::string const name = pick(kSupplies);
  c_.power->powerSupplyDel(Qor::Name(name));
  // erase() returns the number of records removed, so a supply that was absent, or whose entry had
  // no object, leaves the summary and the LED demand alone.
  if (model_.supplies.erase(name)) {
    model_.supplyChanged();
    rewrite(name);
  }
  note("supply " + name + " deleted");
}

void ModelRun::supplyDelAll() {
  bool const any = !model_.supplies.empty();
  // The names are taken from the model while it still lists them. The clean-up of each supply that
  // leaves has to bring its LED up to date at once.
  for (auto const& [name, state] : model_.supplies) rewrite(name);
  c_.power->powerSupplyDelAll();
  model_.supplies.clear();
  // One recomputation after the list is empty gives the final summary, which is what the checks
  // compare. If the model listed no supply, there is nothing to recompute.
  if (any) model_.supplyChanged();
  note("supplies all deleted");
}

// An entry without an object is no supply: its reactor goes, and its clean-up darkens the LED.
void ModelRun::supplyEmpty() {
  std::string const name = pick(kSupplies);
  c_.power->powerSupplyIs(Qor::Name(name), nullptr);
  if (model_.supplies.erase(name)) {
    model_.supplyChanged();
    rewrite(name);
  }
  note("supply " + name + " entry without object");
}

void ModelRun::cardState() {
  std::string const name = pick(kCards);
  std::uint32_t const s = pick(kCardStates);
  auto card = c_.cards->cardStatus(Qor::Name(name));
  if (!card) {
    note("card " + name + " state: no card");
    return;
  }
  bool const changed = model_.cards[name].state != s;
  card->stateIs(static_cast<Hardware::Card::CardStateValue>(s));
  model_.cards[name].state = s;
  if (changed) {
    // Besides the card's own LED, a state change can move the summary and the wrapper of its kind.
    // step() notices that by comparing the wrappers before and after, so the handler names just
    // the one LED.
    model_.cardChanged();
    rewrite(name);
  }
  note("card " + name + " state " + std::to_string(s));
}

// The card type is not watched: the summaries see it at their next recomputation.
void ModelRun::cardType() {
  std::string const name = pick(kCards);
  std::uint32_t const t = pick(kCardTypes);
  auto card = c_.cards->cardStatus(Qor::Name(name));
  if (!card) {
    note("card " + name + " cardType: no card");
    return;
  }
  card->cardTypeIs(static_cast<Hardware::Card::CardType>(t));
  model_.cards[name].type = t;
  note("card " + name + " cardType " + std::to_string(t));
}

void ModelRun::cardReplace() {
  std::string const name = pick(kCards);
  // The members of a braced list are evaluated from left to right, so the state is drawn before
  // the type on every platform. Two draws as ordinary function arguments would have no fixed
  // order, and a seed could then give different events from one compiler to another.
  Model::CardRecord const r{pick(kCardStates), pick(kCardTypes)};
  bool const had = model_.cards.count(name) > 0;
  model_.cards[name] = r;
  c_.cards->cardStatusIs(newCard(name, r));
  model_.cardChanged();
  rewrite(name);
  note("card " + name + (had ? " replaced" : " added") + ", state " + std::to_string(r.state) +
       " cardType " + std::to_string(r.type));
}

void ModelRun::cardDel() {
  std::string const name = pick(kCards);
  c_.cards->cardStatusDel(Qor::Name(name));
  if (model_.cards.erase(name)) {
    model_.cardChanged();
    rewrite(name);
  }
  note("card " + name + " deleted");
}

void ModelRun::cardDelAll() {
  bool const any = !model_.cards.empty();
  // As for the supplies, the names must be gathered before the model forgets them.
  for (auto const& [name, card] : model_.cards) rewrite(name);
  c_.cards->cardStatusDelAll();
  model_.cards.clear();
  if (any) model_.cardChanged();
  note("cards all deleted");
}

void ModelRun::cardEmpty() {
  std::string const name = pick(kCards);
  c_.cards->cardStatusIs(Qor::Name(name), nullptr);
  if (model_.cards.erase(name)) {
    model_.cardChanged();
    rewrite(name);
  }
  note("card " + name + " entry without object");
}

// --- Events: chassis-wide inputs ------------------------------------------------------------

void ModelRun::temperature() {
  std::int32_t const level = pick(kTemperatureLevelsLater);
  bool const changed = model_.chassis.temperatureAlarmLevel != level;
  c_.thermostat->temperatureAlarmLevelIs(
      static_cast<Environment::Thermostat::TemperatureAlarmLevel>(level));
  model_.chassis.temperatureAlarmLevel = level;
  // Called only for a real change, and not just to save work. cellType() changes the model's cell
  // type without recomputing, as the agent does. If a repeated level ran the computation here, the
  // model would apply a pending cell type that the agent has not yet looked at, and the two would
  // differ with no fault in the agent.
  if (changed) model_.calculateStatus();
  note("temperatureAlarmLevel " + std::to_string(level));
}

void ModelRun::cooling() {
  std::int32_t const level = pick(kCoolingLevelsLater);
  bool const changed = model_.chassis.coolingAlarmLevel != level;
  c_.thermostat->coolingAlarmLevelIs(
      static_cast<Environment::Thermostat::CoolingAlarmLevel>(level));
  model_.chassis.coolingAlarmLevel = level;
  if (changed) model_.calculateStatus();
  note("coolingAlarmLevel " + std::to_string(level));
}

void ModelRun::hwMode() {
  std::int32_t const mode = pick(kHwModes);
  bool const changed = model_.chassis.hwMode != mode;
  c_.redundancy->hwModeIs(static_cast<Redundancy::HwMode>(mode));
  model_.chassis.hwMode = mode;
  // The same rule as for the two alarm levels: an unchanged mode must not bring a pending cell
  // type into effect.
  if (changed) model_.calculateStatus();
  note("hwMode " + std::to_string(mode));
}

// The cell's identity notifies nothing: it counts from the next status computation (type)
// or the next visit of an LED (identifier).
void ModelRun::cellType() {
  std::string const type = pick(kCellTypes);
  Cell::cellTypeIs(type);
  model_.chassis.cellType = type;
  note("cellType " + type);
}

void ModelRun::cellId() {
  std::uint16_t const id = chance(0.5) ? 1 : 2;
  Cell::cellIdIs(id);
  // The checks classify LEDs with this identifier from now on, while entries already written may
  // stay as they are until the agent visits those LEDs.
  model_.cellId = id;
  note("cellId " + std::to_string(id));
}

// --- Events: LED sets -----------------------------------------------------------------------

void ModelRun::setPriority() {
  auto sets = otherSets();
  // "system" takes its turn even while it is out of the configuration; the set object is still
  // there, and a priority given to it then counts once it is added back.
  sets.push_back(c_.system);
  Qor::Ptr<Led::Set> set = pick(sets);
  // Three times in ten the set copies the priority of a randomly drawn set, which produces ties on
  // purpose. The draw may hit the set itself, and then nothing changes.
  std::uint32_t const p = chance(0.3) ? pick(sets)->priority() : pick(kPriorities);
  bool const changed = set->priority() != p;
  // Compared by object: a detached set whose name is free, or taken by another set, has no
  // influence on the display. Without this test a change to a detached "system" would wrongly
  // demand a redisplay.
  bool const counts = c_.ledConfig->ledSet(set->name()) == set;
  set->priorityIs(p);
  if (changed && counts) allDue();
  note("set " + set->name().stringValue() + " priority " + std::to_string(p));
}

// A set that joins shows nothing of its own until its entries or a priority change: the LEDs
// it holds may still show what they showed.
void ModelRun::setAdd() {
  std::vector<std::string> absent;
  for (std::string const& name :
       {std::string("system"), std::string("beacon"), kExtraSets[0], kExtraSets[1]}) {
    if (!c_.ledConfig->ledSet(Qor::Name(name))) absent.push_back(name);
  }
  if (absent.empty()) {
    note("set add: every set present");
    return;
  }
  std::string const name = pick(absent);
  Qor::Ptr<Led::Set> set;
  // "system" must return as the same object, because c_.system, systemDisplays() and the entry
  // checks all refer to it. The two handlers that can take it out both store it in detachedSets_,
  // so it is found here whenever it is absent. The other sets come back as the old object about
  // half the time, if there is one, and otherwise as a new one.
  if (auto d = detachedSets_.find(name);
      d != detachedSets_.end() && (name == "system" || chance(0.5))) {
    set = d->second;
    detachedSets_.erase(d);
  } else {
    set = new Led::Set(Qor::Name(name));
    set->priorityIs(pick(kPriorities));
    // Between 0 and 3 entries are drawn. The same LED may be drawn twice, so the set can end up
    // with fewer entries than draws; the note therefore gives the size of the map.
    int const n = static_cast<int>(rng_() % 4);
    for (int i = 0; i < n; ++i) set->ledIs(pick(kOtherSetLeds), randomSetting());
  }
  // Marked before the set joins. If an LED shows A and the new set would win with B, both A and B
  // pass from now on, until some later event makes the LED due again.
  for (auto it = set->ledMap().begin(); it; ++it) stale(it->fwkKey().stringValue());
  c_.ledConfig->ledSetIs(set);
  note("set " + name + " added, priority " + std::to_string(set->priority()) + ", " +
       std::to_string(set->ledMap().size()) + " entries");
}

// A set that leaves redisplays every LED.
void ModelRun::setRemove() {
  auto sets = otherSets();
  // "system" is made a candidate in only one removal of ten, so that most of the run has it on
  // display.
  if (systemDisplays() && chance(0.1)) sets.push_back(c_.system);
  if (sets.empty()) {
    note("set remove: no set");
    return;
  }
  Qor::Ptr<Led::Set> set = pick(sets);
  c_.ledConfig->ledSetDel(set->name());
  // Keeps the object and its entries, so that setAdd() can bring the very same set back.
  detachedSets_[set->name().stringValue()] = set;
  allDue();
  note("set " + set->name().stringValue() + " removed");
}

// Another object under a set's name re-points that set's reactor, which redisplays every LED.
void ModelRun::setReplace() {
  auto sets = otherSets();
  if (sets.empty()) {
    note("set replace: no other set");
    return;
  }
  // Copied out, because the name is needed both for the new set and for the note. "system" is not
  // among the candidates, so c_.system is not replaced by this event.
  Qor::Name const name = pick(sets)->name();
  Qor::Ptr<Led::Set> set = new Led::Set(name);
  set->priorityIs(pick(kPriorities));
  for (int i = static_cast<int>(rng_() % 4); i > 0; --i) {
    set->ledIs(pick(kOtherSetLeds), randomSetting());
  }
  c_.ledConfig->ledSetIs(set);
  allDue();
  note("set " + name.stringValue() + " replaced, priority " + std::to_string(set->priority()) +
       ", " + std::to_string(set->ledMap().size()) + " entries");
}

// Emptying the configuration at once redisplays nothing.
void ModelRun::setDelAll() {
  for (auto it = c_.ledConfig->ledSetMap().begin(); it; ++it) {
    // Saved before the configuration is emptied. For "system" this is required, since setAdd()
    // relies on finding it here; sets already detached under other names stay available.
    if (it->value()) detachedSets_[it->fwkKey().stringValue()] = it->value();
  }
  c_.ledConfig->ledSetDelAll();
  // With no set left, the arbitration gives offLight for every LED, while the hardware still shows
  // the last settings. Clearing the flag accepts both.
  for (auto& [led, s] : shown_) s.due = false;
  note("sets all deleted");
}

void ModelRun::setEntry() {
  auto sets = otherSets();
  if (sets.empty()) {
    note("set entry: no other set");
    return;
  }
  Qor::Ptr<Led::Set> set = pick(sets);
  std::string const led = pick(kOtherSetLeds);
  Led::LightSetting const value = randomSetting();
  Led::LightSetting const* old = set->led(led);
  // Decided before the write, since the old value may be gone after it. A missing entry counts as
  // a change whatever the new value is; an equal value causes no display, so a stale LED stays
  // stale.
  bool const changed = !old || !(*old == value);
  set->ledIs(led, value);
  // The inventory test also protects the map: operator[] would otherwise create a record for an
  // LED that is not there, such as "Nowhere1".
  if (changed && inInventory(led)) shown_[led].due = true;
  note("set " + set->name().stringValue() + " entry " + led + " = " + show(value));
}

void ModelRun::setEntryDel() {
  auto sets = otherSets();
  if (sets.empty()) {
    note("set entry delete: no other set");
    return;
  }
  Qor::Ptr<Led::Set> set = pick(sets);
  std::string const led = pick(kOtherSetLeds);
  // The LED becomes due only if an entry was really removed. The test runs after the deletion, so
  // ledDel() is called whether or not the LED is in the inventory.
  if (set->ledDel(led) && inInventory(led)) shown_[led].due = true;
  note("set " + set->name().stringValue() + " entry " + led + " deleted");
}

// --- Events: the LED inventory --------------------------------------------------------------

void ModelRun::ledAdd() {
  std::string const led = pick(kLeds);
  if (inInventory(led)) {
    note("led " + led + " add: present");
    return;
  }
  // An inventory entry that exists without an LED counts as absent above, so this can fill such an
  // entry as well as create a new one.
  c_.ledHw->ledsIs(new Hardware::Led::LedConfig(Qor::Name(led)));
  inventoryAdded(led);
  rewrite(led);
  note("led " + led + " added");
}

void ModelRun::ledRemove() {
  std::string const led = pick(kLeds);
  c_.ledHw->ledsDel(Qor::Name(led));
  // Safe to call for a name that was not present: the platform, the model and shown_ then simply
  // have nothing to lose.
  model_.ledRemoved(led);
  shown_.erase(led);
  note("led " + led + " removed");
}

void ModelRun::ledEmpty() {
  std::string const led = pick(kLeds);
  c_.ledHw->ledsIs(Qor::Name(led), nullptr);
  model_.ledRemoved(led);
  shown_.erase(led);
  note("led " + led + " entry without LED");
}

// The new hardware configuration shows the default setting until the LED is displayed again,
// which happens only when its entry changes.
void ModelRun::ledReplace() {
  std::string const led = pick(kLeds);
  if (!inInventory(led)) {
    note("led " + led + " replace: absent");
    return;
  }
  // An LED can be in the inventory without an entry, since the start gives none to LEDs of no
  // known class. Replacing such an LED gives it its entry and is then treated like an addition.
  bool const hadEntry = model_.entries.count(led) > 0;
  c_.ledHw->ledsIs(new Hardware::Led::LedConfig(Qor::Name(led)));
  if (hadEntry) {
    shown_[led] = Shown{false, Led::LightSetting{}};
  } else {
    inventoryAdded(led);
  }
  rewrite(led);
  note("led " + led + " replaced");
}

void ModelRun::ledDelAll() {
  c_.ledHw->ledsDelAll();
  model_.ledsCleared();
  shown_.clear();
  note("leds all deleted");
}

// --- Checks ---------------------------------------------------------------------------------

ModelRun::Entries ModelRun::systemEntries() const {
  Entries e;
  // Read from the set object itself, so the snapshot also works while "system" is out of the
  // configuration.
  for (auto it = c_.system->ledMap().begin(); it; ++it) {
    e[it->fwkKey().stringValue()] = it->value();
  }
  return e;
}

// The smallest priority number among the configuration's sets that hold the LED wins, the
// first in collection order among equals; 0xffffffff never wins; no set: offLight.
Led::LightSetting ModelRun::arbitration(std::string const& led) const {
  Led::LightSetting result = lightValue(Light::off);
  // Starting at 0xffffffff with a strict comparison gives two rules at once. A set of that
  // priority cannot win, not even alone, and among equals the first stays. With priorities 10, 5
  // and 5 in collection order, the second set replaces the first and the third does not replace
  // the second. A set of priority 0 that does not hold the LED is passed over.
  std::uint64_t best = 0xffffffffu;
  for (auto it = c_.ledConfig->ledSetMap().begin(); it; ++it) {
    Led::Set const* set = it->value();
    if (!set) continue;
    Led::LightSetting const* s = set->led(led);
    if (s && set->priority() < best) {
      result = *s;
      best = set->priority();
    }
  }
  return result;
}

std::string ModelRun::checkEntrySet() const {
  std::set<std::string> actual;
  for (auto it = c_.system->ledMap().begin(); it; ++it) actual.insert(it->fwkKey().stringValue());
  if (actual == model_.entries) return "";
  std::string out = "\"system\" entries differ:";
  // Both directions are listed, so a failure tells an entry the agent should not have made from
  // one it forgot.
  for (std::string const& e : actual) {
    if (!model_.entries.count(e)) out += " unexpected " + e + ";";
  }
  for (std::string const& e : model_.entries) {
    if (!actual.count(e)) out += " missing " + e + ";";
  }
  return out;
}

std::string ModelRun::checkDisplay() {
  std::string out;
  for (auto it = c_.ledHw->ledsMap().begin(); it; ++it) {
    if (!it->value()) continue;
    std::string const led = it->fwkKey().stringValue();
    Led::LightSetting const hw = it->value()->lightSetting();
    Led::LightSetting const arb = arbitration(led);
    auto s = shown_.find(led);
    if (s == shown_.end()) {
      out += " LED " + led + " unknown to the test;";
      continue;
    }
    // An LED that is due must show the arbitration. One that is not may also show what it showed
    // at the previous check, but no third setting.
    bool const ok = hw == arb || (!s->second.due && hw == s->second.last);
    if (!ok) {
      out += " LED " + led + " shows " + show(hw) + ", arbitration gives " + show(arb) +
             (s->second.due ? "" : ", before it showed " + show(s->second.last)) + ";";
    }
    // Moves the reference point forward after every check. An LED that was stale and has since
    // changed to the arbitration may not fall back to the older setting later, unless the
    // arbitration itself returns to it.
    s->second.last = hw;
  }
  return out.empty() ? "" : "display:" + out;
}

std::string ModelRun::checkHistories() const {
  std::string out;
  std::map<std::string, std::int32_t> diags;
  for (auto it = sm_->diagsModeEntries().map().begin(); it; ++it) {
    diags[it->fwkKey().stringValue()] = it->value();
  }
  if (diags != model_.diagsMode) {
    out += " diagsMode:";
    for (auto const& [k, v] : diags) out += " " + k + "=" + std::to_string(v);
    out += " expected:";
    for (auto const& [k, v] : model_.diagsMode) out += " " + k + "=" + std::to_string(v);
    out += ";";
  }
  std::map<std::string, std::string> f2t;
  for (auto it = sm_->fanToFanTrayEntries().map().begin(); it; ++it) {
    f2t[it->fwkKey().stringValue()] = it->value().stringValue();
  }
  if (f2t != model_.fanToFanTray) {
    out += " fanToFanTray:";
    for (auto const& [k, v] : f2t) out += " " + k + "='" + v + "'";
    out += " expected:";
    for (auto const& [k, v] : model_.fanToFanTray) out += " " + k + "='" + v + "'";
    out += ";";
  }
  using Trays = std::map<std::string, std::map<std::string, void const*>>;
  Trays actual;
  for (auto t = sm_->fanTrayDir()->fanTrayMap().begin(); t; ++t) {
    // The lookup creates the tray even if it has no fans, so an empty tray is part of the
    // comparison: the model has to list it too. The expected side below is built in the same way.
    auto& fans = actual[t->fwkKey().stringValue()];
    for (auto f = t->fanStatusMap().begin(); f; ++f) {
      fans[f->fwkKey().stringValue()] = f->value().ptr();
    }
  }
  Trays expected;
  for (auto const& [tray, fans] : model_.trays) {
    auto& e = expected[tray];
    // Addresses are compared, so a tray that still holds the old object of a replaced fan is
    // found, although the fan's name is right.
    for (auto const& [fan, rec] : fans) e[fan] = rec->object.ptr();
  }
  if (actual != expected) {
    auto list = [](Trays const& t) {
      std::string s;
      for (auto const& [tray, fans] : t) {
        s += " '" + tray + "'{";
        for (auto const& [fan, obj] : fans) {
          std::ostringstream os;
          os << obj;
          s += fan + "@" + os.str() + " ";
        }
        s += "}";
      }
      return s;
    };
    out += " trays:" + list(actual) + " expected:" + list(expected) + ";";
  }
  {
    auto wrapper = [&](char const* what, Qor::Ptr<Led::LightSettingWrapper> const& w, Light l) {
      // A missing wrapper is a failure of its own and is reported before its setting would be
      // read.
      if (!w) {
        out += std::string(" no ") + what + " wrapper;";
      } else if (!(w->lightSetting() == lightValue(l))) {
        out += std::string(" ") + what + " wrapper " + show(w->lightSetting()) + ", expected " +
               Model::lightName(l) + ";";
      }
    };
    wrapper("line-card", sm_->multiLineCardLed(), model_.lineCardWrapper);
    wrapper("fabric-card", sm_->multiFabricCardLed(), model_.fabricCardWrapper);
    wrapper("power-supply", sm_->multiPowerSupplyLed(), model_.supplyWrapper);
    // The summaries are compared as well as the wrappers, because two different summary values may
    // lead to the same light.
    if (std::uint32_t(sm_->multiLineCardState()) != model_.lineCardSummary ||
        std::uint32_t(sm_->multiFabricCardState()) != model_.fabricCardSummary ||
        std::int32_t(sm_->multiPowerSupplyState()) != model_.supplySummary) {
      out += " summaries " + std::to_string(sm_->multiLineCardState()) + "/" +
             std::to_string(sm_->multiFabricCardState()) + "/" +
             std::to_string(sm_->multiPowerSupplyState()) + ", expected " +
             std::to_string(model_.lineCardSummary) + "/" +
             std::to_string(model_.fabricCardSummary) + "/" + std::to_string(model_.supplySummary) +
             ";";
    }
  }
  return out.empty() ? "" : "histories:" + out;
}

// Every entry an LED gained or lost, or whose setting changed, was displayed, while the
// "system" set takes part.
std::string ModelRun::checkAfterEvent(Entries const& before) {
  // While "system" is out, a change to its entries displays nothing, so it must not make an LED
  // due. The flags have to be raised before checkDisplay() below reads them.
  if (systemDisplays()) {
    Entries const after = systemEntries();
    for (auto const& [led, value] : after) {
      auto b = before.find(led);
      if (b == before.end() || !(b->second == value)) {
        if (auto s = shown_.find(led); s != shown_.end()) s->second.due = true;
      }
    }
    for (auto const& [led, value] : before) {
      // An entry that disappeared also makes its LED due: the next set in line, or offLight, has
      // to show.
      if (!after.count(led)) {
        if (auto s = shown_.find(led); s != shown_.end()) s->second.due = true;
      }
    }
  }
  // The first check to fail gives the message, and the later ones are skipped. That can leave the
  // last shown settings out of date, which does no harm because the test ends the run at its first
  // failure.
  std::string failure = checkEntrySet();
  if (failure.empty()) failure = checkDisplay();
  if (failure.empty()) failure = checkHistories();
  return failure;
}

// The LEDs the event made the agent compute hold the model's decision (or, where the rules
// leave an LED alone, what they held before; a new entry starts as offLight).
std::string ModelRun::checkRewritten(Entries const& before) const {
  std::string out;
  for (std::string const& led : rewritten_) {
    Led::LightSetting const* entry = c_.system->led(led);
    // Events name LEDs without asking whether they exist, and the LED of a changed port or tray
    // may well not be in the inventory. A missing entry that should exist is the business of
    // checkEntrySet().
    if (!entry || !inInventory(led)) continue;
    // No value means that the rules leave the LED alone; then the setting from before the event is
    // the one expected.
    std::optional<Light> const expected = model_.expectedEntry(led);
    Led::LightSetting const want =
        expected ? lightValue(*expected)
                 : (before.count(led) ? before.at(led) : lightValue(Light::off));
    if (!(*entry == want)) {
      out += " " + led + " holds " + show(*entry) + ", expected " +
             (expected ? std::string(Model::lightName(*expected)) : "it unchanged: " + show(want)) +
             ";";
    }
  }
  return out.empty() ? "" : "rewritten at once:" + out;
}

// The entries the event did not make the agent compute kept their value, or hold what the
// model decides for them (a later computation of theirs that the event set off on the way).
std::string ModelRun::checkOthersKept(Entries const& before) const {
  std::string out;
  for (auto const& [led, value] : systemEntries()) {
    if (rewritten_.count(led)) continue;
    auto b = before.find(led);
    // The common case: an entry that did not move needs no opinion from the model, even if it lags
    // behind the model's current decision.
    if (b != before.end() && b->second == value) continue;
    if (b == before.end() && value == lightValue(Light::off)) continue;
    std::optional<Light> const expected =
        inInventory(led) ? model_.expectedEntry(led) : std::nullopt;
    // An entry whose LED is not in the inventory has no expected light, so it cannot pass here and
    // must have kept its value.
    if (expected && value == lightValue(*expected)) continue;
    out += " " + led + " holds " + show(value) + ", before " +
           (b == before.end() ? std::string("no entry") : show(b->second)) + ", expected " +
           (expected ? std::string(Model::lightName(*expected)) : "it unchanged") + ";";
  }
  return out.empty() ? "" : "written though the event does not concern it:" + out;
}

std::string ModelRun::rescan() {
  Entries const before = systemEntries();
  // The mask has all sixteen bits set, so it includes whatever class an LED belongs to.
  sm_->doRescanLeds(0xffff);
  if (std::string f = checkAfterEvent(before); !f.empty()) return "after the rescan: " + f;
  std::string out;
  // After a rescan no entry may lag any longer, so the whole inventory is held to the model's
  // decision, not just the LEDs of the last event.
  for (std::string const& led : inventory()) {
    Led::LightSetting const* entry = c_.system->led(led);
    if (!entry) continue;  // the entry set is checked on its own
    std::optional<Light> const expected = model_.expectedEntry(led);
    if (expected) {
      if (!(*entry == lightValue(*expected))) {
        out += " " + led + " holds " + show(*entry) + ", expected " + Model::lightName(*expected) +
               ";";
      }
    } else if (auto b = before.find(led); b != before.end() && !(*entry == b->second)) {
      out += " " + led + " holds " + show(*entry) + ", expected it unchanged: " + show(b->second) +
             ";";
    }
  }
  return out.empty() ? "" : "after the rescan, entries:" + out;
}

// --- Start and steps ------------------------------------------------------------------------

std::string ModelRun::start() {
  model_.chassis.cellType = pick(kCellTypes);
  model_.cellId = chance(0.5) ? 1 : 2;
  // The identity has to be in place before the agent starts, since the model's start uses the same
  // type and identifier to work out the first settings.
  Cell::cellTypeIs(model_.chassis.cellType);
  Cell::cellIdIs(model_.cellId);
  for (std::string const& name : kInterfaces) {
    if (chance(0.75)) {
      std::int32_t const s = pick(kEnabledStates);
      c_.portConfigDir->intfConfigIs(newConfig(name, s));
      model_.configs[name] = s;
    }
    if (chance(0.75)) {
      Model::PortStatusRecord const r{pick(kLinkStates), chance(0.3)};
      c_.portStatusDir->intfStatusIs(newStatus(name, r.linkStatus, r.linkDownDark));
      model_.statuses[name] = r;
    }
  }
  for (std::string const& name : kPhys) {
    if (chance(0.6)) {
      auto rec = std::make_shared<Model::PhyRecord>(randomPhy());
      c_.phys->statusIs(newPhy(name, *rec));
      model_.phys[name] = rec;
    } else if (chance(0.2)) {
      // Reached for 4 names in 10 and taken for one fifth of those. So about 60% of the PHYs start
      // with an object, 8% as an entry without one and 32% not at all.
      c_.phys->statusIs(Qor::Name(name), nullptr);
      model_.phys[name] = nullptr;
    }
  }
  for (std::string const& name : kFans) {
    if (chance(0.7)) {
      Model::FanRef rec = newFan(name);
      c_.cooling->fanIs(rec->object);
      model_.fans[name] = rec;
    }
  }
  for (std::string const& name : kSupplies) {
    if (chance(0.7)) {
      std::int32_t const s = pick(kSupplyStates);
      c_.power->powerSupplyIs(newSupply(name, s));
      model_.supplies[name] = s;
    }
  }
  for (std::string const& name : kCards) {
    if (chance(0.7)) {
      Model::CardRecord const r{pick(kCardStates), pick(kCardTypes)};
      c_.cards->cardStatusIs(newCard(name, r));
      model_.cards[name] = r;
    }
  }
  model_.chassis.temperatureAlarmLevel = pick(kTemperatureLevels);
  model_.chassis.coolingAlarmLevel = pick(kCoolingLevels);
  model_.chassis.hwMode = pick(kHwModes);
  c_.thermostat->temperatureAlarmLevelIs(
      static_cast<Environment::Thermostat::TemperatureAlarmLevel>(
          model_.chassis.temperatureAlarmLevel));
  c_.thermostat->coolingAlarmLevelIs(
      static_cast<Environment::Thermostat::CoolingAlarmLevel>(model_.chassis.coolingAlarmLevel));
  c_.redundancy->hwModeIs(static_cast<Redundancy::HwMode>(model_.chassis.hwMode));
  // The count is drawn once, in the initialiser, and gives 0 to 3 writes. Putting the draw into
  // the condition would draw again on each pass.
  for (int i = static_cast<int>(rng_() % 4); i > 0; --i) {
    c_.beacon->ledIs(pick(kOtherSetLeds), randomSetting());
  }
  if (chance(0.5)) {
    Qor::Ptr<Led::Set> extra = new Led::Set(Qor::Name(pick(kExtraSets)));
    extra->priorityIs(pick(kPriorities));
    for (int i = static_cast<int>(rng_() % 4); i > 0; --i) {
      extra->ledIs(pick(kOtherSetLeds), randomSetting());
    }
    c_.ledConfig->ledSetIs(extra);
  }
  for (std::string const& led : kLeds) {
    if (chance(0.8)) c_.ledHw->ledsIs(new Hardware::Led::LedConfig(Qor::Name(led)));
  }

  // Everything above was built before the agent existed, so the agent has to pick it up at
  // initialisation. Later events reach it as changes.
  agent_ = m_.startAgent();
  sm_ = agent_->policyStateMachine().ptr();
  // Must come before anything that uses sm_, the checks included.
  if (!sm_ || !sm_->initialised()) return "the agent did not start";
  std::vector<std::string> const present = inventory();
  // The model gets the LEDs actually present, after the random selection, and builds its entries
  // and first decisions from them.
  model_.start(present);
  // An LED of no known class gains no entry at initialisation, so nothing displays it.
  for (std::string const& led : present) {
    shown_[led] = Shown{Model::deviceClass(led, model_.cellId) != 0, Led::LightSetting{}};
  }
  event_ = "start";
  recent_.push_back("start");
  // The snapshot is taken after the start, so the comparison finds no changed entry; which LEDs
  // are due was settled in the loop above. The rescan that follows then holds each LED's entry to
  // the model.
  if (std::string f = checkAfterEvent(systemEntries()); !f.empty()) return f;
  return rescan();
}

// The event kinds and how often each comes. An event kind whose agent fault is still open is
// switched off here with a weight of 0 behind a flag named after the fault.
ModelRun::Kind const ModelRun::kinds_[] = {
    {&ModelRun::portConfig, 6},
    {&ModelRun::portConfigReplace, 1.5},
    {&ModelRun::portConfigDel, 1.5},
    {&ModelRun::portConfigDelAll, 0.1},
    {&ModelRun::portConfigEmpty, 0.4},
    {&ModelRun::portStatusLink, 8},
    {&ModelRun::portStatusDark, 3},
    {&ModelRun::portStatusReplace, 1.5},
    {&ModelRun::portStatusDel, 1.5},
    {&ModelRun::portStatusDelAll, 0.1},
    {&ModelRun::portStatusEmpty, 0.4},
    {&ModelRun::phyMode, 6},
    {&ModelRun::phyIntf, 2},
    {&ModelRun::phyReplace, 2.5},
    {&ModelRun::phyEmpty, 0.7},
    {&ModelRun::phyDel, 0.7},
    {&ModelRun::phyDelAll, 0.1},
    {&ModelRun::fanHw, 6},
    {&ModelRun::fanTray, 2.5},
    {&ModelRun::fanReplace, 2.5},
    {&ModelRun::fanDel, 1.5},
    {&ModelRun::fanDelAll, 0.2},
    {&ModelRun::fanEmpty, 0.5},
    {&ModelRun::supplyState, 5},
    {&ModelRun::supplyReplace, 2},
    {&ModelRun::supplyDel, 1.5},
    {&ModelRun::supplyDelAll, 0.1},
    {&ModelRun::supplyEmpty, 0.4},
    {&ModelRun::cardState, 5},
    {&ModelRun::cardType, 2},
    {&ModelRun::cardReplace, 2},
    {&ModelRun::cardDel, 1.5},
    {&ModelRun::cardDelAll, 0.1},
    {&ModelRun::cardEmpty, 0.4},
    {&ModelRun::temperature, 3},
    {&ModelRun::cooling, 3},
    {&ModelRun::hwMode, 3},
    {&ModelRun::cellType, 1},
    {&ModelRun::cellId, 0.5},
    {&ModelRun::setPriority, 2.5},
    {&ModelRun::setAdd, 1.2},
    {&ModelRun::setRemove, 1.2},
    {&ModelRun::setReplace, 0.8},
    {&ModelRun::setDelAll, 0.05},
    {&ModelRun::setEntry, 6},
    {&ModelRun::setEntryDel, 3},
    {&ModelRun::ledAdd, 3},
    {&ModelRun::ledRemove, 1.5},
    {&ModelRun::ledEmpty, 0.4},
    {&ModelRun::ledReplace, 1},
    {&ModelRun::ledDelAll, 0.05},
    {&ModelRun::rescanEvent, 2},
};

std::discrete_distribution<std::size_t> ModelRun::kindDistribution() {
  std::vector<double> w;
  // The weights are relative and need no particular sum. At present they add up to 102.4, so
  // portStatusLink with 8 comes in about 7.8% of the steps, and setDelAll with 0.05 about once in
  // 2048, or two to three times in a default run of 5000 events.
  for (Kind const& k : kinds_) w.push_back(k.weight);
  return std::discrete_distribution<std::size_t>(w.begin(), w.end());
}

std::string ModelRun::step() {
  std::size_t const k = choose_(rng_);
  // This snapshot and the copies of the wrappers and settings below must be taken before the
  // handler runs, as it changes both the agent and the model.
  Entries const before = systemEntries();
  rewritten_.clear();
  Light const line = model_.lineCardWrapper;
  Light const fabric = model_.fabricCardWrapper;
  Light const supply = model_.supplyWrapper;
  std::optional<Model::ChassisSettings> const current = model_.current;
  (this->*kinds_[k].fn)();
  // Added before the checks, so the event that fails is the last one in the list.
  recent_.push_back("#" + std::to_string(index_++) + " " + event_);
  if (recent_.size() > kRecent) recent_.pop_front();
  // A rescan makes the agent visit the whole inventory, so the split into LEDs concerned and not
  // concerned has no meaning; rescan() does its own, stricter checks.
  if (kinds_[k].fn == &ModelRun::rescanEvent) return rescan();

  // A wrapper or a chassis-wide setting that changed has its class rescanned at once.
  std::uint16_t classes = 0;
  // The wrappers are read from the model, not the agent. If the agent misses a change, the LEDs of
  // that class are still demanded and the failure shows up.
  if (model_.lineCardWrapper != line) classes |= Model::kMultiLineCard;
  if (model_.fabricCardWrapper != fabric) classes |= Model::kMultiFabricCard;
  if (model_.supplyWrapper != supply) classes |= Model::kMultiPowerSupply;
  // The chosen settings are optional, and a comparison needs both sides. Each of the four parts
  // has its own class, so a change of the fan setting, for example, demands the MultiFan class and
  // not the status LEDs.
  if (current && model_.current) {
    if (current->status != model_.current->status) classes |= Model::kStatus;
    if (current->local != model_.current->local) classes |= Model::kActiveLocal;
    if (current->remote != model_.current->remote) classes |= Model::kActiveRemote;
    if (current->multiFan != model_.current->multiFan) classes |= Model::kMultiFan;
  }
  if (classes) {
    for (std::string const& led : inventory()) {
      // The classes are bits, so one pass over the inventory serves several changes at once. The
      // handler's own LEDs are already in the set, and a name added twice counts once.
      if (Model::deviceClass(led, model_.cellId) & classes) rewrite(led);
    }
  }
  // The general checks go first: they confirm the entry set before the next two look at single
  // entries.
  std::string failure = checkAfterEvent(before);
  if (failure.empty()) failure = checkRewritten(before);
  if (failure.empty()) failure = checkOthersKept(before);
  return failure;
}

// --- The test -------------------------------------------------------------------------------

TEST(ModelTest, RandomEventSequencesAgreeWithTheReferenceModel) {
  Budget const budget;
  // Integer division drops the remainder: 20000 events over 4 runs give 5000 each, 10 over 4 give
  // 2 each and so 8 in all. With more runs than events each run still gets one.
  std::uint64_t const perRun = std::max<std::uint64_t>(1, budget.events / budget.runs);
  std::uint64_t checked = 0;
  auto const t0 = std::chrono::steady_clock::now();
  for (std::uint64_t r = 0; r < budget.runs; ++r) {
    std::uint64_t const seed = budget.seed + r;
    // Constructed anew in each pass, so a run shares no chassis, agent or model with the one
    // before, and its destructor has put the cell identity back. That is what lets a single run be
    // replayed from its seed alone.
    ModelRun run(seed);
    std::string where = "at start";
    std::string failure = run.start();
    std::uint64_t i = 0;
    // The counter goes up once more after the step that fails. A failure in event #41 leaves i at
    // 42, which is just the number of events a replay needs to reach it.
    for (; failure.empty() && i < perRun; ++i) {
      where = "event #" + std::to_string(i);
      failure = run.step();
    }
    if (failure.empty()) {
      where = "the final rescan";
      // Draws nothing from the generator, so a replay of the same length ends with the same
      // rescan.
      failure = run.finish();
    }
    checked += i;
    if (!failure.empty()) {
      // Does not end the test, so the remaining seeds still run and may report failures of their
      // own. A failure at the start leaves i at 0, and the replay line then asks for 1 event,
      // which fails at the start again.
      ADD_FAILURE() << "seed " << seed << ", " << where << ": " << failure
                    << "\nreplay: LUMIVAR_MODEL_SEED=" << seed
                    << " LUMIVAR_MODEL_RUNS=1 LUMIVAR_MODEL_EVENTS="
                    << std::max<std::uint64_t>(i, 1) << "\nlast events:\n"
                    << run.recentEvents();
    }
  }
  double const seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::cout << "[ model    ] " << checked << " events in " << budget.runs << " runs from seed "
            << budget.seed << ", " << static_cast<std::uint64_t>(checked / std::max(seconds, 1e-9))
            << " events/s\n";
}

}  // namespace
}  // namespace Lumivar
