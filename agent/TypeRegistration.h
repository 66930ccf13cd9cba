// The registration of the agent's four types with the framework's type system, and the
// library's load-time initialisation.
//
//   Lumivar::FanTray::_fwkType();          // the type object; created (and registered) on first
//                                          // use
//   Lumivar::typeRegistration();           // the registration routine: its body runs once
//   Lumivar::Schema::loadTimeInitialisation();   // what loading the library does
//
// Type objects (FanTray, FanTrayDir, PolicyStateMachine, Agent::_fwkType()): one per type, named
// by its short name, with its base (the entity type; none for the state machine; the agent host
// base for the agent), created on first use by running the registration routine first, marked
// non-destructing and enqueued with their base. The policy's types make theirs beside the types
// (policy/TypeRegistration.h), where this library installs the routine when it is loaded.
//
// The registration routine runs its body at most once per process, and only when the
// introspection reactor has an active handler (otherwise it returns and a later call tries
// again; the type objects exist either way, without attributes). The body announces the
// namespace "Lumivar", then for FanTray, FanTrayDir, PolicyStateMachine and Agent in this order:
// the type and its base; object size, entity (not the state machine) and generic access; the
// constructor arguments; for an entity type the base's attributes again; the own attributes in
// the order of Schema.h; the end of the type's scope; finally the end of the namespace.
//
// Load-time initialisation, in order: the routine installed for the type objects; for each type
// (fan tray, fan-tray directory, state machine, agent) its entry in the type tree
// ("Lumivar::FanTray", ...), the generic interface of its instances and the lookup of each of
// its rows into the descriptor cache (Schema::descriptor); the registration routine; the
// palette's defaults. It may run again (as tests do): the tree and the registration are
// unchanged, the caches are looked up again and the palette is reset.
#pragma once

#include "policy/TypeRegistration.h"

namespace Lumivar::Schema {
void loadTimeInitialisation();
}  // namespace Lumivar::Schema
