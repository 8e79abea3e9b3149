// What work posted to a window costs and brings on screen: a closure that
// changed nothing draws no frame, a wake or a changing closure draws one, a
// window never shown runs its tick for posted work and opens with what the
// tick asked for, and a plain show brings the window back in the system's
// accent.

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "oskel/constructors.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::capture_window;
using kiv::testkit::send_delete_window;
using kiv::testkit::WindowPixels;
using test::eventually;
using test::ProbeWindow;

class PostedWork : public test::X11WindowTest {};

// The frame count once it stopped moving for a while: the window is idle.
int settled_frames(const ProbeWindow& probe) {
  int last = -1;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int now = probe.record->frames.load();
    if (now == last) return now;
    last = now;
  }
}

TEST_F(PostedWork, AClosureThatChangesNothingDrawsNoFrameWhileAWakeOrAChangeDoes) {
  ProbeWindow probe{.key = "quiet", .title = "Quiet", .size = {320, 240}};
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Quiet");
    ASSERT_TRUE(eventually([&] { return viewable(id) && probe.record->frames > 0; }));
    const int idle = settled_frames(probe);
    auto ran = std::make_shared<std::atomic<int>>(0);
    probe.app->post([ran](WindowFrames&, WindowRequests&) {
      ++*ran;
      return false;
    });
    ASSERT_TRUE(eventually([&] { return ran->load() == 1; }));
    EXPECT_EQ(settled_frames(probe), idle) << "a closure that changed nothing drew";
    // A wake with nothing queued still asks the shown window for a frame.
    probe.handle->wake();
    EXPECT_TRUE(eventually([&] { return probe.record->frames.load() > idle; }));
    const int woken = settled_frames(probe);
    probe.app->post([](WindowFrames&, WindowRequests&) { return true; });
    EXPECT_TRUE(eventually([&] { return probe.record->frames.load() > woken; }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(PostedWork, AWindowNeverShownRunsItsTickForPostedWorkAndOpensWithWhatItAsked) {
  struct Seen {
    std::atomic<bool> armed = false;
    std::atomic<int> ticks = 0;
  };
  auto seen = std::make_shared<Seen>();
  ProbeWindow probe{.key = "later", .title = "Later", .size = {320, 240}};
  probe.show_at_start = false;
  probe.make_frames = [seen] {
    auto frames = test::text_card_frames();
    frames->core().frame.tick = [seen](WindowRuntimeCore&, WindowRequests& requests, double) {
      if (!seen->armed.load()) return false;
      ++seen->ticks;
      requests.title = "Ticked before shown";
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  auto result = run({probe}, [&] {
    auto started = std::make_shared<std::atomic<bool>>(false);
    probe.app->post([started](WindowFrames&, WindowRequests&) {
      started->store(true);
      return false;
    });
    ASSERT_TRUE(eventually([&] { return started->load(); }));
    seen->armed.store(true);
    probe.app->post([](WindowFrames&, WindowRequests&) { return false; });
    EXPECT_TRUE(eventually([&] { return seen->ticks.load() > 0; }));
    probe.app->show();
    const uint32_t id = window_id("Ticked before shown");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// The whole window in the accent the view is given for a light look.
struct AccentCard {};

Element accent_view(Cx& cx, const AccentCard&, WindowAppearance) {
  return Element().key("root").fill().background(cx.accent(0));
}

std::array<std::uint8_t, 3> centre_pixel(const WindowPixels& pixels) {
  const std::size_t at = (std::size_t(pixels.height / 2) * pixels.width + pixels.width / 2) * 4;
  return {pixels.rgba[at], pixels.rgba[at + 1], pixels.rgba[at + 2]};
}

TEST_F(PostedWork, APlainShowBringsTheWindowBackInTheSystemsAccent) {
  ProbeWindow probe{.key = "accent", .title = "Accent", .size = {200, 160}};
  probe.make_frames = [] {
    return std::unique_ptr<WindowFrames>(
        make_runtime_frames<AccentCard>("Inter", AccentCard{}, &accent_view));
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Accent");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    auto shows = [&](std::array<std::uint8_t, 3> want) {
      std::array<std::uint8_t, 3> seen{};
      const bool held = eventually([&] {
        auto now = capture_window(display(), id);
        if (!now) return false;
        seen = centre_pixel(*now);
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(seen[c]) - int(want[c])) > 3) return false;
        return true;
      });
      EXPECT_TRUE(held) << int(seen[0]) << "," << int(seen[1]) << "," << int(seen[2]);
    };
    // The system blue, 0 122 255 as the screen shows it.
    shows({0, 122, 255});
    probe.app->post([](WindowFrames& frames, WindowRequests&) {
      frames.runtime_core()->window.accents.accent[0] = Color{1, 0, 0, 1};
      return true;
    });
    shows({255, 0, 0});
    probe.app->hide();
    ASSERT_TRUE(eventually([&] { return !viewable(id); }));
    probe.app->show();
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    shows({0, 122, 255});
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

}  // namespace
}  // namespace oskel
