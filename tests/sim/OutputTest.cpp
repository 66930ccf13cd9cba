// What the simulator prints and draws: setting names, `show` in text and JSON, pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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

// Checks printed tables, JSON and pictures against lamp lists built by hand, so no agent is
// started. Settings come from the palette through this helper, which dereferences the lookup
// unchecked and so takes only names the palette holds. sampleLamps() feeds the text and JSON
// tests, chassisLamps() the picture tests. Those parse the drawing into an XML tree, find a lamp
// with lampOf(), and read its surroundings and pieces with around() and part(). The last two tests
// check the XML parser that the picture tests rest on.
Led::LightSetting named(char const* name) { return *settingNamed(name); }

TEST(SimSettingNames, NameAValueByEveryEntryThatHoldsIt) {
  struct Case {
    Led::LightSetting value;
    char const* text;
  };
  // One changed field is enough to match no entry, so this value prints as `-` although it is
  // otherwise offLight.
  Led::LightSetting odd = named("offLight");
  odd.maxBrightness = 50;
  // Entries with equal values are all listed, joined by commas. A default-built setting is not the
  // same value as offLight: each has its own row and neither text holds the other's name.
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
  // `default` resolves without being a palette entry, which is why settingNames() below has one
  // name more than kPaletteSize.
  EXPECT_EQ(settingNamed("default"), Led::LightSetting{});
  // Lookup is case-sensitive: `offLight` is an entry, `offlight` is not.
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
  // Built by hand so that it equals no palette entry: the text then shows `-` for its names and
  // the JSON an empty array.
  Led::LightSetting beacon;
  beacon.color0 = 1;
  beacon.flashRate = 2;
  // Ethernet2 is the lamp where another set wins over a different system setting; the last lamp
  // has no set at all. Its name holds a two-byte character, and the literal is split after \xbc
  // because the following f would be read as one more hex digit.
  return {
      lamp("Ethernet1", 1, named("portLinkUpLight"), "system", 10, named("portLinkUpLight")),
      lamp("Ethernet2", 1, beacon, "beacon", 5, named("portLinkDownLight")),
      lamp("Status1", 8, named("statusFlashingLight"), "system", 10, named("statusFlashingLight")),
      lamp("L\xc3\xbc"
           "fter1",
           0, Led::LightSetting{}, std::nullopt, 0, std::nullopt)};
}

TEST(SimShow, TextNamesTheLampTheWinnerAndTheOverriddenSystemEntry) {
  // SYSTEM is filled only where a set other than `system` won. Padding counts characters, not
  // bytes: the last name has 7 characters in 8 bytes and gets 4 spaces, 2 to reach the width of
  // `Ethernet1` and 2 as the gap.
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
  // With no lamps even the heading is left out.
  EXPECT_EQ(showText({}, false), "");
}

TEST(SimShow, JsonIsOneObjectPerLedWithStableKeys) {
  std::string out = showJson(sampleLamps());
  // The ordered type keeps keys as they stand in the text; the plain json type would sort them and
  // hide a change of order.
  std::vector<nlohmann::ordered_json> objects;
  std::size_t start = 0;
  // Each object must end with a newline, the last one included, because the next search starts one
  // past the newline found.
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
  // In `fields` the rates are numbers, while a colour set to 1 comes out as the boolean true.
  EXPECT_EQ(beacon["fields"]["flashRate"], 2.0);
  EXPECT_EQ(beacon["fields"]["color0"], true);
  EXPECT_EQ(beacon["set"], "beacon");
  EXPECT_EQ(beacon["priority"], 5);
  EXPECT_EQ(beacon["system"]["color"], "yellow");
  EXPECT_EQ(beacon["system"]["names"], nlohmann::json({"portDisabledLight", "portLinkDownLight"}));
  EXPECT_EQ(beacon["names"], nlohmann::json::array());
  auto const& status = objects[2];
  EXPECT_EQ(status["names"], nlohmann::json({"portDiagsLight", "statusFlashingLight"}));
  // Compared exactly with the double 0.0104, so a float widened to double before printing would
  // not match.
  EXPECT_EQ(status["fields"]["rampRate"], 0.0104);
  EXPECT_EQ(status["fields"]["stateCode"], 5);
  EXPECT_EQ(objects[3]["class"], "none");
  // A lamp of no set has null for both set and priority, although its LampView holds priority 0.
  // The keys stay present, so a reader can tell no priority from a priority of 0.
  EXPECT_TRUE(objects[3]["set"].is_null());
  EXPECT_TRUE(objects[3]["priority"].is_null());
  EXPECT_TRUE(objects[3]["system"].is_null());
  EXPECT_EQ(objects[3]["names"], nlohmann::json({"default"}));
}

