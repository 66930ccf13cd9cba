// libSysfsLedPlugin.so through the LED plugin loader: a bad setting or a context without the
// LED inventory is refused with the reason and touches no device; a good one lights the LEDs
// and follows them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/host/LedPluginLoader.h"
#include "platform/kelm/EntityManager.h"
#include "platform/model/LedHardware.h"
#include "tests/plugins/FakeLedTree.h"

namespace SysfsLed::Test {
namespace {

std::string const pluginDir = std::string(LUMIVAR_PLUGIN_BUILD_DIR) + "/sysfs";

// Sets environment variables for its lifetime.
class Environment {
 public:
  // Keeps the pointer and not a copy, so `name` must outlive this object; the string literals used
  // here do.
  void set(char const* name, std::string const& value) {
    names_.push_back(name);
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    // Unsets the names without bringing back earlier values. A name set twice is listed twice, and
    // the second unsetenv does nothing.
    for (auto const* n : names_) ::unsetenv(n);
  }

 private:
  std::vector<char const*> names_;
};

TEST(PluginEntryTest, TheLoaderStartsThePluginWithTheContext) {
  FakeLedTree tree;
  tree.device("ethernet3_1:green:status");
  tree.device("ethernet3_1:yellow:status");
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> inventory =
      new Hardware::Led::LedSystemConfigDir("config");
  Qor::Ptr<Hardware::Led::LedConfig> led = new Hardware::Led::LedConfig("Ethernet3/1");
  Led::LightSetting green;
  green.color1 = 1;
  led->lightSettingIs(green);
  inventory->ledsIs(led);

  Qor::Ptr<Kelm::EntityManager> em = new Kelm::EntityManager;
  Qor::Ptr<Led::PluginContext> context = new Led::PluginContext;
  context->entityManagerIs(em);
  Qor::Ptr<Led::PluginLoader> loader = new Led::PluginLoader;
  loader->pluginContextIs(context);
  // The loader puts this text before the message of an exception that leaves the plugin's entry
  // function.
  std::string const threw =
      "plugin " + pluginDir + "/libSysfsLedPlugin.so: entry lumivarLedPluginInit threw: ";

  Environment env;
  // Set before the first load, so each attempt is pointed at the fake tree and not at the default
  // root.
  env.set("LUMIVAR_SYSFS_LED_ROOT", tree.root());
  env.set("LUMIVAR_SYSFS_LED_READBACK", "soon");
  auto report = loader->loadPlugins(pluginDir, Led::kPluginKind, "SysfsLedPlugin", "");
  EXPECT_TRUE(report.loaded.empty());
  EXPECT_EQ(report.errors, std::vector<Qor::String8>{
                               threw + "LUMIVAR_SYSFS_LED_READBACK: \"soon\" is not a number of "
                                       "seconds from 0 (off) to 86400"});

  // Turns readback off, so the changes seen later come from the driver's start and from the
  // inventory, not from a timer.
  env.set("LUMIVAR_SYSFS_LED_READBACK", "0");
  report = loader->loadPlugins(pluginDir, Led::kPluginKind, "SysfsLedPlugin", "");
  EXPECT_EQ(report.errors,
            std::vector<Qor::String8>{threw + "no hardware LED inventory at hardware/led/config"});
  // Checked after both refused loads: green is already set in the inventory, yet its device is
  // still dark.
  EXPECT_EQ(tree.read("ethernet3_1:green:status", "brightness"), "0");

  // The same path that the error above names as empty.
  em->entityIs("hardware/led/config", inventory);
  report = loader->loadPlugins(pluginDir, Led::kPluginKind, "SysfsLedPlugin", "");
  EXPECT_TRUE(report.errors.empty());
  ASSERT_EQ(report.loaded.size(), 1u);
  // The setting made before the load is applied at start, without another change.
  EXPECT_EQ(tree.read("ethernet3_1:green:status", "brightness"), "255");
  Led::LightSetting yellow;
  yellow.color3 = 1;
  // The running driver follows at once: no timer is run between this change and the checks.
  led->lightSettingIs(yellow);
  EXPECT_EQ(tree.read("ethernet3_1:green:status", "brightness"), "0");
  EXPECT_EQ(tree.read("ethernet3_1:yellow:status", "brightness"), "255");
}

}  // namespace
}  // namespace SysfsLed::Test
