// The simulator's introspection commands: attrs, get, set OBJECT, call and list, run through the
// framework's generic access only (Qor::GenericIf), on objects named in the object-reference
// text form (Qor::readObject) from the framework's object roots.
//
//   auto cmd = Lumivar::Sim::parseLine("get /lumivar/policyStateMachine initialised");
//   Lumivar::Sim::introspect(*cmd, std::cout);   // prints "true"
//
// Contract:
// - Reading commands (attrs, get, list) use read-only wrappers; set and call use wrappers as
//   writable as the reference that reached the object.
// - KEY, VALUE and ARG tokens are read with Qor::readValue; values print with Qor::writeValue,
//   light settings by their palette names (settingText).
// - Every error raises ScriptError "COMMAND: ..." and changes nothing: an OBJECT the reader
//   stops in ("junk at column C deserializing TEXT", with the reader's reason), one that names
//   nothing, an attribute the type does not register, a command the attribute's kind does not
//   take, and each generic-access exception with its text.
// - The caller checks that the agent has started (the roots exist only then).
#pragma once

#include <iosfwd>

#include "tools/sim/Script.h"

namespace Lumivar::Sim {

// Whether `op` is one of the introspection commands.
bool isIntrospection(Op op);

// Runs one introspection command; what it prints goes to `out`.
void introspect(Command const& cmd, std::ostream& out);

}  // namespace Lumivar::Sim
