// The canvas handlers: pinch zoom about the pointer, scroll pan, ctrl or
// command scroll zoom, and the space release that ends a space pan.

#include "oskel/canvas_input.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskel {
namespace {

TEST(CanvasInput, PinchClampsZoomAndKeepsThePointFixed) {
  struct Case {
    float zoom, delta, want;
  };
  // The first two cases hit the limits: 1 * (1 - 0.99) = 0.01 is raised to 0.05, and 8 * 1.5 = 12
  // is held at 8. A delta of 0 keeps the zoom yet still counts as a view change.
  const Case cases[] = {
      {1.0f, -0.99f, 0.05f}, {8.0f, 0.5f, 8.0f}, {2.0f, 0.0f, 2.0f}, {1.0f, 0.1f, 1.1f}};
  for (const Case& c : cases) {
    CanvasView v{{3, 4}, c.zoom};
    const Point p{40, 20};
    const float before_x = p.x / v.zoom - v.pan.x;  // the canvas point under p
    canvas_pinch(v, {c.delta, p, GesturePhase::changed});
    EXPECT_FLOAT_EQ(v.zoom, c.want) << c.zoom << " " << c.delta;
    EXPECT_TRUE(v.view_adjusted);
    EXPECT_EQ(v.view_change_count, 1u);
    // At zoom 1 the point is 40 / 1 - 3 = 37. At 1.1 the quotient drops to about 36.36, so pan.x
    // has to move to about -0.64 to keep it there.
    EXPECT_NEAR(p.x / v.zoom - v.pan.x, before_x, 1e-4f);
  }
}

TEST(CanvasInput, ScrollPansAndCtrlOrCommandZooms) {
  CanvasView v{{0, 0}, 2.0f};
  canvas_scroll(v, {10, -20, {0, 0}});
  // Scroll deltas are divided by the zoom: 10 / 2 = 5 and -20 / 2 = -10.
  EXPECT_EQ(v.pan, (Point{5, -10}));
  EXPECT_FLOAT_EQ(v.zoom, 2.0f);

  for (int modifier : {1, 3}) {
    CanvasView z{{0, 0}, 1.0f};
    CanvasScroll s{0, 100, {0, 0}};
    s.modifiers[modifier] = 1;
    canvas_scroll(z, s);
    // The factor is exponential, 0.012 per unit of scroll, so an equal scroll back returns the
    // zoom to 1.
    EXPECT_NEAR(z.zoom, std::exp(1.2f), 1e-5f);
    s.delta_y = -100;
    canvas_scroll(z, s);
    EXPECT_NEAR(z.zoom, 1.0f, 1e-5f);
  }
  for (int modifier : {0, 2, 4}) {  // shift, alt, super: still a pan
    CanvasView p{{0, 0}, 1.0f};
    CanvasScroll s{0, 100, {0, 0}};
    s.modifiers[modifier] = 1;
    canvas_scroll(p, s);
    EXPECT_EQ(p.zoom, 1.0f);
    EXPECT_EQ(p.pan.y, 100);
  }
}

TEST(CanvasInput, SpaceReleaseEndsASpacePanOnce) {
  CanvasView v;
  v.space_pan = true;
  // Another key or no text at all is not consumed and leaves the pan running.
  EXPECT_FALSE(canvas_space_release(v, "a"));
  EXPECT_FALSE(canvas_space_release(v, std::nullopt));
  EXPECT_TRUE(canvas_space_release(v, " "));
  EXPECT_FALSE(v.space_pan);
  EXPECT_EQ(v.view_change_count, 1u);
  // The first release cleared space_pan, so this one has nothing to end.
  EXPECT_FALSE(canvas_space_release(v, " "));
}

TEST(CanvasInput, AttachingGivesASharedElementItsOwnSlots) {
  Element a = Element().key("a").on(
      &ElementProps::on_drag,
      EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; }));
  Element b = Element().key("b");
  // Both elements now point at the same props, so attaching to b must give it a copy before
  // writing, or a would gain the canvas handlers too.
  b.props = a.props;
  struct S {
    CanvasView view;
  };
  attach_canvas_input<S>(b, [](S& s) -> CanvasView& { return s.view; });
  EXPECT_FALSE(a.props->canvas);
  ASSERT_TRUE(b.props->canvas);
  EXPECT_TRUE(b.props->canvas->pinch);
  EXPECT_TRUE(b.props->canvas->scroll);
  // The copy still carries the drag handler that was set before.
  EXPECT_TRUE(b.props->on_drag.same_as(a.props->on_drag));
}

TEST(CanvasInput, TheAttachedKeyReleaseEndsASpacePan) {
  struct S {
    CanvasView view;
  };
  Element picture = Element().key("picture");
  attach_canvas_input<S>(picture, [](S& s) -> CanvasView& { return s.view; });
  ASSERT_TRUE(picture.callbacks);
  // Attaching also fills the key release slot, and the handler is called here directly with a
  // hand-built StateAccess.
  const KeyHandler& release =
      picture.callbacks->key_handlers[static_cast<size_t>(KeySlot::key_release)];
  ASSERT_TRUE(release);
  S state;
  state.view.space_pan = true;
  StateAccess access{state_ref(state), {}, {}, nullptr};
  EXPECT_FALSE(release(access, KeyInput{KeyValue::typed("a"), {}}));
  EXPECT_FALSE(release(access, KeyInput{KeyValue::of(KeyKind::escape), {}}));
  EXPECT_TRUE(state.view.space_pan);
  EXPECT_TRUE(release(access, KeyInput{KeyValue::typed(" "), {}}));
  EXPECT_FALSE(state.view.space_pan);
  EXPECT_EQ(state.view.view_change_count, 1u);
  // Released again with the pan already over: for other handlers.
  EXPECT_FALSE(release(access, KeyInput{KeyValue::typed(" "), {}}));
}

}  // namespace
}  // namespace oskel