TEST(SimRender, FormatFollowsTheFileName) {
  EXPECT_EQ(renderFormatFor("front.html"), RenderFormat::Html);
  EXPECT_EQ(renderFormatFor("front.svg"), RenderFormat::Svg);
  // A bare `html` is a name without an extension, so it gets the SVG format.
  EXPECT_EQ(renderFormatFor("html"), RenderFormat::Svg);
}

// Two line cards of ports (the first with its card LED, the second a row and a bit), a card
// of sub-ports, a port of no card, one LED of every other group, a lamp of every colour, of a
// flashing setting of the agent's, of the lamp test, the beacon, a locate, another party's
// set and of no set, and a name XML must escape.
std::vector<LampView> chassisLamps() {
  std::vector<LampView> lamps;
  // The device class is derived from the name, so the name alone decides which group a lamp is
  // drawn in. Priority is 10 for each lamp and the system setting is left empty.
  auto add = [&](std::string name, Led::LightSetting s, std::optional<std::string> set = "system") {
    lamps.push_back({name, ledToDevice(Qor::Name(name)), s, std::move(set), 10, std::nullopt});
  };
  // Odd ports are up and even ones down, so Ethernet3/1 is expected green and Ethernet3/2 yellow.
  // Running past 9 gives the natural-order check a two-digit port.
  for (int port = 1; port <= 14; ++port)
    add("Ethernet3/" + std::to_string(port),
        named(port % 2 ? "portLinkUpLight" : "portLinkDownLight"));
  // Three ports more than a row holds, so the second row exists but is not full.
  for (std::size_t port = 1; port <= kPortsPerRow + 3; ++port)
    add("Ethernet4/" + std::to_string(port), named("portLinkUpLight"));
  // Added in reverse, so the order checked later has to come from the renderer and not from this
  // list.
  add("Ethernet5/1/2", named("portLinkUpLight"));
  add("Ethernet5/1/1", named("portLinkUpLight"));
  add("Ethernet1", named("portLinkUpLight"));
  for (auto const* name :
       {"Fan1", "Linecard3", "Fabric1", "MultiLineCard", "Status1", "Active2", "Beacon"})
    add(name, named("cardFaultLight"));
  // Colours are made by adding flags to a known setting: color2 on the green portLinkUpLight reads
  // as amber, color0 on offLight as blue. color0 with color3 has no single colour name and stands
  // for the mixed case.
  Led::LightSetting amber = named("portLinkUpLight"), blue = named("offLight");
  amber.color2 = 1;
  blue.color0 = 1;
  Led::LightSetting mix = blue;
  mix.color3 = 1;
  add("PowerSupply1", amber);
  add("Active1", blue);
  add("Active5", mix);
  // This lamp and Active6 share one flashing setting but not the set, and Active4 shares Active6's
  // set but not its setting. Together they show which part of a mark comes from the set and which
  // from the setting.
  add("Status2", named("statusFlashingLight"));
  add("Status3", LampControl::lampTestSetting(), "lamptest");
  add("Active3", named("portLinkUpLight"), "beacon");
  add("Active6", named("statusFlashingLight"), "beacon");
  add("Active4", LampControl::locateSetting(), "beacon");
  add("MultiFan", named("cardFaultLight"), "maintenance");
  add("MultiFabricCard", named("portLinkUpLight"), std::nullopt);
  add("Odd&<Name>", named("offLight"));
  return lamps;
}

