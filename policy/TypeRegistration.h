// Lumivar::typeRegistration(): the registration of the agent's types with the framework, as their
// type objects run it on first use (Qor::typeOnFirstUse).
//
//   Qor::QorType* t = Lumivar::FanTray::_fwkType();    // made here, beside the type; runs the
//                                                      // registration first
//   Lumivar::typeRegistrationIs(&registerAgentTypes);  // the registering layer, once loaded
//   Lumivar::typeRegistration();                       // runs it
//
// The type objects of the policy's types (FanTray, FanTrayDir, PolicyStateMachine) are made
// beside their types, without generic access: the registration and the generic interfaces know
// the attribute schema and the agent, which stand above the policy, so the registering layer
// (agent/TypeRegistration.h) installs its routine here and gives the type objects their generic
// interfaces. Until a routine is installed, typeRegistration() does nothing.
#pragma once

namespace Lumivar {

void typeRegistration();
void typeRegistrationIs(void (*routine)());

}  // namespace Lumivar
