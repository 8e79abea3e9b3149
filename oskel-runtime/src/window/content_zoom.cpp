#include "oskel-runtime/content_zoom.h"

#include "window/window_resize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace oskel {

namespace {

// Whether the view is built again after the window's values changed.
enum class ViewAfterChange : uint8_t {
  // A new size or scale from the host: the last view is laid out again; a
  // view that reads its layout is built again by the commit's read check.
  lay_out_again,
  // A new zoom: the view may show the zoom itself.
  build_again,
};

// The host's values with the zoom applied; true when they changed.
bool apply(WindowRuntimeCore& runtime, ViewAfterChange view) {
  const HostWindowValues& host = runtime.window.host_window;
  const float z = runtime.window.content_zoom;
  const float scale = host.scale * z;
  const std::array<float, 2> size{host.size[0] / z, host.size[1] / z};
  if (scale == runtime.window.device_scale && size == runtime.window.viewport_size) return false;
  // Text in the air was painted at the old scale.
  if (scale != runtime.window.device_scale) runtime.moves.text_flights.clear();
  runtime.window.device_scale = scale;
  runtime.window.text_scale = std::max(scale, 1.0f);
  motion_world_set_scale(runtime.motion, scale);
  runtime.window.viewport_size = size;
  if (view == ViewAfterChange::build_again) {
    runtime.tree.dirty = 1;
  } else {
    runtime.tree.relayout = 1;
  }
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
  return apply(runtime, ViewAfterChange::lay_out_again);
}

bool set_content_zoom(WindowRuntimeCore& runtime, float zoom) {
  zoom = sanitize_content_zoom(zoom);
  if (zoom == runtime.window.content_zoom) return false;
  runtime.window.content_zoom = zoom;
  // Before the host has reported a size, the current values are its own.
  if (!runtime.window.host_window.known()) {
    runtime.window.host_window = {runtime.window.device_scale, runtime.window.viewport_size};
  }
  apply(runtime, ViewAfterChange::build_again);
  return true;
}

std::array<float, 2> content_point(const WindowRuntimeCore& runtime, float x, float y) {
  const float z = runtime.window.content_zoom;
  if (z == 1.0f) return {x, y};
  return {x / z, y / z};
}

}  // namespace oskel