Sim::Test::XmlElement parsed(std::string const& doc) {
  std::string error;
  auto root = Sim::Test::xmlParse(doc, error);
  EXPECT_TRUE(root) << error;
  // A document that does not parse is already recorded as a failure; the empty element lets the
  // caller go on and find nothing in it.
  return root ? *root : Sim::Test::XmlElement{};
}

// The lamp of `led`, with the elements around it; empty unless exactly one.
Sim::Test::XmlPath lampOf(Sim::Test::XmlElement const& root, std::string const& led) {
  // An LED drawn twice gives the same empty path as one not drawn, so the callers' check for an
  // empty path covers both.
  auto found = Sim::Test::xmlFind(
      root, [&](auto const& e, auto const&) { return e.name == "g" && e.attr("data-led") == led; });
  return found.size() == 1 ? found[0] : Sim::Test::XmlPath{};
}

// The innermost element of `path` whose class is `cls`, or null.
Sim::Test::XmlElement const* around(Sim::Test::XmlPath const& path, std::string const& cls) {
  // The path runs from the root down to the lamp, so walking it backwards meets the nearest
  // enclosing element first.
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if ((*it)->attr("class") == cls) return *it;
  return nullptr;
}

// The child of `e` of element name `name` whose class is or begins with `cls`, or null.
Sim::Test::XmlElement const* part(Sim::Test::XmlElement const& e, std::string const& name,
                                  std::string const& cls) {
  // Only direct children count. The space added to both sides makes the match end at a whole word:
  // `light` finds `light` and `light on` but not `lighter`. An empty `cls` finds an element
  // without a class, which is how the title is looked up.
  for (auto const& c : e.children)
    if (c.name == name && (c.attr("class") + " ").rfind(cls + " ", 0) == 0) return &c;
  return nullptr;
}

int at(Sim::Test::XmlElement const* e, char const* attr) {
  // Coordinates are read as whole numbers: stoi stops at a decimal point, so 12.5 would give 12. A
  // missing element gives -1.
  return e ? std::stoi(e->attr(attr)) : -1;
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
      // At least once, since a name may stand both in the lamp's title and in its label.
      EXPECT_GE(std::count(texts->begin(), texts->end(), l.name), 1);
    }
  }
  // A chassis with no lamps must still give a complete document.
  std::string error;
  EXPECT_TRUE(Sim::Test::xmlCheck(renderChassis({}, RenderFormat::Svg), error)) << error;
}

