/*
 * Turns a list of directories into opened and started plugins, one file at a time. The kind and
 * the loader's readiness are checked before any directory is read. Each file then goes through the
 * name filters, the already-loaded test, the file checks, dlopen, dlsym and the entry call, in
 * that order, and a failure at one stage becomes an error in the report before the loop moves on.
 * A plugin whose entry returns 0 is recorded in loaded_ and loadedFiles_, which persist between
 * calls, while the report covers one call.
 */
#include "platform/host/LoaderImpl.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>

#include "platform/qor/Trace.h"

namespace Plugin::Impl {
namespace {

namespace fs = std::filesystem;

Qor::TraceFacility& tr() {
  static Qor::TraceFacility& f = Qor::traceFacility("Plugin");
  return f;
}

// Empty items are dropped wherever they stand: "a::b:" gives "a" and "b". Without a colon, find
// returns npos and substr takes the whole rest as the last item.
std::vector<std::string> splitList(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    auto const colon = list.find(':');
    auto const item = list.substr(0, colon);
    if (!item.empty()) items.emplace_back(item);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return items;
}

// Compares whole names, case included; a part of a name or a pattern does not match.
bool listed(std::vector<std::string> const& list, std::string const& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The regular files of `dir` in name order, or an error text.
std::vector<fs::path> filesOf(std::string const& dir, std::string* error) {
  std::error_code ec;
  std::vector<fs::path> files;
  if (!fs::is_directory(dir, ec)) {
    *error = fs::exists(dir, ec) ? "plugin directory \"" + dir + "\" is not a directory"
                                 : "plugin directory \"" + dir + "\" does not exist";
    return files;
  }
  fs::directory_iterator it(dir, ec);
  if (ec) {
    *error = "cannot read plugin directory \"" + dir + "\": " + ec.message();
    return files;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Kept apart from the iterator's error code: a file whose type cannot be read is left out, and
    // the listing goes on.
    std::error_code fileEc;
    if (it->is_regular_file(fileEc)) files.push_back(it->path());
  }
  if (ec) *error = "cannot read plugin directory \"" + dir + "\": " + ec.message();
  // The iterator returns entries in no specified order; sorting makes the load order repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// Why the file or directory `st` describes may not provide code to this process, or "": anyone
// who can write it, or owns it, can choose what the process runs.
std::string untrusted(struct stat const& st) {
  // The mask leaves at most four octal digits, so the text and its terminator fit: st_mode 0100775
  // prints as "0775". World write is tested before group write, so mode 0777 is reported as
  // world-writable.
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if (st.st_mode & S_IWOTH) return std::string("it is world-writable (mode ") + mode + ")";
  if (st.st_mode & S_IWGRP) return std::string("it is group-writable (mode ") + mode + ")";
  uid_t const self = geteuid();
  if (st.st_uid != self && st.st_uid != 0)
    return "it is owned by uid " + std::to_string(st.st_uid) +
           ", neither the effective user (uid " + std::to_string(self) + ") nor root";
  return "";
}

// Why the plugin directory `dir` may not be loaded from, or "".
std::string untrustedDir(std::string const& dir) {
  struct stat st {};
  // stat follows links, so a directory given as a link is judged by the owner and mode of the
  // directory it leads to.
  if (::stat(dir.c_str(), &st) != 0)
    return std::string("cannot examine it: ") + std::strerror(errno);
  return untrusted(st);
}

// Why `file` of the plugin directory `dir` may not be loaded, or ""; `target` is what it is
// (the file a link inside the directory leads to).
std::string untrustedFile(fs::path const& file, std::string const& dir, std::string* target) {
  std::error_code ec;
  // With all links resolved, the parent directory shows where the file really lies. In /p, a link
  // to libB.so resolves to /p/libB.so and passes, while a link to /tmp/x.so has the parent /tmp
  // and is refused.
  fs::path const real = fs::canonical(file, ec);
  if (ec) return "cannot examine it: " + ec.message();
  // The directory is resolved too, because it may itself be reached through a link or be written
  // with a trailing slash; comparing the text as given would then refuse its own files.
  fs::path const realDir = fs::canonical(dir, ec);
  if (ec) return "cannot examine its directory: " + ec.message();
  if (real.parent_path() != realDir)
    return "it is a link that leaves the plugin directory (to " + real.string() + ")";
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0)
    return std::string("cannot examine it: ") + std::strerror(errno);
  *target = real.string();
  return untrusted(st);
}

void reportError(LoadReport& report, std::string const& text) {
  report.errors.emplace_back(text);
  QOR_TRACE(tr(), 0, "Plugin", text);
}

}  // namespace

Qor::String8 LoaderImpl::entrySymbol(Qor::String8 const& kind) {
  return "lumivar" + kind.stringValue() + "Init";
}

Qor::String8 LoaderImpl::pluginName(Qor::String8 const& fileName, Qor::String8 const& kind) {
  std::string_view f = fileName;
  // "lib" and ".so" take six characters, so a longer name is needed for anything to remain between
  // them, and the length below cannot wrap around. An empty kind is refused because find would
  // match it in every name. "libExampleLedPlugin.so" has 22 characters, which leaves the 16 of
  // "ExampleLedPlugin".
  if (kind.empty() || f.size() <= 6 || !f.starts_with("lib") || !f.ends_with(".so")) return "";
  auto const name = f.substr(3, f.size() - 6);
  return name.find(kind.stringValue()) == std::string_view::npos ? Qor::String8()
                                                                 : Qor::String8(name);
}

LoadReport LoaderImpl::loadPlugins(Qor::String8 const& dirs, Qor::String8 const& kind,
                                   Qor::String8 const& only, Qor::String8 const& skip) {
  LoadReport report;
  auto fail = [&report](std::string const& text) { reportError(report, text); };
  if (kind.empty()) {
    fail("no plugin kind given");
    return report;
  }
  // Tested before the directory list, so a loader that is not ready reports its reason even when
  // there are no directories to search.
  if (auto reason = notReadyReason(); !reason.empty()) {
    fail("cannot load " + kind.stringValue() + " plugins: " + reason.stringValue());
    return report;
  }
  auto const dirList = splitList(dirs);
  if (dirList.empty()) {
    QOR_TRACE(tr(), 3, "Plugin", "no directories to load " << kind << " plugins from");
    return report;
  }
  auto const onlyList = splitList(only);
  auto const skipList = splitList(skip);
  std::string const symbol = entrySymbol(kind).stringValue();

  for (auto const& dir : dirList) {
    std::string error;
    auto const files = filesOf(dir, &error);
    if (error.empty()) {
      if (auto why = untrustedDir(dir); !why.empty()) {
        fail("refusing plugin directory \"" + dir + "\": " + why);
        continue;
      }
    }
    if (!error.empty()) fail(error);
    for (auto const& file : files) {
      Qor::String8 const name = pluginName(file.filename().string(), kind);
      if (name.empty()) continue;
      if (!onlyList.empty() && !listed(onlyList, name.stringValue())) continue;
      // Applied after the list of wanted names, so a name in both lists is not loaded.
      if (listed(skipList, name.stringValue())) continue;
      std::string const path = file.string();
      std::error_code ec;
      // The resolved path identifies the file, so a link and its target in the same directory
      // count as one plugin. A failure to resolve is not reported here; untrustedFile resolves the
      // path again and gives the error.
      std::string const canonical = fs::canonical(file, ec).string();
      if (listed(loadedFiles_, canonical)) {
        ++report.alreadyLoaded;
        QOR_TRACE(tr(), 3, "Plugin", "plugin " << path << " is already loaded");
        continue;
      }
      std::string real;
      if (auto why = untrustedFile(file, dir, &real); !why.empty()) {
        fail("refusing plugin " + path + ": " + why);
        continue;
      }
      // The file examined is the one opened, not whatever a link would lead to by then.
      void* handle = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        char const* why = dlerror();
        fail("cannot load plugin " + path + ": " + (why ? why : "unknown reason"));
        continue;
      }
      // The lookup goes through this handle, so plugins that all define the same entry name do not
      // get each other's.
      void* entry = dlsym(handle, symbol.c_str());
      if (!entry) {
        dlclose(handle);
        fail("plugin " + path + " has no entry " + symbol);
        continue;
      }
      // The plugin's code ran from here on: it stays loaded whatever its entry reports.
      // Said before the call, so that an entry that takes the process down is known by its file.
      QOR_TRACE(tr(), 0, "Plugin", "calling the entry of " << path);
      int result = 0;
      // An exception that escaped here would end the whole call, losing the report so far and
      // leaving the remaining plugins unvisited.
      try {
        result = doCallEntry(entry);
      } catch (std::exception const& e) {
        fail("plugin " + path + ": entry " + symbol + " threw: " + e.what());
        continue;
      } catch (...) {
        fail("plugin " + path + ": entry " + symbol + " threw a non-standard exception");
        continue;
      }
      // Leaving before the recording below is what lets a later call try the file again. Since the
      // handle is still open, dlopen then returns the same library, with the static data the first
      // attempt left in it.
      if (result != 0) {
        fail("plugin " + path + ": entry " + symbol + " failed with " + std::to_string(result));
        continue;
      }
      LoadedPlugin plugin{kind, name, path, handle};
      // Both lists grow together, so entries at the same index describe the same plugin.
      loaded_.push_back(plugin);
      loadedFiles_.push_back(canonical);
      report.loaded.push_back(plugin);
      QOR_TRACE(tr(), 3, "Plugin", "loaded " << kind << " " << name << " from " << path);
    }
  }
  return report;
}

}  // namespace Plugin::Impl
