#include "oskel-runtime/window_tick.h"

#include <algorithm>
#include <compare>

#include "frame/wake_schedule.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/commit.h"

namespace oskel {

namespace {

// The window's current time: the monotonic clock since its origin, or the
// stored frame time under the virtual clock.
double current_time(const WindowRuntimeCore& runtime) {
  if (runtime.frame.clock_origin) return frame_clock_now(runtime);
  return runtime.frame.wall_time;
}

// Whether the record asks for something the settings of the window do not
// already have.
bool changes_settings(const WindowRuntimeCore& runtime, const WindowRequests& r) {
  const WindowHub& hub = runtime.hub;
  // A setting asked for as it already is says nothing; the next one decides.
  if (r.glyph_mode && *r.glyph_mode != hub.glyph_mode) return true;
  if (r.linear_surface && *r.linear_surface != hub.linear_surface) return true;
  if (r.font_config && r.font_config != hub.font_config) return true;
  return r.blur && runtime.focus.focused_path.has_value();
}

bool has_pending_work(const WindowRequests& r) {
  return window_requests_have_content(r) || r.size.has_value();
}

}  // namespace

void schedule_wake_times(WindowRuntimeCore& runtime, double base) {
  std::vector<WakeAfter> delays = std::move(runtime.requests.wake_after);
  runtime.requests.wake_after.clear();
  schedule_wakes(runtime.frame, delays, base);
}

bool window_run_tick(WindowRuntimeCore& runtime) {
  FrameState& f = runtime.frame;
  runtime.hub.deferred_tick.reset();
  runtime.hub.carried_tick.reset();
  f.wall_time = current_time(runtime);
  schedule_wake_times(runtime, f.wall_time);
  drop_reached_wakes(f, f.wall_time);
  if (!f.tick) return false;
  WindowRequests requests = window_requests_new(runtime);
  const bool changed = f.tick(runtime, requests, f.wall_time);
  if (changed) runtime.tree.dirty = 1;
  bool answer = changes_settings(runtime, requests);
  apply_handler_requests(runtime, requests);
  answer = answer || changed || has_pending_work(requests);
  merge_window_requests(runtime.requests, std::move(requests));
  return answer;
}

bool window_wake_needs_frame(const WindowRuntimeCore& runtime) {
  const FrameState& f = runtime.frame;
  if (!f.tick || runtime_has_pending_work(runtime) || runtime.pending_result ||
      runtime.tree.dirty || runtime.tree.relayout)
    return true;
  const double now = current_time(runtime);
  if (f.earliest_wake && !(now < f.earliest_wake->wall)) return true;
  // A reached one-off wake or runtime reason (a caret blink, a hover delay)
  // draws a whole frame; the application's own reasons run its tick alone.
  // The springs the GPU carries draw their own frame.
  for (const double t : f.wake_times) {
    if (now < t) break;
    bool kept = false;
    for (const KeyedWake& w : f.keyed_wakes) {
      if (w.at != t) continue;
      if (w.key == wake_key(RuntimeWake::gpu_springs)) {
        kept = true;
        continue;
      }
      if (is_runtime_wake(w.key)) return true;
      kept = true;
    }
    if (!kept) return true;
  }
  return false;
}

namespace {

// Whether one of the application's own reasons fell due: then its tick runs.
bool application_wake_due(const WindowRuntimeCore& runtime) {
  const FrameState& f = runtime.frame;
  const double now = current_time(runtime);
  for (const KeyedWake& w : f.keyed_wakes) {
    if (!is_runtime_wake(w.key) && !(now < w.at)) return true;
  }
  return false;
}

}  // namespace

QuietStep run_quiet_step(WindowRuntimeCore& runtime) {
  if (window_wake_needs_frame(runtime)) return QuietStep::full_frame;
  FrameState& f = runtime.frame;
  bool changed = false;
  if (application_wake_due(runtime) || !runtime.gpu_motion) {
    changed = window_run_tick(runtime) || runtime.tree.dirty || runtime.tree.relayout;
  } else {
    // Only the springs' next frame: the application's tick waits for its
    // own time.
    f.wall_time = current_time(runtime);
    drop_reached_wakes(f, f.wall_time);
  }
  schedule_wake_times(runtime, f.wall_time);
  return changed || runtime.gpu_motion ? QuietStep::moving : QuietStep::settled;
}

void record_held_frame(WindowRuntimeCore& runtime, bool shown) {
  // The frame that follows at once does not run the tick a second time.
  pace_tick(runtime, shown);
}

void window_tick_now(WindowRuntimeCore& runtime) {
  const double now = current_time(runtime);
  const std::vector<double>& times = runtime.frame.wake_times;
  if (runtime.hub.deferred_tick && (times.empty() || times.front() > now)) {
    const double deferred = *runtime.hub.deferred_tick;
    runtime.hub.deferred_tick.reset();
    schedule_wake_times(runtime, deferred);
    return;
  }
  window_run_tick(runtime);
  schedule_wake_times(runtime, runtime.frame.wall_time);
}

void pace_tick(WindowRuntimeCore& runtime, bool defer) {
  if (defer) {
    runtime.hub.deferred_tick = runtime.frame.wall_time;
  } else {
    schedule_wake_times(runtime, runtime.frame.wall_time);
  }
}

void flush_deferred_tick(WindowRuntimeCore& runtime) {
  if (const auto deferred = std::exchange(runtime.hub.deferred_tick, std::nullopt)) {
    schedule_wake_times(runtime, *deferred);
  }
}

}  // namespace oskel
