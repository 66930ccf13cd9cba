/*
 * Wires platform notifications to the state machine's handlers and manages the reactors' lifetime.
 * A notification enters a reactor, passes through deliver(), and reaches a handler on the owner;
 * directory reactors also bring the owner's keyed collection into line, which creates or retires
 * entry reactors. The row macros generate the repetitive parts, so the constructor, the walk over
 * all reactors and the resynchronising code follow the same lists. Reactors hold a pointer back to
 * the owner that becomes null at teardown, which is why the reactions test it before use.
 */
#include "policy/PolicyStateMachine.h"

#include "platform/qor/Type.h"
#include "policy/LumivarTrace.h"
#include "policy/TypeRegistration.h"

namespace Lumivar {

Qor::TraceFacility& trace = Qor::traceFacility("Lumivar");

// `attr` fills the first and last placeholders and `owner` the middle one. The closing quote is
// part of the message text.
void throwNullMutatorArgument(char const* owner, char const* attr) {
  Qor::throwRangeException(Qor::format(
      "null _%s parameter to mutator for Lumivar::%s::%s not allowed\"", attr, owner, attr));
}

void throwNullValidPtr() { Qor::throwRangeException("null ValidPtr"); }

// --- Construction and lifetime ------------------------------------------------------------------

#define LUMIVAR_PLAIN_INIT_(name, ...) , name##_(name)
// Expands to nothing, to skip one kind of input row. forEachReactor still needs it, so it is
// undefined only after that function.
#define LUMIVAR_NO_INIT_(...)
PolicyStateMachine::PolicyStateMachine(LUMIVAR_POLICY_INPUT_PARAMS)
    : LUMIVAR_COMMA_LIST(LUMIVAR_POLICY_INPUTS(LUMIVAR_PLAIN_INIT_, LUMIVAR_NO_INIT_)) {
  // The reactors are created already watching their input, so no reaction runs here.
#define LUMIVAR_INSTALL_(name, Cap, ...) \
  if (name) name##_.install(new##Cap(name));
  // All input reactors are installed before the first collection is mirrored, so entry reactors
  // made by the mirroring find the owner's inputs in place. A null input gets no reactor, and the
  // mirroring step then skips its collection.
  LUMIVAR_POLICY_INPUTS(LUMIVAR_NO_INIT_, LUMIVAR_INSTALL_)
#undef LUMIVAR_INSTALL_
#define LUMIVAR_MIRROR_(name, Cap, R, Key, schemaType, keyName, keyType, id, input, ...) \
  if (auto* r = input##_.reactor()) r->resynchronise();
  LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_MIRROR_)
#undef LUMIVAR_MIRROR_
}
#undef LUMIVAR_PLAIN_INIT_

// The zombie switch must come before the owner pointers are cleared: a unit reactor's
// zombieChanged hands the reactor to its owner and does nothing once that pointer is null.
// Clearing them afterwards keeps a reactor that someone still references from reaching a destroyed
// owner.
PolicyStateMachine::~PolicyStateMachine() {
  qorDoZombieReactors(true);
  forEachReactor([](auto& r) { r.policyStateMachineIs(nullptr); });
  // The members release diagsMode, the aggregate reactors, the collections and the inputs in
  // reverse declaration order.
}

// Notification goes on after the constructor has returned, so the walk covers the mirrored entry
// reactors as well as the inputs.
Qor::Ptr<PolicyStateMachine> PolicyStateMachineIs(LUMIVAR_POLICY_INPUT_PARAMS) {
  Qor::Ptr<PolicyStateMachine> sm = new PolicyStateMachine(LUMIVAR_POLICY_INPUT_ARGS);
  sm->hasNotificationActiveIs(true);
  return sm;
}

// Inputs without a reactor are skipped. `f` is called many times, so it is passed on as an lvalue
// and not forwarded.
template <class F>
void PolicyStateMachine::forEachReactor(F&& f) {
  auto input = [&f](auto& in) {
    if (auto const& r = in.reactorPtr()) f(*r);
  };
#define LUMIVAR_INPUT_REACTOR_(name, ...) input(name##_);
  LUMIVAR_POLICY_INPUTS(LUMIVAR_NO_INIT_, LUMIVAR_INPUT_REACTOR_)
#undef LUMIVAR_INPUT_REACTOR_
#define LUMIVAR_COLLECTION_REACTORS_(name, ...) name##_.forEach(f);
  LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_REACTORS_)
#undef LUMIVAR_COLLECTION_REACTORS_
#define LUMIVAR_AGGREGATE_REACTOR_(led, ...) input(led##_);
  LUMIVAR_POLICY_AGGREGATES(LUMIVAR_AGGREGATE_REACTOR_)
#undef LUMIVAR_AGGREGATE_REACTOR_
}
#undef LUMIVAR_NO_INIT_

// The flag is stored before the walk, so code run by the walk reads the new state and a nested
// call with the same value returns at once.
void PolicyStateMachine::hasNotificationActiveIs(bool b) {
  if (b == hasNotificationActive_) return;
  hasNotificationActive_ = b;
  forEachReactor([b](auto& r) { r.hasNotificationActiveIs(b); });
}

// Here the flag is stored after the walk: while unit reactors hand themselves over, the owner's
// isZombie() still gives the old value.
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

#define LUMIVAR_COLLECTION_RESYNC_(name, Cap, R, Key, schemaType, keyName, keyType, id, input, \
                                   DirR, map)                                                  \
  LUMIVAR_DIRECTORY_RESYNC(DirR, name, map, Key)
// Each row yields both overloads for its directory reactor. Entries come and go through the
// owner's own Is and Del mutators. Neither overload tests the owner or the watched object, so both
// must be set when it is called.
LUMIVAR_POLICY_COLLECTIONS(LUMIVAR_COLLECTION_RESYNC_)
#undef LUMIVAR_COLLECTION_RESYNC_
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
// With no name to go by, both steps take their whole-collection form, in the same order as onFan.
void PolicyStateMachine::QorFanStatusDir::onFanqorImmediate() {
  deliver(&QorFanStatusDir::reaction, [&] { mirror(); });
}

// The handleLedSet overload without a name is empty, so onLedSetqorImmediate in effect just
// mirrors the collection.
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

// A new hardware mode ends in the same recalculation as a change of either thermostat alarm level;
// it is not told which of them changed.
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
    // The index learns of the change before the handler runs, so whatever the handler starts that
    // consults the index finds it recorded.
    if (auto const* inventory = notifierPtr()) sm->ledClassIndex_.ledChanged(*inventory, name);
    sm->handleLedHwConfig(name);
  });
}

// The three wrapper reactors differ only in the owner method they call, one for each aggregate
// LED.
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
  // A full reaction covers the set's LEDs and its priority; onLed and onPriority each handle just
  // their own part.
  handleLed();
  handlePriority();
}
// --- Type object --------------------------------------------------------------------------------

namespace {
Qor::QorType* policyStateMachineType = nullptr;
}  // namespace

// The cached pointer starts null; the lambda supplies the bare type and typeRegistration is passed
// along to complete it, so static initialisation builds nothing here.
Qor::QorType* PolicyStateMachine::_fwkType() {
  return Qor::typeOnFirstUse(policyStateMachineType, typeRegistration,
                             [] { return new Qor::QorType("PolicyStateMachine", nullptr); });
}
Qor::QorType* PolicyStateMachine::fwkType() const { return _fwkType(); }

}  // namespace Lumivar
