#pragma once
// Frame pacing: when a window's runtime wants the loop to wake, when a
// window retries after a frame that was not presented, and the summary of
// present times. Plain functions of clock readings, so that pacing can be
// checked without a display.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "oskel-app/window_frames.h"

namespace oskel {

using Duration = std::chrono::nanoseconds;

inline constexpr Duration kRuntimeWakeFloor{16'667'000};  // one frame at 60 Hz
inline constexpr Duration kFirstFramePoll = std::chrono::milliseconds(16);
inline constexpr Duration kFirstFrameWait = std::chrono::seconds(2);
inline constexpr Duration kFileDragPoll = std::chrono::milliseconds(16);
inline constexpr Duration kTimeoutRetry = std::chrono::milliseconds(16);
inline constexpr Duration kRetryBackoff = std::chrono::milliseconds(250);
inline constexpr Duration kMaxBackoff = std::chrono::seconds(2);
inline constexpr Duration kHiddenRedrawDelay = std::chrono::milliseconds(250);
inline constexpr Duration kFirstPresentDue = std::chrono::seconds(1);

// Why a surface gave no texture to draw into.
enum class AcquireFailure : std::uint8_t {
  occluded = 0,
  timeout = 1,
  outdated = 2,  // out of date or lost
  refused = 3,   // reconfiguring an outdated surface failed
};

// When a window may draw again after a frame that was not presented.
// Occlusion backs off 250 ms, 500 ms, 1 s, 2 s, 2 s...; `backoff` restarts
// at 250 ms after every presented frame.
Instant next_frame_deadline(AcquireFailure failure, Instant now, Duration& backoff);

// A runtime's schedule, on its clock: seconds since its real-time origin.
struct WakeSchedule {
  std::optional<Instant> origin;       // none: virtual time, never wakes the loop
  std::span<const double> wake_times;  // sorted, without duplicates
  std::optional<double> requested_next;
  // The frame time the last frame ran at (its held-back time when it ran
  // with one before the first wake time).
  double reference_time = 0;
};

// The instant the runtime wants its next frame, never sooner than one 60 Hz
// frame after the frame it last ran.
std::optional<Instant> next_wake_instant(const WakeSchedule& schedule);

// What a runtime wake that fell due does to a window that can draw now.
enum class RuntimeWakeStep : std::uint8_t {
  redraw,      // a frame; one that shows nothing new takes no surface image
  quiet_step,  // the runtime's quiet step first, which may need no frame at all
};

// A window drawing frame after frame, one whose hook animates and an idle
// one without springs on the GPU draw; only an idle window whose motion the
// GPU carries moves on without painting first.
RuntimeWakeStep runtime_wake_step(bool idle, bool hook_animating, bool gpu_motion);

struct PresentPercentiles {
  double median = 0;
  double p95 = 0;
  double max = 0;
  bool operator==(const PresentPercentiles&) const = default;
};

// Nearest-rank median and 95th percentile and the maximum; none when empty.
std::optional<PresentPercentiles> present_percentiles(std::vector<double> durations);

}  // namespace oskel
