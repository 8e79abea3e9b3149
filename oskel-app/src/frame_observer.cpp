/*
 * Tells an optional observer about frames, with every notice passing through one function that
 * numbers it.
 */
#include "oskel-app/frame_observer.h"

#include <algorithm>

namespace oskel {

void notify_frame_observer(FrameObserver& observer, FrameNoticeKind kind, Instant time,
                           std::optional<double> allowance_ms, std::optional<double> late_ms) {
  // Returning here leaves the call count alone, so numbers cover delivered notices only.
  if (!observer.callable) return;
  // The notice holds its own reference to the context for the call.
  const FrameNotice notice{allowance_ms,  late_ms,          time, std::nullopt, observer.context,
                           observer.word, observer.calls++, kind};
  observer.callable(notice);
}

void notify_frame_presented(FrameObserver& observer, std::optional<Instant> start, Instant end,
                            double allowance_ms) {
  if (!start) return;
  const double elapsed_ms =
      end < *start ? 0.0 : std::chrono::duration<double, std::milli>(end - *start).count();
  // Lateness is the time beyond the allowance and never negative: 20 ms against 16 gives 4, and 10
  // gives 0.
  notify_frame_observer(observer, FrameNoticeKind::presented, *start, allowance_ms,
                        std::max(0.0, elapsed_ms - allowance_ms));
}

void notify_frame_observer_now(FrameObserver& observer) {
  // Checked here as well to spare reading the clock when nobody listens.
  if (!observer.callable) return;
  notify_frame_observer(observer, FrameNoticeKind::counting, std::chrono::steady_clock::now());
}

}  // namespace oskel
