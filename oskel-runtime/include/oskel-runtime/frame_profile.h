#pragma once
// One frame's wall and thread CPU time, for the performance tooling. Every
// frame of a window whose interactions are exported finishes the profile
// the frame before it left open (what rendering, presenting and the wait
// until this frame cost) as it begins, and once it has painted starts the
// next with its own cost: the phases it ran, its CPU time and its work.

#include <chrono>
#include <cstdint>
#include <optional>

#include "oskel-runtime/commit_budget.h"

namespace oskel {

using ProfileInstant = std::chrono::steady_clock::time_point;

// What one profiled stretch cost.
struct FrameProfileResult {
  double value = 0;        // what the stretch was started with
  double frame = 0;        // what it finished with
  double wall_ms = 0;      // start to finish
  double cpu_ms = 0;       // thread CPU time over the stretch (0 unmeasured)
  double idle_cpu_ms = 0;  // thread CPU time from the previous finish to the start
  // The thread's view, commit, layout, text, paint and apply time over the
  // stretch, and the commits it ran.
  CommitTimings phases;
  std::uint64_t commits = 0;
};

struct FrameProfile {
  bool enabled = false;
  std::optional<ProfileInstant> start;
  // The thread's profile sums as the stretch began (what ran since the last
  // finish), after which they start afresh.
  CommitTimings phases;
  std::uint64_t commits_at_start = 0;
  double value = 0;
  double cpu_since_finish_ms = 0;  // at the start: CPU now less CPU at the last finish
  double cpu_at_start_ms = 0;
  std::optional<ProfileInstant> end;  // set when the finish measured CPU
  std::optional<double> cpu_at_end_ms;
  std::optional<ProfileInstant> finished_at;
  double cpu_at_finish_ms = 0;
  bool measured = false;
  std::optional<FrameProfileResult> result;
};

// The calling thread's CPU time in milliseconds; the program stops with
// "thread CPU clock unavailable" when the clock cannot be read.
double thread_cpu_ms();

// Begins a stretch when profiling is on and none is open.
void frame_profile_start(FrameProfile& profile, double value);
// Ends the open stretch: its cost, or nothing when profiling is off or none
// was started. Without `measure_cpu` its CPU reads 0.
std::optional<FrameProfileResult> frame_profile_finish(FrameProfile& profile, bool measure_cpu,
                                                       double frame);

}  // namespace oskel
