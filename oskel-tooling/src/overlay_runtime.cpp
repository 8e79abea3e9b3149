/*
 * Runs a small runtime that draws key captions and pointer ripples. overlay_runtime creates it
 * when the options ask for either, and overlay_frame then drives it, installing the view on the
 * first call. That view rebuilds the overlay from the runtime's own tooling state.
 */
#include "oskel-tooling/overlay_runtime.h"

#include "oskel-app/window_media.h"
#include "oskel-runtime/content_zoom.h"
#include "oskel-runtime/view_context.h"
#include "oskel/input_overlay.h"

namespace oskel {

namespace {

// Copies the captions and marks afresh on each build, so nothing is carried over from the previous
// one.
Element overlay_view(const ToolingState& tooling) {
  OverlayContents contents;
  for (const EchoItem& item : tooling.echo_items)
    contents.captions.push_back({item.id, item.label});
  for (const PressMark& mark : tooling.mark_items)
    contents.ripples.push_back({mark.mark, {mark.at[0], mark.at[1]}});
  contents.dark = tooling.echo_appearance == 1;
  contents.placement = static_cast<OverlayPlacement>(tooling.keys_corner);
  return input_overlay_view(contents);
}

}  // namespace

std::optional<WindowRuntimeCore> overlay_runtime(const ToolingOptions& options, float width,
                                                 float height, float scale) {
  // Past this point a missing keys option means pointer is set.
  if (!options.keys && !options.pointer) return std::nullopt;
  const uint8_t corner = options.keys ? static_cast<uint8_t>(*options.keys) : kNoKeyCorner;
  // Without captions the runtime is there for the ripples alone.
  const bool pointer = options.pointer || !options.keys;
  std::optional<WindowRuntimeCore> runtime;
  runtime.emplace(window_runtime_core_new(corner, static_cast<uint8_t>(options.keys_theme), pointer,
                                          width, height, scale));
  restart_media_clock();
  return runtime;
}

// The view holds a reference into this overlay's tooling, so the overlay must not be moved after
// the first call. A changed size is applied before the frame runs, so that frame already uses it.
void overlay_frame(WindowRuntimeCore& overlay, bool dark, std::array<float, 2> size, double t) {
  // Set here rather than at the start: the runtime has its final place in
  // the run by the first frame.
  if (!overlay.frame.view)
    overlay.frame.view = [&tooling = overlay.tooling](Cx&) { return overlay_view(tooling); };
  const std::array<float, 2> now = overlay.window.viewport_size;
  if (now != size) apply_host_window_size(overlay, size[0], size[1], overlay.window.device_scale);
  frame_entry_env(overlay, dark ? 1 : 0, t, t);
}

}  // namespace oskel
