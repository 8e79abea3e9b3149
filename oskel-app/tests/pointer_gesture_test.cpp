// A touchpad pinch from the windowing layer reaches the canvas under the
// pointer and zooms it; before the pointer was over the window, nothing.
#include <gtest/gtest.h>

#include <memory>

#include "oskel-app/pointer_bridge.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/canvas_input.h"

namespace oskel {
namespace {

namespace win = kiv::window;

struct Drawing {
  CanvasView view;
};

TEST(PointerGestures, APinchOverACanvasZoomsItAtThePointer) {
  for (const bool pointer_over : {true, false}) {
    WindowRuntime<Drawing> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), {}};
    bind_app_state(window);
    WindowRequests requests;
    std::function<Element(Cx&)> view = [](Cx&) {
      Element picture = Element().key("picture").size(400, 400);
      attach_canvas_input<Drawing>(picture, [](Drawing& d) -> CanvasView& { return d.view; });
      return Element().child(std::move(picture));
    };
    run_commit(window.core, view, requests);
    build_paint(window.core);
    if (pointer_over) window.core.pointer.pointer_position = std::array<float, 2>{100, 100};
    PointerBridge bridge;
    const std::shared_ptr<win::Window> no_window;
    EXPECT_EQ(
        bridge.event(window.core, no_window, win::PinchGesture{1.0, win::TouchPhase::moved}, 1),
        pointer_over);
    // A turn over a canvas that takes no turns is no work either.
    EXPECT_FALSE(
        bridge.event(window.core, no_window, win::RotationGesture{5, win::TouchPhase::moved}, 1));
    for (InputRecord& r : take_pending_input(window.core))
      apply_input_record(window.core, r, requests);
    EXPECT_FLOAT_EQ(window.app.view.zoom, pointer_over ? 2.0f : 1.0f) << pointer_over;
  }
}

}  // namespace
}  // namespace oskel
