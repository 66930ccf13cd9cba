/*
 * Hands the stored plugin context to each LED plugin's entry, and holds back loading while that
 * context is null.
 */
#include "platform/host/LedPluginLoader.h"

namespace Led {

int PluginLoader::doCallEntry(void* entry) {
  return reinterpret_cast<PluginEntry>(entry)(pluginContext_.ptr());
}

Qor::String8 PluginLoader::notReadyReason() const {
  return pluginContext_ ? "" : "no plugin context";
}

Qor::Ptr<PluginLoader> DefaultPluginLoader() {
  static PluginLoader* const loader = [] {
    auto* l = new PluginLoader;
    // Set before the first Ptr exists, so that dropping the last Ptr does not delete the static
    // object.
    l->isNondestructingIs(true);
    return l;
  }();
  return loader;
}

}  // namespace Led
