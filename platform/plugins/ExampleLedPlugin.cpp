/*
 * Keeps the context of the latest entry call and a call count in file-level state, which the
 * exported query reads back.
 */
#include "platform/plugins/ExampleLedPlugin.h"

#include "platform/host/LedPluginLoader.h"
#include "platform/qor/Trace.h"

namespace {
Qor::Ptr<Led::PluginContext> seen;
int calls = 0;
}  // namespace

extern "C" int lumivarLedPluginInit(Led::PluginContext* context) {
  static Qor::TraceFacility& tr = Qor::traceFacility("Plugin");
  ++calls;
  seen = context;
  auto const& set = context->ledSet();
  QOR_TRACE(tr, 3, "ExampleLedPlugin",
            "ExampleLedPlugin: cell " << context->cellId() << ", LED set "
                                      << (set ? set->name().stringValue() : "(none)"));
  // Zero reports a successful start to the loader.
  return 0;
}

extern "C" __attribute__((visibility("default"))) Led::PluginContext* lumivarExampleLedPluginSeen(
    int* callCount) {
  // The count is optional: a caller that wants just the context passes null.
  if (callCount) *callCount = calls;
  return seen.ptr();
}
