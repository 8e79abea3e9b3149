#include "oskel-app/posted_closure.h"

#include "oskel-runtime/apply_requests.h"

namespace oskel {

bool run_posted_closure(WindowFrames& frames, WindowAppHandle::Closure closure) {
  WindowRequests requests = window_requests_new();
  const bool changed = closure(frames, requests);
  const bool frame_needed = changed || window_requests_have_content(requests);
  if (WindowRuntimeCore* core = frames.runtime_core()) apply_handler_requests(*core, requests);
  merge_window_requests(frames.pending_requests(), std::move(requests));
  if (changed) frames.mark_dirty();
  return frame_needed;
}

}  // namespace oskel
