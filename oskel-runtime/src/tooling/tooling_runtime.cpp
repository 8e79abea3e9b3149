#include "oskel-runtime/tooling_runtime.h"

namespace oskel {

WindowRuntimeCore window_runtime_core_new(uint8_t corner, uint8_t keys_theme, bool pointer,
                                          float width, float height, float device_scale) {
  // The application's thread defaults never reach the overlay: it always
  // draws with the same family.
  WindowRuntimeCore core =
      window_runtime_core_make({}, "Inter", "Inter", width, height, device_scale);
  core.tooling.keys_corner = corner == kNoKeyCorner ? 0 : corner;
  if (corner != kNoKeyCorner) core.tooling.key_captions.emplace();
  if (pointer) core.tooling.pointer_ripples.emplace();
  core.tooling.keys_theme = keys_theme;
  return core;
}

uint8_t frame_entry_env(WindowRuntimeCore& runtime, uint8_t appearance, double now) {
  const uint8_t used = runtime.tooling.keys_theme == 2 ? appearance : runtime.tooling.keys_theme;
  std::vector<EchoItem> items;
  if (runtime.tooling.key_captions) items = echo_items_at(*runtime.tooling.key_captions, now);
  std::vector<PressMark> marks;
  if (runtime.tooling.pointer_ripples)
    marks = press_marks_at(*runtime.tooling.pointer_ripples, now);
  if (items == runtime.tooling.echo_items && marks == runtime.tooling.mark_items &&
      used == runtime.tooling.echo_appearance)
    return used;
  runtime.tooling.echo_items = std::move(items);
  runtime.tooling.mark_items = std::move(marks);
  runtime.tooling.echo_appearance = used;
  runtime.tree.dirty = 1;
  return used;
}

}  // namespace oskel