TEST(SimRender, PortsSitInTheirLineCardBesideItsLedNumberedUnderTheirLamps) {
  std::string const svg = renderChassis(chassisLamps(), RenderFormat::Svg);
  std::vector<std::size_t> titles;
  for (auto const* title : {">Ports<", ">Fan trays<", ">Power supplies<", ">Cards<", ">Aggregates<",
                            ">Status<", ">Supervisor<", ">Other<", ">Legend<"}) {
    SCOPED_TRACE(title);
    // The angle brackets tie the search to a complete text, so a longer text containing the word
    // does not count. The positions are collected in the expected order of the sections, and the
    // sorted check afterwards compares that with the order in the document.
    titles.push_back(svg.find(title));
    EXPECT_NE(titles.back(), std::string::npos);
  }
  EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));

  auto const root = parsed(svg);
  struct Case {
    char const* led;
    char const* card;   // data-ports of the card group around it; null for none
    char const* group;  // data-group of the class group around it
    char const* label;  // the text under the lamp
  };
  // Inside a card the label is what follows the card's prefix: Ethernet4/19 under `Ethernet4/`
  // gives 19, Ethernet5/1/2 under `Ethernet5/` gives 1/2. A port of no card keeps its full name.
  // Linecard3 is drawn among the ports because its card's ports are there.
  Case const cases[] = {
      {"Ethernet3/1", "Ethernet3/", "port", "1"},
      {"Ethernet3/10", "Ethernet3/", "port", "10"},
      {"Linecard3", "Ethernet3/", "port", "Linecard3"},
      {"Ethernet4/19", "Ethernet4/", "port", "19"},
      {"Ethernet5/1/2", "Ethernet5/", "port", "1/2"},
      {"Ethernet1", nullptr, "port", "Ethernet1"},
      {"Fabric1", nullptr, "card", "Fabric1"},
      {"Beacon", nullptr, "other", "Beacon"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.led);
    auto const path = lampOf(root, c.led);
    // Must stop here, because path.back() below needs at least one element.
    ASSERT_FALSE(path.empty());
    auto const* card = around(path, "card");
    EXPECT_EQ(card ? card->attr("data-ports") : "none", c.card ? c.card : "none");
    auto const* group = around(path, "group");
    EXPECT_EQ(group ? group->attr("data-group") : "", c.group);
    auto const& lamp = *path.back();
    auto const* light = part(lamp, "circle", "light");
    auto const* label = part(lamp, "text", "label");
    ASSERT_TRUE(light && label);
    EXPECT_EQ(label->text, c.label);
    EXPECT_EQ(part(lamp, "title", "")->text, c.led);
    EXPECT_EQ(at(label, "x"), at(light, "cx")) << "the label is under its lamp";
    // SVG's y grows downwards, so a label below the lamp has a y greater than the circle's centre
    // plus its radius.
    EXPECT_GT(at(label, "y"), at(light, "cy") + at(light, "r"));
  }
  // Positions are taken from the light circle, because that is the element carrying cx and cy.
  auto centre = [&](char const* led, char const* axis) {
    auto const path = lampOf(root, led);
    return path.empty() ? -1 : at(part(*path.back(), "circle", "light"), axis);
  };
  // The card's LED leads its ports' first row; a card of no LED of its own says so.
  for (int port = 1; port <= 14; ++port) {
    std::string const led = "Ethernet3/" + std::to_string(port);
    EXPECT_LT(centre("Linecard3", "cx"), centre(led.c_str(), "cx")) << led;
  }
  EXPECT_EQ(centre("Linecard3", "cy"), centre("Ethernet3/1", "cy"));
  EXPECT_EQ(around(lampOf(root, "Linecard3"), "card")->attr("data-card"), "Linecard3");
  // chassisLamps() has ports of card 4 but no Linecard4, so the attribute is present and empty.
  EXPECT_EQ(around(lampOf(root, "Ethernet4/1"), "card")->attr("data-card"), "");
  // Natural order along a row; a card of more than kPortsPerRow ports goes on in a second row.
  EXPECT_LT(centre("Ethernet3/2", "cx"), centre("Ethernet3/10", "cx"));
  EXPECT_LT(centre("Ethernet5/1/1", "cx"), centre("Ethernet5/1/2", "cx"));
  std::string const last = "Ethernet4/" + std::to_string(kPortsPerRow);
  std::string const next = "Ethernet4/" + std::to_string(kPortsPerRow + 1);
  // The last port of a full row is level with the first; the one after it returns to the first
  // port's x and lies lower.
  EXPECT_EQ(centre(last.c_str(), "cy"), centre("Ethernet4/1", "cy"));
  EXPECT_EQ(centre(next.c_str(), "cx"), centre("Ethernet4/1", "cx"));
  EXPECT_GT(centre(next.c_str(), "cy"), centre("Ethernet4/1", "cy"));
}

// The marks drawn around a lamp: the classes of its "mark ..." elements.
std::set<std::string> marksOf(Sim::Test::XmlElement const& lamp) {
  // A set, so several elements of one class, such as strokes of one mark, count once. The space in
  // the prefix keeps out classes that merely begin with the word.
  std::set<std::string> marks;
  for (auto const& c : lamp.children)
    if (c.attr("class").rfind("mark ", 0) == 0) marks.insert(c.attr("class"));
  return marks;
}

