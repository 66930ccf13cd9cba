// What the simulator prints and draws: setting names, `show` in text and JSON, pictures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "tests/sim/XmlCheck.h"
#include "tools/sim/LampControl.h"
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

// Two line cards of ports (the first with its card LED), one LED of every other group, a
// flashing status, a lamp test, a beacon and a locate, and a name XML must escape.
std::vector<LampView> chassisLamps() {
  std::vector<LampView> lamps;
  auto add = [&](std::string name, Led::LightSetting s, char const* set = "system") {
    lamps.push_back({name, ledToDevice(Qor::Name(name)), s, std::string(set), 10, std::nullopt});
  };
  for (int card = 3; card <= 4; ++card)
    for (int port = 1; port <= 14; ++port)
      add("Ethernet" + std::to_string(card) + "/" + std::to_string(port),
          named(port % 2 ? "portLinkUpLight" : "portLinkDownLight"));
  for (auto const* name : {"Fan1", "PowerSupply1", "Linecard3", "Fabric1", "MultiFan",
                           "MultiLineCard", "Status1", "Active1", "Active2", "Beacon"})
    add(name, named("cardFaultLight"));
  add("Status2", named("statusFlashingLight"));
  add("Status3", LampControl::lampTestSetting(), "lamptest");
  add("Active3", named("portLinkUpLight"), "beacon");
  add("Active4", LampControl::locateSetting(), "beacon");
  add("Odd&<Name>", named("offLight"));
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
      EXPECT_GE(std::count(texts->begin(), texts->end(), l.name), 1);
    }
    EXPECT_NE(doc.find("<g class=\"legend\">"), std::string::npos) << "the legend is in the SVG";
  }
  std::string error;
  EXPECT_TRUE(Sim::Test::xmlCheck(renderChassis({}, RenderFormat::Svg), error)) << error;
}

TEST(SimRender, PortsRowUnderTheirCardAndLampsReadWithoutColour) {
  std::string svg = renderChassis(chassisLamps(), RenderFormat::Svg);
  std::vector<std::size_t> at;
  for (auto const* title : {">Ports<", ">Fan trays<", ">Power supplies<", ">Cards<", ">Aggregates<",
                            ">Status<", ">Supervisor<", ">Other<", ">Legend<"}) {
    SCOPED_TRACE(title);
    at.push_back(svg.find(title));
    EXPECT_NE(at.back(), std::string::npos);
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  // Each line card's ports make a row titled with their prefix, numbered, in natural order;
  // the card's LED leads its row instead of joining the other cards.
  auto lamp = [&](char const* led) { return svg.find(std::string("data-led=\"") + led + "\""); };
  EXPECT_LT(svg.find(">Ethernet3/<"), lamp("Linecard3"));
  EXPECT_LT(lamp("Linecard3"), lamp("Ethernet3/1"));
  EXPECT_LT(lamp("Ethernet3/2"), lamp("Ethernet3/10"));
  EXPECT_LT(lamp("Ethernet3/14"), svg.find(">Ethernet4/<"));
  EXPECT_GT(lamp("Fabric1"), svg.find(">Cards<"));
  EXPECT_LT(lamp("Linecard3"), svg.find(">Cards<"));
  EXPECT_NE(svg.find("<title>Ethernet3/10</title>"), std::string::npos);
  EXPECT_NE(svg.find(">10</text></g>"), std::string::npos) << "ports are labelled by number";
  EXPECT_GT(lamp("Beacon"), svg.find(">Supervisor<")) << "no device class: among the others";
  // Colour, letter and mark of each kind of lamp.
  struct Case {
    char const* led;
    char const* colour;
    char const* letter;
    char const* mark;  // the class of the mark drawn, or null for none
  };
  Case const cases[] = {
      {"Ethernet3/1", "green", ">G<", nullptr},
      {"Ethernet3/2", "yellow", ">Y<", nullptr},
      {"Fan1", "red", ">R<", nullptr},
      {"Status2", "green", ">G<", "flash-mark"},
      {"Status3", "color0+color1+color2+color3", ">M<", "lamptest-mark"},
      {"Active3", "green", ">G<", "beacon-mark"},
      {"Active4", "blue", ">B<", "locate-mark"},
      {"Odd&amp;&lt;Name&gt;", "off", nullptr, nullptr},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.led);
    std::size_t const begin = lamp(c.led);
    ASSERT_NE(begin, std::string::npos);
    std::string const g = svg.substr(begin, svg.find("</g>", begin) - begin);
    EXPECT_NE(g.find(std::string("data-colour=\"") + c.colour + "\""), std::string::npos) << g;
    if (c.letter) {
      EXPECT_NE(g.find(c.letter), std::string::npos) << g;
    } else {
      EXPECT_EQ(g.find("class=\"letter\""), std::string::npos) << g;
    }
    for (auto const* mark : {"flash-mark", "lamptest-mark", "beacon-mark", "locate-mark"}) {
      bool const wanted =
          c.mark && (std::string(c.mark) == mark ||
                     (std::string(c.mark) == "locate-mark" && std::string(mark) == "beacon-mark"));
      EXPECT_EQ(g.find(std::string("class=\"") + mark + "\"") != std::string::npos, wanted)
          << mark << " in " << g;
    }
  }
  EXPECT_EQ(svg.find("animation"), std::string::npos);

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
