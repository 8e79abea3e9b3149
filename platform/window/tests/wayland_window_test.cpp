/*
 * Drives Wayland windows against a headless Weston and checks them from two sides: what the window
 * and the loop's events report, and what the compositor logged. A test starts the server, makes a
 * window, queues steps on m_script and runs them on m_loop; the steps capture locals by reference,
 * so these must outlive the run. Reading the log does a roundtrip first, so requests made just
 * before it can be looked for in the text. At the default scale of 1, logical and physical sizes
 * are the same numbers.
 */
#include <gmock/gmock.h>

#include "wayland_script.h"

namespace kiv::window::testing {
namespace {

using ::testing::HasSubstr;

// Checks the state straight after creation, before the loop has run: make_window returns a window
// that is already configured. The loop is run at the end to see the events that follow from this.
TEST_F(WaylandTest, NewWindowIsConfiguredWithItsAttributesAndHandsOutItsHandles) {
  start();
  WindowAttributes attributes;
  attributes.title = "Notes \u2713";
  attributes.app_id = "app.kiv.Test";
  attributes.inner_size = LogicalSize{640, 480};
  attributes.min_inner_size = LogicalSize{420, 400};
  attributes.max_inner_size = LogicalSize{1000, 900};
  auto window = make_window(attributes);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->backend(), Backend::wayland);
  EXPECT_TRUE(window->configured());
  EXPECT_EQ(window->inner_size(), (PhysicalSize{640, 480}));
  // Wayland does not tell a client where its window lies, so there is no position to report.
  EXPECT_EQ(window->inner_position(), std::nullopt);
  EXPECT_EQ(window->wayland_handles().display, m_shared->display);
  EXPECT_EQ(window->wayland_handles().surface, window->surface());
  EXPECT_EQ(window->x11_handles().window, 0u);
  std::string log = protocol_log();
  EXPECT_THAT(log, HasSubstr(".set_title(\"Notes \u2713\")"));
  EXPECT_THAT(log, HasSubstr(".set_app_id(\"app.kiv.Test\")"));
  EXPECT_THAT(log, HasSubstr(".set_min_size(420, 400)"));
  EXPECT_THAT(log, HasSubstr(".set_max_size(1000, 900)"));
  EXPECT_THAT(log, HasSubstr(".ack_configure("));

