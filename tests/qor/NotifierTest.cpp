// Change notification of a declared notifying type: what notifies, registration, notifiees
// that change the notifier list or the notifier during delivery, and dispatch by identifier.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/qor/Declare.h"

namespace {

using Qor::Name;
using Qor::Ptr;

class Gadget : public Qor::Entity {
 public:
#define GADGET_ATTRS(A, R, V)                      \
  A(level, Level, int, 0, 1)                       \
  A(peer, Peer, Qor::Ptr<Qor::Entity>, nullptr, 2) \
  R(part, Part, Qor::Name, Qor::Entity, name, 3)   \
  V(reading, Reading, Qor::String8, int, 4)
  QOR_NOTIFYING(Gadget, Qor::Entity, GADGET_ATTRS)
#undef GADGET_ATTRS
  using Entity::Entity;
};

class SuperGadget : public Gadget {
 public:
#define SUPER_GADGET_ATTRS(A, R, V) A(mode, Mode, int, 0, 10)
  QOR_NOTIFYING(SuperGadget, Gadget, SUPER_GADGET_ATTRS)
#undef SUPER_GADGET_ATTRS
  using Gadget::Gadget;
};

// A notifying type beside Gadget, as deep as it: their notifiee classes have the same level.
class Widget : public Qor::Entity {
 public:
#define WIDGET_ATTRS(A, R, V) A(size, Size, int, 0, 1)
  QOR_NOTIFYING(Widget, Qor::Entity, WIDGET_ATTRS)
#undef WIDGET_ATTRS
  using Entity::Entity;
};

using Log = std::vector<std::string>;

// Writes "<name>:<event>" to a shared log for every handler; `react` runs once, inside the
// first onLevel, to play a hostile notifiee.
template <class Base>
class Recorder : public Base {
 public:
  Recorder(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

  void onLevel() override {
    record("level=" + std::to_string(this->notifierBase()
                                         ? static_cast<Gadget const*>(this->notifierBase())->level()
                                         : -1));
    if (auto r = std::exchange(react, nullptr)) r();  // may destroy this notifiee
  }
  void onPeer() override { record("peer"); }
  void onPart(Name key) override { record("part " + key.stringValue()); }
  void onPartqorImmediate() override { record("part*"); }
  void onReading(Qor::String8 key) override { record("reading " + key.stringValue()); }
  void onReadingqorImmediate() override { record("reading*"); }

  std::function<void()> react;

 protected:
  void record(std::string const& what) { log_->push_back(name_ + ":" + what); }

 private:
  std::string name_;
  Log* log_;
};

using BaseRecorder = Recorder<Gadget::NotifieeConst>;

class SuperRecorder : public Recorder<SuperGadget::NotifieeConst> {
 public:
  using Recorder::Recorder;
  void onMode() override { record("mode"); }
};

template <class R, class N>
Ptr<R> registered(std::string name, Log* log, Ptr<N> const& notifier) {
  Ptr<R> r = new R(std::move(name), log);
  r->notifierIs(notifier);
  r->isRegisteredNotifieeIs(true);
  return r;
}

TEST(Notification, OnlyRealChangesNotify) {
  Ptr<Qor::Entity> const e1 = new Qor::Entity("p1");
  Ptr<Qor::Entity> const e2 = new Qor::Entity("p2");
  struct Case {
    char const* name;
    std::function<void(SuperGadget&)> change;
    Log expected;
  };
  Case const cases[] = {
      {"value changes", [](auto& g) { g.levelIs(2); }, {"r:level=2"}},
      {"same value", [](auto& g) { g.levelIs(1); }, {}},
      {"derived type's value", [](auto& g) { g.modeIs(3); }, {"r:mode"}},
      {"derived type's value, same", [](auto& g) { g.modeIs(0); }, {}},
      {"reference to another object", [&](auto& g) { g.peerIs(e2); }, {"r:peer"}},
      {"same reference", [&](auto& g) { g.peerIs(e1); }, {}},
      {"reference to a look-alike", [](auto& g) { g.peerIs(new Qor::Entity("p1")); }, {"r:peer"}},
      {"reference cleared", [](auto& g) { g.peerIs(nullptr); }, {"r:peer"}},
      {"element inserted", [&](auto& g) { g.partIs(e2); }, {"r:part p2"}},
      {"same element again", [&](auto& g) { g.partIs(e1); }, {}},
      {"other element, same key", [&](auto& g) { g.partIs("p1", e2); }, {"r:part p1"}},
      {"element deleted", [&](auto& g) { EXPECT_EQ(g.partDel("p1"), e1); }, {"r:part p1"}},
      {"absent element deleted", [](auto& g) { EXPECT_FALSE(g.partDel("p9")); }, {}},
      {"elements deleted all at once", [](auto& g) { g.partDelAll(); }, {"r:part*"}},
      {"empty collection emptied",
       [](auto& g) {
         g.partDel("p1");
         g.partDelAll();
       },
       {"r:part p1"}},
      {"value entry inserted", [](auto& g) { g.readingIs("r2", 5); }, {"r:reading r2"}},
      {"value entry changed", [](auto& g) { g.readingIs("r1", 6); }, {"r:reading r1"}},
      {"value entry unchanged", [](auto& g) { g.readingIs("r1", 5); }, {}},
      {"value entry deleted", [](auto& g) { EXPECT_TRUE(g.readingDel("r1")); }, {"r:reading r1"}},
      {"absent value entry deleted", [](auto& g) { EXPECT_FALSE(g.readingDel("r9")); }, {}},
      {"value entries deleted all at once", [](auto& g) { g.readingDelAll(); }, {"r:reading*"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<SuperGadget> g = new SuperGadget("g");
    g->levelIs(1);
    g->peerIs(e1);
    g->partIs(e1);
    g->readingIs("r1", 5);
    Log log;
    auto r = registered<SuperRecorder>("r", &log, g);
    c.change(*g);
    EXPECT_EQ(log, c.expected);
  }
}

TEST(Notification, Registration) {
  Log log;
  Ptr<Gadget> g = new Gadget("g");
  Ptr<Gadget> other = new Gadget("other");
  Ptr<BaseRecorder> r = new BaseRecorder("r", &log);

  r->notifierIs(g);
  g->levelIs(1);
  EXPECT_TRUE(log.empty()) << "bound but not registered";

  r->isRegisteredNotifieeIs(true);
  r->isRegisteredNotifieeIs(true);
  g->levelIs(2);
  EXPECT_EQ(log, Log{"r:level=2"}) << "registering twice still calls once";

  r->hasNotificationActiveIs(false);
  g->levelIs(3);
  r->hasNotificationActiveIs(true);
  g->levelIs(4);
  EXPECT_EQ(log, (Log{"r:level=2", "r:level=4"})) << "inactive notifiees hear nothing";

  r->notifierIs(other);  // the registration moves along
  g->levelIs(5);
  other->levelIs(6);
  EXPECT_EQ(log.back(), "r:level=6");
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(g->notifieeCount(), 0u);

  r->isRegisteredNotifieeIs(false);
  other->levelIs(7);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(r->notifier(), other) << "deregistering keeps the binding";

  // Registering before binding takes effect once bound.
  Log later;
  Ptr<BaseRecorder> early = new BaseRecorder("early", &later);
  early->isRegisteredNotifieeIs(true);
  early->notifierIs(g);
  g->levelIs(8);
  EXPECT_EQ(later, Log{"early:level=8"});
}

TEST(Notification, BindingNarrowsToTheNotifierType) {
  Log log;
  Ptr<SuperGadget> super = new SuperGadget("s");
  Ptr<Gadget> plain = new Gadget("g");
  Ptr<Qor::Entity> entity = new Qor::Entity("e");

  Ptr<BaseRecorder> base = new BaseRecorder("base", &log);
  base->notifierIs(super);  // a derived notifier is one of the base type
  EXPECT_EQ(base->notifier(), super);
  base->notifierIs(entity);
  EXPECT_FALSE(base->notifier());

  Ptr<SuperRecorder> derived = new SuperRecorder("derived", &log);
  derived->notifierIs(plain);
  EXPECT_FALSE(derived->notifier());
  derived->isRegisteredNotifieeIs(true);
  plain->levelIs(1);
  EXPECT_TRUE(log.empty());
}

// Bound strongly or weakly to an object of a type beside its own, a notifiee is bound to
// nothing: its level is as deep as that type's, yet it implements none of its handlers.
TEST(Notification, BindingToATypeBesideItsOwnBindsNothing) {
  struct Case {
    char const* what;
    std::function<void(BaseRecorder&, Ptr<Widget> const&)> bind;
  };
  std::vector<Case> const cases = {
      {"notifierIs", [](BaseRecorder& r, Ptr<Widget> const& w) { r.notifierIs(w); }},
      {"notifierWeakIs", [](BaseRecorder& r, Ptr<Widget> const& w) { r.notifierWeakIs(w.ptr()); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    Ptr<Widget> w = new Widget("w");
    Ptr<BaseRecorder> r = new BaseRecorder("r", &log);
    c.bind(*r, w);
    r->isRegisteredNotifieeIs(true);
    w->sizeIs(3);
    EXPECT_EQ(r->notifierBase(), nullptr);
    EXPECT_EQ(w->notifieeCount(), 0u);
    EXPECT_TRUE(log.empty());
  }
}

TEST(Notification, BaseLevelNotifieeGetsOnlyBaseHandlers) {
  Log log;
  Ptr<SuperGadget> g = new SuperGadget("g");
  auto base = registered<BaseRecorder>("base", &log, g);
  auto derived = registered<SuperRecorder>("derived", &log, g);
  g->modeIs(1);
  g->levelIs(1);
  g->partIs(new Qor::Entity("p"));
  EXPECT_EQ(log, (Log{"derived:mode", "base:level=1", "derived:level=1", "base:part p",
                      "derived:part p"}));
}

TEST(Notification, DispatchByAttributeIdentifier) {
  Log const allBase = {"r:level=0", "r:peer", "r:part*", "r:reading*"};
  Log allDerived = allBase;
  allDerived.push_back("r:mode");
  struct Case {
    Qor::AttributeId id;
    Log derived;  // what a notifiee of the derived type hears
    Log base;     // what a notifiee of the base type hears
  };
  Case const cases[] = {
      {1, {"r:level=0"}, {"r:level=0"}},
      {2, {"r:peer"}, {"r:peer"}},
      {3, {"r:part*"}, {"r:part*"}},
      {4, {"r:reading*"}, {"r:reading*"}},
      {10, {"r:mode"}, {}},
      {Qor::kAllAttributes, allDerived, allBase},
      {Qor::kAllAttributesImmediate, allDerived, allBase},
      {99, {}, {}},
      {0, {}, {}},
  };
  Ptr<SuperGadget> g = new SuperGadget("g");
  for (auto const& c : cases) {
    SCOPED_TRACE("identifier " + std::to_string(c.id));
    Log derivedLog, baseLog;
    Ptr<SuperRecorder> derived = new SuperRecorder("r", &derivedLog);
    Ptr<BaseRecorder> base = new BaseRecorder("r", &baseLog);
    derived->notifierIs(g);
    base->notifierIs(g);
    derived->onAttribute(c.id);
    base->onAttribute(c.id);
    EXPECT_EQ(derivedLog, c.derived);
    EXPECT_EQ(baseLog, c.base);
  }
}

// Three notifiees a, b, c registered in that order; b plays one hostile part inside its first
// onLevel. Two changes follow: the one during which b acts, and the next one.
struct Hostile {
  Log log;
  Ptr<Gadget> g = new Gadget("g");
  Ptr<BaseRecorder> a = registered<BaseRecorder>("a", &log, g);
  Ptr<BaseRecorder> b = registered<BaseRecorder>("b", &log, g);
  Ptr<BaseRecorder> c = registered<BaseRecorder>("c", &log, g);
  Ptr<BaseRecorder> d = new BaseRecorder("d", &log);  // bound, not registered
  Hostile() { d->notifierIs(g); }
};

TEST(Notification, HostileNotifiees) {
  struct Case {
    char const* name;
    std::function<void(Hostile&)> act;
    Log during;  // the change to 1
    Log next;    // the change to 2
  };
  Case const cases[] = {
      {"none",
       [](Hostile&) {},
       {"a:level=1", "b:level=1", "c:level=1"},
       {"a:level=2", "b:level=2", "c:level=2"}},
      {"deregisters itself",
       [](Hostile& h) { h.b->isRegisteredNotifieeIs(false); },
       {"a:level=1", "b:level=1", "c:level=1"},
       {"a:level=2", "c:level=2"}},
      {"deregisters one already called",
       [](Hostile& h) { h.a->isRegisteredNotifieeIs(false); },
       {"a:level=1", "b:level=1", "c:level=1"},
       {"b:level=2", "c:level=2"}},
      {"deregisters one not yet called",
       [](Hostile& h) { h.c->isRegisteredNotifieeIs(false); },
       {"a:level=1", "b:level=1"},
       {"a:level=2", "b:level=2"}},
      {"unbinds one not yet called",
       [](Hostile& h) { h.c->notifierIs(nullptr); },
       {"a:level=1", "b:level=1"},
       {"a:level=2", "b:level=2"}},
      {"switches one off",
       [](Hostile& h) { h.c->hasNotificationActiveIs(false); },
       {"a:level=1", "b:level=1"},
       {"a:level=2", "b:level=2"}},
      {"destroys one not yet called",
       [](Hostile& h) { h.c = nullptr; },
       {"a:level=1", "b:level=1"},
       {"a:level=2", "b:level=2"}},
      {"destroys itself",
       [](Hostile& h) { h.b = nullptr; },
       {"a:level=1", "b:level=1", "c:level=1"},
       {"a:level=2", "c:level=2"}},
      {"registers a new one",
       [](Hostile& h) { h.d->isRegisteredNotifieeIs(true); },
       {"a:level=1", "b:level=1", "c:level=1"},
       {"a:level=2", "b:level=2", "c:level=2", "d:level=2"}},
      {"registers a new one and deregisters itself",
       [](Hostile& h) {
         h.d->isRegisteredNotifieeIs(true);
         h.b->isRegisteredNotifieeIs(false);
       },
       {"a:level=1", "b:level=1", "c:level=1"},
       {"a:level=2", "c:level=2", "d:level=2"}},
      {"deregisters everyone, registers a new one",
       [](Hostile& h) {
         for (auto* r : {&h.a, &h.b, &h.c}) (*r)->isRegisteredNotifieeIs(false);
         h.d->isRegisteredNotifieeIs(true);
       },
       {"a:level=1", "b:level=1"},
       {"d:level=2"}},
      // The nested change is delivered to everyone before c hears of the first one, and c
      // then sees the current value; each notifiee hears each change once.
      {"changes the notifier",
       [](Hostile& h) { h.g->levelIs(10); },
       {"a:level=1", "b:level=1", "a:level=10", "b:level=10", "c:level=10", "c:level=10"},
       {"a:level=2", "b:level=2", "c:level=2"}},
      {"writes the notifier's current value",
       [](Hostile& h) { h.g->levelIs(1); },
       {"a:level=1", "b:level=1", "c:level=1"},
       {"a:level=2", "b:level=2", "c:level=2"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Hostile h;
    h.b->react = [&h, act = c.act] { act(h); };
    h.g->levelIs(1);
    EXPECT_EQ(h.log, c.during);
    h.log.clear();
    h.g->levelIs(2);
    EXPECT_EQ(h.log, c.next);
  }
}

TEST(Notification, NotifierDroppedDuringDelivery) {
  // Weakly bound notifiees (as when the notifier owns them): the test's pointer is the only
  // reference, and b drops it. Delivery finishes; then the notifier is gone and nobody is
  // left bound to it.
  Log log;
  Ptr<Gadget> g = new Gadget("g");
  std::vector<Ptr<BaseRecorder>> rs;
  for (char const* n : {"a", "b", "c"}) {
    rs.push_back(new BaseRecorder(n, &log));
    rs.back()->notifierWeakIs(g.ptr());
    rs.back()->isRegisteredNotifieeIs(true);
  }
  EXPECT_EQ(g->references(), 1u);
  rs[1]->react = [&g] { g = nullptr; };
  g->levelIs(1);
  EXPECT_FALSE(g);
  EXPECT_EQ(log, (Log{"a:level=1", "b:level=1", "c:level=1"}));
  for (auto const& r : rs) EXPECT_EQ(r->notifierBase(), nullptr);

  // Strongly bound: b unbinds everyone and drops the last outside reference.
  log.clear();
  g = new Gadget("g2");
  rs.clear();
  for (char const* n : {"a", "b", "c"}) rs.push_back(registered<BaseRecorder>(n, &log, g));
  rs[1]->react = [&] {
    for (auto const& r : rs) r->notifierIs(nullptr);
    g = nullptr;
  };
  g->levelIs(1);
  EXPECT_FALSE(g);
  EXPECT_EQ(log, (Log{"a:level=1", "b:level=1"}));
  for (auto const& r : rs) EXPECT_EQ(r->notifierBase(), nullptr);
}

TEST(Notification, NotifieeOfADestroyedNotifier) {
  Log log;
  Ptr<BaseRecorder> r = new BaseRecorder("r", &log);
  {
    Ptr<Gadget> g = new Gadget("g");
    r->notifierWeakIs(g.ptr());
    r->isRegisteredNotifieeIs(true);
  }
  EXPECT_EQ(r->notifierBase(), nullptr);
  EXPECT_TRUE(r->isRegisteredNotifiee());
  // The registration wish carries over to the next notifier.
  Ptr<Gadget> next = new Gadget("next");
  r->notifierIs(next);
  next->levelIs(1);
  EXPECT_EQ(log, Log{"r:level=1"});
}

TEST(Notification, NotifieeKeepsItsNotifierAlive) {
  Log log;
  Ptr<BaseRecorder> r = new BaseRecorder("r", &log);
  Gadget* raw;
  {
    Ptr<Gadget> g = new Gadget("g");
    raw = g.ptr();
    r->notifierIs(g);
  }
  EXPECT_EQ(raw->references(), 1u);
  EXPECT_EQ(r->notifier().ptr(), raw);
  r->notifierIs(nullptr);  // lets it go
  EXPECT_FALSE(r->notifier());
}

// A notifiee made in a library built with hidden visibility carries that library's own copies
// of the notifiee tags; it must hear its notifier all the same, and no more than its level.
class OtherModuleRecorder : public BaseRecorder {
 public:
  static constexpr Qor::NotifieeTag baseCopy{0};
  static constexpr Qor::NotifieeTag entityCopy = Qor::NotifieeTag::under(baseCopy);
  static constexpr Qor::NotifieeTag gadgetCopy = Qor::NotifieeTag::under(entityCopy);
  OtherModuleRecorder(std::string name, Log* log) : BaseRecorder(std::move(name), log) {
    notifieeLevelIs(gadgetCopy);
  }
};

TEST(Notification, NotifieeWithItsOwnCopyOfTheTags) {
  Log log;
  Ptr<SuperGadget> g = new SuperGadget("g");
  auto r = registered<OtherModuleRecorder>("r", &log, g);
  g->levelIs(1);
  g->modeIs(1);
  g->partIs(new Qor::Entity("p"));
  EXPECT_EQ(log, (Log{"r:level=1", "r:part p"}));
}

#ifndef NDEBUG
// A notifier delivers on the thread of its first delivery, the one that owns it; a change made
// on another thread stops a debug build before any notifiee hears it.
TEST(NotificationDeathTest, DeliveryOnAnotherThreadStopsADebugBuild) {
  Log log;
  Ptr<Gadget> g = new Gadget("g");
  auto r = registered<BaseRecorder>("r", &log, g);
  g->levelIs(1);
  EXPECT_DEATH(std::thread([&] { g->levelIs(2); }).join(),
               "notification on a thread other than the one that owns the notifier");
  g->levelIs(3);
  EXPECT_EQ(log, (Log{"r:level=1", "r:level=3"}));
}
#endif

}  // namespace
