// What the simulator prints and draws: setting names, `show` in text and JSON, pictures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "policy/Palette.h"
#include "tests/sim/XmlCheck.h"
#include "tools/sim/Render.h"
#include "tools/sim/SettingNames.h"
#include "tools/sim/Show.h"

namespace Lumivar::Sim {
namespace {

Led::LightSetting named(char const* name) { return *settingNamed(name); }

TEST(SimSettingNames, NameAValueByEveryEntryThatHoldsIt) {
  struct Case {
    Led::LightSetting value;
    char const* text;
  };
  Led::LightSetting odd = named("offLight");
  odd.maxBrightness = 50;
  Case const cases[] = {
      {named("portLinkDownLight"), "portDisabledLight,portLinkDownLight"},
      {named("cardTransitionLight"), "cardTransitionLight"},
      {named("statusFlashingLight"), "portDiagsLight,statusFlashingLight"},
      {named("offLight"), "supeOffLight,portOffLight,offLight"},
      {Led::LightSetting{}, "default"},
      {odd, "-"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(settingText(c.value), c.text);
  }
  // cardTransitionLight and statusAlarmLight share flags but not the state code.
  EXPECT_NE(named("cardTransitionLight").stateCode, named("statusAlarmLight").stateCode);
  EXPECT_EQ(settingText(named("statusAlarmLight")), "statusAlarmLight,fanWarningLight");
}

TEST(SimSettingNames, ResolveThroughTheConstantTableBeforeAnyStart) {
  paletteDefaultsIs();  // the process-wide entries hold defaults until an agent initialises
  for (auto const& e : kPalette) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(settingNamed(e.name), e.value);
  }
  EXPECT_EQ(settingNamed("default"), Led::LightSetting{});
  EXPECT_FALSE(settingNamed("offlight"));
  EXPECT_FALSE(settingNamed("absent"));
  EXPECT_EQ(settingNames().size(), kPaletteSize + 1);
}

std::vector<LampView> sampleLamps() {
  auto lamp = [](char const* name, std::uint16_t cls, Led::LightSetting s,
                 std::optional<std::string> set, std::uint32_t priority,
                 std::optional<Led::LightSetting> system) {
    return LampView{name, cls, s, std::move(set), priority, system};
  };
  Led::LightSetting beacon;
  beacon.color0 = 1;
  beacon.flashRate = 2;
  return {
      lamp("Ethernet1", 1, named("portLinkUpLight"), "system", 10, named("portLinkUpLight")),
      lamp("Ethernet2", 1, beacon, "beacon", 5, named("portLinkDownLight")),
      lamp("Status1", 8, named("statusFlashingLight"), "system", 10, named("statusFlashingLight")),
      lamp("L\xc3\xbc"
           "fter1",
           0, Led::LightSetting{}, std::nullopt, 0, std::nullopt)};
}

TEST(SimShow, TextNamesTheLampTheWinnerAndTheOverriddenSystemEntry) {
  EXPECT_EQ(showText(sampleLamps(), false),
            "LED        LAMP                     SET     PRIORITY  SYSTEM\n"
            "Ethernet1  green                    system  10\n"
            "Ethernet2  blue flashing (rate 2)   beacon  5         yellow\n"
            "Status1    green flashing (rate 1)  system  10\n"
            "L\xc3\xbc"
            "fter1    off                      -       -\n");
  EXPECT_EQ(showText(sampleLamps(), true),
            "LED        LAMP                     SET     PRIORITY  SYSTEM  NAMES\n"
            "Ethernet1  green                    system  10                "
            "cardOkLight,localSupeOnLight,statusOkLight,powerOkLight,fanOkLight,portLinkUpLight\n"
            "Ethernet2  blue flashing (rate 2)   beacon  5         yellow  -\n"
            "Status1    green flashing (rate 1)  system  10                "
            "portDiagsLight,statusFlashingLight\n"
            "L\xc3\xbc"
            "fter1    off                      -       -                 default\n");
  EXPECT_EQ(showText({}, false), "");
}

TEST(SimShow, JsonIsOneObjectPerLedWithStableKeys) {
  std::string out = showJson(sampleLamps());
  std::vector<nlohmann::ordered_json> objects;
  std::size_t start = 0;
  while (start < out.size()) {
    auto end = out.find('\n', start);
    objects.push_back(nlohmann::ordered_json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  ASSERT_EQ(objects.size(), 4u);
  std::vector<std::string> keys;
  for (auto const& [key, value] : objects[1].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "class", "color", "flashing", "fields", "set",
                                            "priority", "system", "names"}));
  auto const& beacon = objects[1];
  EXPECT_EQ(beacon["class"], "ethernet");
  EXPECT_EQ(beacon["color"], "blue");
  EXPECT_EQ(beacon["flashing"], true);
  EXPECT_EQ(beacon["fields"]["flashRate"], 2.0);
  EXPECT_EQ(beacon["fields"]["color0"], true);
  EXPECT_EQ(beacon["set"], "beacon");
  EXPECT_EQ(beacon["priority"], 5);
  EXPECT_EQ(beacon["system"]["color"], "yellow");
  EXPECT_EQ(beacon["system"]["names"], nlohmann::json({"portDisabledLight", "portLinkDownLight"}));
  EXPECT_EQ(beacon["names"], nlohmann::json::array());
  auto const& status = objects[2];
  EXPECT_EQ(status["names"], nlohmann::json({"portDiagsLight", "statusFlashingLight"}));
  EXPECT_EQ(status["fields"]["rampRate"], 0.0104);
  EXPECT_EQ(status["fields"]["stateCode"], 5);
  EXPECT_EQ(objects[3]["class"], "none");
  EXPECT_TRUE(objects[3]["set"].is_null());
  EXPECT_TRUE(objects[3]["priority"].is_null());
  EXPECT_TRUE(objects[3]["system"].is_null());
  EXPECT_EQ(objects[3]["names"], nlohmann::json({"default"}));
}

TEST(SimRender, FormatFollowsTheFileName) {
  EXPECT_EQ(renderFormatFor("front.html"), RenderFormat::Html);
  EXPECT_EQ(renderFormatFor("front.svg"), RenderFormat::Svg);
  EXPECT_EQ(renderFormatFor("html"), RenderFormat::Svg);
}

std::vector<Chassis::Lamp> chassisLamps() {
  std::vector<Chassis::Lamp> lamps;
  for (int card = 3; card <= 4; ++card)
    for (int port = 1; port <= 14; ++port)
      lamps.push_back({"Ethernet" + std::to_string(card) + "/" + std::to_string(port),
                       named(port % 2 ? "portLinkUpLight" : "portLinkDownLight")});
  for (auto const* name : {"Fan1", "PowerSupply1", "Linecard3", "Fabric1", "MultiFan",
                           "MultiLineCard", "Status1", "Active1", "Active2", "Beacon"})
    lamps.push_back({name, named("cardFaultLight")});
  lamps.push_back({"Status2", named("statusFlashingLight")});
  lamps.push_back({"Odd&<Name>", named("offLight")});
  return lamps;
}

TEST(SimRender, BothFormatsAreWellFormedAndNameEveryLed) {
  auto lamps = chassisLamps();
  for (auto format : {RenderFormat::Svg, RenderFormat::Html}) {
    SCOPED_TRACE(format == RenderFormat::Svg ? "svg" : "html");
    std::string doc = renderChassis(lamps, format);
    std::string error;
    auto texts = Sim::Test::xmlCheck(doc, error);
    ASSERT_TRUE(texts) << error;
    for (auto const& l : lamps) {
      SCOPED_TRACE(l.name);
      EXPECT_EQ(std::count(texts->begin(), texts->end(), l.name), 1);
    }
  }
  std::string error;
  EXPECT_TRUE(Sim::Test::xmlCheck(renderChassis({}, RenderFormat::Svg), error)) << error;
}

TEST(SimRender, GroupsComeInClassOrderAndFlashingIsMarked) {
  std::string svg = renderChassis(chassisLamps(), RenderFormat::Svg);
  std::vector<std::size_t> at;
  for (auto const* title : {">Ports<", ">Fans<", ">Power supplies<", ">Cards<", ">Aggregates<",
                            ">Status<", ">Supervisor<", ">Other<"}) {
    SCOPED_TRACE(title);
    at.push_back(svg.find(title));
    EXPECT_NE(at.back(), std::string::npos);
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  // Ports sort naturally within their line card; each card starts a row of its own.
  EXPECT_LT(svg.find(">Ethernet3/2<"), svg.find(">Ethernet3/10<"));
  EXPECT_LT(svg.find(">Ethernet3/14<"), svg.find(">Ethernet4/1<"));
  // Beacon has no device class: it is drawn with the others, after the supervisor LEDs.
  EXPECT_GT(svg.find(">Beacon<"), svg.find(">Supervisor<"));
  EXPECT_NE(svg.find("data-led=\"Status2\" data-colour=\"green\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"lamp flashing\" data-led=\"Status2\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"flash-mark\""), std::string::npos);
  EXPECT_EQ(svg.find("animation"), std::string::npos);
  EXPECT_NE(svg.find("data-led=\"Fan1\" data-colour=\"red\""), std::string::npos);
  EXPECT_NE(svg.find("data-led=\"Ethernet3/2\" data-colour=\"yellow\""), std::string::npos);
  EXPECT_NE(svg.find("data-led=\"Odd&amp;&lt;Name&gt;\" data-colour=\"off\""), std::string::npos);

  std::string html = renderChassis(chassisLamps(), RenderFormat::Html);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("@keyframes"), std::string::npos);
  EXPECT_NE(html.find("animation-duration: 1s"), std::string::npos);
}

TEST(SimXmlCheck, RejectsWhatIsNotWellFormed) {
  struct Case {
    char const* doc;
    bool good;
  };
  Case const cases[] = {
      {"<a><b x='1' y=\"2\">t&amp;&#38;&#x26;</b><c/></a>", true},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<!-- c --><a/>\n", true},
      {"<a><b></a></b>", false},
      {"<a>", false},
      {"<a x=1/>", false},
      {"<a x='1' x='2'/>", false},
      {"<a>&nbsp;</a>", false},
      {"<a>&</a>", false},
      {"<a/><b/>", false},
      {"text", false},
      {"<a x='<'/>", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.doc);
    std::string error;
    EXPECT_EQ(bool(Sim::Test::xmlCheck(c.doc, error)), c.good) << error;
  }
}

}  // namespace
}  // namespace Lumivar::Sim
