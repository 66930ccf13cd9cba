// Compiled on its own, once per case (tests/contracts/CMakeLists.txt): each case but `sound`
// breaks one reactor contract, and the compiler must refuse it in that contract's words.
#include "policy/PolicyStateMachine.h"

namespace Lumivar::ContractProbe {

using Notifiee = Environment::Thermostat::Status::NotifieeConst;

#if defined(LUMIVAR_CASE_sound)
// Every hook it names, declared; none it does not name.
struct Probe : Reactor<Probe, Notifiee, kResynchronise | kZombieChanged | kHearingChanged> {
  using Reactor::Reactor;
  void reaction() {}
  void resynchronise() {}
  void zombieChanged() {}
  static void hearingChanged(PolicyStateMachine*) {}
};
#elif defined(LUMIVAR_CASE_misspeltResynchronise)
struct Probe : Reactor<Probe, Notifiee, kResynchronise> {
  using Reactor::Reactor;
  void reaction() {}
  void resynchronize() {}
};
#elif defined(LUMIVAR_CASE_undeclaredHearingChanged)
struct Probe : Reactor<Probe, Notifiee, kHearingChanged> {
  using Reactor::Reactor;
  void reaction() {}
};
#elif defined(LUMIVAR_CASE_unnamedZombieChanged)
struct Probe : Reactor<Probe, Notifiee, kNoHooks> {
  using Reactor::Reactor;
  void reaction() {}
  void zombieChanged() {}
};
#endif

#if defined(LUMIVAR_CASE_overloadedGeneratedName)
// A handler that takes a generated accessor's name, as the check sees it in a class of that
// shape.
struct PolicyStateMachine {
  int* reactorOfLedConfig() const {
    LUMIVAR_SOLE_NAME(reactorOfLedConfig);
    return nullptr;
  }
  void reactorOfLedConfig();
};
#else
Qor::Ptr<Probe> probe() { return new Probe(nullptr, nullptr); }
#endif

}  // namespace Lumivar::ContractProbe
