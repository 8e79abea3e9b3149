/*
 * Turns the loop's control flow, an optional wakeup and the current instant into a poll timeout
 * before the sleep and a start cause after it. Neither function reads the clock, so the caller
 * passes `now`.
 */
#include "loop_timing.h"

#include <algorithm>
#include <cstdint>

namespace kiv::window::detail {

int wait_timeout_ms(const ControlFlow& flow, std::optional<LoopClock::time_point> wakeup,
                    bool work_ready, LoopClock::time_point now) {
  if (flow.kind == ControlFlow::Kind::poll || work_ready) return 0;
  std::optional<LoopClock::time_point> deadline;
  if (flow.kind == ControlFlow::Kind::wait_until) deadline = flow.until;
  if (wakeup && (!deadline || *wakeup < *deadline)) deadline = wakeup;
  if (!deadline) return -1;
  // With 1.2 ms left this gives 2; a deadline already past goes negative and is clamped to 0.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
  // The cap of 2^30 ms, about 12 days, keeps the cast within int; a longer wait ends early.
  return static_cast<int>(std::clamp<int64_t>(left, 0, 1 << 30));
}

StartCause start_cause(const ControlFlow& flow, LoopClock::time_point now) {
  if (flow.kind == ControlFlow::Kind::poll) return StartCause::poll;
  if (flow.kind == ControlFlow::Kind::wait_until && now >= flow.until)
    return StartCause::resume_time_reached;
  return StartCause::wait_cancelled;
}

}  // namespace kiv::window::detail
