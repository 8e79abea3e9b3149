// The size handlers ask for: their requests gather in the runtime's pending
// size request, and the host's settling turns it into the window's pending
// content resize, which the same settling applies.

#include "oskel-app/window_host.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

void WindowHost::take_size_request() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core || !core->hub.size) return;
  const WindowSizeRequest request = *std::exchange(core->hub.size, std::nullopt);
  // A request that only updates flags leaves the size where it is.
  if (request.kind != 1) return;
  PendingResize merged = m_content_resize.value_or(PendingResize{});
  merged.size = LogicalSize{request.width, request.height};
  merged.animate = request.animate;
  merged.transition.reset();
  if (request.animation)
    merged.transition = std::pair(request.animation->duration, request.animation->bounce);
  m_content_resize = merged;
}

}  // namespace oskel
