// Lumivar::PolicyStateMachine: the heart of the agent.
//
// Built by the agent over twelve inputs (the "system" LED set it writes, nine read-only
// platform objects, the hardware LED inventory and the agent's fan-tray directory), it holds
// one reactor per watched platform object and, for each platform collection it follows entry
// by entry, a keyed collection of entry reactors that mirrors it. Each reactor forwards the
// changes it watches to a handler; the handlers decide every LED's light setting and write
// it into the "system" set, and the display writes each LED's winning setting to hardware.
//
//   auto sm = Lumivar::PolicyStateMachineIs(systemSet, portConfigDir, portStatusDir, cooling,
//                                           power, thermostat, ledConfig, redundancy, ledHw,
//                                           cards, phys, fanTrayDir);
//   sm->initialisedIs(true);   // first full computation; from now on notifications drive it
//
// Contract:
// - Construction creates the reactors of the non-null inputs and mirrors the collections; it
//   runs no handler of its own. Every LED handler does nothing until `initialised` is true.
// - Generated mutators (for `powerStatus`; all collections alike): powerStatusIs(p) creates,
//   re-points or keeps the reactor of p's key (a null p throws Qor::RangeException
//   "null _powerStatus parameter to mutator for Lumivar::PolicyStateMachine::powerStatus not
//   allowed\""); powerStatusDel(key) retires the reactor (zombie, no owner, notification off)
//   and returns what it watched; newPowerStatus(p) is the factory; powerStatus(key) the lookup.
//   Inputs: xIs(p) re-points, creates or retires the one reactor; xDel(); newX(p); x().
// - Handlers may re-enter the mutators (a reactor's reaction may resynchronise a collection);
//   collections are walked with iterators that survive insertion and deletion.
// - Single activity thread; nothing is locked.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/model/Model.h"
#include "policy/LedClassIndex.h"
#include "policy/LumivarTrace.h"
#include "policy/PolicyStateMachineInputs.h"
#include "policy/Reactor.h"
#include "policy/chassis/CardSummary.h"
#include "policy/chassis/SupplySummary.h"
#include "policy/cooling/FanTray.h"

// A generated name must name one function: a handler of the same name would otherwise overload
// it, and constness or an argument would pick between the two. Checked where the class is
// complete (in a generated body): an overloaded name does not compile.
#define LUMIVAR_SOLE_NAME(f) \
  static_assert(std::is_member_function_pointer_v<decltype(&PolicyStateMachine::f)>)

