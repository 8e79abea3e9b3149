#pragma once
// One frame's wall and thread CPU time, for the performance tooling: a
// window's frame starts its profile and finishes it, and the finish hands
// back what the frame cost (and what the thread spent between frames).

#include <cstdint>
#include <optional>

#include "oskel-app/window_frames.h"
#include "oskel-runtime/commit_budget.h"

namespace oskel {

// What one profiled frame cost.
struct FrameProfileResult {
  double value = 0;        // what the frame was started with
  double frame = 0;        // what it finished with
  double wall_ms = 0;      // start to finish
  double cpu_ms = 0;       // thread CPU time over the frame (0 unmeasured)
  double idle_cpu_ms = 0;  // thread CPU time since the previous finish
  // The thread's view, commit, layout, text, paint and apply time over the
  // frame, and the commits it ran.
  CommitTimings phases;
  std::uint64_t commits = 0;
};

struct FrameProfile {
  bool enabled = false;
  std::optional<Instant> start;
  // The thread's profile sums as the frame began (what ran between frames),
  // after which they start afresh.
  CommitTimings phases;
  std::uint64_t commits_at_start = 0;
  double value = 0;
  double cpu_since_finish_ms = 0;  // at the start: CPU now less CPU at the last finish
  double cpu_at_start_ms = 0;
  std::optional<Instant> end;  // set when the finish measured CPU
  std::optional<double> cpu_at_end_ms;
  std::optional<Instant> finished_at;
  double cpu_at_finish_ms = 0;
  bool measured = false;
  std::optional<FrameProfileResult> result;
};

// The calling thread's CPU time in milliseconds; the program stops with
// "thread CPU clock unavailable" when the clock cannot be read.
double thread_cpu_ms();

// Begins a frame when profiling is on and no frame is open.
void frame_profile_start(FrameProfile& profile, double value);
// Ends the open frame: its cost, or nothing when profiling is off or no
// frame was started. Without `measure_cpu` the frame's CPU reads 0.
std::optional<FrameProfileResult> frame_profile_finish(FrameProfile& profile, bool measure_cpu,
                                                       double frame);

}  // namespace oskel
