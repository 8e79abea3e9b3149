// The two invisible edges beside the live stage, as a window of another
// kind reaches them: its own state first, the playground's second.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "oskel-playground/live_stage.h"
#include "oskel-runtime/window_requests.h"

namespace oskel {
namespace {

const Element* find_key(const Element& e, std::string_view key) {
  if (e.key_text && *e.key_text == key) return &e;
  for (const Element& child : e.children)
    if (const Element* found = find_key(child, key)) return found;
  return nullptr;
}

struct WindowOwnState {
  int unused = 0;
};

class ResizeEdges : public ::testing::Test {
 protected:
  PlaygroundState state = [] {
    PlaygroundState made;
    made.entries = {{.name = "Cards/Red", .variants = {"Bright"}}};
    made.listed = {0};
    return made;
  }();
  WindowOwnState own;
  std::vector<std::pair<float, float>> saved;

  void SetUp() override {
    state.widths.saver = [this](float sidebar, float side) { saved.emplace_back(sidebar, side); };
  }

  // One call of the edge's handler in `slot`; the record it left.
  WindowRequests call(float window_width, std::string_view key, EventHandler ElementProps::*slot,
                      std::optional<DragData> drag = std::nullopt) {
    Cx cx;
    const Element root =
        playground_live_stage(state, StageContent{}, {false, false}, window_width, 600, cx);
    const Element* edge = find_key(root, key);
    const EventHandler* handler = edge && edge->props ? &((*edge->props).*slot) : nullptr;
    EXPECT_TRUE(handler && *handler);
    WindowRequests requests;
    requests.drag = drag;
    HandlerContext context{&requests, {}};
    StateAccess access{state_ref(own), state_ref(state), {Point{}}, &context};
    if (handler && *handler) (*handler)(access, context, Point{});
    return requests;
  }

  // A whole drag of the side edge by `dx`, carrying the start width as the
  // framework does from one step to the next.
  void drag_side(float window_width, float dx, bool cancelled) {
    DragData step;
    for (const DragPhase phase : {DragPhase::down, DragPhase::move, DragPhase::up}) {
      step.phase = phase;
      step.delta_x = phase == DragPhase::down ? 0 : dx;
      step.ended_without_release = phase == DragPhase::up && cancelled;
      const WindowRequests left =
          call(window_width, "playground-side-edge", &ElementProps::on_drag, step);
      if (left.drag) step.carried = left.drag->carried;
    }
  }
};

TEST_F(ResizeEdges, DoublePressesRestoreTheDefaultsAndSaveBoth) {
  state.widths.sidebar_width = 300;
  state.widths.side_width = 400;
  call(1400, "playground-side-edge", &ElementProps::on_double_press);
  EXPECT_EQ(state.widths.side_width, 264);
  call(1400, "playground-sidebar-edge", &ElementProps::on_double_press);
  EXPECT_EQ(state.widths.sidebar_width, 200);
  EXPECT_EQ(saved, (std::vector<std::pair<float, float>>{{300, 264}, {200, 264}}));
}

TEST_F(ResizeEdges, TheSideEdgeStopsAtItsLimitsAndACancelledDragSavesNothing) {
  struct Case {
    float window_width, dx, expected;
  };
  // Far left: 560, or what a narrow window leaves beside the 200-point
  // list and the stage's 200 points; far right: 180.
  for (const Case c : {Case{1400, -2000, 560}, Case{700, -2000, 298}, Case{1400, 2000, 180}}) {
    SCOPED_TRACE(c.window_width + c.dx);
    state.widths.side_width = 264;
    saved.clear();
    drag_side(c.window_width, c.dx, false);
    EXPECT_EQ(state.widths.side_width, c.expected);
    EXPECT_EQ(saved, (std::vector<std::pair<float, float>>{{200, c.expected}}));
  }
  state.widths.side_width = 300;
  saved.clear();
  drag_side(1400, -120, true);
  EXPECT_EQ(state.widths.side_width, 300);
  EXPECT_TRUE(saved.empty());
}

}  // namespace
}  // namespace oskel