TEST(SimRender, LampsReadWithoutColourAndMarkTheSetThatWon) {
  auto const root = parsed(renderChassis(chassisLamps(), RenderFormat::Svg));
  struct Case {
    char const* led;
    char const* colour;  // data-colour: Led::colourName's
    char const* letter;  // null for none: an empty ring
    char const* mark;    // data-mark
    std::set<std::string> marks;
  };
  // data-mark holds one word and the set outranks flashing: Active6 flashes, yet reads `beacon`,
  // and only its dashed outline tells of the flashing. The locate setting has a word of its own
  // although its set is `beacon` too. A set with no mark of its own, here `maintenance`, reads
  // `set`.
  Case const cases[] = {
      {"Ethernet3/1", "green", "G", "none", {}},
      {"Ethernet3/2", "yellow", "Y", "none", {}},
      {"Fan1", "red", "R", "none", {}},
      {"PowerSupply1", "amber", "A", "none", {}},
      {"Active1", "blue", "B", "none", {}},
      {"Active5", "color0+color3", "M", "none", {}},
      {"Odd&<Name>", "off", nullptr, "none", {}},
      {"MultiFabricCard", "green", "G", "none", {}},  // no set decides it now
      {"Status2", "green", "G", "flashing", {"mark ring dashed"}},
      {"Status3", "color0+color1+color2+color3", "M", "lamptest", {"mark square"}},
      {"Active3", "green", "G", "beacon", {"mark diamond"}},
      {"Active6", "green", "G", "beacon", {"mark diamond dashed"}},
      {"Active4", "blue", "B", "locate", {"mark diamond dashed", "mark ticks"}},
      {"MultiFan", "red", "R", "set", {"mark triangle"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.led);
    auto const path = lampOf(root, c.led);
    ASSERT_FALSE(path.empty());
    auto const& lamp = *path.back();
    EXPECT_EQ(lamp.attr("data-colour"), c.colour);
    auto const* letter = part(lamp, "text", "letter");
    // Both sides turn a missing letter into `none`, so a letter drawn where an empty ring belongs
    // fails as well.
    EXPECT_EQ(letter ? letter->text : "none", c.letter ? c.letter : "none");
    EXPECT_EQ(lamp.attr("data-mark"), c.mark);
    EXPECT_EQ(marksOf(lamp), c.marks);
  }
}

TEST(SimRender, TheLegendIsInTheSvgOfBothFormatsWithEveryLetterAndMark) {
  for (auto format : {RenderFormat::Svg, RenderFormat::Html}) {
    SCOPED_TRACE(format == RenderFormat::Svg ? "svg" : "html");
    auto const root = parsed(renderChassis(chassisLamps(), format));
    auto legends = Sim::Test::xmlFind(
        root, [](auto const& e, auto const&) { return e.attr("class") == "legend"; });
    ASSERT_EQ(legends.size(), 1u);
    auto const& path = legends[0];
    // In HTML the legend must have an svg element around it, so that it is part of the picture and
    // not of the page around it.
    EXPECT_TRUE(
        std::any_of(path.begin(), path.end(), [](auto const* e) { return e->name == "svg"; }));
    std::set<std::string> letters, marks, colours;
    for (auto const &sample : Sim::Test::xmlFind(*path.back(), [](auto const&e, auto const&) {
           return e.attr("class").rfind("lamp sample", 0) == 0;
         })) {
      auto const& lamp = *sample.back();
      // lampOf() finds lamps by data-led, so a sample carrying an LED's name would make that LED
      // look drawn twice.
      EXPECT_EQ(lamp.attr("data-led"), "") << "a sample is no LED";
      auto const* letter = part(lamp, "text", "letter");
      // A sample without a letter is kept as an empty string, which is the first entry of the
      // expected set.
      letters.insert(letter ? letter->text : "");
      colours.insert(lamp.attr("data-colour"));
      marks.insert(lamp.attr("data-mark"));
      // Words from data-mark and classes of drawn marks go into one set; they can't be confused,
      // since each class begins with `mark `.
      for (auto const& m : marksOf(lamp)) marks.insert(m);
    }
    // The letters must match exactly, so a letter missing from the legend and one too many both
    // fail. Colours and marks are only checked for being present.
    EXPECT_EQ(letters, (std::set<std::string>{"", "A", "B", "G", "M", "R", "Y"}));
    for (auto const* colour : {"green", "red", "amber", "yellow", "blue", "off"})
      EXPECT_TRUE(colours.count(colour)) << colour;
    for (auto const* mark :
         {"none", "flashing", "lamptest", "beacon", "locate", "set", "mark ring dashed",
          "mark square", "mark diamond", "mark diamond dashed", "mark ticks", "mark triangle"})
      EXPECT_TRUE(marks.count(mark)) << mark;
  }
  // HTML blinks a flashing lamp at its rate, unless the reader asks for less motion; SVG never.
  std::string const html = renderChassis(chassisLamps(), RenderFormat::Html);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  // The duration is one second divided by the rate: rate 1, as of statusFlashingLight, gives 1s
  // and rate 2 gives 0.5s.
  EXPECT_NE(html.find("animation-duration: 1s"), std::string::npos);
  EXPECT_NE(html.find("animation-duration: 0.5s"), std::string::npos);
  EXPECT_NE(html.find("prefers-reduced-motion: reduce"), std::string::npos);
  EXPECT_EQ(renderChassis(chassisLamps(), RenderFormat::Svg).find("animation"), std::string::npos);
}

TEST(SimXmlCheck, RejectsWhatIsNotWellFormed) {
  struct Case {
    char const* doc;
    bool good;
  };
  // The good rows cover both kinds of quote and one character written three ways: &amp;, decimal
  // 38 and hexadecimal 26 are all an ampersand. &nbsp; is refused because XML predefines only five
  // entities and that one belongs to HTML.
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
    // The result is turned into a bool explicitly, so that only success or failure is compared and
    // not the texts collected.
    EXPECT_EQ(bool(Sim::Test::xmlCheck(c.doc, error)), c.good) << error;
  }
}

