// Counting notifiees, and checks that an attribute or a keyed collection notifies exactly once
// per real change and not at all for a write that changes nothing.
//
//   struct FanCounter : NotifyCheck::Log<Environment::Cooling::FanStatus::NotifieeConst> {
//     NOTIFY_COUNT_A(HwStatus)
//   };
//   NotifyCheck::checkValue<FanCounter>(fan, NOTIFY_GET(hwStatus), NOTIFY_SET(hwStatus),
//                                       Environment::Cooling::hwStatusOk, "HwStatus");
//
// A Log records each handler call as "Handler" or "Handler(key)", so a check compares the
// whole list of calls: the right handler, the right key, nothing else.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/qor/Ptr.h"

namespace NotifyCheck {

using Calls = std::vector<std::string>;

template <class Base>
struct Log : Base {
  Calls calls;
  void hit(char const* handler) { calls.emplace_back(handler); }
  template <class K>
  void hit(char const* handler, K const& key) {
    std::ostringstream os;
    os << handler << '(' << key << ')';
    calls.push_back(os.str());
  }
};

#define NOTIFY_COUNT_A(Cap) \
  void on##Cap() override { this->hit(#Cap); }
#define NOTIFY_COUNT_R(Cap, K)                           \
  void on##Cap(K key) override { this->hit(#Cap, key); } \
  void on##Cap##qorImmediate() override { this->hit(#Cap "qorImmediate"); }

#define NOTIFY_GET(attr) [](auto const& o) { return o.attr(); }
#define NOTIFY_SET(attr) [](auto& o, auto const& v) { o.attr##Is(v); }

template <class Counter, class T>
Qor::Ptr<Counter> listen(Qor::Ptr<T> const& notifier) {
  Qor::Ptr<Counter> c = new Counter;
  c->notifierIs(notifier);
  c->isRegisteredNotifieeIs(true);
  return c;
}

template <class K>
std::string call(char const* handler, K const& key) {
  std::ostringstream os;
  os << handler << '(' << key << ')';
  return os.str();
}

// A value or reference attribute, from its initial value to `other` and back.
template <class Counter, class T, class Get, class Set, class V>
void checkValue(Qor::Ptr<T> obj, Get get, Set set, V const& other, char const* handler) {
  auto c = listen<Counter>(obj);
  auto const initial = get(*obj);
  ASSERT_FALSE(initial == other) << "the case must change the value";
  set(*obj, initial);
  EXPECT_EQ(c->calls, Calls{}) << "a write of the initial value";
  set(*obj, other);
  EXPECT_EQ(c->calls, Calls{handler}) << "a change";
  EXPECT_TRUE(get(*obj) == other);
  set(*obj, other);
  EXPECT_EQ(c->calls, Calls{handler}) << "a write of the same value";
  set(*obj, initial);
  EXPECT_EQ(c->calls, Calls({handler, handler})) << "a change back";
  EXPECT_TRUE(get(*obj) == initial);
}

// The operations of one collection of references, named by the attribute.
#define NOTIFY_REF_OPS(attr)                                                                    \
  [](auto& o, auto const& k, auto const& e) { o.attr##Is(k, e); },                              \
      [](auto& o, auto const& e) { o.attr##Is(e); },                                            \
      [](auto& o, auto const& k) { return o.attr##Del(k); }, [](auto& o) { o.attr##DelAll(); }, \
      [](auto const& o, auto const& k) { return o.attr(k); },                                   \
      [](auto const& o) { return o.attr##Count(); }

// A collection of references keyed by K. `make(key)` builds an element with that key;
// `touch(element)` changes an attribute of an element, which must not notify the collection.
template <class Counter, class T, class K, class Make, class Touch, class Is, class IsElem,
          class Del, class DelAll, class Get, class Count>
void checkRefCollection(Qor::Ptr<T> obj, K const& key, K const& otherKey, Make make, Touch touch,
                        Is is, IsElem isElem, Del del, DelAll delAll, Get get, Count count,
                        char const* handler) {
  auto c = listen<Counter>(obj);
  auto const a = make(key);
  auto const b = make(key);
  auto const other = make(otherKey);
  std::string const h = call(handler, key);
  std::string const hOther = call(handler, otherKey);
  std::string const hAll = std::string(handler) + "qorImmediate";

  is(*obj, key, a);
  EXPECT_EQ(c->calls, Calls{h}) << "insert";
  EXPECT_EQ(get(*obj, key), a);
  is(*obj, key, a);
  EXPECT_EQ(c->calls, Calls{h}) << "replace with the same element";
  is(*obj, key, b);
  EXPECT_EQ(c->calls, Calls({h, h})) << "replace with another element";
  EXPECT_EQ(get(*obj, key), b);
  is(*obj, key, nullptr);
  EXPECT_EQ(c->calls, Calls({h, h, h})) << "replace with an empty entry";
  is(*obj, key, nullptr);
  EXPECT_EQ(c->calls, Calls({h, h, h})) << "replace an empty entry with an empty one";
  EXPECT_EQ(count(*obj), 1u);
  isElem(*obj, other);
  EXPECT_EQ(c->calls, Calls({h, h, h, hOther})) << "insert keyed by the element";
  touch(*other);
  EXPECT_EQ(c->calls.size(), 4u) << "a change of an element notifies only the element";
  EXPECT_EQ(del(*obj, key), nullptr) << "the deleted entry was empty";
  EXPECT_EQ(c->calls, Calls({h, h, h, hOther, h})) << "delete";
  EXPECT_EQ(del(*obj, key), nullptr);
  EXPECT_EQ(c->calls.size(), 5u) << "delete of a missing key";
  is(*obj, key, a);
  c->calls.clear();
  EXPECT_EQ(del(*obj, otherKey), other) << "delete returns the element";
  EXPECT_EQ(c->calls, Calls{hOther});
  delAll(*obj);
  EXPECT_EQ(c->calls, Calls({hOther, hAll})) << "delete all";
  EXPECT_EQ(count(*obj), 0u);
  delAll(*obj);
  EXPECT_EQ(c->calls.size(), 2u) << "delete all of an empty collection";
}

// A collection of values keyed by K, with two different values.
template <class Counter, class T, class K, class V, class Is, class Del, class DelAll, class Get>
void checkValueCollection(Qor::Ptr<T> obj, K const& key, K const& otherKey, V const& one,
                          V const& two, Is is, Del del, DelAll delAll, Get get,
                          char const* handler) {
  auto c = listen<Counter>(obj);
  std::string const h = call(handler, key);
  std::string const hOther = call(handler, otherKey);
  std::string const hAll = std::string(handler) + "qorImmediate";

  is(*obj, key, one);
  EXPECT_EQ(c->calls, Calls{h}) << "insert";
  is(*obj, key, one);
  EXPECT_EQ(c->calls, Calls{h}) << "replace with the same value";
  is(*obj, key, two);
  EXPECT_EQ(c->calls, Calls({h, h})) << "replace with another value";
  ASSERT_NE(get(*obj, key), nullptr);
  EXPECT_TRUE(*get(*obj, key) == two);
  is(*obj, otherKey, one);
  EXPECT_EQ(c->calls, Calls({h, h, hOther})) << "insert another key";
  EXPECT_TRUE(del(*obj, key));
  EXPECT_EQ(c->calls, Calls({h, h, hOther, h})) << "delete";
  EXPECT_FALSE(del(*obj, key));
  EXPECT_EQ(c->calls.size(), 4u) << "delete of a missing key";
  EXPECT_EQ(get(*obj, key), nullptr);
  delAll(*obj);
  EXPECT_EQ(c->calls, Calls({h, h, hOther, h, hAll})) << "delete all";
  delAll(*obj);
  EXPECT_EQ(c->calls.size(), 5u) << "delete all of an empty collection";
}

}  // namespace NotifyCheck
