// A size that a handler asks for reaches the real window on a private Xvfb:
// asked from a posted closure and from the window's own tick, clamped to the
// window's minimum, and left alone by a request that only carries flags.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using kiv::testkit::XvfbServer;

WindowSizeRequest size_request(float width, float height, bool animate = false) {
  WindowSizeRequest request;
  request.width = width;
  request.height = height;
  request.animate = animate;
  return request;
}

TEST(HandlerSizeRequests, ResizeTheRealWindow) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  const std::string display = server->display();

  // The window's tick asks for the size stored here, once.
  auto from_tick = std::make_shared<std::atomic<float>>(0.0f);
  test::ProbeWindow probe{.key = "sized", .title = "Sized", .size = {320, 240}};
  probe.make_frames = [from_tick] {
    auto frames = test::text_card_frames();
    frames->core().frame.tick = [from_tick](WindowRuntimeCore&, WindowRequests& requests, double) {
      if (const float width = from_tick->exchange(0); width > 0)
        requests.size = size_request(width, 330);
      return false;
    };
    return frames;
  };

  std::jthread driver([&] {
    auto found = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Sized$"});
    ASSERT_TRUE(found) << found.error().message;
    const std::string id = std::to_string(std::stoul(*found));
    std::string geometry;
    const auto reaches = [&](int width, int height) {
      return test::eventually([&] {
        auto info = run_x11_tool(display, "xwininfo", {"-id", id});
        geometry = info ? *info : "";
        return geometry.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
               geometry.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
      });
    };
    const auto post = [&](WindowSizeRequest request) {
      probe.app->post([request](WindowFrames&, WindowRequests& requests) {
        requests.size = request;
        return false;
      });
    };
    ASSERT_TRUE(reaches(320, 240)) << geometry;
    // From a closure posted by another thread, animated or not.
    post(size_request(600, 350, true));
    EXPECT_TRUE(reaches(600, 350)) << geometry;
    post(size_request(480, 260));
    EXPECT_TRUE(reaches(480, 260)) << geometry;
    // Below the window's minimum (100 by 100), the minimum wins.
    post(size_request(40, 30));
    EXPECT_TRUE(reaches(100, 100)) << geometry;
    // A flags-only request keeps the size; the tick's request then applies.
    WindowSizeRequest flags = size_request(900, 700);
    flags.kind = SizeRequestKind::flags_only;
    flags.keep = true;
    post(flags);
    from_tick->store(520);
    probe.app->post([](WindowFrames&, WindowRequests&) { return true; });
    EXPECT_TRUE(reaches(520, 330)) << geometry;
    EXPECT_EQ(geometry.find("Width: 900"), std::string::npos);
    ASSERT_TRUE(send_delete_window(display, static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
}

// The OS window answers a request in whole pixels; the view is laid out at
// the size it asked for when the answer lies within a pixel of it, and a
// later resize by someone else is taken as it comes.
TEST(HandlerSizeRequests, TheAnswerToARequestLaysOutAtTheSizeAsked) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  const std::string display = server->display();
  test::ProbeWindow probe{.key = "asked", .title = "Asked", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };

  std::jthread driver([&] {
    auto found = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Asked$"});
    ASSERT_TRUE(found) << found.error().message;
    const std::string id = std::to_string(std::stoul(*found));
    // Read on the UI thread, which may still run a read after this thread ends.
    struct Seen {
      std::mutex lock;
      std::array<float, 2> size{};
    };
    auto seen = std::make_shared<Seen>();
    const auto lays_out_at = [&](float width, float height) {
      return test::eventually([&] {
        probe.app->post([seen](WindowFrames& frames, WindowRequests&) {
          if (const WindowRuntimeCore* core = frames.runtime_core()) {
            std::scoped_lock held(seen->lock);
            seen->size = core->window.viewport_size;
          }
          return false;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::scoped_lock held(seen->lock);
        return seen->size == std::array{width, height};
      });
    };
    const auto said = [&] {
      std::scoped_lock held(seen->lock);
      return std::to_string(seen->size[0]) + " x " + std::to_string(seen->size[1]);
    };
    ASSERT_TRUE(lays_out_at(320, 240)) << said();
    probe.app->post([](WindowFrames&, WindowRequests& requests) {
      requests.size = size_request(600.4f, 350.6f);
      return false;
    });
    EXPECT_TRUE(lays_out_at(600.4f, 350.6f)) << said();
    // Within a pixel of the old request, but nobody asked for it now.
    ASSERT_TRUE(run_x11_tool(display, "xdotool", {"windowsize", id, "601", "350"}));
    EXPECT_TRUE(lays_out_at(601, 350)) << said();
    ASSERT_TRUE(send_delete_window(display, static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
}

// A window that fits its content takes the height of what its view lays
// out from the first frame on, and grows and shrinks as the view does.
TEST(HandlerSizeRequests, AWindowThatFitsItsContentFollowsItsHeight) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  const std::string display = server->display();

  auto rows = std::make_shared<std::atomic<int>>(3);
  test::ProbeWindow probe{
      .key = "fitted", .title = "Fitted", .size = {300, 500}, .fit_to_content = true};
  probe.make_frames = [rows] {
    struct Empty {};
    return make_runtime_frames<
        Empty>("Inter", Empty{}, [rows](Cx&, const Empty&, WindowAppearance) {
      Element column = Element().key("root").column().width(300);
      for (int i = 0; i < rows->load(); ++i)
        column = std::move(column).child(
            Element().key("row" + std::to_string(i)).height(50).fill_width().background(kWhite));
      return column;
    });
  };

  std::jthread driver([&] {
    auto found = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Fitted$"});
    ASSERT_TRUE(found) << found.error().message;
    const std::string id = std::to_string(std::stoul(*found));
    std::string geometry;
    const auto reaches = [&](int height) {
      return test::eventually([&] {
        auto info = run_x11_tool(display, "xwininfo", {"-id", id});
        geometry = info ? *info : "";
        return geometry.find("Width: 300\n") != std::string::npos &&
               geometry.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
      });
    };
    const auto show_rows = [&](int n) {
      rows->store(n);
      probe.app->post([](WindowFrames&, WindowRequests&) { return true; });
    };
    EXPECT_TRUE(reaches(150)) << geometry;
    show_rows(6);
    EXPECT_TRUE(reaches(300)) << geometry;
    show_rows(2);
    EXPECT_TRUE(reaches(100)) << geometry;
    ASSERT_TRUE(send_delete_window(display, static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
}

// A placed bar resized through its handle before its first show appears
// where its placement puts a window of the new size.
TEST(HandlerSizeRequests, APlacedWindowResizedBeforeItsFirstShowKeepsItsPlace) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  const std::string display = server->display();
  test::ProbeWindow bar{.key = "bar",
                        .title = "Bar",
                        .size = {400, 84},
                        .options = {.min_size = LogicalSize{100, 50}}};
  bar.app->place({OutputUnderPointer{}, kiv::window::PhysicalPosition{10, 10},
                  AnchoredPlacement{HorizontalAnchor::centre, true, 56, 0}});
  bar.handle->send({{{600, 200}}, false, false});
  std::jthread driver([&] {
    auto found = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Bar$"});
    ASSERT_TRUE(found) << found.error().message;
    const std::string id = std::to_string(std::stoul(*found));
    std::string geometry;
    // Centred: (1280 - 600) / 2; 56 above the bottom: 800 - 200 - 56.
    EXPECT_TRUE(test::eventually([&] {
      auto info = run_x11_tool(display, "xwininfo", {"-id", id});
      geometry = info ? *info : "";
      return geometry.find("Absolute upper-left X:  340\n") != std::string::npos &&
             geometry.find("Absolute upper-left Y:  544\n") != std::string::npos &&
             geometry.find("Width: 600\n") != std::string::npos;
    })) << geometry;
    ASSERT_TRUE(send_delete_window(display, static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({bar}), {}), std::nullopt);
}

}  // namespace
}  // namespace oskel
