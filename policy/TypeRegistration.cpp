/*
 * Keeps a single routine: installing another replaces it, and every call runs it again.
 */
#include "policy/TypeRegistration.h"

namespace Lumivar {
namespace {

void (*installedRoutine)() = nullptr;

}  // namespace

void typeRegistration() {
  if (installedRoutine) installedRoutine();
}

void typeRegistrationIs(void (*routine)()) { installedRoutine = routine; }

}  // namespace Lumivar
