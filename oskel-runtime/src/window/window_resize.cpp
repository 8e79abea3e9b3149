#include "window/window_resize.h"

#include <algorithm>
#include <cmath>

namespace oskel {

bool window_resized(WindowRuntimeCore& runtime, float width, float height, float scale) {
  const bool same_width = runtime.window.viewport_size[0] == width;
  const bool same_scale = runtime.window.device_scale == scale;
  if (runtime.window.fit_to_content && same_width && same_scale) {
    runtime.window.viewport_size[1] = height;
    return false;
  }
  if (same_width && same_scale && runtime.window.viewport_size[1] == height) return false;
  // Text in the air was painted at the old scale.
  if (!same_scale) runtime.moves.text_flights.clear();
  runtime.window.viewport_size = {width, height};
  runtime.window.device_scale = scale;
  runtime.window.text_scale = std::max(scale, 1.0f);
  motion_world_set_scale(runtime.motion, scale);
  runtime.tree.relayout = 1;
  // Content follows the window's edges as they move, without springs.
  runtime.requests.skip_motion = true;
  return true;
}

void forget_fit_height_unless_asked(WindowRuntimeCore& runtime, float height) {
  if (!runtime.window.fit_to_content) return;
  const float asked = runtime.window.fit_height.value_or(runtime.window.viewport_size[1]);
  if (std::fabs(asked - height) > 0.5f) {
    runtime.window.fit_height.reset();
    runtime.tree.relayout = 1;
    // Laid out for a size someone else gave it: the content snaps to it
    // as it does to any resize, with no layout springs.
    runtime.requests.skip_motion = true;
  }
}

std::pair<float, float> window_content_height(const WindowRuntimeCore& runtime) {
  const float scale = runtime.window.device_scale;
  const float root =
      runtime.tree.nodes.empty() ? runtime.window.viewport_size[1] : runtime.tree.nodes[0].rect[3];
  return {std::max(std::ceil(root * scale - 0.001f) / scale, 1.0f), scale};
}

void host_window_resized(WindowRuntimeCore& runtime, float width, float height, float scale) {
  forget_fit_height_unless_asked(runtime, height);
  window_resized(runtime, width, height, scale);
}

}  // namespace oskel
