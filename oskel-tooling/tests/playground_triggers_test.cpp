// The queue of fired scene triggers: what a frame runs, in which order, and
// what becomes of the callbacks' references.

#include "oskel-tooling/playground_triggers.h"

#include <gtest/gtest.h>

#include <string>

#include "oskel-app/runtime_frames.h"

namespace oskel {
namespace {

// Each queued callback appends its own letter to the fixture's string, so the string shows which
// triggers ran and in what order. The tests hand a queue and a time to run_due_triggers, which
// runs the due entries, takes them out of the queue and returns how many ran. Calling it again on
// the same queue stands for a later frame. The last test leaves the queue aside and looks at the
// wake times kept in the window's core.
struct Log {
  std::string fired;
};

Element log_view(Cx&, const Log&, WindowAppearance) {
  return Element();
}

class TriggerQueue : public ::testing::Test {
 protected:
  std::shared_ptr<const TriggerAction> action(char name) {
    // The callback captures the fixture, so it must not outlive the test that made it.
    return std::make_shared<const TriggerAction>([this, name](WindowFrames&) { log += name; });
  }

  std::unique_ptr<RuntimeFrames<Log>> frames = make_runtime_frames<Log>("Inter", Log{}, &log_view);
  std::string log;
};

TEST_F(TriggerQueue, DueEntriesRunEarliestFirstAndEqualTimesInFiringOrder) {
  // Stored out of order on purpose. The entry for d lies half a slack after 2.0 and still counts
  // as due at 2.0, but sorts after c.
  std::vector<TimedTrigger> queue{{2.0, action('c')},
                                  {1.0, action('a')},
                                  {1.0, action('b')},
                                  {2.0 + kTriggerDueSlack / 2, action('d')},
                                  {3.0, action('e')}};
  EXPECT_EQ(run_due_triggers(queue, 0.5, *frames), 0u);
  EXPECT_EQ(log, "");
  EXPECT_EQ(run_due_triggers(queue, 2.0, *frames), 4u);
  EXPECT_EQ(log, "abcd");
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.front().due, 3.0);
}

TEST_F(TriggerQueue, AFrameRunsAtMostItsShareAndLeavesTheRestInOrder) {
  std::vector<TimedTrigger> queue;
  // The two entries beyond the share take their letter from the parity of i, which gives y and
  // then z as long as kTriggersPerFrame is even.
  for (std::size_t i = 0; i < kTriggersPerFrame + 2; ++i)
    queue.push_back({1.0, action(i < kTriggersPerFrame ? 'x' : static_cast<char>('y' + i % 2))});
  EXPECT_EQ(run_due_triggers(queue, 1.0, *frames), kTriggersPerFrame);
  EXPECT_EQ(log, std::string(kTriggersPerFrame, 'x'));
  EXPECT_EQ(run_due_triggers(queue, 1.0, *frames), 2u);
  EXPECT_EQ(log.substr(kTriggersPerFrame), "yz");
  EXPECT_TRUE(queue.empty());
}

TEST_F(TriggerQueue, EachFiringHoldsItsOwnReferenceUntilItRunsOrIsDropped) {
  const std::shared_ptr<const TriggerAction> fire = action('f');
  std::vector<TimedTrigger> queue{{1.0, fire}, {1.0, fire}};
  // One reference is the local one and two belong to the queue; the initializer list's copies are
  // gone once the declaration ends.
  EXPECT_EQ(fire.use_count(), 3);
  EXPECT_EQ(run_due_triggers(queue, 1.0, *frames), 2u);
  EXPECT_EQ(log, "ff");  // the same trigger fired twice runs twice
  EXPECT_EQ(fire.use_count(), 1);

  queue.push_back({5.0, fire});
  EXPECT_EQ(fire.use_count(), 2);
  queue.clear();  // the scene's state went: the firing never runs
  EXPECT_EQ(fire.use_count(), 1);
  EXPECT_EQ(log, "ff");
}

TEST_F(TriggerQueue, AFrameIsAskedForOncePerTime) {
  WindowRuntimeCore& core = frames->core();
  core.frame.wake_times.clear();
  request_frame_at(core, 2.0);
  request_frame_at(core, 1.0);
  request_frame_at(core, 2.0);
  // The second request for 2.0 adds nothing, and 1.0 is placed before 2.0 although it came later.
  EXPECT_EQ(core.frame.wake_times, (std::vector<double>{1.0, 2.0}));
}

}  // namespace
}  // namespace oskel
