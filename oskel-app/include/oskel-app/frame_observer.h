#pragma once
// A window's frame observer: a callable the tooling installs on a window
// host to hear about its frames. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "oskel-app/window_frames.h"

namespace oskel {

enum class FrameNoticeKind : std::uint8_t {
  // A frame was presented, with how late it was against its allowance,
  // counted from the input that began it.
  presented = 0,
  // The host's event handling started a new count of its surface figures.
  counting = 1,
  // A turn of the drag-out host ended: after each drawn frame, presented
  // or not, and after a redraw answered without drawing that ran a frame.
  turn_ended = 2,
};

struct FrameNotice {
  // The allowance and how late the frame was, in milliseconds; both or none.
  std::optional<double> allowance_ms;
  std::optional<double> late_ms;
  Instant time;
  std::optional<std::uint32_t> extra;  // never set by the hosts
  // What the installer handed the observer, passed back with every notice.
  std::shared_ptr<void> context;
  std::uint64_t word = 0;
  std::uint64_t count = 0;  // notices before this one
  FrameNoticeKind kind = FrameNoticeKind::presented;
};

struct FrameObserver {
  std::function<void(const FrameNotice&)> callable;
  std::shared_ptr<void> context;
  std::uint64_t word = 0;
  std::uint64_t calls = 0;
};

// Calls the observer when one is installed, counting the call.
void notify_frame_observer(FrameObserver& observer, FrameNoticeKind kind, Instant time,
                           std::optional<double> allowance_ms = std::nullopt,
                           std::optional<double> late_ms = std::nullopt);

// A presented frame: nothing without a start (no input began the frame);
// else a `presented` notice at the start with the allowance and the time past it.
void notify_frame_presented(FrameObserver& observer, std::optional<Instant> start, Instant end,
                            double allowance_ms);

// A `counting` notice at the present time.
void notify_frame_observer_now(FrameObserver& observer);

}  // namespace oskel
