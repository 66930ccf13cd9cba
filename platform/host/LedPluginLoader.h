// Led::PluginLoader: the loader of LED plugins, and Led::DefaultPluginLoader(), the process's.
//
//   Qor::Ptr<Led::PluginLoader> loader = Led::DefaultPluginLoader();
//   loader->pluginDirIs("/usr/lib/lumivar/plugins");            // the host, at start
//   loader->pluginContextIs(context);                           // an agent, when ready
//   loader->loadPlugins(loader->pluginDir(), "LedPlugin", "", "");
//
// An LED plugin is a shared object named lib<name>.so, <name> containing "LedPlugin" (see
// Plugin::Impl::LoaderImpl), that defines the C entry
//
//   extern "C" int lumivarLedPluginInit(Led::PluginContext* context) { ...; return 0; }
//
// which is called once per loader with the loader's context at the time of the call; it
// returns 0 on success. A plugin that wants the context later keeps a Qor::Ptr to it.
//
// Contract:
// - The default loader exists for the whole process (it is non-destructing); its plugin
//   directory starts empty (nothing to load) and its context null.
// - Loading without a context loads nothing and reports "no plugin context".
#pragma once

#include "platform/host/LoaderImpl.h"
#include "platform/host/PluginContext.h"

// The entry every LED plugin defines; declared here so that its definition is exported.
extern "C" __attribute__((visibility("default"))) int lumivarLedPluginInit(
    Led::PluginContext* context);

namespace Led {

using PluginEntry = int (*)(PluginContext* context);
inline constexpr char const kPluginKind[] = "LedPlugin";
inline constexpr char const kPluginEntrySymbol[] = "lumivarLedPluginInit";

class PluginLoader : public Plugin::Impl::LoaderImpl {
 public:
  PluginLoader() = default;

  // The directories ("dir1:dir2") that the host wants LED plugins loaded from.
  Qor::String8 const& pluginDir() const { return pluginDir_; }
  void pluginDirIs(Qor::String8 dirs) { pluginDir_ = std::move(dirs); }

  Qor::Ptr<PluginContext> const& pluginContext() const { return pluginContext_; }
  void pluginContextIs(Qor::Ptr<PluginContext> context) { pluginContext_ = std::move(context); }

 protected:
  int doCallEntry(void* entry) override;
  Qor::String8 notReadyReason() const override;

 private:
  Qor::String8 pluginDir_;
  Qor::Ptr<PluginContext> pluginContext_;
};

Qor::Ptr<PluginLoader> DefaultPluginLoader();

}  // namespace Led
