#include <gtest/gtest.h>

#include <vector>

#include "../src/x11_gestures.h"
#include "../src/x11_shared.h"
#include "../src/x11_window.h"
#include "x11_script.h"
#include "x11_testkit/xvfb.h"

namespace kiv::window::testing {
namespace {

using Stage = GestureStage;

// One pinch as the server reports it: the scale since the gesture began,
// and the angle turned since the previous event.
TEST(X11Gestures, APinchBecomesMagnificationAndTurnSinceThePreviousEvent) {
  struct Step {
    Stage stage;
    double scale;
    double angle;
    bool cancelled;
    double delta;
    double turn;
    TouchPhase phase;
  };
  const Step steps[] = {
      {Stage::begin, 1.0, 3.0, false, 0.0, 0.0, TouchPhase::started},
      {Stage::update, 1.1, 2.0, false, 0.1, 2.0, TouchPhase::moved},
      // 1.1 to 1.21 is another ten percent, not 0.21 again.
      {Stage::update, 1.21, -1.0, false, 0.1, -1.0, TouchPhase::moved},
      {Stage::end, 1.21, 0.0, false, 0.0, 0.0, TouchPhase::ended},
      // A new gesture starts from its own scale.
      {Stage::begin, 2.0, 0.0, false, 0.0, 0.0, TouchPhase::started},
      {Stage::update, 1.0, 0.0, false, -0.5, 0.0, TouchPhase::moved},
      {Stage::end, 1.0, 0.0, true, 0.0, 0.0, TouchPhase::cancelled},
  };
  X11GestureDecoder decoder;
  for (const Step& step : steps) {
    std::vector<WindowEventData> out;
    decoder.pinch(step.stage, step.scale, step.angle, step.cancelled, out);
    ASSERT_EQ(out.size(), 2u);
    const auto* pinch = std::get_if<PinchGesture>(&out[0]);
    const auto* rotation = std::get_if<RotationGesture>(&out[1]);
    ASSERT_TRUE(pinch && rotation);
    EXPECT_NEAR(pinch->delta, step.delta, 1e-9) << step.scale;
    EXPECT_EQ(pinch->phase, step.phase) << step.scale;
    EXPECT_EQ(rotation->delta, step.turn) << step.scale;
    EXPECT_EQ(rotation->phase, step.phase) << step.scale;
    EXPECT_TRUE(is_input_event(out[0]) && is_input_event(out[1]));
  }
}

TEST(X11Gestures, ASwipePansAsAPhasedPixelWheel) {
  std::vector<WindowEventData> out;
  X11GestureDecoder::swipe(Stage::begin, 0, 0, false, out);
  X11GestureDecoder::swipe(Stage::update, 4, -6, false, out);
  X11GestureDecoder::swipe(Stage::end, 0, 0, true, out);
  ASSERT_EQ(out.size(), 3u);
  const TouchPhase phases[] = {TouchPhase::started, TouchPhase::moved, TouchPhase::cancelled};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto* wheel = std::get_if<MouseWheel>(&out[i]);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->unit, MouseWheel::Unit::pixels);
    EXPECT_EQ(wheel->phase, phases[i]) << i;
  }
  const auto& moved = std::get<MouseWheel>(out[1]);
  EXPECT_EQ(moved.dx, 4);
  EXPECT_EQ(moved.dy, -6);
}

// The server tells a client only of its own selections: the window is made
// on a connection of the test's, as the event loop makes its windows.
TEST_F(X11Test, AWindowAsksForTouchpadGesturesWhenTheServerOffersThem) {
  auto shared = detail::connect_x11();
  ASSERT_TRUE(shared) << shared.error().message;
  ASSERT_GE((*shared)->xi_opcode, 0);
  // Xvfb of this system speaks XInput 2.4.
  ASSERT_TRUE((*shared)->xi_gestures);
  WindowAttributes attributes;
  attributes.inner_size = PhysicalSize{200, 100};
  auto window = detail::X11Window::create(*shared, attributes);
  ASSERT_TRUE(window) << window.error().message;
  const auto selects = [&](int event) {
    int count = 0;
    XIEventMask* masks =
        (*shared)->libs->xi_api.XIGetSelectedEvents((*shared)->display, (*window)->xid(), &count);
    bool found = false;
    for (int i = 0; i < count; ++i)
      found = found || (masks[i].mask_len * 8 > event && XIMaskIsSet(masks[i].mask, event));
    if (masks) (*shared)->libs->x.XFree(masks);
    return found;
  };
  for (int event = XI_GesturePinchBegin; event <= XI_GestureSwipeEnd; ++event)
    EXPECT_TRUE(selects(event)) << event;
  EXPECT_TRUE(selects(XI_Motion));
  window->reset();
}

}  // namespace
}  // namespace kiv::window::testing
