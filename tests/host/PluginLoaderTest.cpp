// The LED plugin loader: a good plugin sees its context; broken plugins, missing and empty
// directories are reported and do not stop the others; filters; the default loader.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>

#include <filesystem>
#include <fstream>

#include "platform/host/LedPluginLoader.h"
#include "platform/plugins/ExampleLedPlugin.h"
#include "platform/qor/Trace.h"

namespace {

namespace fs = std::filesystem;

// Drives Led::PluginLoader against real shared objects from the build tree and checks the report
// that loadPlugins returns: the plugins it loaded, the error texts and the number already loaded.
// The fixture gives a loader a context with an LED set named system and cell id 3. The example
// plugin remembers the context its entry received, and seenBy reads it back through a symbol
// looked up in that plugin's handle. A loader needs its context before loadPlugins is called, and
// it remembers what it has loaded, so table-driven cases each build a fresh loader.
std::string const pluginBuildDir = LUMIVAR_PLUGIN_BUILD_DIR;
std::string const exampleDir = pluginBuildDir + "/led";
std::string const brokenDir = pluginBuildDir + "/broken";

// A directory of its own for one test, removed afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(char const* name)
      : path_(fs::path(::testing::TempDir()) /
              ("lumivar-plugins-" + std::to_string(::getpid()) + "-" + std::string(name))) {
    // Clears leftovers of an earlier run that had the same process id and name, since a stray file
    // would show up in the loader's report. A path that does not exist is no error for remove_all.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  std::string file(char const* name) const { return (path_ / name).string(); }
  // Keeps the source's file name, because the loader derives the plugin name and kind from it.
  void copy(std::string const& from) const {
    fs::copy_file(from, path_ / fs::path(from).filename(), fs::copy_options::overwrite_existing);
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a loader can look at it.
  void write(char const* name, char const* text) const { std::ofstream(path_ / name) << text; }

 private:
  fs::path path_;
};

// What the example plugin of `plugin` has seen.
Led::PluginContext* seenBy(Plugin::Impl::LoadedPlugin const& plugin, int* calls) {
  // The function pointer type is taken from the declaration in the plugin's header, so the cast
  // follows any change of signature there. The operand of decltype is not evaluated, so the test
  // binary itself needs no definition of that function.
  auto seen = reinterpret_cast<decltype(&lumivarExampleLedPluginSeen)>(
      dlsym(plugin.handle, kExampleLedPluginSeenSymbol));
  // A plugin without the symbol yields null, and calls is left as the caller set it.
  if (!seen) return nullptr;
  return seen(calls);
}

class PluginLoaderTest : public ::testing::Test {
 protected:
  Qor::Ptr<Led::PluginLoader> loader = new Led::PluginLoader;
  Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;

  // A fatal failure here keeps the test body from running, so an unbuilt plugin gives one clear
  // message instead of a series of confusing ones.
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(exampleDir))
        << exampleDir << " is missing: build the ExampleLedPlugin target";
    // No pointer to the set is kept here; the reference held by the context keeps it alive.
    context->ledSetIs(new Led::Set("system"));
    context->cellIdIs(3);
    loader->pluginContextIs(context);
  }
};

TEST_F(PluginLoaderTest, AGoodPluginIsLoadedAndSeesTheContext) {
  // The capture has to exist before the load, because the plugin traces its line while its entry
  // runs.
  Qor::TraceCapture capture("Plugin/3");
  auto report = loader->loadPlugins(exampleDir, Led::kPluginKind, "", "");
  EXPECT_TRUE(report.errors.empty());
  ASSERT_EQ(report.loaded.size(), 1u);
  auto const& plugin = report.loaded[0];
  EXPECT_EQ(plugin.name, "ExampleLedPlugin");
  EXPECT_EQ(plugin.kind, "LedPlugin");
  EXPECT_EQ(plugin.path, exampleDir + "/libExampleLedPlugin.so");
  int calls = 0;
  // Compares addresses: the plugin got the very context object of the fixture, not a copy.
  EXPECT_EQ(seenBy(plugin, &calls), context.ptr());
  // A lower bound, since other tests of this process load the same library and may already have
  // raised its counter.
  EXPECT_GE(calls, 1);
  EXPECT_TRUE(capture.contains("ExampleLedPlugin: cell 3, LED set system"));
  EXPECT_EQ(loader->loaded().size(), 1u);
}

TEST_F(PluginLoaderTest, APluginIsLoadedOncePerLoader) {
  auto first = loader->loadPlugins(exampleDir, Led::kPluginKind, "", "");
  ASSERT_EQ(first.loaded.size(), 1u);
  int before = 0;
  seenBy(first.loaded[0], &before);

  // The same directory listed twice presents the one plugin two times, and each find is counted,
  // hence alreadyLoaded is 2 while loaded and errors stay empty.
  auto again = loader->loadPlugins(exampleDir + ":" + exampleDir, Led::kPluginKind, "", "");
  EXPECT_TRUE(again.loaded.empty());
  EXPECT_TRUE(again.errors.empty());
  EXPECT_EQ(again.alreadyLoaded, 2u);
  int after = 0;
  seenBy(first.loaded[0], &after);
  EXPECT_EQ(after, before) << "the entry ran again";
}

