// Mount groups: queued mounts, completion on the activity, type checks, misuse, lifetimes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "platform/kelm/EntityManager.h"
#include "platform/model/Model.h"
#include "platform/qor/Activity.h"
#include "platform/qor/Exception.h"
#include "platform/qor/Trace.h"

namespace {

// Follows a mount group from its request to its completion: getMountGroup ties it to a mounter,
// doMount queues requests, doClose ends the list, and the main activity later checks the requests
// and calls the mounter back. Nothing is delivered until a test runs the activity, so tests can
// act between closing and completion. The fixture fills an entity manager with the paths to be
// mounted and drains the shared activity before and after each test. RecordingMounter keeps what
// it is told, and results are also read from the group and from the manager's mount log.
struct Completion {
  Kelm::MountStatus status;
  Kelm::EntityManager* entityManager;
};

// Records each completion, and whether it arrived while the test was inside doClose.
struct RecordingMounter : Kelm::Mounter {
  std::vector<Completion> completions;
  // Set by closedGroup just around its doClose call; a callback that sees it true was made
  // synchronously.
  bool insideClose = false;
  bool completedInsideClose = false;
  void doMountsComplete(Kelm::MountStatus status,
                        Qor::Ptr<Kelm::EntityManager> const& em) override {
    // Stores a bare address for comparison, so a recorded completion does not keep the manager
    // alive.
    completions.push_back({status, em.ptr()});
    if (insideClose) completedInsideClose = true;
  }
};

class MountGroupTest : public ::testing::Test {
 protected:
  Qor::Ptr<Kelm::EntityManager> em = new Kelm::EntityManager;
  RecordingMounter mounter;

  void SetUp() override {
    Qor::Activity::main().runUntilIdle();  // nothing left over from another test
    em->entityIs("led/config", new Led::Config("config"));
    em->entityIs("hardware/led/config", new Hardware::Led::LedSystemConfigDir("config"));
    em->entityIs("interface/config/eth/phy/slice", new Qor::Dir("slice"));
    em->entityIs("interface/config/eth/phy/all", new Interface::AllEthPhyIntfConfigDir("all"));
    em->entityIs("environment/cooling/status", new Environment::Cooling::Status("status"));
    em->entityIs("hardware/cell/1", new Qor::Dir("1"));  // makes hardware/cell a directory
  }
  // Runs before the fixture's members are destroyed, so work still queued for this test finds its
  // manager and mounter alive.
  void TearDown() override { Qor::Activity::main().runUntilIdle(); }

