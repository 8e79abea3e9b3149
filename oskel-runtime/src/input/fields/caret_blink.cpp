#include "input/fields/caret_blink.h"

#include <algorithm>
#include <cmath>

#include "frame/wake_schedule.h"

namespace oskel {

bool caret_blink_visible(double since, double now) {
  const double elapsed = now - since;
  if (!(elapsed < kCaretBlinkTimeout) || elapsed < 0) return true;
  return std::fmod(elapsed, 2 * kCaretBlinkHalfPeriod) < kCaretBlinkHalfPeriod;
}

std::optional<double> caret_blink_next_change(double since, double now) {
  const double elapsed = std::max(now - since, 0.0);
  if (!(elapsed < kCaretBlinkTimeout)) return std::nullopt;
  const double step = std::floor(elapsed / kCaretBlinkHalfPeriod) + 1;
  // The last change is back to shown, where it stays.
  const double at = std::min(step * kCaretBlinkHalfPeriod, kCaretBlinkTimeout);
  return since + at;
}

void caret_blink_step(WindowRuntimeCore& runtime) {
  CaretBlink& blink = runtime.caret.blink;
  const double now = runtime.frame.wall_time;
  // A window without the keyboard shows no caret and wants no frames for it.
  const bool window_focused = runtime.hub.recorded_focus != false;
  if (!runtime.caret.record || !window_focused) {
    blink.of.reset();
    blink.restart = false;
    blink.shown = window_focused;
    end_runtime_wake(runtime.frame, RuntimeWake::caret_blink);
    return;
  }
  const CaretRecord& caret = *runtime.caret.record;
  if (blink.restart || !blink.of || blink.of->caret_path != caret.caret_path ||
      blink.of->caret_bounds != caret.caret_bounds) {
    blink.of = caret;
    blink.since = now;
    blink.restart = false;
  }
  blink.shown = caret_blink_visible(blink.since, now);
  // One pending deadline however often the phase starts over; none once
  // the caret holds steady.
  if (const auto next = caret_blink_next_change(blink.since, now)) {
    schedule_runtime_wake(runtime.frame, RuntimeWake::caret_blink, *next);
  } else {
    end_runtime_wake(runtime.frame, RuntimeWake::caret_blink);
  }
}

}  // namespace oskel