TEST(SimXmlCheck, KeepsEachElementWithItsAttributesTextAndChildren) {
  std::string error;
  auto root =
      Sim::Test::xmlParse("<a x='1'><b y=\"&amp;2\">t<c/>u<![CDATA[<v>]]></b><d/></a>", error);
  ASSERT_TRUE(root) << error;
  EXPECT_EQ(root->name, "a");
  EXPECT_EQ(root->attr("x"), "1");
  // An absent attribute reads as an empty string, the same as an empty one. The picture tests rely
  // on this when they expect no data-led.
  EXPECT_EQ(root->attr("z"), "");
  ASSERT_EQ(root->children.size(), 2u);
  auto const& b = root->children[0];
  EXPECT_EQ(b.attr("y"), "&2");
  // An element's text is its own pieces joined across its children: t before `c`, u after it, then
  // the CDATA content with its angle brackets kept as characters.
  EXPECT_EQ(b.text, "tu<v>");
  ASSERT_EQ(b.children.size(), 1u);
  EXPECT_EQ(b.children[0].name, "c");
  // An element that does not match is still searched inside: b is left out, but its child c is
  // found, giving a, c and d in document order.
  auto found = Sim::Test::xmlFind(*root, [](auto const& e, auto const&) { return e.name != "b"; });
  ASSERT_EQ(found.size(), 3u);
  std::vector<std::string> path;
  // The path lists every ancestor, matching or not, so b appears between a and c.
  for (auto const* e : found[1]) path.push_back(e->name);
  EXPECT_EQ(path, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(found[2].back()->name, "d");
}

}  // namespace
}  // namespace Lumivar::Sim