  // Queues the mounts in order and closes the group with the label "test" and no delay. The
  // returned group is still in progress; the caller has to run the activity to complete it.
  Qor::Ptr<Kelm::MountGroup> closedGroup(std::vector<Kelm::Mount> const& mounts) {
    auto group = em->getMountGroup(&mounter);
    for (auto const& m : mounts) group->doMount(m);
    mounter.insideClose = true;
    group->doClose(false, "test", 0.0);
    mounter.insideClose = false;
    return group;
  }
};

// Each path needs an entity of a fitting type from SetUp, because several tests expect the whole
// list to succeed. Keep the two in step when changing either. The order matters too:
// ModesAreRecorded picks entries by index.
std::vector<Kelm::Mount> const agentLike = {
    {"led/config", "Led::Config", "w"},
    {"hardware/led/config", "Hardware::Led::LedSystemConfigDir", "w"},
    {"interface/config/eth/phy/slice", "Qor::Dir", "ri"},
    {"interface/config/eth/phy/all", "Interface::AllEthPhyIntfConfigDir", "r"},
    {"environment/cooling/status", "Environment::Cooling::Status", "r"},
    {"hardware/cell", "Qor::Dir", "r"},
};

TEST_F(MountGroupTest, CompletionArrivesOnTheActivityNotInsideClose) {
  auto group = closedGroup(agentLike);
  EXPECT_TRUE(mounter.completions.empty());
  EXPECT_EQ(group->status(), Kelm::mountInProgress_);
  // A closed group counts as pending with its mounter until its completion has been delivered.
  EXPECT_EQ(mounter.pendingMountGroups(), 1u);

  Qor::Activity::main().runUntilIdle();
  ASSERT_EQ(mounter.completions.size(), 1u);
  EXPECT_FALSE(mounter.completedInsideClose);
  EXPECT_EQ(mounter.completions[0].status, Kelm::mountSuccess_);
  EXPECT_EQ(mounter.completions[0].entityManager, em.ptr());
  EXPECT_EQ(group->status(), Kelm::mountSuccess_);
  EXPECT_TRUE(group->isComplete());
  EXPECT_TRUE(group->errors().empty());
  EXPECT_EQ(mounter.pendingMountGroups(), 0u);
}

TEST_F(MountGroupTest, ModesAreRecorded) {
  auto group = closedGroup(agentLike);
  // The group keeps the requests as given and in their order, even before they are checked.
  EXPECT_EQ(group->mounts(), agentLike);
  Qor::Activity::main().runUntilIdle();

  // The log belongs to the manager, which is new for each test, so it holds exactly the mounts of
  // this one group.
  ASSERT_EQ(em->mountLog().size(), agentLike.size());
  for (std::size_t i = 0; i < agentLike.size(); ++i) {
    SCOPED_TRACE(agentLike[i].path().c_str());
    EXPECT_EQ(em->mountLog()[i].mount, agentLike[i]);
    EXPECT_EQ(em->mountLog()[i].status, Kelm::mountSuccess_);
    EXPECT_EQ(em->mountLog()[i].group, "test");
    EXPECT_EQ(group->results()[i].mount, agentLike[i]);
  }
  EXPECT_EQ(em->mountModeOf("led/config"), "w");
  EXPECT_EQ(em->mountModeOf("interface/config/eth/phy/slice"), "ri");
  EXPECT_EQ(em->mountModeOf("hardware/cell"), "r");
  // An empty mode means that the path has not been mounted.
  EXPECT_EQ(em->mountModeOf("environment/power/status"), "");
  EXPECT_TRUE(agentLike[0].isWritable());
  // Index 2 is the "ri" mount, which does not allow writing any more than "r" does.
  EXPECT_FALSE(agentLike[2].isWritable());
}

TEST_F(MountGroupTest, EachRequestIsChecked) {
  struct Case {
    char const* name;
    Kelm::Mount mount;
    Kelm::MountStatus status;
    char const* error;
  };
  // Each failing row breaks one thing and keeps the rest valid, so its status has one possible
  // cause. A base type is accepted for an entity of a derived type but not the reverse: a plain
  // Qor::Dir does not satisfy a mount that asks for Interface::AllEthPhyIntfConfigDir.
  Case const cases[] = {
      {"exact type", {"led/config", "Led::Config", "w"}, Kelm::mountSuccess_, ""},
      {"a base type", {"led/config", "Qor::Entity", "r"}, Kelm::mountSuccess_, ""},
      {"a directory made on the way", {"hardware/cell", "Qor::Dir", "r"}, Kelm::mountSuccess_, ""},
      {"missing path",
       {"environment/power/status", "Environment::Power::Status", "r"},
       Kelm::mountPathMissing_,
       "no entity at \"environment/power/status\""},
      {"wrong type",
       {"led/config", "Led::Set", "w"},
       Kelm::mountTypeMismatch_,
       "the entity at \"led/config\" is a Led::Config, not a Led::Set"},
      {"a directory is not a directory type of the model",
       {"interface/config/eth/phy/slice", "Interface::AllEthPhyIntfConfigDir", "r"},
       Kelm::mountTypeMismatch_,
       "the entity at \"interface/config/eth/phy/slice\" is a Qor::Dir, not a "
       "Interface::AllEthPhyIntfConfigDir"},
      {"unknown type name",
       {"led/config", "Led::Confg", "w"},
       Kelm::mountTypeUnknown_,
       "mount of \"led/config\": \"Led::Confg\" is not a known entity type name"},
      {"malformed path",
       {"led//config", "Led::Config", "w"},
       Kelm::mountPathInvalid_,
       "\"led//config\" is not a valid entity path"},
      {"unknown mode",
       {"led/config", "Led::Config", "rw"},
       Kelm::mountModeInvalid_,
       "mount of \"led/config\": mode \"rw\" is not one of \"r\", \"w\", \"ri\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Qor::TraceCapture capture("Kelm/1");
    // A mounter per case keeps the completion count at one; with the fixture's mounter it would
    // grow from row to row.
    RecordingMounter m;
    auto group = em->getMountGroup(&m);
    group->doMount(c.mount);
    // The empty label appears as "(unlabelled)" in the trace text checked below.
    group->doClose(false, "", 0.0);
    Qor::Activity::main().runUntilIdle();
    ASSERT_EQ(m.completions.size(), 1u);
    EXPECT_EQ(m.completions[0].status, c.status);
    ASSERT_EQ(group->results().size(), 1u);
    EXPECT_EQ(group->results()[0].status, c.status);
    EXPECT_EQ(group->results()[0].error, c.error);
    if (c.status != Kelm::mountSuccess_) {
      EXPECT_EQ(group->errors(), std::vector<Qor::String8>{c.error});
      EXPECT_TRUE(capture.contains(std::string("mount group (unlabelled): ") + c.error));
    }
  }
}

// The requests in order are a success, a missing path and a wrong type. The group takes the status
// of the second, the first one to fail, but goes on to check the third, so two errors are listed.
TEST_F(MountGroupTest, TheFirstFailureDecidesAndEveryFailureIsReported) {
  auto group = closedGroup({{"led/config", "Led::Config", "w"},
                            {"environment/power/status", "Environment::Power::Status", "r"},
                            {"led/config", "Led::Set", "w"}});
  Qor::Activity::main().runUntilIdle();
  ASSERT_EQ(mounter.completions.size(), 1u);
  EXPECT_EQ(mounter.completions[0].status, Kelm::mountPathMissing_);
  EXPECT_EQ(group->errors().size(), 2u);
  EXPECT_EQ(em->mountModeOf("led/config"), "w");  // the successful mount still counts
}

TEST_F(MountGroupTest, EntitiesArePresentWhenTheGroupCompletes) {
  closedGroup({{"environment/power/status", "Environment::Power::Status", "r"}});
  // Placed after the close but before the activity runs. The mount succeeds because paths are
  // looked up at completion; a lookup inside doClose would report a missing path.
  em->entityIs("environment/power/status", new Environment::Power::Status("status"));
  Qor::Activity::main().runUntilIdle();
  ASSERT_EQ(mounter.completions.size(), 1u);
  EXPECT_EQ(mounter.completions[0].status, Kelm::mountSuccess_);
}

// With no request there is nothing to fail, and the mounter is still called once, so code waiting
// for a completion does not hang.
TEST_F(MountGroupTest, AnEmptyGroupSucceeds) {
  closedGroup({});
  Qor::Activity::main().runUntilIdle();
  ASSERT_EQ(mounter.completions.size(), 1u);
  EXPECT_EQ(mounter.completions[0].status, Kelm::mountSuccess_);
}

TEST_F(MountGroupTest, TheCallerMayDropTheGroupAfterClosing) {
  closedGroup(agentLike);  // the returned pointer is dropped here
  // The group still counts as pending with no pointer held here, so its completion cannot depend
  // on the caller keeping it.
  EXPECT_EQ(mounter.pendingMountGroups(), 1u);
  Qor::Activity::main().runUntilIdle();
  ASSERT_EQ(mounter.completions.size(), 1u);
  EXPECT_EQ(mounter.completions[0].status, Kelm::mountSuccess_);
}

TEST_F(MountGroupTest, AGroupDroppedOpenNeverCompletes) {
  // The only pointer is a temporary that goes away at the end of this statement. The group was not
  // closed, so nothing else holds it and its queued mount is dropped with it.
  em->getMountGroup(&mounter)->doMount({"led/config", "Led::Config", "w"});
  EXPECT_EQ(mounter.pendingMountGroups(), 0u);
  Qor::Activity::main().runUntilIdle();
  EXPECT_TRUE(mounter.completions.empty());
}

TEST_F(MountGroupTest, ADestroyedMounterHearsNothing) {
  Qor::TraceCapture capture("Kelm/1");
  auto gone = std::make_unique<RecordingMounter>();
  auto group = em->getMountGroup(gone.get());
  group->doMount({"led/config", "Led::Config", "w"});
  group->doClose(false, "orphan", 0.0);
  // Destroys the mounter while the completion is still queued. The group's link to it must be
  // cleared at that point, or the activity would later call through a dangling pointer.
  gone.reset();
  EXPECT_EQ(group->mounter(), nullptr);
  Qor::Activity::main().runUntilIdle();
  // The mounts are still carried out and the group still gets its status; it is just the callback
  // that is dropped.
  EXPECT_EQ(group->status(), Kelm::mountSuccess_);
  EXPECT_TRUE(capture.contains("mount group orphan: its mounter is gone; completion dropped"));
}

TEST_F(MountGroupTest, MisuseFailsTheGroupOnce) {
  struct Case {
    char const* name;
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*misuse)(Kelm::MountGroup&);
    Kelm::MountStatus status;
    char const* error;
  };
  Case const cases[] = {
      {"closed twice", [](Kelm::MountGroup& g) { g.doClose(false, "again", 0.0); },
       Kelm::mountClosedTwice_, "closed twice"},
      {"mount after close",
       [](Kelm::MountGroup& g) {
         g.doMount({"hardware/cell", "Qor::Dir", "r"});
       },
       Kelm::mountAfterClose_, "mount of \"hardware/cell\" requested after the group was closed"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMounter m;
    auto group = em->getMountGroup(&m);
    group->doMount({"led/config", "Led::Config", "w"});
    group->doClose(false, "", 0.0);
    // Comes between the close and the completion, so the misuse can still decide the outcome. The
    // mount itself is valid and would have given mountSuccess_.
    c.misuse(*group);
    Qor::Activity::main().runUntilIdle();
    ASSERT_EQ(m.completions.size(), 1u);
    EXPECT_EQ(m.completions[0].status, c.status);
    // The misuse is the one error listed, and the mounter hears of it in the single completion it
    // gets.
    EXPECT_EQ(group->errors(), std::vector<Qor::String8>{c.error});

    c.misuse(*group);  // after the completion: traced, nothing else
    Qor::Activity::main().runUntilIdle();
    EXPECT_EQ(m.completions.size(), 1u);
    EXPECT_EQ(group->status(), c.status);
  }
}

// Cancelling still completes the group, with its own status, but the queued request leaves no
// entry in the log and no mode for its path.
TEST_F(MountGroupTest, ACancelledGroupMountsNothing) {
  auto group = em->getMountGroup(&mounter);
  group->doMount({"led/config", "Led::Config", "w"});
  group->doClose(true, "cancelled", 0.0);
  Qor::Activity::main().runUntilIdle();
  ASSERT_EQ(mounter.completions.size(), 1u);
  EXPECT_EQ(mounter.completions[0].status, Kelm::mountCancelled_);
  EXPECT_TRUE(em->mountLog().empty());
  EXPECT_EQ(em->mountModeOf("led/config"), "");
}

TEST_F(MountGroupTest, ADelayedCompletionWaitsForItsTimer) {
  auto group = em->getMountGroup(&mounter);
  group->doMount({"led/config", "Led::Config", "w"});
  // A delay above zero, here a microsecond, puts the completion on a timer, which is why one
  // pending timer is expected right after the close.
  group->doClose(false, "slow", 1e-6);
  EXPECT_EQ(Qor::Activity::main().pendingTimers(), 1u);
  // Runs until the timer has fired: no timer is left afterwards.
  Qor::Activity::main().runUntil(Qor::Activity::Clock::now() + std::chrono::seconds(10));
  ASSERT_EQ(mounter.completions.size(), 1u);
  EXPECT_EQ(em->mountLog().back().group, "slow");
}

TEST_F(MountGroupTest, BadArgumentsRaise) {
  auto group = em->getMountGroup(&mounter);
  // A negative number, a NaN and an infinity are all refused. A bare test for "less than zero"
  // would let the last two through.
  for (double delay : {-1.0, std::nan(""), double(INFINITY)}) {
    SCOPED_TRACE(delay);
    try {
      group->doClose(false, "", delay);
      ADD_FAILURE() << "no exception";
    } catch (Qor::RangeException const& e) {
      EXPECT_TRUE(e.text().startsWith("mount group delay must be a finite number of seconds >= 0"));
    }
    // The delay is checked before the group changes state, so the same group can be used for the
    // next value and could still be closed properly.
    EXPECT_FALSE(group->isClosed());
  }
  try {
    em->getMountGroup(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (Qor::RangeException const& e) {
    EXPECT_EQ(e.text(), "null mounter parameter to Kelm::EntityManager::getMountGroup not allowed");
  }
}

TEST(MountStatus, StreamsItsName) {
  struct Case {
    Kelm::MountStatus status;
    char const* text;
  };
  // A value without a name is streamed as its number, as 42 shows.
  Case const cases[] = {
      {Kelm::mountSuccess_, "mountSuccess_"},
      {Kelm::mountPending_, "mountPending_"},
      {Kelm::mountPathMissing_, "mountPathMissing_"},
      {Kelm::mountTypeMismatch_, "mountTypeMismatch_"},
      {Kelm::mountClosedTwice_, "mountClosedTwice_"},
      {Kelm::MountStatus(42), "42"},
  };
  for (auto const& c : cases) {
    std::ostringstream os;
    os << c.status;
    EXPECT_EQ(os.str(), c.text);
  }
  // Pins the numeric value and the four-byte size at compile time, so renumbering the statuses or
  // changing the underlying type breaks the build here.
  static_assert(Kelm::mountSuccess_ == 4 && sizeof(Kelm::MountStatus) == 4);
}

TEST(Mount, StreamsPathTypeAndMode) {
  std::ostringstream os;
  os << Kelm::Mount("led/config", "Led::Config", "w");
  EXPECT_EQ(os.str(), "led/config (Led::Config, w)");
}

}  // namespace
