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

void PolicyStateMachine::QorPortConfigDir::onIntfConfig(Vemo::IntfId id) {
  if (isMirroring()) resynchronise(id);
}
void PolicyStateMachine::QorPortConfigDir::onIntfConfigqorImmediate() {
  if (isMirroring()) resynchronise();
}
void PolicyStateMachine::QorPortStatusDir::onIntfStatus(Vemo::IntfId id) {
  if (isMirroring()) resynchronise(id);
}
void PolicyStateMachine::QorPortStatusDir::onIntfStatusqorImmediate() {
  if (isMirroring()) resynchronise();
}
void PolicyStateMachine::QorPowerStatusDir::onPowerSupply(Qor::Name name) {
  if (isMirroring()) resynchronise(name);
}
void PolicyStateMachine::QorPowerStatusDir::onPowerSupplyqorImmediate() {
  if (isMirroring()) resynchronise();
}
// An entry may now hold another object with no change to the reactors (filed under a key
// that is not its name): the card summaries count again from the collection.
void PolicyStateMachine::QorCardStatusDir::onCardStatus(Qor::Name name) {
  forgetCardCounts(policyStateMachine());
  if (isMirroring()) resynchronise(name);
}
void PolicyStateMachine::QorCardStatusDir::onCardStatusqorImmediate() {
  forgetCardCounts(policyStateMachine());
  if (isMirroring()) resynchronise();
}
// The card summaries are exact only while this reactor hears every change of the collection.
void PolicyStateMachine::QorCardStatusDir::notifierIs(Qor::Ptr<Qor::PtrInterface const> const& p) {
  forgetCardCounts(policyStateMachine());
  Reactor::notifierIs(p);
}
void PolicyStateMachine::QorCardStatusDir::hasNotificationActiveIs(bool b) {
  if (b != hasNotificationActive()) forgetCardCounts(policyStateMachine());
  Reactor::hasNotificationActiveIs(b);
}
void PolicyStateMachine::QorCardStatusDir::zombieChanged() {
  forgetCardCounts(policyStateMachine());
}
void PolicyStateMachine::QorPhyStatusDir::onStatus(Qor::Name name) {
  if (isMirroring()) resynchronise(name);
}
void PolicyStateMachine::QorPhyStatusDir::onStatusqorImmediate() {
  if (isMirroring()) resynchronise();
}

// The fan handler runs before the collection changes: it still sees the reactor of a fan
// that has just left.
void PolicyStateMachine::QorFanStatusDir::reaction() {
  if (auto* sm = policyStateMachine()) sm->handleFanStatus();
}
void PolicyStateMachine::QorFanStatusDir::onFan(Qor::Name name) {
  if (isZombie() || !policyStateMachine()) return;
  policyStateMachine()->handleFanStatus(name);
  if (isMirroring()) resynchronise(name);
}
void PolicyStateMachine::QorFanStatusDir::onFanqorImmediate() {
  if (isZombie() || !policyStateMachine()) return;
  reaction();
  if (isMirroring()) resynchronise();
}

// handleLedSet runs before ledSet2 follows, so it can tell a removed set by its absence.
void PolicyStateMachine::QorLedConfig::reaction() {
  if (auto* sm = policyStateMachine()) sm->handleLedSet();
}
void PolicyStateMachine::QorLedConfig::onLedSet(Qor::Name name) {
  if (isZombie() || !policyStateMachine()) return;
  policyStateMachine()->handleLedSet(name);
  if (isMirroring()) resynchronise(name);
}
void PolicyStateMachine::QorLedConfig::onLedSetqorImmediate() {
  if (isZombie() || !policyStateMachine()) return;
  reaction();
  if (isMirroring()) resynchronise();
}

// --- Single-object reactors ---------------------------------------------------------------------

void PolicyStateMachine::QorThermostatStatus::reaction() {
  if (auto* sm = policyStateMachine()) sm->doCalculateStatus();
}
void PolicyStateMachine::QorThermostatStatus::onTemperatureAlarmLevel() {
  if (!isZombie()) reaction();
}
void PolicyStateMachine::QorThermostatStatus::onCoolingAlarmLevel() {
  if (!isZombie()) reaction();
}

void PolicyStateMachine::QorSupervisorRedundancyStatus::reaction() {
  if (auto* sm = policyStateMachine()) sm->doCalculateStatus();
}
void PolicyStateMachine::QorSupervisorRedundancyStatus::onHwMode() {
  if (!isZombie()) reaction();
}

void PolicyStateMachine::QorLedHwConfigs::reaction() {
  if (auto* sm = policyStateMachine()) sm->handleLedHwConfig();
}
// Only the inventory's own notification of `name` tells the class index which LED changed: a
// visit of an LED for any other reason proves nothing about what changed unheard.
void PolicyStateMachine::QorLedHwConfigs::onLeds(Qor::Name name) {
  if (isZombie()) return;
  auto* sm = policyStateMachine();
  if (!sm) return;
  if (auto const* inventory = notifierPtr()) sm->ledClassIndex_.ledChanged(*inventory, name);
  sm->handleLedHwConfig(name);
}
void PolicyStateMachine::QorLedHwConfigs::onLedsqorImmediate() {
  if (!isZombie()) reaction();
}

void PolicyStateMachine::QorMultiLineCardLed::reaction() {
  if (auto* sm = policyStateMachine()) sm->multiLineCardLedReactor();
}
void PolicyStateMachine::QorMultiLineCardLed::onLightSetting() {
  if (!isZombie()) reaction();
}
void PolicyStateMachine::QorMultiFabricCardLed::reaction() {
  if (auto* sm = policyStateMachine()) sm->multiFabricCardLedReactor();
}
void PolicyStateMachine::QorMultiFabricCardLed::onLightSetting() {
  if (!isZombie()) reaction();
}
void PolicyStateMachine::QorMultiPowerSupplyLed::reaction() {
  if (auto* sm = policyStateMachine()) sm->multiPowerSupplyLedReactor();
}
void PolicyStateMachine::QorMultiPowerSupplyLed::onLightSetting() {
  if (!isZombie()) reaction();
}

// --- Entry reactors -----------------------------------------------------------------------------

void PolicyStateMachine::QorPhyStatus::onDiagsMode() {
  if (!isZombie()) handleDiagsMode();
}
void PolicyStateMachine::QorPortConfig::onEnabledStateLocal() {
  if (!isZombie()) handlePortEnabled();
}
void PolicyStateMachine::QorPortStatus::onLinkStatus() {
  if (!isZombie()) handleLinkStatus();
}
void PolicyStateMachine::QorFanStatus::onHwStatus() {
  if (!isZombie()) handleHwStatus();
}

void PolicyStateMachine::QorLedSet2::reaction() {
  handleLed();
  handlePriority();
}
void PolicyStateMachine::QorLedSet2::onPriority() {
  if (!isZombie()) handlePriority();
}
void PolicyStateMachine::QorLedSet2::onLed(Qor::String8 led) {
  if (!isZombie()) handleLed(led);
}
void PolicyStateMachine::QorLedSet2::onLedqorImmediate() {
  if (!isZombie()) handleLed();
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
