// ExampleLedPlugin: the smallest LED plugin, and what it lets a host ask it.
//
// On load it keeps the context it was given and traces, on facility "Plugin" at level 3,
// "ExampleLedPlugin: cell <id>, LED set <name>". A host (or a test) that opened the plugin
// reads back what it saw through the query below, looked up with dlsym.
#pragma once

namespace Led {
class PluginContext;
}

// The context of the latest entry call, or null before the first; `calls` is set to the
// number of entry calls so far.
extern "C" Led::PluginContext* lumivarExampleLedPluginSeen(int* calls);
inline constexpr char const kExampleLedPluginSeenSymbol[] = "lumivarExampleLedPluginSeen";
