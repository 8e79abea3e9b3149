/*
 * Exercises the cancel token, the watchdog that ties a child token to a parent and a deadline, and
 * the body reader that checks both before it reads. Copies of a token share one state, so a test
 * can cancel through one copy and see it through another.
 */
#include "kiv-speech/cancel.h"

#include <gtest/gtest.h>

#include <thread>

#include "kiv-speech/guarded_body.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(CancelToken, WaitReturnsAtOnceWhenAlreadyDecided) {
  CancelToken fresh;
  // True means the time passed without a cancel, false that the token was cancelled.
  EXPECT_TRUE(cancel_token_wait(fresh, 0ms));
  EXPECT_FALSE(cancel_token_is_cancelled(fresh));

  CancelToken copy = fresh;
  cancel_token_cancel(copy);
  cancel_token_cancel(copy);  // twice is harmless
  EXPECT_TRUE(cancel_token_is_cancelled(fresh));
  EXPECT_FALSE(cancel_token_wait(fresh, 0ms));
  EXPECT_FALSE(cancel_token_wait(fresh, 60s));
}

TEST(CancelToken, CancelWakesALongWaitPromptly) {
  CancelToken token;
  auto started = Clock::now();
  std::jthread canceller([token] {
    std::this_thread::sleep_for(20ms);
    cancel_token_cancel(token);
  });
  EXPECT_FALSE(cancel_token_wait(token, 60s));
  // The bound is far above the 20 ms sleep and far below the 60 s wait, so a slow machine passes
  // but a wait that was not woken fails.
  EXPECT_LT(Clock::now() - started, 5s);
}

TEST(CancelToken, CancelAfterCancelsOnlyWhenTimeRunsOut) {
  CancelToken token;
  cancel_after(token, 1ms);
  EXPECT_TRUE(cancel_token_is_cancelled(token));
}

TEST(CancelToken, WatchdogFollowsParentDeadlineAndChild) {
  {
    CancelToken parent, child;
    // Called on this thread, so it has to return by itself once the deadline is past.
    watch_cancel(parent, child, Clock::now() - 1s);  // deadline already passed
    EXPECT_TRUE(cancel_token_is_cancelled(child));
    EXPECT_FALSE(cancel_token_is_cancelled(parent));
  }
  {
    CancelToken parent, child;
    std::jthread watchdog(watch_cancel, parent, child, Clock::now() + 60s);
    cancel_token_cancel(parent);
    EXPECT_FALSE(cancel_token_wait(child, 10s));
  }
  {
    CancelToken parent, child;
    auto started = Clock::now();
    std::jthread watchdog(watch_cancel, parent, child, Clock::now() + 60s);
    cancel_token_cancel(child);
    // Joining first makes the measured time include the end of the watchdog, not just the cancel.
    watchdog.join();
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_FALSE(cancel_token_is_cancelled(parent));
  }
}

TEST(GuardedBody, ChecksCancelThenDeadlineBeforeEveryRead) {
  int reads = 0;
  CancelToken token;
  GuardedBody body{[&](std::span<std::byte> buffer) -> std::expected<std::size_t, BodyReadError> {
                     ++reads;
                     return buffer.size();
                   },
                   token, Clock::now() + 60s};
  std::byte buffer[8];
  EXPECT_EQ(body.read(buffer), 8u);

  body.deadline = Clock::now() - 1ms;
  auto late = body.read(buffer);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().kind, "timed out");
  EXPECT_EQ(late.error().transfer->kind, TransferError::Kind::timeout);

  // The deadline is still in the past, so "interrupted" here proves that the cancel is checked
  // first.
  cancel_token_cancel(token);
  auto cancelled = body.read(buffer);
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_EQ(cancelled.error().kind, "interrupted");
  EXPECT_EQ(transfer_error_name(cancelled.error().transfer->kind), "Cancelled");
  // Both refused reads stopped before reaching the source.
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace kiv::speech
