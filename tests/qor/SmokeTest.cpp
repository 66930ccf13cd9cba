/*
 * Declares a small entity with attributes and registers a notifiee on it, then checks that setting
 * an attribute to the value it already holds sends no second notification.
 */
#include <gtest/gtest.h>

#include "platform/qor/Declare.h"
#include "platform/qor/Trace.h"

namespace {
class Widget : public Qor::Entity {
 public:
#define WIDGET_ATTRS(A, R, V)        \
  A(level, Level, int, 0, 1)         \
  A(label, Label, Qor::String8, "", 2) \
  V(entry, Entry, Qor::String8, int, 3)
  QOR_NOTIFYING(Widget, Qor::Entity, WIDGET_ATTRS)
#undef WIDGET_ATTRS
  using Entity::Entity;
};

struct Counter : Widget::NotifieeConst {
  int level = 0, entry = 0;
  void onLevel() override { ++level; }
  void onEntry(Qor::String8) override { ++entry; }
};
}  // namespace

TEST(Smoke, NotifiesOnlyOnChange) {
  Qor::Ptr<Widget> w = new Widget("w");
  Qor::Ptr<Counter> c = new Counter;
  c->notifierIs(w);
  c->isRegisteredNotifieeIs(true);
  // The second call of each pair repeats the stored value, so each counter stops at 1.
  w->levelIs(1);
  w->levelIs(1);
  w->entryIs("a", 1);
  w->entryIs("a", 1);
  EXPECT_EQ(c->level, 1);
  EXPECT_EQ(c->entry, 1);
}
