/*
 * Computes times for a frame loop: when to retry after a failed acquire, whether a wake redraws,
 * when the next wake falls, and percentiles of present durations. Nothing is kept here between
 * calls; the growing backoff belongs to the caller and is changed through a reference.
 */
#include "oskel-app/pacing.h"

#include <algorithm>
#include <cmath>

namespace oskel {

Instant next_frame_deadline(AcquireFailure failure, Instant now, Duration& backoff) {
  switch (failure) {
    case AcquireFailure::outdated:
    case AcquireFailure::refused:
      return now + kRetryBackoff;
    case AcquireFailure::timeout:
      return now + kTimeoutRetry;
    case AcquireFailure::occluded:
      break;
  }
  // The wait uses the backoff as it came in; the doubled value below serves the next occluded
  // failure. The other failures leave it untouched.
  const Duration delay = backoff >= kRetryBackoff ? std::min(backoff, kMaxBackoff) : kRetryBackoff;
  backoff = std::min(backoff * 2, kMaxBackoff);
  return now + delay;
}

RuntimeWakeStep runtime_wake_step(bool idle, bool hook_animating, bool gpu_motion) {
  if (!idle || hook_animating || !gpu_motion) return RuntimeWakeStep::redraw;
  return RuntimeWakeStep::quiet_step;
}

namespace {

// Seconds as a duration with round-to-nearest nanoseconds; none when it
// does not fit.
std::optional<Duration> seconds_to_duration(double seconds) {
  const double nanoseconds = std::round(seconds * 1e9);
  // The negated test also rejects NaN, and the upper limit lies below the signed 64-bit maximum,
  // so the cast can't overflow.
  if (!(nanoseconds >= 0) || nanoseconds >= 9.2e18) return std::nullopt;
  return Duration(static_cast<std::int64_t>(nanoseconds));
}

}  // namespace

std::optional<Instant> next_wake_instant(const WakeSchedule& schedule) {
  if (!schedule.origin) return std::nullopt;
  std::optional<double> delay = schedule.requested_next;
  if (!schedule.wake_times.empty()) {
    // Just the front entry is read, so wake_times must hold its earliest time first.
    const double first = schedule.wake_times.front();
    if (!delay || std::strong_order(first, *delay) < 0) delay = first;
  }
  if (!delay || *delay < 0) return std::nullopt;
  const auto offset = seconds_to_duration(*delay);
  if (!offset) return std::nullopt;
  const Instant wake = *schedule.origin + *offset;
  if (schedule.reference_time < 0) return wake;
  const auto reference = seconds_to_duration(schedule.reference_time);
  if (!reference) return wake;
  // Keeps the wake at least kRuntimeWakeFloor past the reference time, even when the delay is
  // already due.
  return std::max(wake, *schedule.origin + *reference + kRuntimeWakeFloor);
}

std::optional<PresentPercentiles> present_percentiles(std::vector<double> durations) {
  if (durations.empty()) return std::nullopt;
  std::sort(durations.begin(), durations.end());
  const auto n = durations.size();
  auto rank = [&](double fraction) {
    // Nearest rank, counted from 1: with 10 durations, 0.5 gives rank 5 (index 4) and 0.95 gives
    // ceil(9.5) = 10 (index 9).
    auto k = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(n)));
    return durations[std::clamp<std::size_t>(k, 1, n) - 1];
  };
  return PresentPercentiles{rank(0.5), rank(0.95), durations.back()};
}

}  // namespace oskel