  // The loop reports the first size and asks for the first frame.
  m_script.step([&](EventLoop&) {},
                [&] { return m_script.count<RedrawRequested>(window->id()) > 0; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  auto sizes = m_script.of<Resized>(window->id());
  ASSERT_FALSE(sizes.empty());
  // The last Resized is compared, so earlier ones with other sizes would not matter.
  EXPECT_EQ(sizes.back().size, (PhysicalSize{640, 480}));
}

TEST_F(WaylandTest, WithoutServerSideDecorationsLibdecorDrawsTheTitleBar) {
  start();
  WindowAttributes attributes;
  attributes.title = "Decorated";
  auto window = make_window(attributes);
  ASSERT_TRUE(window);
  // Weston 10 offers no xdg-decoration, so libdecor draws the title bar in
  // subsurfaces of the window, above its content.
  ASSERT_NE(m_shared->decor, nullptr) << "libdecor-0.so.0 is missing";
  // The height is read back from the last window geometry with a negative y offset, so a positive
  // value means that a bar lies above the content.
  EXPECT_GT(title_bar_height(), 0);
  EXPECT_EQ(window->inner_size(), (PhysicalSize{800, 600}));
  std::string log = protocol_log();
  EXPECT_THAT(log, HasSubstr(".get_subsurface("));
  EXPECT_THAT(log, HasSubstr(".set_title(\"Decorated\")"));
  // The content size stays ours: the window geometry adds the bar.
  EXPECT_THAT(log, HasSubstr(".set_window_geometry(0, -" + std::to_string(title_bar_height()) +
                             ", 800, " + std::to_string(600 + title_bar_height()) + ")"));
}

// A panel asks for no decorations: libdecor then draws no title bar, and the
// window geometry is the content alone.
TEST_F(WaylandTest, AnUndecoratedWindowGetsNoTitleBar) {
  // The server must run before decor_context() is asked for below, since start() is what fills
  // m_shared.
  start();
  WindowAttributes attributes;
  attributes.title = "Panel";
  attributes.inner_size = LogicalSize{400, 84};
  attributes.decorations = false;
  // Weston 10 draws no decorations: libdecor would draw them.
  ASSERT_NE(m_shared->decor_context(), nullptr) << "libdecor-0.so.0 is missing";
  auto window = make_window(attributes);
  ASSERT_TRUE(window);
  present(*window);
  // -1 means that the log holds no window geometry starting above the content, which is how a
  // title bar would show.
  EXPECT_EQ(title_bar_height(), -1) << protocol_log();
  EXPECT_EQ(window->inner_size(), (PhysicalSize{400, 84}));
}

// Follows one window through floating, maximised and floating again. A first frame is presented
// beforehand, because a surface without a buffer is not mapped.
TEST_F(WaylandTest, ShownWindowResizesMaximisesAndComesBackToItsFloatingSize) {
  start();
  WindowAttributes attributes;
  attributes.inner_size = PhysicalSize{300, 200};
  auto window = make_window(attributes);
  ASSERT_TRUE(window);
  present(*window);
  m_script.step([&](EventLoop&) { window->request_inner_size(LogicalSize{500, 350}); });
  m_script.step([&](EventLoop&) { window->set_maximized(true); },
                [&] { return window->is_maximized(); });
  PhysicalSize maximised;
  m_script.step(
      [&](EventLoop&) {
        // Runs after is_maximized() has turned true, so this is the size the compositor chose. A
        // frame of that size is shown before the window asks to go back.
        maximised = window->inner_size();
        present(*window);
        window->set_maximized(false);
      },
      [&] { return !window->is_maximized(); });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure << m_server->log();
  // The output is 1024 wide; the desktop shell's panel takes some height.
  EXPECT_EQ(maximised.width, 1024u);
  EXPECT_GT(maximised.height, 350u);
  // The size to return to is the one last requested while floating, 500x350, not the 300x200 of
  // creation.
  EXPECT_EQ(window->inner_size(), (PhysicalSize{500, 350}));
  auto sizes = m_script.of<Resized>(window->id());
  // Counted from the end because a Resized for the first size may come before. With 300x200,
  // 500x350, maximised, 500x350 the index size() - 3 is 1, the requested size.
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_EQ(sizes[sizes.size() - 3].size, (PhysicalSize{500, 350}));
  EXPECT_EQ(sizes[sizes.size() - 2].size, maximised);
  EXPECT_EQ(sizes.back().size, (PhysicalSize{500, 350}));
  EXPECT_THAT(protocol_log(), HasSubstr(".unset_maximized()"));
}

// A window that is not resizable has its size as both minimum and maximum; once it is resizable,
// its own limits count again.
TEST_F(WaylandTest, FixedSizeWindowHoldsItsSizeAndLimitsFollowChanges) {
  start();
  WindowAttributes attributes;
  attributes.inner_size = LogicalSize{400, 300};
  attributes.resizable = false;
  auto window = make_window(attributes);
  ASSERT_TRUE(window);
  // libdecor adds its title bar to the limits it hands on.
  int bar = m_shared->decor ? title_bar_height() : 0;
  // title_bar_height() gives -1 when it finds no bar, which would spoil the sum further down.
  ASSERT_GE(bar, 0);
  // (Before its first configure libdecor hands on the content size alone.)
  std::string log = protocol_log();
  // The open-ended "3" matches the bare content height 300 as well as 300 plus a bar of less than
  // 100, such as 324.
  EXPECT_THAT(log, HasSubstr(".set_min_size(400, 3"));
  EXPECT_THAT(log, HasSubstr(".set_max_size(400, 3"));
  // Lifting the fixed size comes first, since otherwise the new minimum would be hidden behind the
  // pinned 400x300.
  window->set_resizable(true);
  window->set_min_inner_size(PhysicalSize{200, 100});
  EXPECT_THAT(protocol_log(), HasSubstr(".set_min_size(200, " + std::to_string(100 + bar) + ")"));
  // A request below the minimum is held at the minimum.
  window->request_inner_size(LogicalSize{50, 50});
  // No loop run lies between request and check: the size is already clamped, 50x50 to 200x100,
  // when request_inner_size returns.
  EXPECT_EQ(window->inner_size(), (PhysicalSize{200, 100}));
}

TEST_F(WaylandTest, DroppedWindowIsDestroyedAndItsQueuedEventsAreNotDelivered) {
  start();
  auto window = make_window({});
  ASSERT_TRUE(window);
  // Copied because the window is gone by the time the id is looked up and its events are counted.
  WindowId id = window->id();
  present(*window);
  window->request_inner_size(LogicalSize{320, 240});  // queues a Resized
  // The fixture holds a reference as well as the local variable, so both have to go before the
  // window is destroyed.
  m_windows.clear();
  window.reset();
  EXPECT_EQ(m_shared->find(id), nullptr);
  // An empty step still makes the loop run, which gives the queued Resized its chance to be
  // delivered.
  m_script.step([&](EventLoop&) {});
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_EQ(m_script.count<Resized>(id), 0u);
  std::string log = protocol_log();
  EXPECT_THAT(log, HasSubstr("xdg_toplevel@"));
  EXPECT_THAT(log, HasSubstr(".destroy()"));
}

TEST_F(WaylandTest, RedrawsWaitForTheCompositorsFrameCallback) {
  start();
  auto window = make_window({});
  ASSERT_TRUE(window);
  WindowId id = window->id();
  size_t redraws_at_present = 0;
  // Starts out as the failing value, so the expectation cannot pass unless the step has
  // overwritten it.
  bool queued_at_once = true;
  m_script.step([&](EventLoop&) {}, [&] { return m_script.count<RedrawRequested>(id) > 0; });
  m_script.step(
      [&](EventLoop&) {
        present(*window);  // asks for a frame callback first
        window->request_redraw();
        // Read right after the request, while the frame callback is outstanding: the window must
        // not be in the queue yet.
        queued_at_once =
            std::ranges::find(m_shared->redraw_requests, id) != m_shared->redraw_requests.end();
        // Taken after the request, so that the condition below needs a redraw delivered later than
        // this moment.
        redraws_at_present = m_script.count<RedrawRequested>(id);
      },
      [&] { return m_script.count<RedrawRequested>(id) > redraws_at_present; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_FALSE(queued_at_once);
  EXPECT_THAT(protocol_log(), HasSubstr("wl_callback@"));
  EXPECT_THAT(protocol_log(), HasSubstr(".done("));
}

TEST_F(WaylandTest, LostCompositorEndsTheLoopWithAnErrorAndRefusesWindows) {
  start();
  auto window = make_window({});
  ASSERT_TRUE(window);
  // The condition can never hold, so the run can end only with an error, which stopping the server
  // provokes.
  m_script.step([&](EventLoop&) { m_server.reset(); }, [] { return false; });
  ASSERT_FALSE(m_script.run(*m_loop));
  EXPECT_THAT(*m_script.failure, HasSubstr("the connection to the Wayland compositor was lost"));
  // The loop object outlives the lost connection, and creating a window on it returns an error.
  auto refused = m_loop->create_window({});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, HasSubstr("was lost"));
}

TEST_F(WaylandTest, CloseFromTheCompositorBecomesCloseRequested) {
  start();
  auto window = make_window({});
  ASSERT_TRUE(window);
  // Headless Weston offers no way to click a close button; its close event
  // goes through the same listener.
  window->close_requested();
  m_script.step([&](EventLoop&) {});
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_EQ(m_script.count<CloseRequested>(window->id()), 1u);
  // A close request leaves the window alive; it lasts until its owner drops it.
  EXPECT_EQ(m_script.count<Destroyed>(window->id()), 0u);
}

TEST_F(WaylandTest, OutputScaleGivesPhysicalSizesAndMonitors) {
  start({.scale = 2});
  auto monitors = m_loop->monitors();
  ASSERT_EQ(monitors.size(), 1u);
  // Weston 10 offers wl_output version 3, which names no output: make and
  // model stand in.
  EXPECT_EQ(monitors[0].name, "weston headless");
  EXPECT_EQ(monitors[0].scale_factor, 2);
  // Physical pixels: twice the 1024 that the output is wide at scale 1.
  EXPECT_EQ(monitors[0].size, (PhysicalSize{2048, 1280}));
  EXPECT_EQ(monitors[0].refresh_rate_millihertz, 60000u);
  EXPECT_NE(monitors[0].native_id, 0u);
  // The core Wayland protocol has no notion of a primary output.
  EXPECT_EQ(m_loop->primary_monitor(), std::nullopt);

  WindowAttributes attributes;
  attributes.inner_size = LogicalSize{400, 300};
  auto window = make_window(attributes);
  ASSERT_TRUE(window);
  // Before the window is on an output it takes the largest output scale.
  EXPECT_EQ(window->scale_factor(), 2);
  // 400x300 logical times 2.
  EXPECT_EQ(window->inner_size(), (PhysicalSize{800, 600}));
  EXPECT_THAT(protocol_log(), HasSubstr(".set_buffer_scale(2)"));
  present(*window);
  m_script.step([&](EventLoop&) {}, [&] { return window->current_monitor().has_value(); });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_EQ(window->current_monitor()->name, "weston headless");
  // The scale assumed before the window was shown is that of the output it landed on, so there was
  // no change to report.
  EXPECT_EQ(m_script.count<ScaleFactorChanged>(window->id()), 0u);
}

TEST_F(WaylandTest, ScaleChangesRescaleTheWindow) {
  start();
  WindowAttributes attributes;
  attributes.inner_size = LogicalSize{400, 300};
  auto window = make_window(attributes);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->scale_factor(), 1);
  // What a compositor with fractional scaling sends: 1.5 in 120ths.
  window->preferred_scale(180);
  // 180 / 120 = 1.5, so the logical 400x300 becomes 600x450 physical. Both values change within
  // the call; the events follow when the loop runs.
  EXPECT_EQ(window->scale_factor(), 1.5);
  EXPECT_EQ(window->inner_size(), (PhysicalSize{600, 450}));
  m_script.step([&](EventLoop&) {});
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  auto scales = m_script.of<ScaleFactorChanged>(window->id());
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_EQ(scales[0].scale_factor, 1.5);
  EXPECT_EQ(m_script.of<Resized>(window->id()).back().size, (PhysicalSize{600, 450}));
}

TEST_F(WaylandTest, CursorHitTestAndAttentionRequestsReachTheCompositor) {
  start();
  auto window = make_window({});
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->set_cursor_hittest(false));
  // Click-through hands the compositor a region object that limits where the surface takes input.
  EXPECT_THAT(protocol_log(), HasSubstr(".set_input_region(wl_region@"));
  ASSERT_TRUE(window->set_cursor_hittest(true));
  // A nil region stands for the whole surface, which undoes the limit.
  EXPECT_THAT(protocol_log(), HasSubstr(".set_input_region(nil)"));
  // A 2x2 image needs 2 * 2 * 4 = 16 bytes; three are refused.
  CustomCursor bad{2, 2, 0, 0, std::vector<uint8_t>(3)};
  EXPECT_FALSE(window->set_cursor_image(bad));
  CustomCursor cursor{2, 2, 1, 1, std::vector<uint8_t>(16, 0xff)};
  EXPECT_TRUE(window->set_cursor_image(cursor));
  // An interactive move has to name the input event that started it, and no button was pressed
  // here.
  EXPECT_FALSE(window->drag_window());
}

}  // namespace
}  // namespace kiv::window::testing
