/*
 * Brackets a frame between a start and a finish call that share one FrameProfile, yielding wall
 * time, thread CPU time, phase sums and commit count, plus the CPU spent since the previous
 * finish.
 */
#include "oskel-runtime/frame_profile.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace oskel {

// Counts only the calling thread's CPU time, so start and finish must run on the same thread for
// their difference to mean anything.
double thread_cpu_ms() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) {
    std::fprintf(stderr, "thread CPU clock unavailable\n");
    std::abort();
  }
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1'000'000.0;
}

void frame_profile_start(FrameProfile& profile, double value) {
  profile.end.reset();
  profile.cpu_at_end_ms.reset();
  // A repeated start keeps the open profile's baselines, though the end marks above are already
  // cleared.
  if (!profile.enabled || profile.start) return;
  profile.start = std::chrono::steady_clock::now();
  profile.phases = take_profile_sums();
  profile.commits_at_start = commit_accounting().count;
  profile.value = value;
  profile.cpu_at_start_ms = thread_cpu_ms();
  // CPU used between frames: a finish at 120 ms and a start at 125 ms give 5; before any finish it
  // is 0.
  profile.cpu_since_finish_ms =
      profile.measured ? profile.cpu_at_start_ms - profile.cpu_at_finish_ms : 0;
  profile.result.reset();
}

std::optional<FrameProfileResult> frame_profile_finish(FrameProfile& profile, bool measure_cpu,
                                                       double frame) {
  if (!profile.enabled || !profile.start) return std::nullopt;
  const ProfileInstant now = std::chrono::steady_clock::now();
  double cpu = 0;
  if (measure_cpu) {
    cpu = thread_cpu_ms();
    profile.end = now;
    profile.cpu_at_end_ms = cpu;
  }
  FrameProfileResult result;
  result.value = profile.value;
  result.frame = frame;
  result.wall_ms = elapsed_ms(*profile.start, now);
  result.cpu_ms = measure_cpu ? cpu - profile.cpu_at_start_ms : 0;
  result.idle_cpu_ms = profile.cpu_since_finish_ms;
  // Taken with the stretch: the next start sees only what ran after it.
  result.phases = take_profile_sums();
  result.commits = commit_accounting().count - profile.commits_at_start;
  profile.finished_at = now;
  // Read even when cpu_ms is reported as 0, because the next start subtracts it.
  profile.cpu_at_finish_ms = measure_cpu ? cpu : thread_cpu_ms();
  profile.measured = true;
  // The next frame opens a new profile.
  profile.start.reset();
  profile.result = result;
  return result;
}

}  // namespace oskel
