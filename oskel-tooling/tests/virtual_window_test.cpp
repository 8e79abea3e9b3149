// A window on the virtual desktop runs the work other threads post to it as
// an OS window does: a change is drawn, work posted while the queue runs
// waits for the next call, the handle tells other threads whether the
// window is on screen, and an activation gives a visible window the keys.

#include "oskel-tooling/virtual_window.h"

#include <gtest/gtest.h>

#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

struct Counter {
  int value = 0;
};

Element counter_view(Cx&, const Counter& state, WindowAppearance) {
  return Element().key("root").fill().child(
      Element()
          .key("value-" + std::to_string(state.value))
          .size(20, 20)
          .on_press<Counter>([](Counter&, HandlerContext&, Point) {}));
}

struct Fixture {
  std::shared_ptr<WindowAppHandle> app;
  std::unique_ptr<VirtualWindow> window;
  DisplayList displays{{Display{{0, 0, 800, 600}, 1, 1, true}}, std::nullopt};

  explicit Fixture(bool visible) {
    WindowSpec spec;
    spec.default_size = {100, 80};
    spec.show_at_start = visible;
    app = spec.app;
    window = std::make_unique<VirtualWindow>(
        "counter", std::move(spec), make_runtime_frames<Counter>("Inter", Counter{}, &counter_view),
        1.0f);
    window->place(displays);
    window->tick(0);
  }
  Counter& state() { return dynamic_cast<RuntimeFrames<Counter>&>(window->frames()).state(); }
};

TEST(VirtualWindow, APostedChangeIsDrawnAndWorkItPostsWaitsForTheNextRun) {
  Fixture f(true);
  ASSERT_FALSE(f.window->needs_frame());
  f.app->post([app = f.app](WindowFrames& frames, WindowRequests&) {
    ++dynamic_cast<RuntimeFrames<Counter>&>(frames).state().value;
    app->post([](WindowFrames& again, WindowRequests&) {
      dynamic_cast<RuntimeFrames<Counter>&>(again).state().value = 10;
      return true;
    });
    return true;
  });
  f.window->run_requests(f.displays, 0);
  EXPECT_EQ(f.state().value, 1);
  EXPECT_TRUE(f.window->needs_frame());
  f.window->tick(0);
  EXPECT_FALSE(f.window->needs_frame());
  EXPECT_TRUE(f.window->link_target("value-1"));
  EXPECT_TRUE(f.app->has_pending());
  f.window->run_requests(f.displays, 0);
  EXPECT_EQ(f.state().value, 10);
  f.window->tick(0);
  EXPECT_TRUE(f.window->link_target("value-10"));
  EXPECT_FALSE(f.app->has_pending());
}

TEST(VirtualWindow, TheHandleSaysWhetherTheWindowIsOnScreen) {
  Fixture f(false);
  EXPECT_FALSE(f.app->is_shown());
  f.app->show();
  f.window->run_requests(f.displays, 0);
  EXPECT_TRUE(f.window->is_visible());
  EXPECT_TRUE(f.app->is_shown());
  f.app->hide();
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.app->is_shown());
  f.app->close();
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.window->show());
  EXPECT_FALSE(f.app->is_shown());
}

TEST(VirtualWindow, AnActivationRaisesAndFocusesOnlyAVisibleWindow) {
  Fixture hidden(false);
  hidden.app->raise();
  const DesktopAnswer ignored = hidden.window->run_requests(hidden.displays, 0);
  EXPECT_FALSE(ignored.raise);
  EXPECT_FALSE(ignored.activate);

  Fixture shown(true);
  shown.app->raise();
  const DesktopAnswer answer = shown.window->run_requests(shown.displays, 0);
  EXPECT_TRUE(answer.raise);
  EXPECT_TRUE(answer.activate);
}

// Clicks count per window: once the pointer has been over another window,
// a press here is a first press again.
TEST(VirtualWindow, LeavingForAnotherWindowStartsTheClickCountAgain) {
  Fixture f(true);
  WindowRuntimeCore& core = *f.window->frames().runtime_core();
  pointer_press(core, 10, 10);
  pointer_release(core, 10, 10);
  ASSERT_TRUE(core.pointer.click_counter.key);
  f.window->reset_clicks();
  EXPECT_FALSE(core.pointer.click_counter.key);
  EXPECT_EQ(core.pointer.click_counter.count, 0u);
  EXPECT_FALSE(core.pointer.pending_click);
}

}  // namespace
}  // namespace oskel
