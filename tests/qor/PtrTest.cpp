// Qor::Ptr and Qor::PtrInterface: reference counts, destruction at the last reference,
// non-destructing objects, narrowing and constness, and the thread-safe-pointer switch.
#include "platform/qor/Ptr.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

// The cases read counts through pointers that GCC 12 cannot prove non-null at -O3, and it then
// takes the atomic load for a write into an object of size 0.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif

namespace {

// Sets the caller's flag from its destructor, so a test can see the destruction without touching
// the dead object. The flag must outlive the object; with null nothing is reported.
struct Counted : Qor::PtrInterface {
  explicit Counted(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Counted() override {
    if (destroyed_) *destroyed_ = true;
  }
  int value = 0;

 private:
  bool* destroyed_;
};
struct Derived : Counted {
  using Counted::Counted;
};
// Shares nothing but the PtrInterface base with Counted, which makes it the unrelated type for the
// conversion and cast checks.
struct Other : Qor::PtrInterface {};

using Qor::Ptr;

// Constness and conversions are part of the contract: a read-only view never turns writable
// implicitly, and narrowing is explicit.
static_assert(std::is_convertible_v<Ptr<Counted>, Ptr<Counted const>>);
static_assert(!std::is_convertible_v<Ptr<Counted const>, Ptr<Counted>>);
static_assert(std::is_convertible_v<Ptr<Derived>, Ptr<Counted>>);
static_assert(!std::is_convertible_v<Ptr<Counted>, Ptr<Derived>>);
static_assert(!std::is_convertible_v<Ptr<Other>, Ptr<Counted>>);
static_assert(std::is_same_v<decltype(*std::declval<Ptr<Counted const>>()), Counted const&>);

TEST(Ptr, CountsReferencesAndDestroysAtTheLast) {
  struct Case {
    char const* name;
    // Starts from one Ptr `p` holding the object; returns a count observed on the way.
    std::function<unsigned(Ptr<Counted>&)> act;
    // Read while the pointers made by the case are still alive: for "copy", p and the temporary
    // together give 2, and the temporary is gone before the count is checked again.
    unsigned observed;
    bool destroyedAfter;  // otherwise `p` holds the only reference again
  };
  Case const cases[] = {
      {"copy", [](Ptr<Counted>& p) { return Ptr<Counted>(p)->references(); }, 2, false},
      {"read-only view", [](Ptr<Counted>& p) { return Ptr<Counted const>(p)->references(); }, 2,
       false},
      {"view from a derived pointer",
       [](Ptr<Counted>& p) { return Ptr<Counted const>(Qor::ptrCast<Derived>(p))->references(); },
       2, false},
      {"move leaves the source empty",
       [](Ptr<Counted>& p) {
         Ptr<Counted> q = std::move(p);
         EXPECT_FALSE(p);
         // Still 1, because the move hands over p's reference instead of adding one.
         unsigned n = q->references();
         p = std::move(q);
         return n;
       },
       1, false},
      {"self copy-assignment",
       [](Ptr<Counted>& p) {
         Ptr<Counted>& alias = p;
         p = alias;
         return p->references();
       },
       1, false},
      {"self move-assignment",
       [](Ptr<Counted>& p) {
         Ptr<Counted>& alias = p;
         p = std::move(alias);
         return p->references();
       },
       1, false},
      {"assigning its own raw pointer",
       [](Ptr<Counted>& p) {
         // The object has a single reference here. Dropping the old one before taking the new one
         // would pass through 0 and destroy the object being assigned.
         p = p.ptr();
         return p->references();
       },
       1, false},
      {"release keeps the reference",
       [](Ptr<Counted>& p) {
         Counted* raw = p.release();
         unsigned n = raw->references();
         // The order matters: the count goes 1, 2, 1. Calling deleteRef first would take it to 0
         // and destroy the object before p could hold it.
         p = raw;           // takes a second reference
         raw->deleteRef();  // gives back the released one
         return n;
       },
       1, false},
      {"read-only view outlives the writable one",
       [](Ptr<Counted>& p) {
         Ptr<Counted const> c = p;
         // The object now lives through c alone, and c ends when the lambda returns, so the caller
         // finds it destroyed although the observed count was 1.
         p = nullptr;
         return c->references();
       },
       1, true},
      {"reset",
       [](Ptr<Counted>& p) {
         p = nullptr;
         return 0u;
       },
       0, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    bool destroyed = false;
    // Made as a Derived so that the case which narrows with ptrCast gets a real pointer rather
    // than an empty one.
    Ptr<Counted> p = new Derived(&destroyed);
    Counted* raw = p.ptr();
    EXPECT_EQ(c.act(p), c.observed);
    EXPECT_EQ(destroyed, c.destroyedAfter);
    // raw may be dereferenced only on this branch; in the other cases the object is already gone.
    if (!c.destroyedAfter) {
      EXPECT_EQ(p.ptr(), raw);
      EXPECT_EQ(raw->references(), 1u);
      p = nullptr;
      EXPECT_TRUE(destroyed);
    }
  }
}

TEST(Ptr, CopiesAndViewsShareTheCount) {
  Ptr<Counted> p = new Counted;
  Ptr<Counted> q = p;
  Ptr<Counted const> c = q;
  // The temporary Ptr<Derived> ends with this statement, so d holds the only reference afterwards.
  Ptr<Counted> d = Ptr<Derived>(new Derived);
  EXPECT_EQ(p->references(), 3u);
  EXPECT_EQ(d->references(), 1u);
  EXPECT_TRUE(c == p);
  EXPECT_FALSE(d == p);
  EXPECT_TRUE(p == p.ptr());
  EXPECT_FALSE(Ptr<Counted>() == p);
  EXPECT_TRUE(Ptr<Counted>() == nullptr);
}

TEST(Ptr, CopyOfACountedObjectStartsUncounted) {
  Ptr<Counted> p = new Counted;
  p->value = 7;
  // Copies the value but not the count. Had the 1 held by p been copied too, the new Ptr would
  // raise it to 2 and the copy would never reach zero.
  Ptr<Counted> copy = new Counted(*p);
  EXPECT_EQ(copy->value, 7);
  EXPECT_EQ(copy->references(), 1u);
  EXPECT_EQ(p->references(), 1u);
}

TEST(Ptr, NondestructingObjectSurvivesItsLastReference) {
  bool destroyed = false;
  Counted* raw = new Counted(&destroyed);
  // Must be set before the first Ptr takes the object; otherwise the end of that Ptr would destroy
  // it and leave raw dangling.
  raw->isNondestructingIs(true);
  { Ptr<Counted> p = raw; }
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(raw->references(), 0u);
  {
    Ptr<Counted> again = raw;  // can be taken up again
    EXPECT_EQ(again->references(), 1u);
  }
  EXPECT_FALSE(destroyed);
  // Once destructible again it goes with its next last reference.
  raw->isNondestructingIs(false);
  { Ptr<Counted> last = raw; }
  EXPECT_TRUE(destroyed);
}

TEST(Ptr, ZeroReferencesIsCanBeAudited) {
  struct Audited : Qor::PtrInterface {
    explicit Audited(std::vector<int>* log) : log_(log) {}
    ~Audited() override { log_->push_back(2); }
    // Logs first and then passes the call on, since the object, and log_ with it, may not survive
    // the base implementation. The expected log 1, 2 shows this hook running ahead of the
    // destructor.
    void zeroReferencesIs(bool zero) override {
      log_->push_back(1);
      PtrInterface::zeroReferencesIs(zero);
    }
    std::vector<int>* log_;
  };
  std::vector<int> log;
  Ptr<Audited> p = new Audited(&log);
  Ptr<Audited> q = p;
  // Takes the count from 2 to 1, so the hook must stay silent.
  q = nullptr;
  EXPECT_TRUE(log.empty());
  p = nullptr;
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(Ptr, NarrowingCast) {
  Ptr<Counted> base = new Derived;
  Ptr<Counted> plain = new Counted;

  Ptr<Derived> narrowed = Qor::ptrCast<Derived>(base);
  ASSERT_TRUE(narrowed);
  EXPECT_EQ(narrowed.ptr(), base.ptr());
  EXPECT_EQ(base->references(), 2u);

  EXPECT_FALSE(Qor::ptrCast<Derived>(plain));
  EXPECT_EQ(plain->references(), 1u);
  // Casting to an unrelated type compiles and yields an empty pointer, as does a failed narrowing
  // or an empty source.
  EXPECT_FALSE(Qor::ptrCast<Other>(base));
  EXPECT_FALSE(Qor::ptrCast<Derived>(Ptr<Counted>()));

  Ptr<Counted const> view = base;
  Ptr<Derived const> narrowedView = Qor::ptrCast<Derived const>(view);
  EXPECT_EQ(narrowedView.ptr(), base.ptr());
  EXPECT_FALSE(Qor::ptrCast<Derived const>(Ptr<Counted const>(plain)));

  // Shares the object instead of copying it, so the write below is visible through base.
  Ptr<Counted> writable = Qor::constPtrCast(view);
  writable->value = 3;
  EXPECT_EQ(base->value, 3);
}

TEST(Ptr, ThreadSafeSwitchKeepsCountsExact) {
  // Switched on before any thread starts and off again after all have joined, so that the later
  // tests run with the setting off.
  Qor::threadSafePtrIs(true);
  bool destroyed = false;
  {
    Ptr<Counted> shared = new Counted(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Captures shared by reference, so the threads contend for one count: 4 threads times 20000
      // rounds times 2 pointers is 160000 increments and as many decrements. A lost update would
      // leave a final count other than 1.
      threads.emplace_back([&shared] {
        for (int i = 0; i < 20000; ++i) {
          Ptr<Counted> local = shared;
          Ptr<Counted const> view = local;
        }
      });
    }
    // Joining comes before the count is read and before shared leaves its scope, because the
    // threads still use it by reference.
    for (auto& th : threads) th.join();
    EXPECT_EQ(shared->references(), 1u);
  }
  EXPECT_TRUE(destroyed);
  Qor::threadSafePtrIs(false);
  EXPECT_FALSE(Qor::threadSafePtr());
}

#ifndef NDEBUG
// Each statement dies in a child process, so the test itself goes on. The first drops a reference
// that was never taken, from a count of 0; the second deletes an object whose count is 1.
TEST(PtrDeathTest, DebugBuildsAssertOnMisuse) {
  EXPECT_DEATH(
      {
        Counted* c = new Counted;
        c->isNondestructingIs(true);
        c->deleteRef();
      },
      "underflow");
  EXPECT_DEATH(
      {
        Counted* c = new Counted;
        c->newRef();
        delete c;
      },
      "still referenced");
}
#endif

}  // namespace
