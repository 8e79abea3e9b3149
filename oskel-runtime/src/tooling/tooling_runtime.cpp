#include "oskel-runtime/tooling_runtime.h"

namespace oskel {

WindowRuntimeCore window_runtime_core_new(uint8_t corner, uint8_t keys_theme, bool pointer,
                                          float width, float height, float device_scale) {
  // The application's thread defaults never reach the overlay: it always
  // draws with the same family.
  WindowRuntimeCore core =
      window_runtime_core_make({}, "Inter", "Inter", width, height, device_scale);
  core.keys_corner = corner == kNoKeyCorner ? 0 : corner;
  if (corner != kNoKeyCorner) core.key_captions.emplace();
  if (pointer) core.pointer_ripples.emplace();
  core.keys_theme = keys_theme;
  return core;
}

uint8_t frame_entry_env(WindowRuntimeCore& runtime, uint8_t appearance, double now) {
  const uint8_t used = runtime.keys_theme == 2 ? appearance : runtime.keys_theme;
  std::vector<EchoItem> items;
  if (runtime.key_captions) items = echo_items_at(*runtime.key_captions, now);
  std::vector<PressMark> marks;
  if (runtime.pointer_ripples) marks = press_marks_at(*runtime.pointer_ripples, now);
  if (items == runtime.echo_items && marks == runtime.mark_items && used == runtime.echo_appearance)
    return used;
  runtime.echo_items = std::move(items);
  runtime.mark_items = std::move(marks);
  runtime.echo_appearance = used;
  runtime.dirty = 1;
  return used;
}

}  // namespace oskel
