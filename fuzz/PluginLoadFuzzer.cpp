// Fuzzes the LED plugin loader on real directories: every input builds a fresh plugin
// directory with its mode and owner, and up to eight entries, each with a name (plugin-like or
// any bytes), a kind (a file of the input's bytes, one of the plugins of the build, a
// link to another entry, a link out of the directory, a dangling link, a directory), a mode
// and an owner (another user's only when running as root), then loads LED plugins from it
// (once or twice in the directory list, with `only` and `skip` lists) with a fresh loader.
//
// The plugins of the build are hard links to one copy each, made once: loading one again maps
// nothing new, and a file of the input's bytes is never an object file (its first byte is
// never that of one), so what is opened stays bounded however long the run.
//
// Promises checked beyond "no crash, no leak, no sanitizer report":
// - a plugin loads only from a directory and a file that nobody but the effective user and
//   root can write or own, and never through a link out of the directory;
// - a directory that is not so loads nothing and is refused once per mention, by name;
// - every error names the directory or a file in it;
// - every loaded plugin's entry was announced ("calling the entry of FILE") before it ran.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/host/LedPluginLoader.h"
#include "platform/model/Led.h"
#include "platform/qor/Trace.h"

namespace {

namespace fs = std::filesystem;
using Lumivar::Fuzz::check;

constexpr uid_t kOtherUid = 4242;

struct Place {
  fs::path root;     // everything of this run
  fs::path plugins;  // the one copy of each plugin of the build
  fs::path dir;      // the directory of the current input
};

Place& place() {
  static Place p;
  return p;
}

std::vector<Qor::TraceRecord>& records() {
  static std::vector<Qor::TraceRecord> r;
  return r;
}

// Not the plugin without entry: the loader closes it again, and the fuzzer would then read the
// coverage counters of a library no longer mapped.
fs::path const kBuilt[] = {LUMIVAR_FUZZ_EXAMPLE_PLUGIN, LUMIVAR_FUZZ_FAILING_PLUGIN};

bool trusted(struct stat const& st) {
  return !(st.st_mode & (S_IWGRP | S_IWOTH)) && (st.st_uid == geteuid() || st.st_uid == 0);
}

// A file or directory name from the input: plugin-like or any bytes but '/' and NUL.
std::string nameFrom(FuzzedDataProvider& in) {
  std::string name;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      name = "lib" + in.ConsumeRandomLengthString(12) + "LedPlugin.so";
      break;
    case 1:
      name = "libExampleLedPlugin.so";
      break;
    case 2:
      name = "lib" + in.ConsumeRandomLengthString(12) + ".so";
      break;
    default:
      name = in.ConsumeRandomLengthString(24);
  }
  std::erase(name, '/');
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == "..") name = "x";
  return name;
}

void ownerFrom(FuzzedDataProvider& in, fs::path const& path, bool link) {
  if (!in.ConsumeBool() || geteuid() != 0) return;
  if (link)
    (void)lchown(path.c_str(), kOtherUid, kOtherUid);
  else
    (void)chown(path.c_str(), kOtherUid, kOtherUid);
}

// Builds one entry of the directory, unless its name cannot be made (too long, taken).
void entryFrom(FuzzedDataProvider& in, std::vector<std::string>& names) {
  std::string const name = nameFrom(in);
  fs::path const path = place().dir / name;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) return;
  int const kind = in.ConsumeIntegralInRange<int>(0, 7);
  bool link = false;
  switch (kind) {
    case 0: {
      std::string bytes = in.ConsumeRandomLengthString(64);
      if (!bytes.empty() && bytes[0] == '\x7f') bytes[0] = '#';
      std::ofstream(path, std::ios::binary) << bytes;
      break;
    }
    case 1:
    case 2:
    case 3:
      fs::create_hard_link(place().plugins / kBuilt[(kind - 1) % 2].filename(), path, ec);
      break;
    case 4:
      // A link to another entry, by its name in the directory.
      fs::create_symlink(names.empty()
                             ? std::string("missing")
                             : names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)],
                         path, ec);
      link = true;
      break;
    case 5:
      fs::create_symlink(place().plugins / kBuilt[in.ConsumeIntegralInRange<int>(0, 1)].filename(),
                         path, ec);
      link = true;
      break;
    case 6:
      fs::create_symlink("../nowhere/libGoneLedPlugin.so", path, ec);
      link = true;
      break;
    default:
      fs::create_directory(path, ec);
  }
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  names.push_back(name);
  // A directory entry stays open to its owner, so that the next input can remove it.
  mode_t const extra = kind == 7 ? S_IRWXU : 0;
  if (!link) (void)chmod(path.c_str(), (in.ConsumeIntegral<std::uint16_t>() & 07777) | extra);
  ownerFrom(in, path, link);
}

