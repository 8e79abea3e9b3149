/*
 * Tests the update state machine without an updater or a network: update_transition takes a state
 * and an event and gives the next state, or nothing when the event has no place there. One test
 * walks through a whole download, the other tries refused pairs and the ways out of Ready and
 * Checking.
 */
#include "kiv-account/update_state.h"

#include <gtest/gtest.h>

namespace kiv::account {
namespace {

using namespace state;

TEST(UpdateState, MovesThroughADownloadCarryingTheVersion) {
  UpdateState current = Available{"2.4.0"};
  const UpdateEvent steps[] = {event::DownloadStarted{}, event::Progress{10, 20},
                               event::VerifyStarted{}, event::DownloadReady{}};
  const UpdateState expected[] = {Downloading{"2.4.0", 0, 0}, Downloading{"2.4.0", 10, 20},
                                  Verifying{"2.4.0"}, Ready{"2.4.0"}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    auto next = update_transition(current, steps[i]);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(next) << i;
    EXPECT_EQ(*next, expected[i]) << i;
    // Each result feeds the next step, so the version named once in Available must survive into
    // Ready although no event repeats it.
    current = *next;
  }
}

TEST(UpdateState, RefusesEventsOutsideTheirStates) {
  struct Case {
    UpdateState from;
    UpdateEvent event;
  };
  const Case refused[] = {
      {Downloading{"2.4.0", 1, 2}, event::CheckStarted{}},
      {Verifying{"2.4.0"}, event::CheckStarted{}},
      {Checking{}, event::CheckStarted{}},
      {Available{"2.4.0"}, event::Progress{1, 2}},
      {Checking{}, event::DownloadStarted{}},
      {Idle{}, event::Failure{"x"}},
      {Available{"2.4.0"}, event::Failure{"x"}},
      {Ready{"2.4.0"}, event::UpdateFound{"2.4.1"}},
  };
  for (const Case& c : refused) EXPECT_FALSE(update_transition(c.from, c.event));

  // Ready does accept a new check, but Checking carries no version, so what was staged has to be
  // remembered outside the state.
  EXPECT_EQ(update_transition(Ready{"2.4.0"}, event::CheckStarted{}), UpdateState{Checking{}});
  EXPECT_EQ(update_transition(Ready{"2.4.0"}, event::Failure{"no"}), UpdateState{Failed{"no"}});
  EXPECT_EQ(update_transition(Checking{}, event::NoUpdate{"2.3.3", 5}),
            UpdateState(UpToDate{"2.3.3", 5}));
  EXPECT_EQ(update_transition(Checking{}, event::CheckAbandoned{}), UpdateState{Idle{}});
}

}  // namespace
}  // namespace kiv::account
