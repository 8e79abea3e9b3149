#include "oskel-runtime/tooling_runtime.h"

#include <algorithm>

#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/window_requests.h"

namespace oskel {

WindowRuntimeCore window_runtime_core_new(uint8_t corner, uint8_t keys_theme, bool pointer,
                                          float width, float height, float device_scale) {
  // The application's thread defaults never reach the overlay: it always
  // draws with the built-in family. Nor does the overlay reach the
  // application's font configuration: it is made under a copy of its own.
  std::unique_ptr<TextSystem> text;
  {
    const ThreadFontState own_config;
    text = text_system_new({}, "Inter", "Inter");
  }
  WindowRuntimeCore core =
      window_runtime_core_with_text(std::move(text), width, height, device_scale);
  core.tooling.keys_corner = corner == kNoKeyCorner ? 0 : corner;
  if (corner != kNoKeyCorner) core.tooling.key_captions.emplace();
  if (pointer) core.tooling.pointer_ripples.emplace();
  core.tooling.keys_theme = keys_theme;
  return core;
}

uint8_t frame_entry_env(WindowRuntimeCore& runtime, uint8_t appearance, double now,
                        double target_time) {
  ToolingState& tooling = runtime.tooling;
  const uint8_t used = tooling.keys_theme == 2 ? appearance : tooling.keys_theme;
  std::vector<EchoItem> items;
  if (tooling.key_captions) items = echo_items_at(*tooling.key_captions, now);
  std::vector<PressMark> marks;
  if (tooling.pointer_ripples) marks = press_marks_at(*tooling.pointer_ripples, now);
  // A frame that shows what the last one showed commits nothing.
  if (items != tooling.echo_items || marks != tooling.mark_items ||
      used != tooling.echo_appearance) {
    tooling.echo_items = std::move(items);
    tooling.mark_items = std::move(marks);
    tooling.echo_appearance = used;
    // The change reaches the next frame as handler requests would.
    WindowRequests requests = window_requests_new(runtime);
    apply_handler_requests(runtime, requests);
    merge_window_requests(runtime.requests, std::move(requests));
    runtime.tree.dirty = 1;
  }
  runtime.window.window_appearance = used;
  frame_tick(runtime, 0, std::max(target_time - runtime.frame.wall_time, 0.0));
  return used;
}

}  // namespace oskel
