// A fan reactor keeps what its fan's last change found (the tray, the fan's entry in it, the
// tray's LED entry, the fan's remembered tray). Over random sequences of fan, tray, LED and set
// changes, what each change leaves is what the handler leaves when it looks everything up again:
// running it afresh for the fan changes nothing, and every tray LED shows its tray's verdict. The
// fans' reactors are made anew, re-pointed, and pointed at strays of their fan's name and at
// other fans on the way.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/policy/chassis/ChassisChecks.h"

namespace Lumivar::Test {
namespace {

using namespace Environment::Cooling;

// Every tray with its fans, and every entry of the set with its setting.
std::map<std::string, std::string> stateOf(Chassis const& c) {
  std::map<std::string, std::string> out;
  for (auto t = c.fanTrayDir->fanTrayMap().begin(); t; ++t) {
    std::string fans;
    for (auto f = t->fanStatusMap().begin(); f; ++f)
      fans += f->fwkKey().stringValue() + (f->value() == c.cooling->fan(f->fwkKey()) ? " " : "* ");
    out["tray " + t->fwkKey().stringValue()] = fans;
  }
  for (auto e = c.system->ledMap().begin(); e; ++e)
    out["led " + e->fwkKey().stringValue()] = paletteName(e->value());
  for (auto e = c.sm->fanToFanTrayEntries().map().begin(); e; ++e)
    out["fan " + e->fwkKey().stringValue()] = e->value().stringValue();
  return out;
}

TEST(FanVisit, RandomEventsMatchALookUpAfresh) {
  std::vector<std::string> const fans = {"Fan1/1", "Fan1/2", "Fan2/1", "Fan2/2", "Fan3/1"};
  std::vector<std::string> const trays = {"FanTray1", "FanTray2", "FanTray3"};
  int const statuses[] = {0, 1, 1, 1, 2, 2, 5};
  int checked = 0;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    Chassis c;
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto someFan = [&] { return fans[pick(fans.size())]; };
    auto someTray = [&] { return trays[pick(trays.size())]; };
    auto someStatus = [&] { return static_cast<HwStatus>(statuses[pick(std::size(statuses))]); };
    for (auto const& t : trays) c.led(t);
    for (auto const& f : fans) c.fan(f, someTray(), someStatus());
    c.start();

    std::string changed;  // the fan whose reactor handled the event, if any
    std::vector<RandomEvent> const events = {
        {"hardware status", 12,
         [&] {
           changed = someFan();
           if (auto f = c.cooling->fan(changed))
             f->hwStatusIs(f->hwStatus() == hwStatusOk ? hwStatusFailed : hwStatusOk);
         }},
        {"tray name", 2,
         [&] {
           if (auto f = c.cooling->fan(someFan())) f->fanTrayNameIs(someTray());
         }},
        {"fan added or replaced by another object", 2,
         [&] {
           Qor::Ptr<FanStatus> f = new FanStatus(someFan());
           f->fanTrayNameIs(someTray());
           f->hwStatusIs(someStatus());
           c.cooling->fanIs(f);
         }},
        {"fan replaced by another object, whose status then changes", 1,
         [&] {
           std::string const name = someFan();
           auto const old = c.cooling->fan(name);
           if (!old) return;
           Qor::Ptr<FanStatus> f = new FanStatus(name);
           f->fanTrayNameIs(old->fanTrayName());
           f->hwStatusIs(old->hwStatus());
           c.cooling->fanIs(f);
           changed = name;
           f->hwStatusIs(f->hwStatus() == hwStatusOk ? hwStatusFailed : hwStatusOk);
         }},
        {"fan removed", 1, [&] { c.cooling->fanDel(someFan()); }},
        {"tray replaced by an empty one", 1, [&] { c.fanTrayDir->newFanTray(someTray()); }},
        {"tray removed", 1, [&] { c.fanTrayDir->fanTrayDel(someTray()); }},
        {"a tray's entry of a fan pointed at another object of that name", 1,
         [&] {
           std::string const name = someFan();
           if (auto t = c.fanTrayDir->fanTray(someTray()); t && t->fanStatus(name))
             t->fanStatusIs(new FanStatus(name));
         }},
        {"cooling status replaced, some fans kept and some made anew", 1,
         [&] {
           Qor::Ptr<Status> fresh = new Status("fresh");
           for (auto const& name : fans) {
             auto const old = c.cooling->fan(name);
             if (old && pick(2)) {
               fresh->fanIs(old);
             } else if (pick(2)) {
               Qor::Ptr<FanStatus> f = new FanStatus(name);
               f->fanTrayNameIs(old ? old->fanTrayName() : Qor::String8(someTray()));
               f->hwStatusIs(someStatus());
               fresh->fanIs(f);
             }
           }
           c.cooling = fresh;
           c.sm->fanStatusDirIs(fresh);
         }},
        {"a fan reactor pointed at a stray fan of its name, whose status changes, and back", 1,
         [&] {
           std::string const name = someFan();
           auto* r = c.sm->fanStatusReactors().find(Qor::Name(name));
           auto const fan = c.cooling->fan(name);
           if (!r || !fan) return;
           Qor::Ptr<FanStatus> stray = new FanStatus(name);
           r->notifierIs(stray);
           changed = name;
           stray->hwStatusIs(stray->hwStatus() == hwStatusOk ? hwStatusFailed : hwStatusOk);
           r->notifierIs(fan);
         }},
        {"a fan reactor pointed at another fan, whose status changes, and back", 2,
         [&] {
           std::string const name = someFan();
           std::string const otherName = someFan();
           auto* r = c.sm->fanStatusReactors().find(Qor::Name(name));
           auto const fan = c.cooling->fan(name);
           auto const other = c.cooling->fan(otherName);
           if (!r || !fan || !other) return;
           Qor::Ptr<PolicyStateMachine::QorFanStatus> keep = r;
           r->notifierIs(other);
           if (pick(2)) {
             changed = otherName;
             other->hwStatusIs(other->hwStatus() == hwStatusOk ? hwStatusFailed : hwStatusOk);
           }
           r->notifierIs(fan);
         }},
        {"a fan's remembered tray written over, with a tray's name or another", 1,
         [&] {
           c.sm->fanToFanTrayIs(Qor::Name(someFan()),
                                Qor::String8(pick(2) ? someTray() : std::string("FanTray9")));
         }},
        {"a fan's remembered tray removed, or removed and remembered anew", 1,
         [&] {
           Qor::Name const name(someFan());
           c.sm->fanToFanTrayDel(name);
           if (pick(2)) c.sm->fanToFanTrayIs(name, Qor::String8(someTray()));
         }},
        {"tray LED removed", 1, [&] { c.ledDel(someTray()); }},
        {"tray LED added", 1, [&] { c.led(someTray()); }},
        {"tray LED written over", 1,
         [&] {
           std::string const t = someTray();
           if (c.system->ledHas(t)) c.system->ledIs(t, portDiagsLight);
         }},
    };
    for (int step = 0; step < 300; ++step) {
      RandomEvent const& e = pickEvent(events, rng);
      SCOPED_TRACE(testing::Message() << "step " << step << ": " << e.name);
      changed.clear();
      e.apply();
      if (changed.empty() || !c.cooling->fan(changed)) continue;
      auto const after = stateOf(c);
      c.sm->handleFanStatus(Qor::Name(changed));  // no visit: every look-up made afresh
      ASSERT_EQ(stateOf(c), after);
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
}

// A fan reactor pointed by hand at another fan's object handles that fan: what its visit kept
// of its own fan's remembered tray is not that fan's, though that collection has not changed.
TEST(FanVisit, AReactorPointedAtAnotherFanRemembersThatFansTray) {
  Chassis c;
  for (char const* t : {"FanTray1", "FanTray2"}) c.led(t);
  c.fan("Fan1/1", "FanTray1", hwStatusOk);
  auto const other = c.fan("Fan2/1", "FanTray2", hwStatusOk);
  c.start();
  // The reactor's visit keeps the fan's entry, at the collection's version as it is now.
  c.fan("Fan1/1", "FanTray1", hwStatusFailed);
  c.sm->fanStatusReactors().find(Qor::Name("Fan1/1"))->notifierIs(other);
  EXPECT_EQ(c.sm->fanToFanTray(Qor::Name("Fan1/1"))->stringValue(), "FanTray1");
  EXPECT_EQ(c.sm->fanToFanTray(Qor::Name("Fan2/1"))->stringValue(), "FanTray2");
}

// A fan whose tray name changed unheard, and whose remembered tray was then written by hand to
// that very name: the visit's tray is the old one, though the remembered value matches the
// fan again. The next change of the fan files it where a look-up afresh would, whether the
// remembered value was written through the state machine's mutator or was already the name.
TEST(FanVisit, ARememberedTrayWrittenByHandIsNoProofOfTheTray) {
  for (bool byHand : {true, false}) {
    SCOPED_TRACE(byHand ? "written by hand" : "not written");
    Chassis c;
    for (char const* t : {"FanTray1", "FanTray2"}) c.led(t);
    c.fan("Fan1/1", "FanTray1", hwStatusOk);
    c.fan("Fan2/1", "FanTray2", hwStatusFailed);
    c.start();
    auto const fan = c.cooling->fan("Fan1/1");
    fan->hwStatusIs(hwStatusFailed);  // the visit now holds FanTray1
    fan->fanTrayNameIs("FanTray2");   // unheard: no handler runs
    if (byHand) c.sm->fanToFanTrayIs(Qor::Name("Fan1/1"), Qor::String8("FanTray2"));
    fan->hwStatusIs(hwStatusOk);
    auto const after = stateOf(c);
    c.sm->handleFanStatus(Qor::Name("Fan1/1"));  // every look-up made afresh
    EXPECT_EQ(stateOf(c), after);
    EXPECT_NE(after.at("tray FanTray2").find("Fan1/1"), std::string::npos)
        << after.at("tray FanTray2");
  }
}

}  // namespace
}  // namespace Lumivar::Test