// Of the seven directory entries one loads, three give errors and three are passed over without a
// word: the other kind, the README and the directory.
TEST_F(PluginLoaderTest, BrokenPluginsAreReportedAndLoadingGoesOn) {
  ScratchDir dir("mixed");
  dir.copy(exampleDir + "/libExampleLedPlugin.so");
  dir.copy(brokenDir + "/libFailingLedPlugin.so");
  dir.copy(brokenDir + "/libNoEntryLedPlugin.so");
  dir.write("libGarbageLedPlugin.so", "not a shared object");
  // This text would fail to load just as the garbage file does, so the count of three errors also
  // shows that the file was skipped by name.
  dir.write("libFanPlugin.so", "another kind: never opened");
  dir.write("README", "not a plugin");
  // The name fits the kind, so it is the file type alone that rules this entry out.
  fs::create_directory(dir.file("libDirLedPlugin.so"));  // a directory, not a file

  Qor::TraceCapture capture("Plugin/0");
  auto report = loader->loadPlugins(dir.path(), Led::kPluginKind, "", "");
  ASSERT_EQ(report.loaded.size(), 1u);
  EXPECT_EQ(report.loaded[0].name, "ExampleLedPlugin");
  EXPECT_EQ(seenBy(report.loaded[0], nullptr), context.ptr());

  // In file-name order: Example, Failing, Garbage, NoEntry.
  ASSERT_EQ(report.errors.size(), 3u);
  EXPECT_EQ(report.errors[0], "plugin " + dir.file("libFailingLedPlugin.so") +
                                  ": entry lumivarLedPluginInit failed with 3");
  // Only the prefix is compared; the reason after the colon is left open.
  EXPECT_TRUE(report.errors[1].startsWith("cannot load plugin " +
                                          dir.file("libGarbageLedPlugin.so") + ": "))
      << report.errors[1];
  EXPECT_EQ(report.errors[2],
            "plugin " + dir.file("libNoEntryLedPlugin.so") + " has no entry lumivarLedPluginInit");
  // Each reported error must also reach the trace, for hosts that do not look at the report.
  for (auto const& e : report.errors) EXPECT_TRUE(capture.contains(e.stringValue())) << e;
}

