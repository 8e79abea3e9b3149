#include "oskel-runtime/content_zoom.h"

#include "window/window_resize.h"

#include <algorithm>
#include <cmath>

namespace oskel {

namespace {

// The host's values with the zoom applied; true when they changed.
bool apply(WindowRuntimeCore& runtime) {
  const HostWindowValues& host = runtime.window.host_window;
  const float z = runtime.window.content_zoom;
  const float scale = host.scale * z;
  const std::array<float, 2> size{host.size[0] / z, host.size[1] / z};
  if (scale == runtime.window.device_scale && size == runtime.window.viewport_size) return false;
  runtime.window.device_scale = scale;
  runtime.window.text_scale = std::max(scale, 1.0f);
  runtime.window.viewport_size = size;
  // The view may read the window's size, so it is built again.
  runtime.tree.dirty = 1;
  // Content follows the window's edges as they move, without springs.
  runtime.requests.skip_motion = true;
  runtime.frame.needs_frame = true;
  return true;
}

}  // namespace

float sanitize_content_zoom(float zoom) {
  if (!std::isfinite(zoom) || !(zoom > 0)) return 1.0f;
  return std::clamp(zoom, 0.1f, 8.0f);
}

bool apply_host_window_size(WindowRuntimeCore& runtime, float width, float height, float scale) {
  scale = std::isnan(scale) ? 1.0f : std::max(scale, 1.0f);
  forget_fit_height_unless_asked(runtime, height / runtime.window.content_zoom);
  runtime.window.host_window = {scale, {width, height}};
  return apply(runtime);
}

bool set_content_zoom(WindowRuntimeCore& runtime, float zoom) {
  zoom = sanitize_content_zoom(zoom);
  if (zoom == runtime.window.content_zoom) return false;
  runtime.window.content_zoom = zoom;
  // Before the host has reported a size, the current values are its own.
  if (!runtime.window.host_window.known()) {
    runtime.window.host_window = {runtime.window.device_scale, runtime.window.viewport_size};
  }
  apply(runtime);
  return true;
}

std::array<float, 2> content_point(const WindowRuntimeCore& runtime, float x, float y) {
  const float z = runtime.window.content_zoom;
  if (z == 1.0f) return {x, y};
  return {x / z, y / z};
}

}  // namespace oskel
