// The size handlers ask for, and the size a content-sized window's content
// asks for: both gather in the runtime, and the host's settling turns them
// into the window's pending content resize, which the same settling applies.

#include <utility>

#include "oskel-app/window_host.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

void WindowHost::take_size_request() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) return;
  // The frame's mark stays until the content step that follows runs.
  if (core->window.resize.kind == ResizeKind::pending) {
    const WindowResize& fit = core->window.resize;
    PendingResize merged = m_content_resize.value_or(PendingResize{});
    merged.size = LogicalSize{fit.width, fit.height};
    // Under a stepped frame clock no spring of the window could keep pace
    // with the content it follows: the window takes the height at once.
    const bool stepped = std::exchange(core->window.fit_stepped, uint8_t{0}) != 0;
    merged.animate = fit.animated && !stepped;
    merged.transition.reset();
    if (merged.animate) merged.transition = std::pair(fit.spring.duration, fit.spring.bounce);
    m_content_resize = merged;
  }
  if (!core->hub.size) return;
  const WindowSizeRequest request = *std::exchange(core->hub.size, std::nullopt);
  // A request that only updates flags leaves the size where it is.
  if (request.kind != SizeRequestKind::size) return;
  PendingResize merged = m_content_resize.value_or(PendingResize{});
  merged.size = LogicalSize{request.width, request.height};
  merged.animate = request.animate;
  merged.transition.reset();
  if (request.animation)
    merged.transition = std::pair(request.animation->duration, request.animation->bounce);
  m_content_resize = merged;
}

void WindowHost::drop_size_animation() {
  // The window's size changed under the pending resize: the size it asks
  // for is applied at once from here, not eased from a size it no longer has.
  if (m_content_resize) m_content_resize->transition.reset();
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) return;
  if (core->window.resize.kind == ResizeKind::pending) {
    core->window.resize.animated = false;
    core->window.resize.spring = {};
  }
  if (core->hub.size) core->hub.size->animation.reset();
}

}  // namespace oskel