// The generated operations of one input attribute watched by reactor R.
#define LUMIVAR_REACTOR_INPUT(name, Cap, R)                                                        \
  Qor::Ptr<R::Watched> name() const { return name##_.notifier(); }                                 \
  void name##Is(Qor::Ptr<R::Watched> const& p) { name##_.is(p, this, isZombie()); }                \
  Qor::Ptr<R::Watched> name##Del() { return name##_.del(); }                                       \
  Qor::Ptr<R> new##Cap(Qor::Ptr<R::Watched> const& p) { return ReactorInput<R>::create(p, this); } \
  R* reactorOf##Cap() const {                                                                      \
    LUMIVAR_SOLE_NAME(name);                                                                       \
    LUMIVAR_SOLE_NAME(name##Is);                                                                   \
    LUMIVAR_SOLE_NAME(name##Del);                                                                  \
    LUMIVAR_SOLE_NAME(new##Cap);                                                                   \
    LUMIVAR_SOLE_NAME(reactorOf##Cap);                                                             \
    return name##_.reactor();                                                                      \
  }

// The generated operations of one keyed collection of entry reactors R. The deleter is
// overloaded on purpose (by key, by iterator).
#define LUMIVAR_REACTOR_COLLECTION(name, Cap, R, Key)                                     \
  Qor::Ptr<R::Watched> name(Key const& key) const { return name##_.lookup(key); }         \
  void name##Is(Qor::Ptr<R::Watched> const& p) {                                          \
    name##_.is(p, #name, isZombie(), [this](auto const& q) { return new##Cap(q); });      \
  }                                                                                       \
  Qor::Ptr<R::Watched> name##Del(Key const& key) { return name##_.del(key); }             \
  Qor::Ptr<R::Watched> name##Del(ReactorCollection<R, Key>::Iterator const& it) {         \
    return name##_.del(it);                                                               \
  }                                                                                       \
  void name##DelAll() { name##_.delAll(); }                                               \
  Qor::Ptr<R> new##Cap(Qor::Ptr<R::Watched> const& p) { return name##_.create(p, this); } \
  ReactorCollection<R, Key> const& name##Reactors() const {                               \
    LUMIVAR_SOLE_NAME(name);                                                              \
    LUMIVAR_SOLE_NAME(name##Is);                                                          \
    LUMIVAR_SOLE_NAME(name##DelAll);                                                      \
    LUMIVAR_SOLE_NAME(new##Cap);                                                          \
    LUMIVAR_SOLE_NAME(name##Reactors);                                                    \
    return name##_;                                                                       \
  }

// The generated operations of one keyed collection of values held in entries E, reported to
// a watch of type Watch.
#define LUMIVAR_VALUE_COLLECTION(name, Cap, E, Key, Value, Watch)                   \
  Value const* name(Key const& key) const { return name##_.find(key); }             \
  /* Returns the entry that holds the value. */                                     \
  E* name##Is(Key const& key, Value const& value) {                                 \
    return name##_.is(key, value, [&] { new##Cap(key, value); });                   \
  }                                                                                 \
  void new##Cap(Key const& key, Value const& value) { name##_.create(key, value); } \
  Value name##Del(Key const& key) { return name##_.del(key); }                      \
  Value name##Del(ValueCollection<E, Key, Value, Watch>::Map::Iterator const& it) { \
    return it ? name##_.del(it->fwkKey()) : Value{};                                \
  }                                                                                 \
  void name##DelAll() { name##_.delAll(); }                                         \
  ValueCollection<E, Key, Value, Watch> const& name##Entries() const {              \
    LUMIVAR_SOLE_NAME(name);                                                        \
    LUMIVAR_SOLE_NAME(name##Is);                                                    \
    LUMIVAR_SOLE_NAME(name##DelAll);                                                \
    LUMIVAR_SOLE_NAME(new##Cap);                                                    \
    LUMIVAR_SOLE_NAME(name##Entries);                                               \
    return name##_;                                                                 \
  }

namespace Lumivar {

class PolicyStateMachine : public Qor::PtrInterface {
 public:
  // --- Directory and single-object reactors ---------------------------------------------------
  //
  // Each notification operation hands its handlers to deliver(), which keeps a zombie's
  // notifications from them; a directory reactor mirrors its collection through mirror().

  class QorPortConfigDir
      : public Reactor<QorPortConfigDir, Interface::AllEthPhyIntfConfigDir::NotifieeConst,
                       kResynchronise> {
   public:
    using Reactor::Reactor;
    void reaction() {}
    void resynchronise();
    void resynchronise(Vemo::IntfId const& key);
    void onIntfConfig(Vemo::IntfId id) override {
      deliver([&] { mirror(id); });
    }
    void onIntfConfigqorImmediate() override {
      deliver([&] { mirror(); });
    }
  };

  class QorPortStatusDir
      : public Reactor<QorPortStatusDir, Interface::AllEthPhyIntfStatusDir::NotifieeConst,
                       kResynchronise> {
   public:
    using Reactor::Reactor;
    void reaction() {}
    void resynchronise();
    void resynchronise(Vemo::IntfId const& key);
    void onIntfStatus(Vemo::IntfId id) override {
      deliver([&] { mirror(id); });
    }
    void onIntfStatusqorImmediate() override {
      deliver([&] { mirror(); });
    }
  };

  // The fan handler runs before the collection changes: it still sees the reactor of a fan
  // that has just left.
  // Whatever changes what it hears (another cooling status above all) steps the owner's
  // fanDirectoryRound, so that no fan visit takes a directory entry found in another status.
  class QorFanStatusDir
      : public Reactor<QorFanStatusDir, Environment::Cooling::Status::NotifieeConst,
                       kResynchronise | kHearingChanged> {
   public:
    using Reactor::Reactor;
    void reaction();
    void resynchronise();
    void resynchronise(Qor::Name const& key);
    void onFan(Qor::Name name) override;
    void onFanqorImmediate() override;
    static void hearingChanged(PolicyStateMachine* owner) {
      if (owner) ++owner->fanDirectoryRound_;
    }
  };

  // The power summary is exact only while this reactor hears every change of the collection,
  // as for the cards below.
  class QorPowerStatusDir
      : public Reactor<QorPowerStatusDir, Environment::Power::Status::NotifieeConst,
                       kResynchronise | kHearingChanged> {
   public:
    using Reactor::Reactor;
    void reaction() {}
    void resynchronise();
    void resynchronise(Qor::Name const& key);
    void onPowerSupply(Qor::Name name) override {
      deliver([&] { mirror(name); });
    }
    void onPowerSupplyqorImmediate() override {
      deliver([&] { mirror(); });
    }
    static void hearingChanged(PolicyStateMachine* owner) { forgetSupplyCounts(owner); }
  };

  class QorThermostatStatus
      : public Reactor<QorThermostatStatus, Environment::Thermostat::Status::NotifieeConst,
                       kNoHooks> {
   public:
    using Reactor::Reactor;
    void reaction();
    void onTemperatureAlarmLevel() override { deliver(&QorThermostatStatus::reaction); }
    void onCoolingAlarmLevel() override { deliver(&QorThermostatStatus::reaction); }
  };

  // handleLedSet runs before ledSet2 follows, so it can tell a removed set by its absence.
  class QorLedConfig : public Reactor<QorLedConfig, Led::Config::NotifieeConst, kResynchronise> {
   public:
    using Reactor::Reactor;
    void reaction();
    void resynchronise();
    void resynchronise(Qor::Name const& key);
    void onLedSet(Qor::Name name) override;
    void onLedSetqorImmediate() override;
  };

  class QorSupervisorRedundancyStatus
      : public Reactor<QorSupervisorRedundancyStatus, Redundancy::RedundancyStatus::NotifieeConst,
                       kNoHooks> {
   public:
    using Reactor::Reactor;
    void reaction();
    void onHwMode() override { deliver(&QorSupervisorRedundancyStatus::reaction); }
  };

  class QorLedHwConfigs
      : public Reactor<QorLedHwConfigs, Hardware::Led::LedSystemConfigDir::Notifiee, kNoHooks> {
   public:
    using Reactor::Reactor;
    void reaction();
    void onLeds(Qor::Name name) override;
    void onLedsqorImmediate() override { deliver(&QorLedHwConfigs::reaction); }
  };

  // The card summaries are exact only while this reactor hears every change of the
  // collection: whatever changes what it hears, and every change of the collection it
  // mirrors, makes the next recomputation walk the cards.
  class QorCardStatusDir : public Reactor<QorCardStatusDir, Hardware::Card::Status::NotifieeConst,
                                          kResynchronise | kHearingChanged> {
   public:
    using Reactor::Reactor;
    void reaction() {}
    void resynchronise();
    void resynchronise(Qor::Name const& key);
    void onCardStatus(Qor::Name name) override {
      deliver([&] { mirror(name); });
    }
    void onCardStatusqorImmediate() override {
      deliver([&] { mirror(); });
    }
    static void hearingChanged(PolicyStateMachine* owner) { forgetCardCounts(owner); }
  };

  class QorPhyStatusDir
      : public Reactor<QorPhyStatusDir, Hardware::Phy::StatusPtrDir::NotifieeConst,
                       kResynchronise> {
   public:
    using Reactor::Reactor;
    void reaction() {}
    void resynchronise();
    void resynchronise(Qor::Name const& key);
    void onStatus(Qor::Name name) override {
      deliver([&] { mirror(name); });
    }
    void onStatusqorImmediate() override {
      deliver([&] { mirror(); });
    }
  };

  // --- Entry reactors ---------------------------------------------------------------------------

  // A diagnostics mode per interface: the lean entry, linked by one word and hashed by its key.
  using QorDiagsMode = Qor::ValueSlot<Qor::String8, Hardware::Phy::DiagsMode>;

  class QorPhyStatus
      : public NamedReactor<QorPhyStatus, Hardware::Phy::PhyStatus::NotifieeConst, kNoHooks> {
   public:
    using NamedReactor::NamedReactor;
    void reaction() { runHoldingWatched(&QorPhyStatus::handleDiagsMode); }
    void onDiagsMode() override { deliver(&QorPhyStatus::handleDiagsMode); }
    void handleDiagsMode();

   private:
    // The diagnostics-mode entry this reactor last wrote and the interface it wrote it for,
    // both held: while the PHY still names that interface and the entry is still in the
    // collection, the next event writes the entry without a look-up and takes the LED's name
    // from it, and reads nothing of the interface itself unless the evaluation needs it.
    Qor::Ptr<QorDiagsMode> diagsModeEntry_;
    Qor::Ptr<Interface::Intf const> diagsModeIntf_;
  };

  // Port reactors are keyed by the interface identifier of what they watch.
  template <class Derived, class Notifiee, unsigned Hooks>
  class IntfReactor : public EntryReactor<Derived, Notifiee, Hooks> {
   public:
    using EntryReactor<Derived, Notifiee, Hooks>::EntryReactor;
    using Watched = typename EntryReactor<Derived, Notifiee, Hooks>::Watched;
    // By value: an interface keeps its identifier only as its name.
    static Vemo::IntfId keyOf(Watched const& w) { return w.intfId(); }
    Vemo::IntfId fwkKey() const {
      auto const* n = this->notifierPtr();
      return n ? n->intfId() : Vemo::IntfId();
    }
  };

  class QorPortConfig
      : public IntfReactor<QorPortConfig, Interface::EthPhyIntfConfig::NotifieeConst, kNoHooks> {
   public:
    using IntfReactor::IntfReactor;
    void reaction() { runHoldingWatched(&QorPortConfig::handlePortEnabled); }
    void onEnabledStateLocal() override { deliver(&QorPortConfig::handlePortEnabled); }
    void handlePortEnabled();
  };

  class QorPortStatus
      : public IntfReactor<QorPortStatus, Interface::EthPhyIntfStatus::NotifieeConst, kNoHooks> {
   public:
    using IntfReactor::IntfReactor;
    void reaction() { runHoldingWatched(&QorPortStatus::handleLinkStatus); }
    void onLinkStatus() override { deliver(&QorPortStatus::handleLinkStatus); }
    void handleLinkStatus();
  };

  class QorFanToFanTray;
  // What handleFanStatus last found for one fan, each with the version of the collection it
  // was found in: trusted only while that collection is still at that version.
  struct FanVisit {
    FanTray* tray = nullptr;  // in fanTrayDir, under the fan's tray name
    std::uint64_t trays = 0;
    FanTray::QorFanStatus const* member = nullptr;  // the fan's entry in that tray
    std::uint64_t members = 0;
    Led::Set::LedMap::EntryType const* led = nullptr;  // that tray's LED in ledSet
    std::uint64_t leds = 0;
    QorFanToFanTray const* remembered = nullptr;  // the fan's entry in fanToFanTray
    std::uint64_t rememberedIn = 0;
    std::uint64_t stores = 0;  // fanToFanTray's count of values stored, after the visit
    // The fan's entry in the cooling status, while the input is the one of fanDirectoryRound
    // `fanDirectory` and its collection is at `fans`.
    Environment::Cooling::Status::FanMap::ConstEntryRef entry;
    std::uint64_t fans = 0;
    std::uint64_t fanDirectory = 0;
  };

  // It keeps what its fan's last change found, so that the next one looks up only the fan.
  // Whatever changes what one hears (made, pointed at another fan, switched, zombie) steps the
  // owner's fanDirectoryRound, as the cooling status reactor does: a visit's directory entry
  // is its fan's only while the reactor watches that fan.
  class QorFanStatus
      : public NamedReactor<QorFanStatus, Environment::Cooling::FanStatus::NotifieeConst,
                            kHearingChanged> {
   public:
    using NamedReactor::NamedReactor;
    void reaction() { handleHwStatus(); }
    void onHwStatus() override { deliver(&QorFanStatus::handleHwStatus); }
    void handleHwStatus();
    static void hearingChanged(PolicyStateMachine* owner) {
      if (owner) ++owner->fanDirectoryRound_;
    }

   private:
    FanVisit visit_;
  };

  // A unit (supply or card) reactor rewrites its unit's LED and its aggregate on every state
  // change, once on creation (handleInitialized) and on each zombie transition (doCleanup,
  // through the owner's qor_handle... hook). Derived supplies handleState(), handleMultiState()
  // and handOff(owner), and runs handleInitialized() from its constructor; Hooks are the
  // derived class's own, beside zombieChanged.
  template <class Derived, class Notifiee, unsigned Hooks>
  class UnitReactor : public NamedReactor<Derived, Notifiee, Hooks | kZombieChanged> {
   public:
    using NamedReactor<Derived, Notifiee, Hooks | kZombieChanged>::NamedReactor;
    void reaction() {
      self().handleState();
      self().handleMultiState();
    }
    // The zombie state is tested again before the second handler.
    void onState() override { this->deliver(&Derived::handleState, &Derived::handleMultiState); }
    void zombieChanged() {
      // A reactor being destroyed (no references left) cannot be handed out any more.
      if (this->policyStateMachine() && this->references() > 0)
        self().handOff(*this->policyStateMachine());
    }
    void handleInitialized() {
      if (initialized_) return;
      LUMIVAR_TRACE(9, "handleInitialized " << this->name());
      reaction();
      initializedIs(true);
    }
    void doCleanup() {
      LUMIVAR_TRACE(9, "doCleanup " << this->name());
      reaction();
    }
    bool initialized() const { return initialized_; }
    void initializedIs(bool b) { initialized_ = b; }

   private:
    Derived& self() { return static_cast<Derived&>(*this); }
    bool initialized_ = false;
  };

  // It holds its supply's share of the owner's power summary, as a card reactor does (below).
  class QorPowerStatus
      : public UnitReactor<QorPowerStatus, Environment::Power::SupplyStatus::NotifieeConst,
                           kHearingChanged> {
   public:
    QorPowerStatus(Qor::Ptr<Watched> const& supply, PolicyStateMachine* owner)
        : UnitReactor(supply, owner) {
      handleInitialized();
    }
    void handleState();
    void handleMultiState();
    void handOff(PolicyStateMachine& owner) { owner.qor_handlePowerStatus(this); }
    void onState() override;
    static void hearingChanged(PolicyStateMachine* owner) { forgetSupplyCounts(owner); }
    SupplySummary::Share& supplyShare() { return supplyShare_; }

   private:
    SupplySummary::Share supplyShare_;
  };

  // Its aggregates are the line and fabric cards. It holds its card's share of the owner's
  // card summaries: a change of state or type is counted before any handler runs, and whatever
  // changes what it hears (created, another card, notification switched, zombie) makes the
  // owner walk the cards again.
  class QorCardStatus : public UnitReactor<QorCardStatus, Hardware::Card::CardStatus::NotifieeConst,
                                           kHearingChanged> {
   public:
    QorCardStatus(Qor::Ptr<Watched> const& card, PolicyStateMachine* owner)
        : UnitReactor(card, owner) {
      handleInitialized();
    }
    void handleState();
    void handleMultiState();
    void handOff(PolicyStateMachine& owner) { owner.qor_handleCardStatus(this); }
    void onState() override;
    void onCardType() override;
    static void hearingChanged(PolicyStateMachine* owner) { forgetCardCounts(owner); }
    CardSummary::Share& cardShare() { return cardShare_; }

   private:
    void recount();
    CardSummary::Share cardShare_;
  };

  class QorLedSet2 : public NamedReactor<QorLedSet2, Led::Set::NotifieeConst, kNoHooks> {
   public:
    using NamedReactor::NamedReactor;
    void reaction();
    void onPriority() override { deliver(&QorLedSet2::handlePriority); }
    void onLed(Qor::String8 led) override {
      deliver([&] { handleLed(led); });
    }
    void onLedqorImmediate() override {
      deliver([this] { handleLed(); });
    }
    void handlePriority();
    void handleLed(Qor::String8 const& led);
    void handleLed();
  };

  // --- Aggregate-LED wrapper reactors -----------------------------------------------------------

  class QorMultiLineCardLed
      : public Reactor<QorMultiLineCardLed, Led::LightSettingWrapper::Notifiee, kNoHooks> {
   public:
    using Reactor::Reactor;
    void reaction();
    void onLightSetting() override { deliver(&QorMultiLineCardLed::reaction); }
  };

  class QorMultiFabricCardLed
      : public Reactor<QorMultiFabricCardLed, Led::LightSettingWrapper::Notifiee, kNoHooks> {
   public:
    using Reactor::Reactor;
    void reaction();
    void onLightSetting() override { deliver(&QorMultiFabricCardLed::reaction); }
  };

  class QorMultiPowerSupplyLed
      : public Reactor<QorMultiPowerSupplyLed, Led::LightSettingWrapper::Notifiee, kNoHooks> {
   public:
    using Reactor::Reactor;
    void reaction();
    void onLightSetting() override { deliver(&QorMultiPowerSupplyLed::reaction); }
  };

  // --- Value collection entries -----------------------------------------------------------------

  class QorFanToFanTray : public Qor::Slot<Qor::Name, Qor::String8> {
   public:
    using Slot::Slot;
  };
  // What the fan-to-tray collection reports: how many values went in, whichever mutator put
  // them (a fan visit trusts the value it left only while none did).
  struct FanToFanTrayWatch {
    void stored(Qor::String8 const&) { ++stores; }
    void removed(bool) {}
    std::uint64_t stores = 0;
  };
  // What the diagnostics modes' collection reports, whichever mutator changes it: whether a
  // mode other than none went in since it was last empty. Until one does, a port's evaluation
  // has no mode to look up.
  struct DiagsModeWatch {
    void stored(Hardware::Phy::DiagsMode mode) {
      if (mode != Hardware::Phy::diagsModeNone) mayHoldAMode = true;
    }
    void removed(bool empty) {
      if (empty) mayHoldAMode = false;
    }
    bool mayHoldAMode = false;
  };

  // --- Construction -----------------------------------------------------------------------------

  explicit PolicyStateMachine(LUMIVAR_POLICY_INPUT_PARAMS);
  ~PolicyStateMachine() override;

  // The registered type and the generic interface (schema/).
  class GenericIf_;
  static Qor::QorType* _fwkType();
  Qor::QorType* fwkType() const override;

  // --- Inputs -----------------------------------------------------------------------------------

  // The inputs held plainly and the reactor inputs, from their rows.
#define LUMIVAR_PLAIN_INPUT_OPS_(name, Cap, T, ...) \
  Qor::Ptr<T> const& name() const { return name##_; }
#define LUMIVAR_WATCHED_INPUT_OPS_(name, Cap, T, R, ...)           \
  static_assert(std::is_same_v<R::Watched, T>, #R " watches " #T); \
  LUMIVAR_REACTOR_INPUT(name, Cap, R)
  LUMIVAR_POLICY_INPUTS(LUMIVAR_PLAIN_INPUT_OPS_, LUMIVAR_WATCHED_INPUT_OPS_)
#undef LUMIVAR_PLAIN_INPUT_OPS_
#undef LUMIVAR_WATCHED_INPUT_OPS_
  // The aggregate LEDs' wrappers, held through reactors, and their summary states.
#define LUMIVAR_AGGREGATE_OPS_(led, LedCap, R, ledId, state, StateCap, StateType, ...) \
  LUMIVAR_REACTOR_INPUT(led, LedCap, R)                                                \
  StateType state() const { return state##_; }                                         \
  void state##Is(StateType s) { state##_ = s; }
  LUMIVAR_POLICY_AGGREGATES(LUMIVAR_AGGREGATE_OPS_)
#undef LUMIVAR_AGGREGATE_OPS_

  // --- Collections ------------------------------------------------------------------------------

#define LUMIVAR_COLLECTION_OPS_(name, Cap, R, Key, ...) \
  LUMIVAR_REACTOR_COLLECTION(name, Cap, R, Key)
  LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_OPS_)
#undef LUMIVAR_COLLECTION_OPS_
  LUMIVAR_VALUE_COLLECTION(fanToFanTray, FanToFanTray, QorFanToFanTray, Qor::Name, Qor::String8,
                           FanToFanTrayWatch)
  LUMIVAR_VALUE_COLLECTION(diagsMode, DiagsMode, QorDiagsMode, Qor::String8,
                           Hardware::Phy::DiagsMode, DiagsModeWatch)

  // Declared hooks, empty.
  void portConfigNotify(Vemo::IntfId const&) {}
  void portStatusNotify(Vemo::IntfId const&) {}
  void phyStatusNotify(Qor::Name const&) {}
  void diagsModeNotify(Qor::String8 const&) {}
  void fanStatusNotify(Qor::Name const&) {}
  void fanToFanTrayNotify(Qor::Name const&) {}
  void powerStatusNotify(Qor::Name const&) {}
  void cardStatusNotify(Qor::Name const&) {}

  // --- Values -----------------------------------------------------------------------------------

  // The card summaries counted card by card (read by tests; handleMultiCardLed keeps them).
  CardSummary const& cardSummary() const { return cardSummary_; }
  // The power summary counted supply by supply (read by tests; handleMultiPowerLed keeps it).
  SupplySummary const& supplySummary() const { return supplySummary_; }

  bool initialised() const { return initialised_; }
  void initialisedIs(bool value);

  // False while no diagnostics mode but none went in since the collection was last empty:
  // diagsMode(key) is then none or null.
  bool diagsModeMayBeSet() const { return diagsMode_.watch().mayHoldAMode; }

  // --- Switching --------------------------------------------------------------------------------

  bool hasNotificationActive() const { return hasNotificationActive_; }
  virtual void hasNotificationActiveIs(bool b);
  bool isZombie() const { return zombie_; }
  virtual void qorDoZombieReactors(bool z);

  // --- Handlers ---------------------------------------------------------------------------------

  // Initialisation and display.
  void handleInitialized();
  void handleLedHwConfig(Qor::Name const& name);
  void handleLedHwConfig();
  void doRescanLeds(std::uint16_t devType);
  void doDisplayLed(Qor::Name const& led);
  void doDisplayAllLeds();
  void handleLedSet(Qor::Name const& set);
  void handleLedSet() {}

  // Ports.
  void handlePortLed(Qor::Name const& led);

  // Cooling.
  void handleFanStatus(Qor::Name const& name);
  void handleFanStatus();
  void handleFanTrayLed(Qor::Name const& led);

  // Power supplies and cards.
  void handlePowerLed(Qor::Name const& led);
  void handlePowerSupply(Qor::Name const& led);
  void handlePowerSupply() {}
  void qor_handlePowerStatus(Qor::Ptr<QorPowerStatus> const& reactor);
  void handleCardLed(Qor::Name const& led);
  void handleCardStatus(Qor::Name const& led);
  void handleCardStatus() {}
  void qor_handleCardStatus(Qor::Ptr<QorCardStatus> const& reactor);

  // Aggregates.
  void handleMultiPowerLed();
  void handleMultiCardLed();
  void setMultiPowerSupplyLed();
  void setMultiLineCardLed();
  void setMultiFabricCardLed();
  void multiPowerSupplyLedReactor();
  void multiLineCardLedReactor();
  void multiFabricCardLedReactor();
  void handleMultiPowerSupplyLed(Qor::Name const& led);
  void handleMultiLineCardLed(Qor::Name const& led);
  void handleMultiFabricCardLed(Qor::Name const& led);

  // Status and supervisor LEDs.
  void doCalculateStatus();
  void handleStatusLed(Qor::Name const& led);
  void handleLocalSupeLed(Qor::Name const& led);
  void handleRemoteSupeLed(Qor::Name const& led);
  void handleMultiFanLed(Qor::Name const& led);

 private:
  // handleLedHwConfig(name) from a walk that has just found some of what it looks up.
  struct LedVisit;
  void handleLedHwConfig(Qor::Name const& name, LedVisit const& known);
  // The LED's entry in ledSet, handed from handleLedHwConfig to the handlers that take it.
  using LedEntry = Led::Set::LedMap::EntryType;
  // The handlers of the same names, given the LED's entry in ledSet, found with nothing run
  // since, or null for them to look it up.
  void handleMultiPowerSupplyLed(Qor::Name const& led, LedEntry const* entry);
  void handleMultiLineCardLed(Qor::Name const& led, LedEntry const* entry);
  void handleMultiFabricCardLed(Qor::Name const& led, LedEntry const* entry);
  void handleStatusLed(Qor::Name const& led, LedEntry const* entry);
  void handleLocalSupeLed(Qor::Name const& led, LedEntry const* entry);
  void handleRemoteSupeLed(Qor::Name const& led, LedEntry const* entry);
  void handleMultiFanLed(Qor::Name const& led, LedEntry const* entry);
  // handleFanStatus with what the fan's last visit found (FanVisit), kept up to date.
  void handleFanStatus(Qor::Name const& name, FanVisit* visit);
  // handleFanTrayLed with the tray named `led`, found by the caller with nothing run since
  // that could change the trays, or null to look it up; `visit`, when given, holds the LED's
  // entry of an earlier visit of that tray and takes the one found now.
  void handleFanTrayLed(Qor::Name const& led, FanTray* known, FanVisit* visit);

  // Calls `f` on every reactor: the ten inputs in attribute order, the collections, then the
  // three aggregate-LED reactors (line card, fabric card, power supply).
  template <class F>
  void forEachReactor(F&& f);

  // Attributes, in declaration order (members are released in reverse): the inputs, then the
  // fan-to-tray values, the reactor collections and the aggregates.
#define LUMIVAR_PLAIN_INPUT_MEMBER_(name, Cap, T, ...) Qor::Ptr<T> name##_;
#define LUMIVAR_WATCHED_INPUT_MEMBER_(name, Cap, T, R, ...) ReactorInput<R> name##_;
  LUMIVAR_POLICY_INPUTS(LUMIVAR_PLAIN_INPUT_MEMBER_, LUMIVAR_WATCHED_INPUT_MEMBER_)
#undef LUMIVAR_PLAIN_INPUT_MEMBER_
#undef LUMIVAR_WATCHED_INPUT_MEMBER_
  ValueCollection<QorFanToFanTray, Qor::Name, Qor::String8, FanToFanTrayWatch> fanToFanTray_;
#define LUMIVAR_COLLECTION_MEMBER_(name, Cap, R, Key, ...) ReactorCollection<R, Key> name##_;
  LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_MEMBER_)
#undef LUMIVAR_COLLECTION_MEMBER_
  // The collection of each entry reactor class, where a reactor files itself again when it is
  // pointed at an object of another key (EntryReactor).
  template <class, class, unsigned>
  friend class EntryReactor;
#define LUMIVAR_COLLECTION_OF_(name, Cap, R, Key, ...) \
  ReactorCollection<R, Key>& collectionOf(R const*) { return name##_; }
  LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_OF_)
#undef LUMIVAR_COLLECTION_OF_
#define LUMIVAR_AGGREGATE_MEMBERS_(led, LedCap, R, ledId, state, StateCap, StateType, ...) \
  ReactorInput<R> led##_;                                                                  \
  StateType state##_{};
  LUMIVAR_POLICY_AGGREGATES(LUMIVAR_AGGREGATE_MEMBERS_)
#undef LUMIVAR_AGGREGATE_MEMBERS_
  bool initialised_ = false;
  // The card summaries counted card by card, used when exact (chassis/MultiLed.cpp).
  CardSummary cardSummary_;
  // The power summary counted supply by supply, used when exact (chassis/MultiLed.cpp).
  SupplySummary supplySummary_;
  // The supply reactors' and the supply collection reactor's hearingChanged, as for the cards.
  static void forgetSupplyCounts(PolicyStateMachine* sm) {
    if (sm) sm->supplySummary_.invalidate();
  }
  // The card reactors' and the card collection reactor's hearingChanged: whatever changes what
  // they hear makes the next recomputation walk the cards and count them again.
  static void forgetCardCounts(PolicyStateMachine* sm) {
    if (sm) sm->cardSummary_.invalidate();
  }
  ValueCollection<QorDiagsMode, Qor::String8, Hardware::Phy::DiagsMode, DiagsModeWatch> diagsMode_;
  // Steps whenever what the cooling status reactor or a fan reactor hears changes.
  std::uint64_t fanDirectoryRound_ = 1;

  bool hasNotificationActive_ = false;
  bool zombie_ = false;
  // The inventory by device class, for the rescans of one class (LedInventory.cpp).
  LedClassIndex ledClassIndex_;
};

// Builds a state machine over the twelve inputs and switches its notification on.
Qor::Ptr<PolicyStateMachine> PolicyStateMachineIs(LUMIVAR_POLICY_INPUT_PARAMS);

}  // namespace Lumivar
