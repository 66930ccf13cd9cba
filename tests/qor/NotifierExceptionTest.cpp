/*
 * Registers three notifiees on one notifier, makes the middle one throw from its handler, and
 * checks that the exception reaches the mutator's caller with the new value stored and the
 * notifiee after the thrower still called. The thrower is then deregistered and the value changed
 * again, to show that the list of notifiees still works.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/qor/Declare.h"

namespace {

class Gauge : public Qor::Entity {
 public:
#define GAUGE_ATTRS(A, R, V) A(level, Level, int, 0, 1)
  QOR_NOTIFYING(Gauge, Qor::Entity, GAUGE_ATTRS)
#undef GAUGE_ATTRS
  using Entity::Entity;
};

struct Listener : Gauge::NotifieeConst {
  bool throws = false;
  int calls = 0;
  void onLevel() override {
    // Counted before the throw, so a failing call still shows in the total.
    ++calls;
    if (throws) throw std::runtime_error("handler failed");
  }
};

TEST(NotifierExceptions, AThrowingHandlerLeavesTheChangeMadeAndTheOthersCalled) {
  Qor::Ptr<Gauge> g = new Gauge("g");
  Qor::Ptr<Listener> first = new Listener, failing = new Listener, last = new Listener;
  failing->throws = true;
  for (auto* l : {first.ptr(), failing.ptr(), last.ptr()}) {
    l->notifierIs(g);
    l->isRegisteredNotifieeIs(true);
  }
  EXPECT_THROW(g->levelIs(3), std::runtime_error);
  EXPECT_EQ(g->level(), 3) << "the mutator completed its change before notifying";
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(failing->calls, 1);
  EXPECT_EQ(last->calls, 1);

  // Delivery bookkeeping is intact: deregistration and later changes behave normally.
  failing->isRegisteredNotifieeIs(false);
  EXPECT_EQ(g->notifieeCount(), 2u);
  g->levelIs(4);
  EXPECT_EQ(first->calls, 2);
  EXPECT_EQ(last->calls, 2);
}

}  // namespace
