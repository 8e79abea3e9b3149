/*
 * Builds the Cx that a view build starts from, copying the caret, the focus, the window's values
 * and the time settings out of the runtime. Both entry points share one builder and differ in the
 * unbounded flag alone. Each call also takes the pending view reset, so making a context changes
 * the runtime.
 */
#include "oskel-runtime/commit.h"

#include <utility>

#include "oskel-runtime/paint_color.h"

namespace oskel {

namespace {

Cx view_context_for(WindowRuntimeCore& runtime, bool unbounded) {
  Cx cx;
  const WindowValues& window = runtime.window;
  cx.caret = runtime.caret.record;
  cx.window_size = window.viewport_size;
  cx.scale = window.device_scale;
  cx.appearance = window.window_appearance;
  cx.host_word = window.host_word;
  cx.content_zoom = window.content_zoom;
  cx.top_inset = window.title_bar_inset;
  cx.focused_key = runtime.focus.focused_path;
  // These are addresses of the runtime's own containers, so the context must not outlive the
  // runtime.
  cx.window = {&runtime.scroll.viewports, &runtime.scroll.virtual_lists, &runtime.tree.nodes,
               &runtime.hub.hovered_keys};
  // A reset asked of this commit reaches the first build of it only.
  cx.flags.reset = std::exchange(runtime.tree.view_reset, 0) != 0;
  cx.flags.unbounded = unbounded;
  if (!runtime.reads.read_answers.empty()) cx.read_answers = runtime.reads.read_answers;
  cx.time_scale = runtime.moves.time_scale;
  cx.reduce_motion_default = cx.reduce_motion = window.reduce_motion ? 1 : 0;
  // Views take element colours, which are sRGB-encoded.
  for (std::size_t look = 0; look < 2; ++look) {
    // Accents fill slots 0 and 1, focus rings slots 2 and 3: look 1 writes slots 1 and 3.
    cx.themed_values[look] = srgb_color(window.accents.accent[look]);
    cx.themed_values[2 + look] = srgb_color(window.accents.focus_ring[look]);
  }
  return cx;
}

}  // namespace

Cx view_context_new(WindowRuntimeCore& runtime) {
  return view_context_for(runtime, false);
}

Cx view_context_new_wide(WindowRuntimeCore& runtime) {
  return view_context_for(runtime, true);
}

}  // namespace oskel
