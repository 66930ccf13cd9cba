// The entity tree: paths, intermediate directories, lookup and narrowing, replacement, errors.
#include <gtest/gtest.h>

#include "platform/kelm/EntityManager.h"
#include "platform/model/Model.h"
#include "platform/qor/Exception.h"

namespace {

// Checks a tree of entities addressed by slash-separated paths: placing an entity creates the
// directories above it, lookup walks down to it, and deleting or replacing it clears its parent
// link. Each test starts from a new manager in which SetUp has placed two entities, led/config and
// a status directory five levels deep. The fixture keeps its own pointers to both, so tests can
// compare identity and still inspect an entity after it has left the tree. Lookups and deletions
// answer a bad path with null, while bad placements raise a Qor::RangeException, whose text the
// raised helper returns.
class EntityManagerTest : public ::testing::Test {
 protected:
  Qor::Ptr<Kelm::EntityManager> em = new Kelm::EntityManager;
  Qor::Ptr<Led::Config> ledConfig = new Led::Config("config");
  Qor::Ptr<Hardware::Phy::StatusPtrDir> phyDir = new Hardware::Phy::StatusPtrDir("all");

  void SetUp() override {
    em->entityIs("led/config", ledConfig);
    em->entityIs("hardware/phy/status/generic/all", phyDir);
  }

  // The text of the exception `f` raises, or "" when it raises none.
  template <class F>
  static std::string raised(F f) {
    // An exception of another type is not caught here and fails the test, so it cannot pass for
    // "raised nothing".
    try {
      f();
    } catch (Qor::RangeException const& e) {
      return e.text().stringValue();
    }
    return "";
  }
};

TEST_F(EntityManagerTest, ValidPaths) {
  struct Case {
    char const* path;
    bool valid;
  };
  // Every segment must be non-empty, which rules out the empty path, a leading or trailing slash
  // and a doubled one.
  Case const cases[] = {
      {"led", true},   {"led/config", true},   {"hardware/phy/status/generic/all", true},
      {"", false},     {"/", false},           {"/led", false},
      {"led/", false}, {"led//config", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Kelm::EntityManager::isValidPath(c.path), c.valid);
  }
}

TEST_F(EntityManagerTest, PlacingCreatesTheDirectoriesOnTheWay) {
  auto generic = Qor::ptrCast<Qor::Dir>(em->getEntity("hardware/phy/status/generic"));
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(generic->name(), "generic");
  EXPECT_EQ(phyDir->parent(), generic.ptr());
  EXPECT_EQ(generic->entity("all"), phyDir);
  // None of these was placed explicitly; they exist because SetUp placed entities below them.
  for (char const* dir : {"hardware", "hardware/phy", "hardware/phy/status", "led"}) {
    SCOPED_TRACE(dir);
    EXPECT_NE(Qor::ptrCast<Qor::Dir>(em->getEntity(dir)), nullptr);
  }
  EXPECT_EQ(em->root()->entity("hardware"), em->getEntity("hardware"));
  EXPECT_EQ(ledConfig->parent(), em->getEntity("led").ptr());
}

TEST_F(EntityManagerTest, LookupReturnsTheEntityOrNull) {
  struct Case {
    char const* path;
    Qor::Entity const* want;
  };
  // A malformed path gives null just like a missing one, so a caller of getEntity cannot tell the
  // two apart by the result.
  Case const cases[] = {
      {"led/config", ledConfig.ptr()}, {"hardware/phy/status/generic/all", phyDir.ptr()},
      {"led/missing", nullptr},        {"environment/power/status", nullptr},
      {"led/config/beyond", nullptr},  // led/config is not a directory
      {"led//config", nullptr},        {"", nullptr},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(em->getEntity(c.path).ptr(), c.want);
  }
}

// ptrCast looks at the actual type of the entity and gives null when it does not fit, so a caller
// must test the result before using it.
TEST_F(EntityManagerTest, NarrowingToTheExpectedType) {
  auto entity = em->getEntity("led/config");
  EXPECT_EQ(Qor::ptrCast<Led::Config>(entity), ledConfig);
  EXPECT_EQ(Qor::ptrCast<Led::Set>(entity), nullptr);
  EXPECT_EQ(Qor::ptrCast<Qor::Dir>(entity), nullptr);
  EXPECT_NE(Qor::ptrCast<Qor::Dir>(em->getEntity("led")), nullptr);
  // The target type may add const; the result still points to the same object.
  EXPECT_EQ(Qor::ptrCast<Hardware::Phy::StatusPtrDir const>(
                em->getEntity("hardware/phy/status/generic/all")),
            phyDir);
}

TEST_F(EntityManagerTest, PlacingAgainReplacesAndUnlinks) {
  Qor::Ptr<Led::Config> second = new Led::Config("config");
  em->entityIs("led/config", second);
  EXPECT_EQ(em->getEntity("led/config"), second);
  // The replaced entity is still alive through the fixture's pointer, so its parent link can be
  // read and must have been cleared.
  EXPECT_EQ(ledConfig->parent(), nullptr);
  EXPECT_EQ(second->parent(), em->getEntity("led").ptr());
}

TEST_F(EntityManagerTest, DeletingReturnsTheEntityAndKeepsTheDirectories) {
  EXPECT_EQ(em->entityDel("hardware/phy/status/generic/all"), phyDir);
  EXPECT_EQ(phyDir->parent(), nullptr);
  EXPECT_EQ(em->getEntity("hardware/phy/status/generic/all"), nullptr);
  // Directories created on the way stay behind even when their last entry is gone.
  EXPECT_NE(em->getEntity("hardware/phy/status/generic"), nullptr);
  // Deleting what is no longer there, or was never there, returns null and does not raise.
  EXPECT_EQ(em->entityDel("hardware/phy/status/generic/all"), nullptr);
  EXPECT_EQ(em->entityDel("no/such/path"), nullptr);
  // Removing a directory takes its whole subtree out of reach: led/config can no longer be found,
  // although the fixture still holds the entity.
  EXPECT_NE(em->entityDel("led"), nullptr);
  EXPECT_EQ(em->getEntity("led/config"), nullptr);
}

TEST_F(EntityManagerTest, BadPlacementsRaiseAndChangeNothing) {
  struct Case {
    char const* name;
    char const* path;
    Qor::Ptr<Qor::Entity> entity;
    char const* text;
  };
  // The third case has a valid path whose directories do not exist yet, and the last one has to
  // pass through led/config, which is no directory.
  Case const cases[] = {
      {"malformed path", "new//x", new Qor::Entity("x"), "\"new//x\" is not a valid entity path"},
      {"null entity", "new/x", nullptr,
       "null entity parameter to Kelm::EntityManager::entityIs for \"new/x\" not allowed"},
      {"name differs from the path", "new/dir/status", new Qor::Entity("other"),
       "the entity named \"other\" cannot be placed at \"new/dir/status\": its name must be "
       "\"status\""},
      {"through an entity that is not a directory", "led/config/x", new Qor::Entity("x"),
       "cannot place an entity at \"led/config/x\": \"led/config\" holds a Led::Config, not a "
       "directory"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raised([&] { em->entityIs(c.path, c.entity); }), c.text);
    // The checks must come before any directory is created. For "new/dir/status" with a wrongly
    // named entity, creating first would leave "new" and "new/dir" behind.
    EXPECT_EQ(em->getEntity("new"), nullptr);
    EXPECT_EQ(em->getEntity("led/config"), ledConfig);
  }
}

}  // namespace
