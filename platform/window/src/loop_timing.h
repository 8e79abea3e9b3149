#pragma once
// How long a loop may sleep and why it woke, from its control flow.

#include <chrono>
#include <optional>

#include "window/event_loop.h"

namespace kiv::window::detail {

using LoopClock = std::chrono::steady_clock;

// The poll timeout: 0 when the loop must not sleep (polling, or work is
// ready), else until the earlier of the flow's instant and `wakeup`,
// rounded up so that the instant has passed when the wait times out; -1
// when there is neither.
int wait_timeout_ms(const ControlFlow& flow, std::optional<LoopClock::time_point> wakeup,
                    bool work_ready, LoopClock::time_point now);

// Why the next iteration starts, once the wait is over at `now`.
StartCause start_cause(const ControlFlow& flow, LoopClock::time_point now);

}  // namespace kiv::window::detail
