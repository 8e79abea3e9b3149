// The X server's completion of each present reaches the window's watch, in
// order, with the moment it was shown on this machine's monotonic clock.

#include "window/x11_present_events.h"

#include "oskel-app/present_feedback.h"

#include <gtest/gtest.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "x11_testkit/xvfb.h"

namespace {

using kiv::window::PresentCompletion;
using kiv::window::X11PresentEvents;

std::uint64_t monotonic_us() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

struct Connection {
  Connection() : c(xcb_connect(nullptr, nullptr)) {}
  ~Connection() { xcb_disconnect(c); }
  xcb_connection_t* c;
};

// Waits for `count` completions or 20 seconds.
std::vector<PresentCompletion> completions(X11PresentEvents& watch, std::size_t count) {
  std::vector<PresentCompletion> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
    watch.collect(seen);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return seen;
}

TEST(X11PresentEvents, EachPresentOfTheWindowCompletesInOrderWithItsTime) {
  auto server = kiv::testkit::XvfbServer::start("320x240x24");
  ASSERT_TRUE(server) << server.error().message;
  Connection connection;
  xcb_connection_t* c = connection.c;
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 48, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, window);
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, window, 64, 48);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  auto present = [&](std::uint32_t serial) {
    xcb_present_pixmap(c, window, pixmap, serial, 0, 0, 0, 0, 0, 0, 0, XCB_PRESENT_OPTION_NONE, 0,
                       0, 0, 0, nullptr);
    xcb_flush(c);
  };

  // No watch for a window that does not exist.
  EXPECT_EQ(X11PresentEvents::watch(0), nullptr);
  auto watch = X11PresentEvents::watch(window);
  ASSERT_NE(watch, nullptr);

  // One present at a time: each is shown, later than the one before.
  std::uint64_t previous = monotonic_us();
  for (std::uint32_t serial = 1; serial <= 3; ++serial) {
    present(serial);
    const std::vector<PresentCompletion> seen = completions(*watch, 1);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0].shown_us);
    EXPECT_GE(*seen[0].shown_us, previous);
    EXPECT_LE(*seen[0].shown_us, monotonic_us());
    previous = *seen[0].shown_us;
  }
  // Two at once: both complete. Either may be skipped, which gives it no
  // time (a loaded server has been seen to skip the later one too); the
  // times that come are in order.
  present(4);
  present(5);
  const std::vector<PresentCompletion> both = completions(*watch, 2);
  ASSERT_EQ(both.size(), 2u);
  for (const PresentCompletion& completion : both)
    if (completion.shown_us) {
      EXPECT_GE(*completion.shown_us, previous);
      previous = *completion.shown_us;
    }
  // Nothing more arrives without another present.
  std::vector<PresentCompletion> more;
  watch->collect(more);
  EXPECT_TRUE(more.empty());
}

// Completions answer the window's presents in order; a skipped one has no
// time, and one beyond the presents made is not the window's.
TEST(X11PresentEvents, CompletionsAreNumberedAsThePresentsTheyAnswer) {
  const std::vector<PresentCompletion> first{{1'000'000}, {std::nullopt}};
  std::uint64_t completed = 0;
  std::vector<kiv::gpu::PresentedImage> out;
  oskel::number_completions(first, 3, completed, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].present_id, 1u);
  ASSERT_TRUE(out[0].at);
  EXPECT_EQ(out[0].at->time_since_epoch(), std::chrono::seconds(1));
  EXPECT_EQ(out[1].present_id, 2u);
  EXPECT_FALSE(out[1].at);
  // Present 3 completes; a fourth completion answers no present of ours.
  const std::vector<PresentCompletion> second{{2'000'000}, {3'000'000}};
  out.clear();
  oskel::number_completions(second, 3, completed, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].present_id, 3u);
  EXPECT_EQ(completed, 3u);
}

}  // namespace