TEST_F(PluginLoaderTest, MissingAndEmptyDirectories) {
  ScratchDir empty("empty");
  ScratchDir notADir("file");
  notADir.write("plain", "");
  struct Case {
    char const* name;
    std::string dirs;
    std::vector<std::string> errors;
    std::size_t loaded;
  };
  std::string const missing = empty.path() + "/missing";
  // Empty pieces of the colon-separated list are skipped silently. In the last case
  // "missing::example" splits into a missing directory, an empty piece and a good directory, which
  // gives one error and one loaded plugin.
  Case const cases[] = {
      {"empty directory", empty.path(), {}, 0},
      {"no directories", "", {}, 0},
      {"only separators", "::", {}, 0},
      {"missing directory", missing, {"plugin directory \"" + missing + "\" does not exist"}, 0},
      {"a file, not a directory",
       notADir.file("plain"),
       {"plugin directory \"" + notADir.file("plain") + "\" is not a directory"},
       0},
      {"missing, then a good one",
       missing + "::" + exampleDir,
       {"plugin directory \"" + missing + "\" does not exist"},
       1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Qor::Ptr<Led::PluginLoader> fresh = new Led::PluginLoader;
    fresh->pluginContextIs(context);
    auto report = fresh->loadPlugins(c.dirs, Led::kPluginKind, "", "");
    std::vector<std::string> errors(report.errors.begin(), report.errors.end());
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(report.loaded.size(), c.loaded);
  }
}

TEST_F(PluginLoaderTest, OnlyAndSkipChoosePlugins) {
  struct Case {
    char const* name;
    char const* only;
    char const* skip;
    std::vector<std::string> loaded;
    std::size_t errors;
  };
  // The two directories together hold one good plugin and two broken ones, so without filters the
  // result is 1 loaded and 2 errors. A plugin that is filtered out gives no error, as the single
  // error of "only one" shows. When a name is in both lists, skip wins.
  Case const cases[] = {
      {"all", "", "", {"ExampleLedPlugin"}, 2},
      {"only one", "FailingLedPlugin", "", {}, 1},
      {"only two", "ExampleLedPlugin:NoEntryLedPlugin", "", {"ExampleLedPlugin"}, 1},
      {"skip the broken", "", "FailingLedPlugin:NoEntryLedPlugin", {"ExampleLedPlugin"}, 0},
      {"only and skip", "ExampleLedPlugin", "ExampleLedPlugin", {}, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A shared loader would count the example plugin as already loaded from its second case on,
    // and the loaded list would come back empty.
    Qor::Ptr<Led::PluginLoader> fresh = new Led::PluginLoader;
    fresh->pluginContextIs(context);
    auto report =
        fresh->loadPlugins(exampleDir + ":" + brokenDir, Led::kPluginKind, c.only, c.skip);
    std::vector<std::string> names;
    for (auto const& p : report.loaded) names.push_back(p.name.stringValue());
    EXPECT_EQ(names, c.loaded);
    EXPECT_EQ(report.errors.size(), c.errors);
  }
}

TEST_F(PluginLoaderTest, NothingLoadsWithoutAContextOrAKind) {
  Qor::Ptr<Led::PluginLoader> bare = new Led::PluginLoader;
  auto noContext = bare->loadPlugins(exampleDir, Led::kPluginKind, "", "");
  EXPECT_TRUE(noContext.loaded.empty());
  EXPECT_EQ(noContext.errors,
            std::vector<Qor::String8>{"cannot load LedPlugin plugins: no plugin context"});
  // The fixture's loader does have a context, so the empty kind is the sole reason for this
  // refusal.
  auto noKind = loader->loadPlugins(exampleDir, "", "", "");
  EXPECT_TRUE(noKind.loaded.empty());
  EXPECT_EQ(noKind.errors, std::vector<Qor::String8>{"no plugin kind given"});
}

TEST(PluginFiles, NamesAndEntries) {
  struct Case {
    char const* file;
    char const* kind;
    char const* name;
  };
  // An empty name means that the file is not a plugin of the kind. The name is what remains
  // between "lib" and a final ".so", and the kind may stand at its start or its end or be all of
  // it; "libExampleLedPlugin.so.1" fails because ".so" is not last. An empty kind matches nothing
  // here.
  Case const cases[] = {
      {"libExampleLedPlugin.so", "LedPlugin", "ExampleLedPlugin"},
      {"libLedPlugin.so", "LedPlugin", "LedPlugin"},
      {"libLedPluginBeacon.so", "LedPlugin", "LedPluginBeacon"},
      {"libFanPlugin.so", "LedPlugin", ""},
      {"ExampleLedPlugin.so", "LedPlugin", ""},
      {"libExampleLedPlugin.so.1", "LedPlugin", ""},
      {"libExampleLedPlugin.a", "LedPlugin", ""},
      {"lib.so", "LedPlugin", ""},
      {"libExampleLedPlugin.so", "", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Plugin::Impl::LoaderImpl::pluginName(c.file, c.kind), c.name);
  }
  // Ties the symbol derived from the kind to the constant that plugins are built against; if the
  // two drifted apart, no entry would be found.
  EXPECT_EQ(Plugin::Impl::LoaderImpl::entrySymbol(Led::kPluginKind), Led::kPluginEntrySymbol);
}

TEST(PluginContext, StartsEmptyAndHoldsWhatItIsGiven) {
  Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;
  EXPECT_EQ(context->entityManager(), nullptr);
  EXPECT_EQ(context->ledSet(), nullptr);
  EXPECT_EQ(context->hwCellDir(), nullptr);
  EXPECT_EQ(context->ledConfig(), nullptr);
  EXPECT_EQ(context->cellId(), 0);

  Qor::Ptr<Kelm::EntityManager> em = new Kelm::EntityManager;
  Qor::Ptr<Led::Set> set = new Led::Set("system");
  Qor::Ptr<Qor::Dir> cell = new Qor::Dir("cell");
  Qor::Ptr<Led::Config> config = new Led::Config("config");
  context->entityManagerIs(em);
  context->ledSetIs(set);
  context->hwCellDirIs(cell);
  context->ledConfigIs(config);
  context->cellIdIs(2);
  EXPECT_EQ(context->entityManager(), em);
  EXPECT_EQ(context->ledSet(), set);
  EXPECT_EQ(context->hwCellDir(), cell);
  EXPECT_EQ(context->ledConfig(), config);
  EXPECT_EQ(context->cellId(), 2);
  // One reference is the local pointer and the other is the context's.
  EXPECT_EQ(set->references(), 2u) << "the context keeps what it holds alive";
}

TEST(DefaultPluginLoader, IsTheProcessLoader) {
  auto loader = Led::DefaultPluginLoader();
  EXPECT_EQ(Led::DefaultPluginLoader(), loader);
  EXPECT_TRUE(loader->isNondestructing());

  // As an agent uses it: the host's directory, the agent's context.
  Qor::String8 const previousDir = loader->pluginDir();
  // This loader is shared by the whole process, so its settings are changed for this test and put
  // back at the end.
  loader->pluginDirIs(exampleDir);
  Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;
  loader->pluginContextIs(context);
  auto report = loader->loadPlugins(loader->pluginDir(), "LedPlugin", "", "");
  EXPECT_TRUE(report.errors.empty());
  // If this loader already holds the example plugin, for instance when the test is repeated in one
  // process, it is counted in alreadyLoaded instead of loaded. The sum is 1 either way.
  EXPECT_EQ(report.loaded.size() + report.alreadyLoaded, 1u);
  EXPECT_EQ(loader->pluginContext(), context);
  // Makes the shared loader let go of this test's context, which would otherwise stay referenced
  // after the test.
  loader->pluginContextIs(nullptr);
  loader->pluginDirIs(previousDir);
}

}  // namespace
