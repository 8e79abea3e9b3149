#pragma once
// The wall times at which a window wants a frame. One-off wakes are kept
// once per distinct time until reached; a keyed reason keeps at most one
// pending deadline, which a new request of the same key moves and an end
// request drops, so a window that asks on every frame holds one deadline,
// not one per frame it drew.

#include <span>
#include <vector>

#include "oskel-runtime/frame_state.h"
#include "oskel-runtime/window_requests.h"

namespace oskel {

// Inserts `t` into the ascending list unless an equal time (total order of
// doubles) is already there.
void insert_wake_time(std::vector<double>& times, double t);

// Whether a keyed wake is one of the runtime's own (a whole frame when due).
constexpr bool is_runtime_wake(WakeKey key) {
  return static_cast<uint32_t>(key) >= kFirstRuntimeWake;
}

// The runtime's reason `reason` wants a frame at wall time `at`, in place of
// the deadline it held; or wants none any more.
void schedule_runtime_wake(FrameState& frame, RuntimeWake reason, double at);
void end_runtime_wake(FrameState& frame, RuntimeWake reason);

// Applies one timer request made at wall time `base`.
void schedule_wake(FrameState& frame, const WakeAfter& wake, double base);

// Applies the requests in order and empties the list.
void schedule_wakes(FrameState& frame, std::vector<WakeAfter>& wakes, double base);

// Drops every wake time at or before `now`, keyed ones with them.
void drop_reached_wakes(FrameState& frame, double now);

}  // namespace oskel
