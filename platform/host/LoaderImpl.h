// Plugin::Impl::LoaderImpl: loads the plugins of one kind, shared objects found in directories.
//
//   auto report = loader->loadPlugins("/usr/lib/lumivar:/opt/plugins", "LedPlugin", "", "");
//   report.loaded;   // what was loaded by this call, in load order
//   report.errors;   // one clear text per plugin or directory that failed
//
// loadPlugins(dirs, kind, only, skip):
// - dirs: directories separated by ':', searched in order; empty entries are ignored.
// - kind: a file is a plugin of kind K when it is a regular file (or a link to one) named
//   lib<name>.so whose <name> contains K, e.g. libExampleLedPlugin.so is the plugin
//   "ExampleLedPlugin" of kind "LedPlugin". A directory's plugins load in file-name order.
// - only: plugin names separated by ':'; when not empty, only these are loaded.
// - skip: plugin names separated by ':' that are not loaded.
// Each plugin is opened with dlopen (every symbol resolved at once), its entry, the C symbol
// entrySymbol(kind) = "lumivar" K "Init" (lumivarLedPluginInit), is looked up and called
// through doCallEntry with the loader's context; an entry returns 0 on success.
//
// Trust: a plugin runs inside the host, often as root, so nobody but the host's own user and
// root may choose its code. A directory, or a plugin file, that is group- or world-writable or
// owned by another user than the effective one or root is refused, and so is a file that is a
// link leading out of its directory (a link to another file of the directory is fine). Only
// the directory itself and the file are examined, not the directories above them. A refused
// directory loads nothing; each refusal is one error, "refusing plugin directory \"DIR\": it
// is world-writable (mode 0777)" or "refusing plugin FILE: it is owned by uid 1234, neither
// the effective user (uid 0) nor root". The file examined is the one opened.
// Before each entry is called, "calling the entry of FILE" is traced at level 0 on "Plugin",
// so that an entry that takes the process down is known by its file.
//
// Contract:
// - A missing or unreadable directory, a refused directory or file, a file that dlopen refuses, a
// plugin without entry and
//   an entry that fails (non-zero or throws) each add one error naming the file (or
//   directory) and the reason, traced at level 0 on facility "Plugin"; loading goes on with
//   the next plugin. An empty or plugin-free directory is no error.
// - Loaded plugins stay loaded for the life of the process; a file without entry is closed.
//   A plugin whose entry failed stays open but is not recorded, so a later call retries it.
// - A plugin already loaded by this loader (the same file) is neither opened nor called
//   again; it is counted in `alreadyLoaded`.
// - When the loader cannot call entries at all (notReadyReason() not empty), nothing is
//   opened and the call reports that reason as its one error.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Plugin::Impl {

struct LoadedPlugin {
  Qor::String8 kind;
  Qor::String8 name;  // "ExampleLedPlugin"
  Qor::String8 path;  // the file as found in its directory
  void* handle;       // the dlopen handle; stays open
};

struct LoadReport {
  std::vector<LoadedPlugin> loaded;
  std::vector<Qor::String8> errors;
  std::size_t alreadyLoaded = 0;
};

class LoaderImpl : public Qor::PtrInterface {
 public:
  LoadReport loadPlugins(Qor::String8 const& dirs, Qor::String8 const& kind,
                         Qor::String8 const& only, Qor::String8 const& skip);

  // Every plugin this loader has loaded, in load order.
  std::vector<LoadedPlugin> const& loaded() const { return loaded_; }

  static Qor::String8 entrySymbol(Qor::String8 const& kind);
  // The plugin name of a file name of kind `kind` ("libExampleLedPlugin.so" ->
  // "ExampleLedPlugin"), or "" when the file is not one.
  static Qor::String8 pluginName(Qor::String8 const& fileName, Qor::String8 const& kind);

 protected:
  // Calls a plugin's entry (the address of entrySymbol(kind)) with the loader's context and
  // returns its result.
  virtual int doCallEntry(void* entry) = 0;
  // Why no entry can be called now, or "" when the loader is ready.
  virtual Qor::String8 notReadyReason() const { return ""; }

 private:
  std::vector<LoadedPlugin> loaded_;
  std::vector<std::string> loadedFiles_;  // canonical paths of loaded_
};

}  // namespace Plugin::Impl
