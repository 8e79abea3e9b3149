/*
 * Builds a window's core around a text system, either looked up from the fonts or handed in by the
 * caller, and reads the frame clock that input times come from.
 */
#include "oskel-runtime/window_runtime.h"

#include <algorithm>

namespace oskel {

WindowRuntimeCore window_runtime_core_make(const FontDataList& fonts,
                                           const std::string& default_list,
                                           const std::string& monospace_list, float width,
                                           float height, float device_scale) {
  return window_runtime_core_with_text(text_system_for_thread(fonts, default_list, monospace_list),
                                       width, height, device_scale);
}

WindowRuntimeCore window_runtime_core_with_text(std::unique_ptr<TextSystem> text, float width,
                                                float height, float device_scale) {
  WindowRuntimeCore core;
  core.text = std::move(text);
  // Text scale has a floor of 1: a device scale of 0.75 gives 1 here, while device_scale and the
  // motion world keep 0.75.
  core.window.text_scale = std::max(device_scale, 1.0f);
  core.layout = layout_store_new(32);
  core.window.device_scale = device_scale;
  motion_world_set_scale(core.motion, device_scale);
  core.window.viewport_size = {width, height};
  return core;
}

void clear_frame_image_maps(WindowRuntimeCore& runtime) {
  runtime.paint.images = ImageAtlas{};
}

// Seconds since clock_origin, or the stored fallback time while no origin is set.
double frame_clock_now(const WindowRuntimeCore& runtime) {
  if (!runtime.frame.clock_origin) return runtime.frame.fallback_frame_time;
  const auto now = std::chrono::steady_clock::now();
  // An origin still ahead of now reads as 0, never as a negative time.
  if (now < *runtime.frame.clock_origin) return 0.0;
  return std::chrono::duration<double>(now - *runtime.frame.clock_origin).count();
}

// Also records the time as the last input, so code that only wants to read the clock calls
// frame_clock_now.
double runtime_now(WindowRuntimeCore& runtime) {
  const double now = frame_clock_now(runtime);
  runtime.frame.last_input_at = now;
  return now;
}

}  // namespace oskel
