// Which plugins the loader trusts, on real directories and modes in a temporary folder: a
// directory or file that others can write, or that another user owns, or a link out of the
// directory, is refused with one message naming it and why; everything else loads, each
// entry announced before it runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/host/LedPluginLoader.h"
#include "platform/qor/Trace.h"

namespace {

namespace fs = std::filesystem;

std::string const kExample = std::string(LUMIVAR_PLUGIN_BUILD_DIR) + "/led/libExampleLedPlugin.so";
constexpr uid_t kOtherUid = 4242;

// A folder of its own: T/plugins holding a copy of the example plugin (modes 0755 and 0644),
// and T/elsewhere beside it.
struct Layout {
  fs::path root;
  fs::path dir;
  fs::path file;
  fs::path elsewhere;

  explicit Layout(std::string const& name)
      : root(fs::path(::testing::TempDir()) /
             ("lumivar-trust-" + std::to_string(::getpid()) + "-" + name)),
        dir(root / "plugins"),
        file(dir / "libExampleLedPlugin.so"),
        elsewhere(root / "elsewhere") {
    fs::remove_all(root);
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    chmod(root.c_str(), 0755);
    chmod(dir.c_str(), 0755);
    chmod(elsewhere.c_str(), 0755);
    fs::copy_file(kExample, file);
    chmod(file.c_str(), 0644);
  }
  ~Layout() { fs::remove_all(root); }
};

void mode(fs::path const& p, mode_t m) { ASSERT_EQ(chmod(p.c_str(), m), 0) << p; }

void moveOut(Layout& l) {
  fs::rename(l.file, l.elsewhere / l.file.filename());
  fs::create_symlink(l.elsewhere / l.file.filename(), l.file);
}

struct Case {
  char const* name;
  std::function<void(Layout&)> arrange;
  // The one error: "" when the plugin loads; the text after "refusing plugin DIR" or
  // "refusing plugin FILE", with the directory ("@dir") or the file ("@file") it names.
  std::string refusal;
  bool directory = false;  // the directory is refused, not the file
  std::string dirs = "";   // the directory list when not the plugin directory itself
};

void check(Case const& c) {
  SCOPED_TRACE(c.name);
  Layout l(c.name);
  c.arrange(l);
  Qor::Ptr<Led::PluginLoader> loader = new Led::PluginLoader;
  Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;
  context->ledSetIs(new Led::Set("system"));
  loader->pluginContextIs(context);
  std::string const dirs = c.dirs.empty() ? l.dir.string() : (l.root / c.dirs).string();

  Qor::TraceCapture capture("Plugin/0+3");
  auto report = loader->loadPlugins(dirs, Led::kPluginKind, "", "");
  std::string const file = dirs + "/libExampleLedPlugin.so";
  std::string const calling = "calling the entry of " + file;
  if (c.refusal.empty()) {
    EXPECT_TRUE(report.errors.empty()) << report.errors[0];
    ASSERT_EQ(report.loaded.size(), 1u);
    // Announced at level 0, before the plugin's own first word.
    auto const texts = capture.texts(-1);
    auto const announced = std::find(texts.begin(), texts.end(), calling);
    auto const spoke = std::find_if(texts.begin(), texts.end(), [](std::string const& t) {
      return t.starts_with("ExampleLedPlugin: ");
    });
    ASSERT_NE(announced, texts.end());
    EXPECT_LT(announced, spoke);
    EXPECT_EQ(capture.count(calling), 1u);
    EXPECT_EQ(capture.texts(0).size(), 1u) << "the announcement is the only level-0 word";
    return;
  }
  std::string expected = c.directory ? "refusing plugin directory \"" + dirs + "\": "
                                     : "refusing plugin " + file + ": ";
  std::string why = c.refusal;
  if (auto at = why.find("@elsewhere"); at != std::string::npos)
    why.replace(at, 10, fs::canonical(l.elsewhere).string());
  expected += why;
  EXPECT_TRUE(report.loaded.empty());
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0], expected);
  EXPECT_EQ(capture.texts(0), std::vector<std::string>{expected}) << "one level-0 message";
  EXPECT_FALSE(capture.contains(calling)) << "no code of a refused plugin runs";
}

TEST(PluginTrust, ModesAndLinks) {
  Case const cases[] = {
      {"the normal case", [](Layout&) {}, ""},
      {"not executable, read-only", [](Layout& l) { mode(l.file, 0400); }, ""},
      {"owner-writable only", [](Layout& l) { mode(l.file, 0700); }, ""},
      {"a writable parent is not looked at", [](Layout& l) { mode(l.root, 01777); }, ""},
      {"a link to a file of the directory",
       [](Layout& l) {
         fs::rename(l.file, l.dir / "real.so");
         fs::create_symlink("real.so", l.file);
       },
       ""},
      {"a directory reached through a link",
       [](Layout& l) { fs::create_directory_symlink(l.dir, l.root / "via"); }, "", false, "via"},
      {"a group-writable directory", [](Layout& l) { mode(l.dir, 0775); },
       "it is group-writable (mode 0775)", true},
      {"a world-writable directory", [](Layout& l) { mode(l.dir, 0777); },
       "it is world-writable (mode 0777)", true},
      {"a sticky world-writable directory", [](Layout& l) { mode(l.dir, 01777); },
       "it is world-writable (mode 1777)", true},
      {"a group-writable file", [](Layout& l) { mode(l.file, 0664); },
       "it is group-writable (mode 0664)"},
      {"a world-writable file", [](Layout& l) { mode(l.file, 0646); },
       "it is world-writable (mode 0646)"},
      {"a link out of the directory", moveOut,
       "it is a link that leaves the plugin directory (to @elsewhere/libExampleLedPlugin.so)"},
      {"a link out through a link of the directory",
       [](Layout& l) {
         moveOut(l);
         fs::rename(l.file, l.dir / "hop.so");
         fs::create_symlink("hop.so", l.file);
       },
       "it is a link that leaves the plugin directory (to @elsewhere/libExampleLedPlugin.so)"},
      {"a world-writable target of a link",
       [](Layout& l) {
         fs::rename(l.file, l.dir / "real.so");
         fs::create_symlink("real.so", l.file);
         mode(l.dir / "real.so", 0666);
       },
       "it is world-writable (mode 0666)"},
  };
  for (auto const& c : cases) check(c);
}

TEST(PluginTrust, OwnedByAnotherUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "making a file of another user takes root (chown); this test runs as uid "
                 << geteuid();
  std::string const other = "it is owned by uid " + std::to_string(kOtherUid) +
                            ", neither the effective user (uid 0) nor root";
  Case const cases[] = {
      {"a file of another user",
       [](Layout& l) { ASSERT_EQ(chown(l.file.c_str(), kOtherUid, 0), 0); }, other},
      {"a directory of another user",
       [](Layout& l) { ASSERT_EQ(chown(l.dir.c_str(), kOtherUid, 0), 0); }, other, true},
      {"another user's group is no owner",
       [](Layout& l) { ASSERT_EQ(chown(l.file.c_str(), 0, kOtherUid), 0); }, ""},
  };
  for (auto const& c : cases) check(c);
}

}  // namespace
