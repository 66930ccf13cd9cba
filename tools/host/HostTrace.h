// Lumivar::Host::hostTraceIs: the trace setting a host process starts with.
//
//   std::string error;
//   if (!Lumivar::Host::hostTraceIs(traceOption, &error)) { print error; exit 2; }
//
// What an operator must see is shown without asking: every facility traces level 0 (refusals
// and errors) on standard error. The environment variable QOR_TRACE, then the host's --trace
// option (empty: none), apply on top, item by item, so they can switch a facility off or
// choose other levels ("Lumivar/-", "Plugin/3").
//
// Contract:
// - Call it once, at the start of the process, before anything traces.
// - A malformed option changes nothing and returns false with the reason; a malformed
//   QOR_TRACE is left out (the framework reports it: "QOR_TRACE ignored: ...").
#pragma once

#include <string>

namespace Lumivar::Host {

inline constexpr char kHostTraceDefault[] = "*/0";

bool hostTraceIs(std::string const& option, std::string* error);

}  // namespace Lumivar::Host
