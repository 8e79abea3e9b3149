#pragma once
// WindowRuntime: everything the framework keeps for one window between
// frames, next to the window's application state. Framework code works on
// WindowRuntimeCore, so it compiles once for every window kind; a window kind
// is WindowRuntime<State>. The runtime belongs to the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "oskel-layout/layout_store.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/caret_state.h"
#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/focus_state.h"
#include "oskel-runtime/frame_state.h"
#include "oskel-runtime/gpu_motion.h"
#include "oskel-runtime/input_help.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/key_index.h"
#include "oskel-runtime/key_state.h"
#include "oskel-runtime/layout_reads.h"
#include "oskel-runtime/live_state.h"
#include "oskel-runtime/motion_records.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/paint_state.h"
#include "oskel-runtime/pointer_state.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/scroll_state.h"
#include "oskel-runtime/selection_state.h"
#include "oskel-runtime/tooling_state.h"
#include "oskel-runtime/tree_state.h"
#include "oskel-runtime/window_hub.h"
#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_route.h"
#include "oskel-runtime/window_values.h"
#include "oskel-text/text_layout_cache.h"
#include "oskel-text/text_system.h"
#include "oskel/memo.h"

namespace oskel {

struct WindowRuntimeCore {
  // Text, layout and motion.
  std::unique_ptr<TextSystem> text;
  LayoutStore layout;
  MotionWorld motion;
  TextLayoutCache text_layouts;
  // What moves between commits, and the window's motion settings.
  MotionState moves;

  // The retained tree and its identities, and what the next commit does.
  TreeState tree;
  // Layout read-back and layout callbacks.
  LayoutReads reads;

  // Scrolling and virtual lists.
  WindowScroll scroll;

  // Input and focus.
  std::vector<InputRecord> pending_input;
  // A dialog answer that waits for the next frame (`pending_result.h`).
  std::optional<input::FileDialogAnswer> pending_result;
  WindowRequests requests;
  FocusState focus;
  WindowRoute route;
  WindowCaret caret;
  PointerState pointer;
  InputHelpState input_help;
  WindowSelection selection;  // the text selection across elements

  // Window values.
  WindowValues window;

  // The window's keys and its requests and input side.
  KeyState keys;
  WindowHub hub;

  // The frame and its paint.
  FrameState frame;
  PaintFrame paint;
  // Springs the GPU moves on from the last frame while nothing else does.
  std::optional<GpuMotionBatch> gpu_motion;
  // Values other threads feed into the shown elements.
  WindowLive live;

  // What the developer tools keep: the overlay's echo, the playground.
  ToolingState tooling;
};

// Members go in reverse order, so declaring the framework part first
// releases the application state before it.
template <class State>
struct WindowRuntime {
  WindowRuntimeCore core;
  State app;
};

// Points the framework's handler calls at the runtime's application state;
// call once the runtime has its final place in memory.
template <class State>
void bind_app_state(WindowRuntime<State>& runtime) {
  runtime.core.hub.app_state = state_ref(runtime.app);
}

// An empty runtime core for an application window of `viewport` points at
// `device_scale`: the text system from the given fonts and default family
// lists (the thread's own lists instead, once it has them), a layout store
// with room for 32 nodes, everything else empty.
WindowRuntimeCore window_runtime_core_make(const FontDataList& fonts,
                                           const std::string& default_list,
                                           const std::string& monospace_list, float width,
                                           float height, float device_scale);
// The same around a text system the caller made.
WindowRuntimeCore window_runtime_core_with_text(std::unique_ptr<TextSystem> text, float width,
                                                float height, float device_scale);

// Empties the window's per-frame image maps (where the last paint placed
// each picture in the image atlas): the next paint places every picture
// anew and the renderer uploads them again.
void clear_frame_image_maps(WindowRuntimeCore& runtime);

// The window's clock for input timing: the frame clock, recorded as the time
// of the last input event. Everything else reads frame_clock_now, so a plain
// clock read never passes for input.
double runtime_now(WindowRuntimeCore& runtime);

// The window's frame time: the fallback time without a clock origin, else the
// monotonic time since the origin (0 when the clock reads earlier).
double frame_clock_now(const WindowRuntimeCore& runtime);

}  // namespace oskel