// The directory holds `path` itself, not through a link leading elsewhere.
bool insideDir(std::string const& path) {
  std::error_code ec;
  fs::path const real = fs::canonical(path, ec);
  return !ec && real.parent_path() == fs::canonical(place().dir, ec) && !ec;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char const* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivar-fuzz-plugins.XXXXXX";
  check(mkdtemp(pattern.data()) != nullptr, "a scratch folder is made");
  Place& p = place();
  p.root = pattern;
  p.plugins = p.root / "built";
  p.dir = p.root / "plugins";
  fs::create_directories(p.plugins);
  for (auto const& built : kBuilt) fs::copy_file(built, p.plugins / built.filename());
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(place().root, ec);
  });
  Qor::traceSinkIs([](Qor::TraceRecord const& r) { records().push_back(r); });
  Qor::traceEnable("Plugin/0");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Place const& p = place();
  std::error_code ec;
  fs::remove_all(p.dir, ec);
  fs::create_directory(p.dir);
  std::vector<std::string> names;
  int const entries = in.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < entries; ++i) entryFrom(in, names);
  (void)chmod(p.dir.c_str(), (in.ConsumeIntegral<std::uint16_t>() & 0777) | S_IRWXU);
  ownerFrom(in, p.dir, false);
  std::string const dir = p.dir.string();
  int const mentions = in.ConsumeIntegralInRange<int>(1, 2);
  std::string const dirs = mentions == 1 ? dir : dir + ":" + dir;
  std::string const only = in.ConsumeBool() ? in.ConsumeRandomLengthString(24) : "";
  std::string const skip = in.ConsumeBool() ? in.ConsumeRandomLengthString(24) : "";

  records().clear();
  Qor::Ptr<Led::PluginLoader> loader = new Led::PluginLoader;
  Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;
  context->ledSetIs(new Led::Set("system"));
  loader->pluginContextIs(context);
  auto const report = loader->loadPlugins(dirs, Led::kPluginKind, only, skip);

  struct stat dirStat {};
  check(stat(dir.c_str(), &dirStat) == 0, "the directory is still there");
  if (!trusted(dirStat)) {
    check(report.loaded.empty(), "an untrusted directory loads nothing");
    std::size_t refusals = 0;
    for (auto const& e : report.errors)
      refusals += e.stringValue().starts_with("refusing plugin directory \"" + dir + "\": ");
    check(refusals == static_cast<std::size_t>(mentions),
          "a directory is refused once per mention");
  }
  for (auto const& plugin : report.loaded) {
    std::string const path = plugin.path.stringValue();
    check(insideDir(path), "a plugin is never loaded through a link out of its directory");
    struct stat st {};
    check(stat(path.c_str(), &st) == 0 && trusted(st),
          "a plugin is loaded only from a file nobody else can write or own");
    bool announced = false;
    for (auto const& r : records())
      announced |= r.level == 0 && r.text == "calling the entry of " + path;
    check(announced, "every entry is announced before it is called");
  }
  for (auto const& e : report.errors)
    check(e.stringValue().find(dir) != std::string::npos,
          "every error names the directory or file");
  // As root the next input's directory must be removable whatever this one made.
  (void)chmod(p.dir.c_str(), S_IRWXU);
  return 0;
}
