// Plugin loading at its edges: every bad directory or file is one clear error, and nothing
// changes for it: the loader records no plugin, its context stays as it was, a later load of a
// good plugin still works; an entry that throws is a failure like one that returns non-zero,
// and a failed entry is tried again by a later load.
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/host/LedPluginLoader.h"

namespace {

namespace fs = std::filesystem;

// The tests use two folders below this one: "led" with a plugin that loads, and "broken" with
// libraries whose loading must fail.
std::string const pluginBuildDir = LUMIVAR_PLUGIN_BUILD_DIR;

// A folder of its own for one test, removed at the end. The process id keeps test processes that
// run at the same time apart, and the name separates several folders within one process.
class Scratch {
 public:
  explicit Scratch(std::string const& name)
      : path_(fs::path(::testing::TempDir()) /
              ("lumivar-plugin-edges-" + std::to_string(::getpid()) + "-" + name)) {
    // Clears what an earlier process with the same id may have left, so the folder starts empty.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  std::string file(std::string const& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Converts to std::string so that the errors can be compared with the expected text.
std::vector<std::string> texts(std::vector<Qor::String8> const& errors) {
  return {errors.begin(), errors.end()};
}

// Each bad file gets a folder to itself, so that exactly one error can be expected and tied to it.
// The folders live until the test ends, since the cases hold only their paths.
TEST(PluginEdges, EachBadDirectoryOrFileIsOneErrorAndChangesNothing) {
  Scratch dir("bad");
  std::string const missing = dir.file("missing");
  std::string const plain = dir.file("plain");
  std::ofstream(plain) << "a file";
  Scratch empty("empty-file");
  // The temporary stream creates the file and closes it at the end of the statement, so an empty
  // file is on disk before anything is loaded.
  std::ofstream(empty.file("libEmptyLedPlugin.so"));
  Scratch text("text");
  std::ofstream(text.file("libTextLedPlugin.so")) << "#!/bin/sh\necho not a shared object\n";
  Scratch noEntry("no-entry");
  // Copied out of "broken", because loading that folder directly would also meet the other broken
  // library.
  fs::copy_file(pluginBuildDir + "/broken/libNoEntryLedPlugin.so",
                noEntry.file("libNoEntryLedPlugin.so"));
  Scratch failing("failing");
  fs::copy_file(pluginBuildDir + "/broken/libFailingLedPlugin.so",
                failing.file("libFailingLedPlugin.so"));
  Scratch link("dangling");
  // The link has a plugin's name, but its target is not created. It must be passed over without an
  // error, unlike the empty file.
  fs::create_symlink(link.file("gone.so"), link.file("libGoneLedPlugin.so"));

  struct Case {
    char const* name;
    std::string dirs;
    std::string error;  // empty: none; a trailing '*' matches any rest
  };
  Case const cases[] = {
      {"a missing directory", missing, "plugin directory \"" + missing + "\" does not exist"},
      {"a file for a directory", plain, "plugin directory \"" + plain + "\" is not a directory"},
      {"an empty file named as a plugin", empty.path(),
       "cannot load plugin " + empty.file("libEmptyLedPlugin.so") + ": *"},
      {"a text file named as a plugin", text.path(),
       "cannot load plugin " + text.file("libTextLedPlugin.so") + ": *"},
      {"a shared object without the entry", noEntry.path(),
       "plugin " + noEntry.file("libNoEntryLedPlugin.so") + " has no entry lumivarLedPluginInit"},
      {"an entry that fails", failing.path(),
       "plugin " + failing.file("libFailingLedPlugin.so") +
           ": entry lumivarLedPluginInit failed with 3"},
      {"a link to nothing is no plugin", link.path(), ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Loader, context and set are new for each case, so the checks for "unchanged" below compare
    // with known starting values.
    Qor::Ptr<Led::PluginLoader> loader = new Led::PluginLoader;
    Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;
    Qor::Ptr<Led::Set> system = new Led::Set("system");
    context->ledSetIs(system);
    context->cellIdIs(2);
    loader->pluginContextIs(context);

    auto report = loader->loadPlugins(c.dirs, Led::kPluginKind, "", "");
    EXPECT_TRUE(report.loaded.empty());
    EXPECT_EQ(report.alreadyLoaded, 0u);
    auto const errors = texts(report.errors);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      // An ASSERT, because the code below reads errors[0], which must exist.
      ASSERT_EQ(errors.size(), 1u);
      // The rest of such a message is the reason for the failed load, which is not fixed here. For
      // "cannot load plugin X: *" the error must begin with "cannot load plugin X: " and go on
      // after it.
      if (c.error.back() == '*') {
        std::string const prefix = c.error.substr(0, c.error.size() - 1);
        EXPECT_EQ(errors[0].substr(0, prefix.size()), prefix);
        EXPECT_GT(errors[0].size(), prefix.size()) << "the reason is given";
      } else {
        EXPECT_EQ(errors[0], c.error);
      }
    }
    // Nothing changed: no plugin recorded, the context as it was.
    EXPECT_TRUE(loader->loaded().empty());
    EXPECT_EQ(loader->pluginContext(), context);
    EXPECT_EQ(context->ledSet(), system);
    EXPECT_EQ(context->cellId(), 2);
    // The set is still at priority 0 with no LEDs, so the failed load has put nothing into it
    // through the context.
    EXPECT_EQ(system->priority(), 0u);
    EXPECT_EQ(system->ledMap().size(), 0u);

    // The same loader still loads a good plugin afterwards.
    auto good = loader->loadPlugins(pluginBuildDir + "/led", Led::kPluginKind, "", "");
    // A failure must not leave the loader unusable: the one good plugin loads and becomes the only
    // one recorded.
    EXPECT_TRUE(good.errors.empty());
    EXPECT_EQ(good.loaded.size(), 1u);
    EXPECT_EQ(loader->loaded().size(), 1u);
  }
}

// A loader whose entry calls throw, as a plugin's entry may.
class ThrowingLoader : public Plugin::Impl::LoaderImpl {
 public:
  explicit ThrowingLoader(int how) : how_(how) {}
  int calls = 0;

 protected:
  // Stands in for the call of the plugin's entry: 0 throws a standard exception, 1 throws an int,
  // and any other value returns 0, which means success.
  int doCallEntry(void*) override {
    ++calls;
    if (how_ == 0) throw std::runtime_error("no hardware");
    if (how_ == 1) throw 42;
    return 0;
  }

 private:
  int how_;
};

// The library itself is good, so the failure comes from the throw alone. A standard exception adds
// its what() text to the error; an int has none and gets a fixed wording.
TEST(PluginEdges, AnEntryThatThrowsIsAFailureAndIsTriedAgainLater) {
  std::string const example = pluginBuildDir + "/led/libExampleLedPlugin.so";
  struct Case {
    int how;
    std::string error;
  };
  Case const cases[] = {
      {0, "plugin " + example + ": entry lumivarLedPluginInit threw: no hardware"},
      {1, "plugin " + example + ": entry lumivarLedPluginInit threw a non-standard exception"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.error);
    Qor::Ptr<ThrowingLoader> loader = new ThrowingLoader(c.how);
    auto report = loader->loadPlugins(pluginBuildDir + "/led", Led::kPluginKind, "", "");
    EXPECT_TRUE(report.loaded.empty());
    EXPECT_EQ(texts(report.errors), std::vector<std::string>{c.error});
    EXPECT_TRUE(loader->loaded().empty());
    // Not recorded, so the next load calls the entry again (and fails again the same way).
    auto again = loader->loadPlugins(pluginBuildDir + "/led", Led::kPluginKind, "", "");
    EXPECT_EQ(texts(again.errors), std::vector<std::string>{c.error});
    EXPECT_EQ(again.alreadyLoaded, 0u);
    // One call per load. Matching errors alone would not show that the second load really called
    // the entry again.
    EXPECT_EQ(loader->calls, 2);
  }
}

// The same rule with a real library, whose entry returns 3 instead of throwing.
TEST(PluginEdges, AFailedEntryIsTriedAgainByALaterLoad) {
  Scratch dir("retry");
  fs::copy_file(pluginBuildDir + "/broken/libFailingLedPlugin.so",
                dir.file("libFailingLedPlugin.so"));
  Qor::Ptr<Led::PluginLoader> loader = new Led::PluginLoader;
  loader->pluginContextIs(new Led::PluginContext);
  // Both rounds must give the identical error; if the first had recorded the plugin, the second
  // would report it as already loaded.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto report = loader->loadPlugins(dir.path(), Led::kPluginKind, "", "");
    EXPECT_EQ(texts(report.errors),
              std::vector<std::string>{"plugin " + dir.file("libFailingLedPlugin.so") +
                                       ": entry lumivarLedPluginInit failed with 3"});
    EXPECT_EQ(report.alreadyLoaded, 0u);
    EXPECT_TRUE(loader->loaded().empty());
  }
}

}  // namespace
