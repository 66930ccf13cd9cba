// The card summaries counted card by card: what a card brings to them, when the counts are
// rebuilt and used, and, through the state machine, that every recomputation gives what a
// fold over the platform's cards gives, whatever happens to the cards, their reactors and the
// card status input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "policy/LumivarUtils.h"
#include "policy/chassis/CardSummary.h"
#include "tests/policy/chassis/ChassisChecks.h"

namespace Lumivar::Test {
namespace {

using Hardware::Card::CardStateValue;
using Hardware::Card::CardStatus;
using Hardware::Card::CardType;

Qor::Ptr<CardStatus> newCard(std::string const& name, std::uint32_t state, std::uint32_t type) {
  Qor::Ptr<CardStatus> c = new CardStatus(name);
  c->stateIs(static_cast<CardStateValue>(state));
  c->cardTypeIs(static_cast<CardType>(type));
  return c;
}

// The summaries as the test computes them: per kind, the smallest state (signed) among the
// cards of that type whose state is neither 0 nor 1, else 0; no input, no cards.
struct Summaries {
  std::uint32_t line = 0;
  std::uint32_t fabric = 0;
  bool operator==(Summaries const&) const = default;
};

void PrintTo(Summaries const& s, std::ostream* os) {
  *os << "{line " << s.line << ", fabric " << s.fabric << "}";
}

Summaries fold(Hardware::Card::Status const* cards) {
  std::optional<std::int32_t> line, fabric;
  auto smaller = [](std::optional<std::int32_t>& into, std::int32_t s) {
    into = into ? std::min(*into, s) : s;
  };
  if (cards) {
    for (auto it = cards->cardStatusMap().begin(); it; ++it) {
      CardStatus const* card = it->value();
      if (!card || card->state() == 0 || card->state() == 1) continue;
      auto const s = static_cast<std::int32_t>(card->state());
      if (card->cardType() == 1) smaller(line, s);
      if (card->cardType() == 2) smaller(fabric, s);
    }
  }
  return {static_cast<std::uint32_t>(line.value_or(0)),
          static_cast<std::uint32_t>(fabric.value_or(0))};
}

// The palette name an aggregate card LED takes for a summary; null: the LED keeps its setting.
char const* lightOf(std::uint32_t summary) {
  switch (summary) {
    case 0:
    case 1:
      return "offLight";
    case 2:
      return "cardFaultLight";
    case 3:
    case 4:
      return "cardTransitionLight";
    case 5:
      return "cardOkLight";
    default:
      return nullptr;
  }
}

Summaries summariesOf(Chassis const& c) {
  return {c.sm->multiLineCardState(), c.sm->multiFabricCardState()};
}

// Whether the state machine's next recomputation takes the summaries from the counts.
bool counted(Chassis const& c) {
  return c.sm->cardSummary().exactFor(c.cards->cardStatusMap(),
                                      c.sm->cardStatusReactors().map().version());
}

PolicyStateMachine::QorCardStatus* reactorOf(Chassis const& c, std::string const& name) {
  return c.sm->cardStatusReactors().find(Qor::Name(name));
}

// A notifiee of a card or of the card status that runs `f` on every change it hears.
struct CardWatcher : CardStatus::NotifieeConst {
  std::function<void()> f;
  void onState() override { f(); }
};
struct CardsWatcher : Hardware::Card::Status::NotifieeConst {
  std::function<void()> f;
  void onCardStatus(Qor::Name) override { f(); }
};
template <class W, class N>
Qor::Ptr<W> watch(Qor::Ptr<N> const& notifier, std::function<void()> f) {
  Qor::Ptr<W> w = new W;
  w->f = std::move(f);
  w->notifierIs(notifier);
  w->isRegisteredNotifieeIs(true);
  return w;
}

TEST(CardSummary, WhatACardBrings) {
  struct Case {
    char const* name;
    std::uint32_t state;
    std::uint32_t type;
    CardPart expected;
  };
  Case const cases[] = {
      {"unknown takes no part", 0, 1, {}},
      {"absent takes no part", 1, 2, {}},
      {"a failed line card", 2, 1, {CardPart::line, Hardware::Card::cardStateFailed}},
      {"an upgrading fabric card", 4, 2, {CardPart::fabric, Hardware::Card::cardStateUpgrading}},
      {"a working line card", 5, 1, {CardPart::line, Hardware::Card::cardStateOk}},
      {"a state above the table still takes part",
       6,
       2,
       {CardPart::fabric, static_cast<CardStateValue>(6)}},
      {"a negative state takes part",
       0xffffffffu,
       1,
       {CardPart::line, static_cast<CardStateValue>(0xffffffffu)}},
      {"unknown type joins neither", 3, 0, {}},
      {"type 3 joins neither", 3, 3, {}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(cardPart(*newCard("Card1", k.state, k.type)), k.expected);
  }
}

// The counts on their own, over a card status built here with one share per card.
TEST(CardSummary, CountsRebuildOnlyWhenEveryCardHasItsOwnShare) {
  struct Case {
    char const* name;
    bool heard;
    bool missingShare;  // Card2 has none
    bool sharedShare;   // Card2 is given Card1's share
    int extraReactors;  // reactors beyond the cards
    bool exact;
  };
  Case const cases[] = {
      {"one share per card", true, false, false, 0, true},
      {"the collection not heard", false, false, false, 0, false},
      {"a card without a share", true, true, false, 0, false},
      {"one share for two cards", true, false, true, 0, false},
      {"a reactor without a card", true, false, false, 1, false},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    Qor::Ptr<Hardware::Card::Status> cards = new Hardware::Card::Status("status");
    auto card1 = newCard("Card1", 5, 1);
    auto card2 = newCard("Card2", 3, 1);
    auto card3 = newCard("Card3", 4, 2);
    for (auto const& card : {card1, card2, card3}) cards->cardStatusIs(card);
    std::map<std::string, CardSummary::Share> shares;
    auto shareOf = [&](CardStatus const& card) -> CardSummary::Share* {
      std::string name = card.name().stringValue();
      if (name == "Card2" && k.missingShare) return nullptr;
      if (name == "Card2" && k.sharedShare) name = "Card1";
      return &shares[name];
    };
    CardSummary summary;
    auto const& map = cards->cardStatusMap();
    EXPECT_FALSE(summary.exactFor(map, 7));
    CardSummaries walked = summary.walk(map, 7, 3 + k.extraReactors, k.heard, shareOf);
    // The walk is the reference whether or not it could recount.
    EXPECT_EQ(walked.line(), 3u);
    EXPECT_EQ(walked.fabric(), 4u);
    EXPECT_EQ(summary.exactFor(map, 7), k.exact);
    if (!k.exact) continue;
    EXPECT_EQ(summary.line(), 3u);
    EXPECT_EQ(summary.fabric(), 4u);
    EXPECT_FALSE(summary.exactFor(map, 8)) << "another reactor collection version";

    // A card changes, and its reactor tells the counts what it now brings.
    auto set = [&](Qor::Ptr<CardStatus> const& card, std::uint32_t state, std::uint32_t type) {
      card->stateIs(static_cast<CardStateValue>(state));
      card->cardTypeIs(static_cast<CardType>(type));
      summary.change(shares[card->name().stringValue()], cardPart(*card));
    };
    set(card2, 2, 1);
    set(card3, 1, 2);
    EXPECT_EQ(summary.line(), 2u);
    EXPECT_EQ(summary.fabric(), 0u);

    // A counted card outside 2 to 5 only makes the counts unusable for as long as it lasts.
    set(card1, 0xffffffffu, 1);
    EXPECT_FALSE(summary.exactFor(map, 7));
    EXPECT_EQ(summary.walk(map, 7, 3, true, shareOf).line(), 0xffffffffu);
    set(card1, 5, 1);
    EXPECT_TRUE(summary.exactFor(map, 7));

    CardSummary::Share stranger;  // counted by no rebuild
    summary.change(stranger, {CardPart::line, Hardware::Card::cardStateFailed});
    set(card2, 3, 1);
    EXPECT_EQ(summary.line(), 3u);

    cards->cardStatusDel("Card3");
    EXPECT_FALSE(summary.exactFor(map, 7)) << "the card collection changed";
    summary.walk(map, 7, 2, true, shareOf);
    EXPECT_TRUE(summary.exactFor(map, 7));

    // Invalid, the counts take no change; the next walk reads every card afresh.
    summary.invalidate();
    EXPECT_FALSE(summary.exactFor(map, 7));
    set(card2, 4, 2);
    summary.walk(map, 7, 2, true, shareOf);
    EXPECT_TRUE(summary.exactFor(map, 7));
    EXPECT_EQ(summary.line(), 5u);
    EXPECT_EQ(summary.fabric(), 4u);
  }
}

// The steady path: the counts serve the recomputations once every card has its reactor, and
// give the same summaries, traces included, as the walk.
TEST(CardSummary, CountsServeOnceEveryCardIsHeard) {
  CellIdentity cell(1, "fixed");
  Chassis c;
  c.led("MultiLineCard1");
  c.led("MultiFabricCard1");
  auto line1 = c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  auto line2 = c.card("Linecard2", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  auto fabric1 = c.card("Fabric1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeFabric);
  Qor::Ptr<CardStatus> fabric2;
  c.start();
  EXPECT_TRUE(counted(c));

  struct Step {
    char const* name;
    std::function<void()> event;
    Summaries expected;
    bool countedAfter;
  };
  Step const steps[] = {
      {"a line card fails", [&] { line1->stateIs(Hardware::Card::cardStateFailed); }, {2, 5}, true},
      {"a fabric card becomes a line card",
       [&] {
         fabric1->cardTypeIs(Hardware::Card::cardTypeLinecard);
         c.sm->doCalculateStatus();
       },
       {2, 0},
       true},
      {"a new card is counted from the next recomputation on",
       [&] {
         fabric2 =
             c.card("Fabric2", Hardware::Card::cardStateBooting, Hardware::Card::cardTypeFabric);
       },
       {2, 3},
       false},
      {"the next recomputation recounts", [&] { c.sm->doCalculateStatus(); }, {2, 3}, true},
      {"a card in state 6 takes part, and the walk says so",
       [&] { line1->stateIs(static_cast<CardStateValue>(6)); },
       {5, 3},
       false},
      {"back in the table",
       [&] { line1->stateIs(Hardware::Card::cardStateUpgrading); },
       {4, 3},
       true},
      {"a removed card", [&] { c.cards->cardStatusDel("Linecard2"); }, {4, 3}, true},
      {"a card replaced by another object of its name",
       [&] { c.cards->cardStatusIs(newCard("Linecard1", 2, 1)); },
       {2, 3},
       true},
      {"the replaced object is no longer heard",
       [&] {
         line1->stateIs(Hardware::Card::cardStateBooting);
         c.sm->doCalculateStatus();
       },
       {2, 3},
       true},
      {"a card filed under another card's name, which changes no reactor",
       [&] {
         c.cards->cardStatusIs(Qor::Name("Fabric2"), c.cards->cardStatus("Linecard1"));
         c.sm->doCalculateStatus();
       },
       {2, 0},
       false},
      {"the card of that name back in its entry",
       [&] {
         c.cards->cardStatusIs(Qor::Name("Fabric2"), fabric2);
         c.sm->doCalculateStatus();
       },
       {2, 3},
       true},
      {"another card in that entry, which keeps its key and changes no reactor",
       [&] {
         auto const version = c.cards->cardStatusMap().version();
         c.cards->cardStatusIs(Qor::Name("Fabric2"), c.cards->cardStatus("Fabric1"));
         EXPECT_EQ(c.cards->cardStatusMap().version(), version) << "no longer the case to test";
         c.sm->doCalculateStatus();
       },
       {2, 0},
       false},
  };
  for (auto const& s : steps) {
    SCOPED_TRACE(s.name);
    Qor::TraceCapture trace("Lumivar");
    s.event();
    EXPECT_EQ(summariesOf(c), s.expected);
    EXPECT_EQ(summariesOf(c), fold(c.cards.ptr()));
    EXPECT_EQ(counted(c), s.countedAfter);
    // The last recomputation traced the summaries it found.
    auto texts = tracesStartingWith(trace, {"multiLineCardState is: ", "multiFabricCardState"});
    ASSERT_GE(texts.size(), 2u);
    std::ostringstream line, fabric;
    line << "multiLineCardState is: " << static_cast<CardStateValue>(s.expected.line);
    fabric << "multiFabricCardState is: " << static_cast<CardStateValue>(s.expected.fabric);
    EXPECT_EQ(texts[texts.size() - 2], line.str());
    EXPECT_EQ(texts.back(), fabric.str());
    EXPECT_TRUE(entryIs(c, "MultiLineCard1", lightOf(s.expected.line)));
  }
}

// Changes made while a reactor, or the whole state machine, does not listen are not in the
// counts: the first recomputation afterwards walks and still finds them.
TEST(CardSummary, ChangesMissedWhileNotificationIsOffStillCount) {
  struct Case {
    char const* name;
    std::function<void(Chassis&)> off;
    std::function<void(Chassis&)> changes;
    std::function<void(Chassis&)> on;
    std::function<void(Chassis&)> recompute;
    Summaries expected;
    bool countedAfter;
  };
  auto machineOff = [](Chassis& c) { c.sm->hasNotificationActiveIs(false); };
  auto machineOn = [](Chassis& c) { c.sm->hasNotificationActiveIs(true); };
  auto line1Off = [](Chassis& c) { reactorOf(c, "Linecard1")->hasNotificationActiveIs(false); };
  auto line1On = [](Chassis& c) { reactorOf(c, "Linecard1")->hasNotificationActiveIs(true); };
  auto dirOff = [](Chassis& c) { c.sm->reactorOfCardStatusDir()->hasNotificationActiveIs(false); };
  auto dirOn = [](Chassis& c) { c.sm->reactorOfCardStatusDir()->hasNotificationActiveIs(true); };
  auto alarm = [](Chassis& c) {
    c.thermostat->temperatureAlarmLevelIs(Environment::Thermostat::temperatureAlarm);
  };
  auto otherCard = [](Chassis& c) {
    c.cards->cardStatus("Linecard2")->stateIs(Hardware::Card::cardStateBooting);
  };
  Case const cases[] = {
      {"one reactor off, its card fails, then an alarm",
       line1Off,
       [](Chassis& c) {
         c.cards->cardStatus("Linecard1")->stateIs(Hardware::Card::cardStateFailed);
       },
       line1On,
       alarm,
       {2, 5},
       true},
      {"one reactor off, its card turns fabric, then another card's event",
       line1Off,
       [](Chassis& c) {
         auto card = c.cards->cardStatus("Linecard1");
         card->cardTypeIs(Hardware::Card::cardTypeFabric);
         card->stateIs(Hardware::Card::cardStateUpgrading);
       },
       line1On,
       otherCard,
       {3, 4},
       true},
      {"the machine off, a card fails, one is replaced, one added",
       machineOff,
       [](Chassis& c) {
         c.cards->cardStatus("Linecard2")->stateIs(Hardware::Card::cardStateFailed);
         c.cards->cardStatusIs(newCard("Fabric1", 3, 2));
         c.cards->cardStatusIs(newCard("Fabric2", 4, 2));
       },
       machineOn,
       [](Chassis& c) { c.sm->doCalculateStatus(); },
       {2, 3},
       false},
      {"the machine off, a card removed",
       machineOff,
       [](Chassis& c) {
         c.cards->cardStatus("Linecard1")->stateIs(Hardware::Card::cardStateFailed);
         c.cards->cardStatusDel("Linecard1");
       },
       machineOn,
       alarm,
       {5, 5},
       false},
      {"the collection's reactor off, a card replaced in place",
       dirOff,
       [](Chassis& c) { c.cards->cardStatusIs(newCard("Linecard1", 2, 1)); },
       dirOn,
       alarm,
       {2, 5},
       false},
      {"the collection's reactor off while a recomputation runs",
       dirOff,
       [](Chassis& c) {
         c.sm->doCalculateStatus();
         EXPECT_FALSE(counted(c));
       },
       dirOn,
       otherCard,
       {3, 5},
       true},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    CellIdentity cell(1, "fixed");
    Chassis c;
    c.led("MultiLineCard1");
    c.led("MultiFabricCard1");
    c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
    c.card("Linecard2", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
    c.card("Fabric1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeFabric);
    c.start();
    ASSERT_TRUE(counted(c));
    k.off(c);
    k.changes(c);
    k.on(c);
    k.recompute(c);
    EXPECT_EQ(summariesOf(c), k.expected);
    EXPECT_EQ(summariesOf(c), fold(c.cards.ptr()));
    EXPECT_EQ(counted(c), k.countedAfter);
  }
}

// A card reactor re-pointed directly to a card the platform does not hold hears that card,
// not the platform's: the counts are forgotten, and the recomputations that follow, also
// after the stray card changes, walk the platform's cards.
TEST(CardSummary, AReactorRepointedToACardThePlatformDoesNotHoldIsNotCounted) {
  CellIdentity cell(1, "fixed");
  Chassis c;
  c.led("MultiLineCard1");
  c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.card("Linecard2", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
  c.start();
  ASSERT_TRUE(counted(c));
  Qor::Ptr<CardStatus> stray = newCard("Linecard1", 5, 1);
  c.sm->cardStatusIs(stray);
  ASSERT_EQ(c.sm->cardStatus("Linecard1"), stray);
  EXPECT_EQ(summariesOf(c), fold(c.cards.ptr()));
  stray->stateIs(Hardware::Card::cardStateFailed);
  c.sm->doCalculateStatus();
  EXPECT_EQ(summariesOf(c), fold(c.cards.ptr()));
  EXPECT_EQ(summariesOf(c), (Summaries{5, 0}));
  EXPECT_FALSE(counted(c));
}

// A notifiee registered ahead of the state machine's reactor hears a change first; a
// recomputation it sets off must already find the change, so such a card is walked.
TEST(CardSummary, ANotifieeAheadOfTheReactorsFindsTheChangeMade) {
  struct Case {
    char const* name;
    std::function<Qor::Ptr<Qor::NotifieeBase>(Chassis&, std::function<void()>)> watchFirst;
    std::function<void(Chassis&)> change;
    Summaries expected;
  };
  Case const cases[] = {
      {"ahead on the card",
       [](Chassis& c, std::function<void()> f) {
         return watch<CardWatcher>(c.cards->cardStatus("Linecard1"), std::move(f));
       },
       [](Chassis& c) {
         c.cards->cardStatus("Linecard1")->stateIs(Hardware::Card::cardStateFailed);
       },
       {2, 5}},
      {"ahead on the card status, a card replaced in place",
       [](Chassis& c, std::function<void()> f) {
         return watch<CardsWatcher>(c.cards, std::move(f));
       },
       [](Chassis& c) { c.cards->cardStatusIs(newCard("Linecard1", 3, 1)); },
       {3, 5}},
  };
  for (auto const& k : cases) {
    SCOPED_TRACE(k.name);
    CellIdentity cell(1, "fixed");
    Chassis c;
    c.card("Linecard1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeLinecard);
    c.card("Fabric1", Hardware::Card::cardStateOk, Hardware::Card::cardTypeFabric);
    std::optional<Summaries> seen;
    auto watcher = k.watchFirst(c, [&] {
      if (!c.sm || seen) return;
      c.sm->doCalculateStatus();
      seen = summariesOf(c);
    });
    c.start();
    EXPECT_FALSE(counted(c));
    k.change(c);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, k.expected);
    EXPECT_EQ(summariesOf(c), k.expected);
    // Alone again, the reactors are counted from the next recomputation on.
    watcher->isRegisteredNotifieeIs(false);
    c.sm->doCalculateStatus();
    EXPECT_TRUE(counted(c));
  }
}

// Random sequences of card events; after each, and after a recomputation that follows it, the
// summaries, the wrappers and the aggregate LEDs are what a fold over the platform's cards says.
TEST(CardSummary, RandomEventsMatchAFoldOverThePlatform) {
  std::vector<std::string> const names = {"Linecard1", "Linecard2", "Linecard3",
                                          "Fabric1",   "Fabric2",   "Card6"};
  std::uint32_t const states[] = {0, 1, 2, 3, 4, 5, 2,           3,          4,
                                  5, 5, 3, 0, 1, 6, 0xffffffffu, 0x80000000u};
  std::uint32_t const types[] = {1, 2, 1, 2, 0, 3};
  int steps = 0;
  int countedSteps = 0;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    CellIdentity cell(1, "fixed");
    Chassis c;
    for (char const* led : {"MultiLineCard1", "MultiLineCard2", "MultiFabricCard1"}) c.led(led);
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto randomCard = [&](std::string const& name) {
      return newCard(name, states[pick(std::size(states))], types[pick(std::size(types))]);
    };
    auto someName = [&] { return names[pick(names.size())]; };
    for (auto const& n : names)
      if (pick(3)) c.cards->cardStatusIs(randomCard(n));
    c.start();

    Qor::Ptr<Hardware::Card::Status> input = c.cards;  // what the machine watches, or null
    bool machineOn = true;
    bool machineZombie = false;
    // The wrappers start dark and take what the first computation gives, if anything.
    Summaries const first = fold(input.ptr());
    ASSERT_EQ(summariesOf(c), first);
    std::string lineLight = lightOf(first.line) ? lightOf(first.line) : "offLight";
    std::string fabricLight = lightOf(first.fabric) ? lightOf(first.fabric) : "offLight";

    // Switching something off is rarer than switching it back, so that the counts have
    // stretches to serve.
    std::vector<RandomEvent> events = {
        {"state", 6,
         [&] {
           if (auto card = c.cards->cardStatus(someName()))
             card->stateIs(static_cast<CardStateValue>(states[pick(std::size(states))]));
         }},
        {"type", 2,
         [&] {
           if (auto card = c.cards->cardStatus(someName()))
             card->cardTypeIs(static_cast<CardType>(types[pick(std::size(types))]));
         }},
        {"added or replaced by another object", 2,
         [&] { c.cards->cardStatusIs(randomCard(someName())); }},
        {"removed", 1, [&] { c.cards->cardStatusDel(someName()); }},
        {"filed under a second name", 1,
         [&] {
           std::string const other = someName();
           if (auto card = c.cards->cardStatus(someName()))
             if (card->name() != other) c.cards->cardStatusIs(Qor::Name(other), card);
         }},
        machineNotificationOff(c, machineOn),
        machineNotificationOn(c, machineOn, devMultiLineCard | devMultiFabricCard),
        {"one reactor made anew by the factory", 1,
         [&] {
           if (auto card = c.cards->cardStatus(someName())) c.sm->newCardStatus(card);
         }},
        {"input replaced", 1,
         [&] {
           Qor::Ptr<Hardware::Card::Status> fresh = new Hardware::Card::Status("status");
           for (auto const& n : names) {
             auto old = c.cards->cardStatus(n);
             if (old && pick(2)) {
               fresh->cardStatusIs(old);
             } else if (pick(2)) {
               fresh->cardStatusIs(randomCard(n));
             }
           }
           c.cards = fresh;
           input = fresh;
           c.sm->cardStatusDirIs(fresh);
         }},
        {"input removed", 1,
         [&] {
           input = nullptr;
           c.sm->cardStatusDirIs(input);
         }},
        {"input given back", 3,
         [&] {
           if (input) return;
           input = c.cards;
           c.sm->cardStatusDirIs(input);
         }},
        alarmSwitched(c, 2),
    };
    for (auto& e : machineZombieEvents(c, machineZombie, devMultiLineCard | devMultiFabricCard))
      events.push_back(std::move(e));
    auto reactors = [&c]() -> auto const& { return c.sm->cardStatusReactors(); };
    auto named = [&] { return someName(); };
    for (auto& e : unitReactorEvents(reactors, named)) events.push_back(std::move(e));
    // A reactor pointed at a stray object, one step in sixteen, and back the step after, drawn
    // from a stream of their own so that the other events keep their sequence.
    std::mt19937 repointRng(seed);
    auto repointName = [&] { return names[repointRng() % names.size()]; };
    auto unitNamed = [&input](Qor::Name const& name) -> Qor::Ptr<Qor::PtrInterface const> {
      return input ? input->cardStatus(name) : nullptr;
    };
    auto strayNamed = [&](Qor::Name const& name) -> Qor::Ptr<Qor::PtrInterface const> {
      return newCard(name.stringValue(), states[repointRng() % std::size(states)],
                     types[repointRng() % std::size(types)]);
    };
    auto changeUnit = [&](Qor::Name const& name) {
      if (auto card = input ? input->cardStatus(name) : nullptr)
        card->stateIs(
            static_cast<Hardware::Card::CardStateValue>(states[repointRng() % std::size(states)]));
    };
    auto const repoints =
        unitRepointEvents(reactors, repointName, unitNamed, strayNamed, changeUnit);
    bool strayed = false;  // a reactor watches a stray object: it is pointed back next step
    for (int step = 0; step < 250; ++step) {
      RandomEvent const& e = strayed                  ? repoints[1]
                             : repointRng() % 16 == 0 ? repoints[0]
                                                      : pickEvent(events, rng);
      strayed = &e == &repoints[0];
      SCOPED_TRACE(testing::Message() << "step " << step << ": " << e.name);
      {
        Qor::TraceCapture trace("Lumivar");
        e.apply();
        // A recomputation the event set off found what the platform holds after it.
        if (trace.count(kMultiCard) > 0) {
          EXPECT_EQ(summariesOf(c), fold(input.ptr()));
        }
      }
      c.sm->doCalculateStatus();
      Summaries const expected = fold(input.ptr());
      ASSERT_EQ(summariesOf(c), expected);
      if (char const* l = lightOf(expected.line)) lineLight = l;
      if (char const* l = lightOf(expected.fabric)) fabricLight = l;
      EXPECT_EQ(c.sm->multiLineCardLed()->lightSetting(), *paletteValue(lineLight));
      EXPECT_EQ(c.sm->multiFabricCardLed()->lightSetting(), *paletteValue(fabricLight));
      if (machineOn && !machineZombie) {
        EXPECT_TRUE(entryIs(c, "MultiLineCard1", lineLight));
        EXPECT_TRUE(entryIs(c, "MultiLineCard2", lineLight));
        EXPECT_TRUE(entryIs(c, "MultiFabricCard1", fabricLight));
      }
      ++steps;
      if (input && counted(c)) ++countedSteps;
    }
  }
  // The counts served a good share of the recomputations, so the equality above is theirs too.
  EXPECT_GT(countedSteps, steps / 10) << countedSteps << " of " << steps;
}

}  // namespace
}  // namespace Lumivar::Test
