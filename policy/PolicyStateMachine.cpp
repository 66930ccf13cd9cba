#include "policy/PolicyStateMachine.h"

#include "platform/qor/Type.h"
#include "policy/LumivarTrace.h"
#include "policy/TypeRegistration.h"

namespace Lumivar {

Qor::TraceFacility& trace = Qor::traceFacility("Lumivar");

void throwNullMutatorArgument(char const* owner, char const* attr) {
  Qor::throwRangeException(Qor::format(
      "null _%s parameter to mutator for Lumivar::%s::%s not allowed\"", attr, owner, attr));
}

void throwNullValidPtr() { Qor::throwRangeException("null ValidPtr"); }

// --- Construction and lifetime ------------------------------------------------------------------

PolicyStateMachine::PolicyStateMachine(
    Qor::Ptr<Led::Set> const& ledSet,
    Qor::Ptr<Interface::AllEthPhyIntfConfigDir const> const& portConfigDir,
    Qor::Ptr<Interface::AllEthPhyIntfStatusDir const> const& portStatusDir,
    Qor::Ptr<Environment::Cooling::Status const> const& fanStatusDir,
    Qor::Ptr<Environment::Power::Status const> const& powerStatusDir,
    Qor::Ptr<Environment::Thermostat::Status const> const& thermostatStatus,
    Qor::Ptr<Led::Config const> const& ledConfig,
    Qor::Ptr<Redundancy::RedundancyStatus const> const& supervisorRedundancyStatus,
    Qor::Ptr<Hardware::Led::LedSystemConfigDir> const& ledHwConfigs,
    Qor::Ptr<Hardware::Card::Status const> const& cardStatusDir,
    Qor::Ptr<Hardware::Phy::StatusPtrDir const> const& phyStatusDir,
    Qor::Ptr<FanTrayDir> const& fanTrayDir)
    : ledSet_(ledSet), fanTrayDir_(fanTrayDir) {
  // The reactors are created already watching their input, so no reaction runs here.
  if (portConfigDir) portConfigDir_.install(newPortConfigDir(portConfigDir));
  if (portStatusDir) portStatusDir_.install(newPortStatusDir(portStatusDir));
  if (fanStatusDir) fanStatusDir_.install(newFanStatusDir(fanStatusDir));
  if (powerStatusDir) powerStatusDir_.install(newPowerStatusDir(powerStatusDir));
  if (thermostatStatus) thermostatStatus_.install(newThermostatStatus(thermostatStatus));
  if (ledConfig) ledConfig_.install(newLedConfig(ledConfig));
  if (supervisorRedundancyStatus) {
    supervisorRedundancyStatus_.install(newSupervisorRedundancyStatus(supervisorRedundancyStatus));
  }
  if (ledHwConfigs) ledHwConfigs_.install(newLedHwConfigs(ledHwConfigs));
  if (cardStatusDir) cardStatusDir_.install(newCardStatusDir(cardStatusDir));
  if (phyStatusDir) phyStatusDir_.install(newPhyStatusDir(phyStatusDir));

  if (auto* r = phyStatusDir_.reactor()) r->resynchronise();
  if (auto* r = portConfigDir_.reactor()) r->resynchronise();
  if (auto* r = portStatusDir_.reactor()) r->resynchronise();
  if (auto* r = fanStatusDir_.reactor()) r->resynchronise();
  if (auto* r = powerStatusDir_.reactor()) r->resynchronise();
  if (auto* r = cardStatusDir_.reactor()) r->resynchronise();
  if (auto* r = ledConfig_.reactor()) r->resynchronise();
}

PolicyStateMachine::~PolicyStateMachine() {
  qorDoZombieReactors(true);
  forEachReactor([](auto& r) { r.policyStateMachineIs(nullptr); });
  // The members release diagsMode, the aggregate reactors, the collections and the inputs in
  // reverse declaration order.
}

Qor::Ptr<PolicyStateMachine> PolicyStateMachineIs(
    Qor::Ptr<Led::Set> const& ledSet,
    Qor::Ptr<Interface::AllEthPhyIntfConfigDir const> const& portConfigDir,
    Qor::Ptr<Interface::AllEthPhyIntfStatusDir const> const& portStatusDir,
    Qor::Ptr<Environment::Cooling::Status const> const& fanStatusDir,
    Qor::Ptr<Environment::Power::Status const> const& powerStatusDir,
    Qor::Ptr<Environment::Thermostat::Status const> const& thermostatStatus,
    Qor::Ptr<Led::Config const> const& ledConfig,
    Qor::Ptr<Redundancy::RedundancyStatus const> const& supervisorRedundancyStatus,
    Qor::Ptr<Hardware::Led::LedSystemConfigDir> const& ledHwConfigs,
    Qor::Ptr<Hardware::Card::Status const> const& cardStatusDir,
    Qor::Ptr<Hardware::Phy::StatusPtrDir const> const& phyStatusDir,
    Qor::Ptr<FanTrayDir> const& fanTrayDir) {
  Qor::Ptr<PolicyStateMachine> sm = new PolicyStateMachine(
      ledSet, portConfigDir, portStatusDir, fanStatusDir, powerStatusDir, thermostatStatus,
      ledConfig, supervisorRedundancyStatus, ledHwConfigs, cardStatusDir, phyStatusDir, fanTrayDir);
  sm->hasNotificationActiveIs(true);
  return sm;
}

template <class F>
void PolicyStateMachine::forEachReactor(F&& f) {
  auto input = [&f](auto& in) {
    if (auto r = in.reactorPtr()) f(*r);
  };
  input(portConfigDir_);
  input(portStatusDir_);
  input(fanStatusDir_);
  input(powerStatusDir_);
  input(thermostatStatus_);
  input(ledConfig_);
  input(supervisorRedundancyStatus_);
  input(ledHwConfigs_);
  input(cardStatusDir_);
  input(phyStatusDir_);
  phyStatus_.forEach(f);
  portConfig_.forEach(f);
  portStatus_.forEach(f);
  fanStatus_.forEach(f);
  powerStatus_.forEach(f);
  cardStatus_.forEach(f);
  ledSet2_.forEach(f);
  input(multiLineCardLed_);
  input(multiFabricCardLed_);
  input(multiPowerSupplyLed_);
}

void PolicyStateMachine::hasNotificationActiveIs(bool b) {
  if (b == hasNotificationActive_) return;
  hasNotificationActive_ = b;
  forEachReactor([b](auto& r) { r.hasNotificationActiveIs(b); });
}

void PolicyStateMachine::qorDoZombieReactors(bool z) {
  if (z == zombie_) return;
  forEachReactor([z](auto& r) { r.qorDoZombieReactors(z); });
  zombie_ = z;
}

// --- Directory reactors -------------------------------------------------------------------------

// Each directory reactor mirrors one platform collection into one reactor collection of its
// owner, as a whole or one key at a time.
#define LUMIVAR_DIRECTORY_RESYNC(Dir, coll, map, Key)                    \
  void PolicyStateMachine::Dir::resynchronise() {                        \
    PolicyStateMachine* sm = policyStateMachine();                       \
    sm->coll##_.resynchronise(                                           \
        watched()->map(), [sm](auto const& p) { sm->coll##Is(p); },      \
        [sm](auto const& k) { sm->coll##Del(k); });                      \
  }                                                                      \
  void PolicyStateMachine::Dir::resynchronise(Key const& key) {          \
    PolicyStateMachine* sm = policyStateMachine();                       \
    sm->coll##_.resynchronise(                                           \
        watched()->map(), key, [sm](auto const& p) { sm->coll##Is(p); }, \
        [sm](auto const& k) { sm->coll##Del(k); });                      \
  }

LUMIVAR_DIRECTORY_RESYNC(QorPortConfigDir, portConfig, intfConfigMap, Vemo::IntfId)
LUMIVAR_DIRECTORY_RESYNC(QorPortStatusDir, portStatus, intfStatusMap, Vemo::IntfId)
LUMIVAR_DIRECTORY_RESYNC(QorFanStatusDir, fanStatus, fanMap, Qor::Name)
LUMIVAR_DIRECTORY_RESYNC(QorPowerStatusDir, powerStatus, powerSupplyMap, Qor::Name)
LUMIVAR_DIRECTORY_RESYNC(QorCardStatusDir, cardStatus, cardStatusMap, Qor::Name)
LUMIVAR_DIRECTORY_RESYNC(QorPhyStatusDir, phyStatus, statusMap, Qor::Name)
LUMIVAR_DIRECTORY_RESYNC(QorLedConfig, ledSet2, ledSetMap, Qor::Name)
#undef LUMIVAR_DIRECTORY_RESYNC

// The fan handler and handleLedSet run before their collection follows.
void PolicyStateMachine::QorFanStatusDir::reaction() {
  if (auto* sm = policyStateMachine()) sm->handleFanStatus();
}
void PolicyStateMachine::QorFanStatusDir::onFan(Qor::Name name) {
  deliver(
      [&] {
        if (auto* sm = policyStateMachine()) sm->handleFanStatus(name);
      },
      [&] { mirror(name); });
}
void PolicyStateMachine::QorFanStatusDir::onFanqorImmediate() {
  deliver(&QorFanStatusDir::reaction, [&] { mirror(); });
}

void PolicyStateMachine::QorLedConfig::reaction() {
  if (auto* sm = policyStateMachine()) sm->handleLedSet();
}
void PolicyStateMachine::QorLedConfig::onLedSet(Qor::Name name) {
  deliver(
      [&] {
        if (auto* sm = policyStateMachine()) sm->handleLedSet(name);
      },
      [&] { mirror(name); });
}
void PolicyStateMachine::QorLedConfig::onLedSetqorImmediate() {
  deliver(&QorLedConfig::reaction, [&] { mirror(); });
}

// --- Single-object reactors ---------------------------------------------------------------------

void PolicyStateMachine::QorThermostatStatus::reaction() {
  if (auto* sm = policyStateMachine()) sm->doCalculateStatus();
}

void PolicyStateMachine::QorSupervisorRedundancyStatus::reaction() {
  if (auto* sm = policyStateMachine()) sm->doCalculateStatus();
}

void PolicyStateMachine::QorLedHwConfigs::reaction() {
  if (auto* sm = policyStateMachine()) sm->handleLedHwConfig();
}
// Only the inventory's own notification of `name` tells the class index which LED changed: a
// visit of an LED for any other reason proves nothing about what changed unheard.
void PolicyStateMachine::QorLedHwConfigs::onLeds(Qor::Name name) {
  deliver([&] {
    auto* sm = policyStateMachine();
    if (!sm) return;
    if (auto const* inventory = notifierPtr()) sm->ledClassIndex_.ledChanged(*inventory, name);
    sm->handleLedHwConfig(name);
  });
}

void PolicyStateMachine::QorMultiLineCardLed::reaction() {
  if (auto* sm = policyStateMachine()) sm->multiLineCardLedReactor();
}
void PolicyStateMachine::QorMultiFabricCardLed::reaction() {
  if (auto* sm = policyStateMachine()) sm->multiFabricCardLedReactor();
}
void PolicyStateMachine::QorMultiPowerSupplyLed::reaction() {
  if (auto* sm = policyStateMachine()) sm->multiPowerSupplyLedReactor();
}

// --- Entry reactors -----------------------------------------------------------------------------

void PolicyStateMachine::QorLedSet2::reaction() {
  handleLed();
  handlePriority();
}
// --- Type object --------------------------------------------------------------------------------

namespace {
Qor::QorType* policyStateMachineType = nullptr;
}  // namespace

Qor::QorType* PolicyStateMachine::_fwkType() {
  return Qor::typeOnFirstUse(policyStateMachineType, typeRegistration,
                             [] { return new Qor::QorType("PolicyStateMachine", nullptr); });
}
Qor::QorType* PolicyStateMachine::fwkType() const { return _fwkType(); }

}  // namespace Lumivar
