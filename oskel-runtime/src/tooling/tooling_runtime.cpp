#include "oskel-runtime/tooling_runtime.h"

#include <algorithm>

#include "oskel-runtime/frame.h"

namespace oskel {

WindowRuntimeCore window_runtime_core_new(uint8_t corner, uint8_t forced_appearance, bool pointer,
                                          float width, float height, float device_scale) {
  // The application's thread defaults never reach the overlay: it always
  // draws with the same family.
  WindowRuntimeCore core =
      window_runtime_core_make({}, "Inter", "Inter", width, height, device_scale);
  core.tooling.keys_corner = corner == kNoKeyCorner ? 0 : corner;
  if (corner != kNoKeyCorner) core.tooling.input_echo.emplace();
  if (pointer) core.tooling.press_marks.emplace();
  core.tooling.forced_appearance = forced_appearance;
  return core;
}

uint8_t frame_entry_env(WindowRuntimeCore& runtime, uint8_t appearance, double now,
                        double target_time) {
  ToolingState& tooling = runtime.tooling;
  const uint8_t used = tooling.forced_appearance == 2 ? appearance : tooling.forced_appearance;
  std::vector<EchoItem> items;
  if (tooling.input_echo) items = echo_items_at(*tooling.input_echo, now);
  std::vector<PressMark> marks;
  if (tooling.press_marks) marks = press_marks_at(*tooling.press_marks, now);
  // A frame that shows what the last one showed commits nothing.
  if (items != tooling.echo_items || marks != tooling.mark_items ||
      used != tooling.echo_appearance) {
    tooling.echo_items = std::move(items);
    tooling.mark_items = std::move(marks);
    tooling.echo_appearance = used;
    runtime.tree.dirty = 1;
  }
  runtime.window.window_appearance = used;
  frame_tick(runtime, 0, std::max(target_time - runtime.frame.wall_time, 0.0));
  return used;
}

}  // namespace oskel
