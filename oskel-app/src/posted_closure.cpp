/*
 * Runs a window's posted closure or its close hook with a fresh request set, made from the runtime
 * core when the window has one. The core applies the set first, then the set is merged into the
 * window's pending requests.
 */
#include "oskel-app/posted_closure.h"

#include "oskel-runtime/apply_requests.h"

namespace oskel {

bool run_posted_closure(WindowFrames& frames, WindowAppHandle::Closure closure) {
  WindowRuntimeCore* core = frames.runtime_core();
  WindowRequests requests = core ? window_requests_new(*core) : window_requests_new();
  const bool changed = closure(frames, requests);
  // Asked before the merge moves the set away. A closure that reports no change but leaves
  // requests still needs a frame, though it doesn't mark the window dirty.
  const bool frame_needed = changed || window_requests_have_content(requests);
  if (core) apply_handler_requests(*core, requests);
  merge_window_requests(frames.pending_requests(), std::move(requests));
  if (changed) frames.mark_dirty();
  return frame_needed;
}

void run_close_hook(const WindowSpec& spec, WindowFrames& frames) {
  if (!spec.on_close) return;
  WindowRuntimeCore* core = frames.runtime_core();
  WindowRequests requests = core ? window_requests_new(*core) : window_requests_new();
  spec.on_close(frames, requests);
  if (core) apply_handler_requests(*core, requests);
  merge_window_requests(frames.pending_requests(), std::move(requests));
  frames.mark_dirty();
}

}  // namespace oskel
