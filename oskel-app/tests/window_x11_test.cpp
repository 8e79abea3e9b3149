// Real windows on a private Xvfb, drawn by lavapipe through Mesa's X11
// presentation: what the window manager sees (hints, mapping), what the
// window shows (compared with an offscreen render of the same paint list),
// resizing, closing, and an animating window that keeps presenting.

#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <utility>
#include <vector>

#include "base/child_process.h"
#include "oskel-app/posted_closure.h"
#include "oskel-platform/appearance.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-text/text_system.h"
#include "oskel/edit_binding.h"
#include "testkit_temp_folder/temp_folder.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace oskel {
namespace {

using kiv::testkit::capture_window;
using kiv::testkit::send_delete_window;
using test::eventually;
using test::ProbeWindow;

// While a test captures standard error to read it back, a sanitizer's report
// of a crash would go into the capture and die with the process: it goes to
// the standard error the test started with instead.
class SanitizerReportsStayVisible {
 public:
  SanitizerReportsStayVisible() {
#if defined(__SANITIZE_ADDRESS__)
    m_fd = dup(STDERR_FILENO);
    if (m_fd >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(m_fd)));
#endif
  }
  ~SanitizerReportsStayVisible() {
#if defined(__SANITIZE_ADDRESS__)
    if (m_fd < 0) return;
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(STDERR_FILENO)));
    close(m_fd);
#endif
  }
  SanitizerReportsStayVisible(const SanitizerReportsStayVisible&) = delete;
  SanitizerReportsStayVisible& operator=(const SanitizerReportsStayVisible&) = delete;

 private:
  [[maybe_unused]] int m_fd = -1;
};

class X11Windows : public test::X11WindowTest {
 private:
  const SanitizerReportsStayVisible m_reports;
};

TEST_F(X11Windows, ShowsWhatItRendersResizesAndClosesWithStatusZero) {
  ProbeWindow probe{.key = "probe", .title = "Probe", .size = {320, 240}};
  ::testing::internal::CaptureStderr();
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Probe");
    ASSERT_NE(id, 0u);
    // Once mapped the window shows exactly what the renderer draws offscreen.
    const test::Rgba expected = test::render_offscreen(320, 240);
    kiv::testkit::WindowPixels shown;
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      if (captured) shown = std::move(*captured);
      return captured && shown.rgba == expected.bytes;
    }));
    test::write_png("oskel_app_probe_window.png", shown.width, shown.height, shown.rgba);
    EXPECT_EQ(shown.width, 320u);

    // Resized, it lays its content out again.
    tool("xdotool", {"windowsize", std::to_string(id), "500", "300"});
    const test::Rgba resized = test::render_offscreen(500, 300);
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      if (captured) shown = std::move(*captured);
      return captured && shown.width == 500 && shown.rgba == resized.bytes;
    }));
    test::write_png("oskel_app_probe_window_resized.png", shown.width, shown.height, shown.rgba);
    // Every frame takes the desktop's appearance afresh; the window is
    // listed for its changes once, however many frames it drew.
    EXPECT_EQ(appearance_listed_windows(), 1u);

    ASSERT_TRUE(send_delete_window(display(), id));
  });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr("validation"))) << printed;
  EXPECT_EQ(result, std::nullopt);
  // The first frame ran while the window was still unmapped.
  EXPECT_EQ(probe.record->visible_at_first_frame, false);
}

// Frames that leave work behind until `busy` of them ran (every one when
// negative), noting at each whether the OS window was mapped.
class BusyFirstFrames final : public WindowFrames {
 public:
  BusyFirstFrames(std::shared_ptr<test::ProbeRecord> record,
                  std::shared_ptr<std::vector<bool>> mapped, int busy)
      : m_inner(&test::probe_layout, test::kProbeClear),
        m_record(std::move(record)),
        m_mapped(std::move(mapped)),
        m_busy(busy) {}
  bool window_resized(float scale, float width, float height) override {
    return m_inner.window_resized(scale, width, height);
  }
  bool frame_tick(double rest, double step) override {
    const auto window = m_record->window.lock();
    m_mapped->push_back(window && window->is_visible());
    return m_inner.frame_tick(rest, step);
  }
  bool wants_another_frame() const override { return m_inner.wants_another_frame(); }
  void set_frame_instant(Instant t) override { m_inner.set_frame_instant(t); }
  bool has_pending_work() const override {
    return m_busy < 0 || std::cmp_less(m_mapped->size(), m_busy);
  }
  const PaintList& paint_list() const override { return m_inner.paint_list(); }
  std::array<float, 4> clear_color() const override { return m_inner.clear_color(); }
  WindowRequests& pending_requests() override { return m_inner.pending_requests(); }

 private:
  FixedFrames m_inner;
  std::shared_ptr<test::ProbeRecord> m_record;
  std::shared_ptr<std::vector<bool>> m_mapped;
  int m_busy;
};

TEST_F(X11Windows, AWindowMapsOnceAHiddenFrameLeftNoWorkOrOnceTheFirstFrameWaitIsOver) {
  // Three frames leaving work, then one without: drawn hidden, then mapped.
  // Frames that always leave work: polled hidden through the wait (not in a
  // busy loop), then mapped anyway.
  for (const int busy : {3, -1}) {
    auto mapped = std::make_shared<std::vector<bool>>();
    ProbeWindow probe{.key = "busy", .title = "Busy", .size = {320, 240}};
    probe.make_frames = [record = probe.record, mapped, busy] {
      return std::make_unique<BusyFirstFrames>(record, mapped, busy);
    };
    auto result = run({probe}, [&] {
      const uint32_t id = window_id("Busy");
      ASSERT_NE(id, 0u);
      EXPECT_TRUE(eventually([&] { return viewable(id); })) << busy;
      ASSERT_TRUE(send_delete_window(display(), id));
    });
    EXPECT_EQ(result, std::nullopt);
    const auto hidden = std::ranges::find(*mapped, true) - mapped->begin();
    ASSERT_LT(hidden, std::ssize(*mapped)) << busy;
    if (busy > 0) {
      EXPECT_EQ(hidden, busy);
    } else {
      EXPECT_GT(hidden, 20);
      EXPECT_LT(hidden, 1000);
    }
  }
}

// A field that hides its window once it holds "h". Before the hide it waits
// until the test has pressed the next key, which the server hands to the
// window while it is still mapped and focused, and the window reads once
// it is hidden.
struct HidingPad {
  struct Turn {
    std::mutex lock;
    std::condition_variable changed;
    std::string text;
    bool hiding = false;
    bool pressed = false;
  };
  EditModel field = edit_model_from_str("");
  std::shared_ptr<Turn> turn;
};

std::unique_ptr<WindowFrames> hiding_pad_frames(std::shared_ptr<HidingPad::Turn> turn) {
  auto view = [](Cx&, const HidingPad&, WindowAppearance) {
    Element box = text_box_element(edit_model_from_str(""), TextStyle{});
    box = std::move(box).key("field").size(280, 40);
    box = std::move(box).edits<HidingPad>([](HidingPad& p) -> EditModel& { return p.field; });
    box = std::move(box).on_change<HidingPad>([](HidingPad& p, HandlerContext&) {
      std::lock_guard guard(p.turn->lock);
      p.turn->text = p.field.text;
      p.turn->changed.notify_all();
    });
    return Element().key("root").fill().child(std::move(box));
  };
  auto frames =
      make_runtime_frames<HidingPad>("Inter", HidingPad{edit_model_from_str(""), turn}, view);
  frames->core().frame.tick = [turn](WindowRuntimeCore& runtime, WindowRequests& requests, double) {
    if (!runtime.focus.focused_path)
      for (const RetainedNode& node : runtime.tree.nodes)
        if (node.key && *node.key == "field") focus_element(runtime, node.path);
    std::unique_lock guard(turn->lock);
    if (turn->text != "h" || turn->hiding) return false;
    turn->hiding = true;
    turn->changed.notify_all();
    turn->changed.wait_for(guard, std::chrono::seconds(10), [&] { return turn->pressed; });
    requests.dismissal = WindowDismissal::hide;
    return false;
  };
  return frames;
}

TEST_F(X11Windows, AKeyThatReachesAWindowAfterItWasHiddenIsTypedThere) {
  auto turn = std::make_shared<HidingPad::Turn>();
  ProbeWindow probe{.key = "pad", .title = "Hiding pad", .size = {320, 120}};
  probe.make_frames = [turn] { return hiding_pad_frames(turn); };
  auto result = run({probe}, [&] {
    const std::string found =
        tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Hiding pad$"});
    ASSERT_FALSE(found.empty());
    const std::string id = std::to_string(std::stoul(found));
    tool("xdotool", {"windowfocus", "--sync", id});
    tool("xdotool", {"key", "h"});
    {
      std::unique_lock guard(turn->lock);
      ASSERT_TRUE(
          turn->changed.wait_for(guard, std::chrono::seconds(10), [&] { return turn->hiding; }));
    }
    tool("xdotool", {"key", "x"});
    {
      std::lock_guard guard(turn->lock);
      turn->pressed = true;
      turn->changed.notify_all();
    }
    const auto window = static_cast<uint32_t>(std::stoul(id));
    EXPECT_TRUE(eventually([&] { return !viewable(window); }));
    {
      std::unique_lock guard(turn->lock);
      EXPECT_TRUE(turn->changed.wait_for(guard, std::chrono::seconds(10), [&] {
        return turn->text == "hx";
      })) << turn->text;
    }
    EXPECT_FALSE(viewable(window));
    probe.app->show();
    EXPECT_TRUE(eventually([&] { return viewable(window); }));
    ASSERT_TRUE(send_delete_window(display(), window));
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(X11Windows, ARuntimeWindowShowsItsTextExactlyAsRenderedOffscreen) {
  ProbeWindow probe{.key = "text", .title = "Text", .size = {320, 240}};
  probe.make_frames = [record = probe.record] {
    auto frames = test::text_card_frames();
    // Notes whether the OS window was mapped when the first frame ran.
    frames->core().frame.tick = [record](WindowRuntimeCore&, WindowRequests&, double) {
      if (!record->visible_at_first_frame) {
        const auto window = record->window.lock();
        record->visible_at_first_frame = window && window->is_visible();
      }
      return false;
    };
    return frames;
  };
  ::testing::internal::CaptureStderr();
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Text");
    ASSERT_NE(id, 0u);
    const auto shows = [&](uint32_t width, uint32_t height, const std::string& png) {
      const test::Rgba expected =
          test::render_frames_offscreen(*test::text_card_frames(), width, height);
      kiv::testkit::WindowPixels shown;
      const bool same = eventually([&] {
        auto captured = capture_window(display(), id);
        if (captured) shown = std::move(*captured);
        return captured && shown.width == width && shown.rgba == expected.bytes;
      });
      test::write_png(png, shown.width, shown.height, shown.rgba);
      return same;
    };
    EXPECT_TRUE(shows(320, 240, "oskel_app_text_window.png"));
    // Resized, the runtime lays the card out again in the new middle.
    tool("xdotool", {"windowsize", std::to_string(id), "500", "300"});
    EXPECT_TRUE(shows(500, 300, "oskel_app_text_window_resized.png"));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr("validation"))) << printed;
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(probe.record->visible_at_first_frame, false);
}

// Fonts are the thread's: when one window installs new default families,
// an idle window beside it draws its text again on its own.
TEST_F(X11Windows, NewDefaultFontsFromOneWindowRedrawTheOthers) {
  const auto counting_text_frames = [](std::shared_ptr<std::atomic<int>> ticks) {
    return [ticks] {
      auto frames = test::text_card_frames();
      frames->core().frame.tick = [ticks](WindowRuntimeCore&, WindowRequests&, double) {
        ++*ticks;
        return false;
      };
      return std::unique_ptr<WindowFrames>(std::move(frames));
    };
  };
  auto first_ticks = std::make_shared<std::atomic<int>>(0);
  auto second_ticks = std::make_shared<std::atomic<int>>(0);
  ProbeWindow first{.key = "first", .title = "First", .size = {320, 240}};
  first.make_frames = counting_text_frames(first_ticks);
  ProbeWindow second{.key = "second", .title = "Second", .size = {320, 240}};
  second.make_frames = counting_text_frames(second_ticks);
  auto result = run({first, second}, [&] {
    const uint32_t first_id = window_id("First");
    const uint32_t second_id = window_id("Second");
    ASSERT_TRUE(eventually([&] { return viewable(first_id) && viewable(second_id); }));
    // Both windows idle.
    int before = -1;
    ASSERT_TRUE(eventually([&] {
      const int now = *second_ticks;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      before = *second_ticks;
      return now == before && now > 0;
    }));
    first.app->post([](WindowFrames&, WindowRequests& requests) {
      requests.font_config = std::pair<std::string, std::string>("DejaVu Sans", "DejaVu Sans Mono");
      return true;
    });
    EXPECT_TRUE(eventually([&] { return *second_ticks > before; }));
    ASSERT_TRUE(send_delete_window(display(), first_id));
    ASSERT_TRUE(send_delete_window(display(), second_id));
  });
  EXPECT_EQ(result, std::nullopt);
  // The loop ran on this thread: later tests' windows start from Inter again.
  set_text_defaults("Inter", "Inter");
}

// New default fonts also start the other window's picture placement
// over: its image atlas is emptied before the frame that follows them, and
// the frame places the picture again.
TEST_F(X11Windows, NewDefaultFontsPlaceAnIdleWindowsPicturesAnew) {
  struct Picture {
    Pixels pixels = pixels_new();
  };
  struct AtlasSeen {
    std::atomic<bool> filled = false;
    std::atomic<bool> emptied = false;
    std::atomic<bool> refilled = false;
  };
  auto seen = std::make_shared<AtlasSeen>();
  Picture picture;
  pixels_set_rgba(picture.pixels, 8, 8, std::vector<std::uint8_t>(std::size_t{4} * 8 * 8, 200));
  ProbeWindow asking{.key = "asking", .title = "Asking", .size = {320, 240}};
  asking.make_frames = [] { return std::unique_ptr<WindowFrames>(test::text_card_frames()); };
  ProbeWindow pictured{.key = "pictured", .title = "Pictured", .size = {320, 240}};
  pictured.make_frames = [seen, picture] {
    auto frames =
        make_runtime_frames<Picture>("Inter", picture, [](Cx&, const Picture& p, WindowAppearance) {
          return Element().key("root").fill().child(
              Element().key("img").size(8, 8).image(pixels_content(p.pixels)));
        });
    // The tick runs in each frame before its paint: it sees what the last
    // paint left in the atlas, or that something emptied it since.
    frames->core().frame.tick = [seen](WindowRuntimeCore& core, WindowRequests&, double) {
      const bool empty = core.paint.images.entries.empty();
      if (!empty && seen->emptied) seen->refilled = true;
      if (!empty) seen->filled = true;
      if (empty && seen->filled) seen->emptied = true;
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  auto result = run({asking, pictured}, [&] {
    const uint32_t asking_id = window_id("Asking");
    const uint32_t pictured_id = window_id("Pictured");
    ASSERT_TRUE(eventually([&] { return viewable(asking_id) && viewable(pictured_id); }));
    // A wake that changes nothing runs a frame on a laid-out window: its
    // tick sees the picture placed.
    const auto poke = [&] {
      pictured.app->post([](WindowFrames& frames, WindowRequests&) {
        frames.mark_dirty();
        return true;
      });
    };
    poke();
    ASSERT_TRUE(eventually([&] { return seen->filled.load(); }));
    EXPECT_FALSE(seen->emptied);
    asking.app->post([](WindowFrames&, WindowRequests& requests) {
      requests.font_config = std::pair<std::string, std::string>("DejaVu Sans", "DejaVu Sans Mono");
      return true;
    });
    EXPECT_TRUE(eventually([&] { return seen->emptied.load(); }));
    poke();
    EXPECT_TRUE(eventually([&] { return seen->refilled.load(); }));
    ASSERT_TRUE(send_delete_window(display(), asking_id));
    ASSERT_TRUE(send_delete_window(display(), pictured_id));
  });
  EXPECT_EQ(result, std::nullopt);
  set_text_defaults("Inter", "Inter");
}

// "--theme light" draws the view light.
// Frames that write linear values once asked to.
class LinearFrames final : public WindowFrames {
 public:
  LinearFrames() : m_inner(&test::probe_layout, test::kProbeClear) {}
  bool window_resized(float scale, float width, float height) override {
    return m_inner.window_resized(scale, width, height);
  }
  bool frame_tick(double rest, double step) override { return m_inner.frame_tick(rest, step); }
  bool wants_another_frame() const override { return false; }
  void set_frame_instant(Instant t) override { m_inner.set_frame_instant(t); }
  bool has_pending_work() const override { return m_inner.has_pending_work(); }
  const PaintList& paint_list() const override { return m_inner.paint_list(); }
  std::array<float, 4> clear_color() const override { return m_inner.clear_color(); }
  WindowRequests& pending_requests() override { return m_inner.pending_requests(); }
  bool linear_output() const override { return linear; }

  bool linear = false;

 private:
  FixedFrames m_inner;
};

// Switching to linear output and back: the window shows each time what the
// renderer draws offscreen into a target of that kind.
TEST_F(X11Windows, SwitchingToLinearOutputAndBackRedrawsInTheNewFormat) {
  ProbeWindow probe{.key = "linear", .title = "Linear", .size = {320, 240}};
  probe.make_frames = [] { return std::make_unique<LinearFrames>(); };
  ::testing::internal::CaptureStderr();
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Linear");
    ASSERT_NE(id, 0u);
    const PaintList list = test::probe_layout({320, 240, 1, 0});
    const auto shows = [&](kiv::gpu::TextureFormat format) {
      const test::Rgba expected =
          test::render_offscreen(list, {}, test::kProbeClear, 320, 240, format);
      return eventually([&] {
        auto captured = capture_window(display(), id);
        return captured && captured->rgba == expected.bytes;
      });
    };
    const auto set_linear = [&](bool linear) {
      probe.app->post([linear](WindowFrames& frames, WindowRequests&) {
        static_cast<LinearFrames&>(frames).linear = linear;
        return true;
      });
    };
    EXPECT_TRUE(shows(kiv::gpu::TextureFormat::Bgra8UnormSrgb));
    set_linear(true);
    EXPECT_TRUE(shows(kiv::gpu::TextureFormat::Bgra8Unorm));
    set_linear(false);
    EXPECT_TRUE(shows(kiv::gpu::TextureFormat::Bgra8UnormSrgb));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr("validation"))) << printed;
  EXPECT_EQ(result, std::nullopt);
}

// A view's `linear_surface` request switches its window's surface, and the
// paint encodes the colours the surface no longer does: the window looks
// as it did.
TEST_F(X11Windows, AViewAskingForLinearOutputGetsItAndKeepsItsLook) {
  ProbeWindow probe{.key = "linear", .title = "Linear", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  const auto ask = [](WindowFrames&, WindowRequests& requests) {
    requests.linear_surface = true;
    return true;
  };
  ::testing::internal::CaptureStderr();
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Linear");
    ASSERT_NE(id, 0u);
    const auto shows = [&](const test::Rgba& expected, kiv::testkit::WindowPixels& shown) {
      return eventually([&] {
        auto captured = capture_window(display(), id);
        if (captured) shown = std::move(*captured);
        return captured && shown.rgba == expected.bytes;
      });
    };
    kiv::testkit::WindowPixels before, after;
    EXPECT_TRUE(shows(test::render_frames_offscreen(*test::text_card_frames(), 320, 240), before));
    probe.app->post(ask);
    auto linear = test::text_card_frames();
    EXPECT_TRUE(run_posted_closure(*linear, ask));
    EXPECT_TRUE(
        shows(test::render_frames_offscreen(*linear, 320, 240, kiv::gpu::TextureFormat::Bgra8Unorm),
              after));
    // The window's background, away from the card, as before (to rounding).
    const std::size_t corner = (5 * 320 + 5) * 4;
    ASSERT_EQ(before.rgba.size(), after.rgba.size());
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(before.rgba[corner + c], after.rgba[corner + c], 1) << c;
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr("validation"))) << printed;
  EXPECT_EQ(result, std::nullopt);
}

// A picture looks the same once its window encodes its own colours: the
// renderer encodes the image texels the surface no longer does.
TEST_F(X11Windows, APictureKeepsItsLookWhenItsWindowTurnsToLinearOutput) {
  struct Picture {
    Pixels pixels = pixels_new();
  };
  Picture picture;
  std::vector<std::uint8_t> grey(std::size_t{4} * 16 * 16, 128);
  for (std::size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
  pixels_set_rgba(picture.pixels, 16, 16, std::move(grey));
  auto linear_frames = std::make_shared<std::atomic<int>>(0);
  ProbeWindow probe{.key = "picture", .title = "Picture", .size = {320, 240}};
  probe.make_frames = [picture, linear_frames] {
    auto frames =
        make_runtime_frames<Picture>("Inter", picture, [](Cx&, const Picture& p, WindowAppearance) {
          return Element().key("root").fill().child(
              Element().key("img").fill().image(pixels_content(p.pixels)));
        });
    // A tick that sees the linear setting follows a frame drawn with it.
    frames->core().frame.tick = [linear_frames](WindowRuntimeCore& core, WindowRequests&, double) {
      if (core.hub.linear_surface) ++*linear_frames;
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Picture");
    ASSERT_NE(id, 0u);
    const auto centre = [&] {
      auto captured = capture_window(display(), id);
      if (!captured || captured->rgba.size() < std::size_t{4} * 320 * 240) return -1;
      return int{captured->rgba[(std::size_t{120} * 320 + 160) * 4]};
    };
    EXPECT_TRUE(eventually([&] { return std::abs(centre() - 128) <= 1; }));
    probe.app->post([](WindowFrames&, WindowRequests& requests) {
      requests.linear_surface = true;
      return true;
    });
    EXPECT_TRUE(eventually([&] {
      probe.app->post([](WindowFrames& frames, WindowRequests&) {
        frames.mark_dirty();
        return true;
      });
      return linear_frames->load() >= 2;
    }));
    EXPECT_NEAR(centre(), 128, 1);
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(X11Windows, TheThemeOptionReachesTheView) {
  ProbeWindow probe{.key = "light", .title = "Light", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  ToolingOptions options;
  options.theme = "light";
  auto result = run(
      {probe},
      [&] {
        const uint32_t id = window_id("Light");
        ASSERT_NE(id, 0u);
        auto light = test::text_card_frames();
        light->set_appearance(WindowAppearance::light);
        const test::Rgba expected = test::render_frames_offscreen(*light, 320, 240);
        EXPECT_TRUE(eventually([&] {
          auto captured = capture_window(display(), id);
          return captured && captured->rgba == expected.bytes;
        }));
        ASSERT_TRUE(send_delete_window(display(), id));
      },
      std::move(options));
  EXPECT_EQ(result, std::nullopt);
}

// The host hands its window's id to the views: each build's context
// carries the X window id the window manager knows the window by.
TEST_F(X11Windows, TheViewsContextCarriesItsHostsWindowId) {
  auto seen = std::make_shared<std::atomic<uint32_t>>(0);
  ProbeWindow probe{.key = "word", .title = "Word", .size = {200, 120}};
  probe.make_frames = [seen] {
    struct Empty {};
    return make_runtime_frames<Empty>("Inter", Empty{},
                                      [seen](Cx& cx, const Empty&, WindowAppearance) {
                                        seen->store(cx.host_word);
                                        return Element().key("root").fill();
                                      });
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Word");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return seen->load() == id; })) << seen->load() << " " << id;
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A window whose tick counts to three, asking each time for a timer 50 ms
// later: with no input at all, the host wakes it for every timer.
TEST_F(X11Windows, ARuntimeTimerWakesTheWindowWithoutInput) {
  ProbeWindow probe{.key = "timer", .title = "Timer", .size = {320, 240}};
  probe.make_frames = [] {
    auto frames = test::text_card_frames();
    RuntimeFrames<test::TextCard>& f = *frames;
    frames->core().frame.tick = [&f, count = 0](WindowRuntimeCore&, WindowRequests& requests,
                                                double) mutable {
      if (count == 3 || !f.core().frame.wake_times.empty()) return false;
      f.state().title = std::to_string(++count);
      if (count < 3) requests.wake_after.push_back({0, 50'000'000});
      return true;
    };
    return frames;
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Timer");
    ASSERT_NE(id, 0u);
    auto counted = test::text_card_frames();
    counted->state().title = "3";
    const test::Rgba expected = test::render_frames_offscreen(*counted, 320, 240);
    kiv::testkit::WindowPixels shown;
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      if (captured) shown = std::move(*captured);
      return captured && shown.rgba == expected.bytes;
    }));
    test::write_png("oskel_app_timer_window.png", shown.width, shown.height, shown.rgba);
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// Work posted from another thread changes the window's state; the window
// builds its view again and shows the change.
TEST_F(X11Windows, APostedChangeIsDrawnByTheRuntimeWindow) {
  ProbeWindow probe{.key = "posted", .title = "Posted", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Posted");
    ASSERT_NE(id, 0u);
    probe.app->post([](WindowFrames& frames, WindowRequests&) {
      static_cast<RuntimeFrames<test::TextCard>&>(frames).state().title = "Posted";
      return true;
    });
    auto posted = test::text_card_frames();
    posted->state().title = "Posted";
    const test::Rgba expected = test::render_frames_offscreen(*posted, 320, 240);
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      return captured && captured->rgba == expected.bytes;
    }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A square whose opacity another thread drives.
struct LiveCard {
  std::shared_ptr<LiveSignal> shade;
};

Element live_card_view(Cx&, const LiveCard& card, WindowAppearance) {
  return Element()
      .key("root")
      .fill()
      .background(Color{0.08f, 0.08f, 0.1f, 1})
      .centred()
      .child(Element()
                 .key("square")
                 .size(120, 120)
                 .background(Color{0.9f, 0.9f, 1, 1})
                 .live(live_binding(LiveKind::opacity, card.shade)));
}

// A live value changed on another thread is drawn by the window on its own:
// no input, no posted work, no commit.
TEST_F(X11Windows, ALiveValueChangedElsewhereIsDrawn) {
  const std::shared_ptr<LiveSignal> shade = LiveSignal::make(LiveValue{{1, 0, 0, 0}});
  ProbeWindow probe{.key = "live", .title = "Live", .size = {320, 240}};
  probe.make_frames = [shade] {
    return make_runtime_frames<LiveCard>("Inter", LiveCard{shade}, &live_card_view);
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Live");
    ASSERT_NE(id, 0u);
    auto shown = make_runtime_frames<LiveCard>("Inter", LiveCard{shade}, &live_card_view);
    const test::Rgba lit = test::render_frames_offscreen(*shown, 320, 240);
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      return captured && captured->rgba == lit.bytes;
    }));
    auto faded = make_runtime_frames<LiveCard>(
        "Inter", LiveCard{LiveSignal::make(LiveValue{{0.25f, 0, 0, 0}})}, &live_card_view);
    const test::Rgba dim = test::render_frames_offscreen(*faded, 320, 240);
    ASSERT_NE(dim.bytes, lit.bytes);
    live_set(*shade, LiveValue{{0.25f, 0, 0, 0}});
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      return captured && captured->rgba == dim.bytes;
    }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A live value changed while another window covered this one whole wakes
// nothing then; the window shows it once it is seen again.
TEST_F(X11Windows, ALiveValueChangedWhileCoveredShowsOnceTheWindowIsSeenAgain) {
  const std::shared_ptr<LiveSignal> shade = LiveSignal::make(LiveValue{{1, 0, 0, 0}});
  ProbeWindow probe{.key = "covered", .title = "Covered", .size = {320, 240}};
  probe.options.position = kiv::window::PhysicalPosition{0, 0};
  probe.make_frames = [shade] {
    return make_runtime_frames<LiveCard>("Inter", LiveCard{shade}, &live_card_view);
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Covered");
    ASSERT_NE(id, 0u);
    auto shown = make_runtime_frames<LiveCard>("Inter", LiveCard{shade}, &live_card_view);
    const test::Rgba lit = test::render_frames_offscreen(*shown, 320, 240);
    ASSERT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      return captured && captured->rgba == lit.bytes;
    }));
    auto cell = std::make_shared<std::shared_ptr<VisibilityCell>>();
    probe.app->post([cell](WindowFrames& frames, WindowRequests&) {
      *cell = frames.visibility_cell();
      return false;
    });
    ASSERT_TRUE(eventually([&] { return *cell && (*cell)->visible(); }));
    EXPECT_TRUE((*cell)->listened());
    auto cover = kiv::ChildProcess::spawn(
        {"/usr/bin/env",
         {"DISPLAY=" + display(), "xmessage", "-geometry", "400x320+0+0", "covering all"}});
    ASSERT_TRUE(cover) << cover.error().message;
    ASSERT_TRUE(eventually([&] { return !(*cell)->visible(); })) << "never covered whole";
    auto faded = make_runtime_frames<LiveCard>(
        "Inter", LiveCard{LiveSignal::make(LiveValue{{0.25f, 0, 0, 0}})}, &live_card_view);
    const test::Rgba dim = test::render_frames_offscreen(*faded, 320, 240);
    live_set(*shade, LiveValue{{0.25f, 0, 0, 0}});
    (void)cover->kill();
    EXPECT_TRUE(eventually([&] { return (*cell)->visible(); }));
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      return captured && captured->rgba == dim.bytes;
    }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A card of fixed size with a line of text and a caret that blinks: its
// changes move nothing else.
struct CaretCard {
  std::string line;
  bool caret = true;
};

Element caret_card_view(Cx&, const CaretCard& card, WindowAppearance) {
  return Element()
      .key("root")
      .fill()
      .background(Color{0.08f, 0.08f, 0.1f, 1})
      .centred()
      .child(Element()
                 .key("card")
                 .size(220, 60)
                 .row()
                 .padding(16)
                 .gap(2)
                 .radius(10)
                 .background(Color{0.16f, 0.17f, 0.2f, 1})
                 .border(Color{0.3f, 0.32f, 0.38f, 1}, 1)
                 .child(text_element(card.line).key("line").color(Color{0.8f, 0.82f, 0.88f, 1}))
                 .child(Element().key("caret").size(2, 18).background(
                     card.caret ? Color{0.9f, 0.9f, 1, 1} : Color{0, 0, 0, 0})));
}

std::unique_ptr<RuntimeFrames<CaretCard>> caret_card_frames(const CaretCard& card) {
  return make_runtime_frames<CaretCard>("Inter", card, &caret_card_view);
}

// A window draws only what changed into the image it keeps and copies that
// image to the screen: after each small change (the caret off and on, the
// line's text) the window's pixels equal a full offscreen redraw of the
// same state.
TEST_F(X11Windows, AfterEachSmallChangeTheWindowShowsWhatAFullRedrawDraws) {
  const CaretCard first{"real text, 1.0", true};
  ProbeWindow probe{.key = "small", .title = "Small", .size = {320, 240}};
  probe.make_frames = [first] { return caret_card_frames(first); };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Small");
    ASSERT_NE(id, 0u);
    const auto shows = [&](const CaretCard& card) {
      const test::Rgba expected = test::render_frames_offscreen(*caret_card_frames(card), 320, 240);
      kiv::testkit::WindowPixels shown;
      const bool same = eventually([&] {
        auto captured = capture_window(display(), id);
        if (captured) shown = std::move(*captured);
        return captured && shown.rgba == expected.bytes;
      });
      if (!same) {
        test::write_png("oskel_app_small_change.png", shown.width, shown.height, shown.rgba);
        test::write_png("oskel_app_small_change_expected.png", 320, 240, expected.bytes);
      }
      return same;
    };
    EXPECT_TRUE(shows(first));
    for (const CaretCard& card :
         {CaretCard{"real text, 1.0", false}, CaretCard{"real text, 1.0", true},
          CaretCard{"real text, 1.1", true}, CaretCard{"real text, longer", false},
          CaretCard{"real text, 1.0", true}}) {
      probe.app->post([card](WindowFrames& frames, WindowRequests&) {
        static_cast<RuntimeFrames<CaretCard>&>(frames).state() = card;
        return true;
      });
      EXPECT_TRUE(shows(card)) << card.line << (card.caret ? " with" : " without") << " caret";
    }
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A close from the window manager reaches the window's close hook, whether
// the close hides the window or ends it; the program's end closes the
// hidden window for good, and its hook hears that too.
TEST_F(X11Windows, AWindowManagerCloseRunsTheCloseHook) {
  auto hidden_closes = std::make_shared<std::atomic<int>>(0);
  auto ended_closes = std::make_shared<std::atomic<int>>(0);
  ProbeWindow keeper{.key = "keeper", .title = "Keeper"};
  keeper.on_close = [ended_closes](WindowFrames&, WindowRequests&) { ++*ended_closes; };
  ProbeWindow hideable{.key = "hideable", .title = "Hideable"};
  hideable.hide_on_close = true;
  hideable.on_close = [hidden_closes](WindowFrames&, WindowRequests&) { ++*hidden_closes; };
  auto result = run({keeper, hideable}, [&] {
    const uint32_t id = window_id("Hideable");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
    EXPECT_TRUE(eventually([&] { return !viewable(id); }));
    EXPECT_EQ(hidden_closes->load(), 1);
    EXPECT_EQ(ended_closes->load(), 0);
    ASSERT_TRUE(send_delete_window(display(), window_id("Keeper")));
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(ended_closes->load(), 1);
  EXPECT_EQ(hidden_closes->load(), 2);
}

// A handler that only hides its window (the region picker after a crop)
// leaves it open: the next show brings it back, and a posted position moves
// it there.
TEST_F(X11Windows, AHandlersHideKeepsTheWindowForTheNextShowAndAPostedPositionMovesIt) {
  auto closes = std::make_shared<std::atomic<int>>(0);
  ProbeWindow probe{.key = "picker", .title = "Picker", .size = {300, 200}};
  probe.make_frames = [] { return test::text_card_frames(); };
  probe.on_close = [closes](WindowFrames&, WindowRequests&) { ++*closes; };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Picker");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    probe.app->post([](WindowFrames&, WindowRequests& requests) {
      requests.dismissal = WindowDismissal::hide;
      return true;
    });
    EXPECT_TRUE(eventually([&] { return !viewable(id); }));
    EXPECT_EQ(closes->load(), 0);
    probe.app->set_position(kiv::window::PhysicalPosition{120, 90});
    probe.app->show();
    std::string geometry;
    EXPECT_TRUE(eventually([&] {
      geometry = tool("xwininfo", {"-id", std::to_string(id)});
      return geometry.find("IsViewable") != std::string::npos &&
             geometry.find("Absolute upper-left X:  120") != std::string::npos &&
             geometry.find("Absolute upper-left Y:  90") != std::string::npos;
    })) << geometry;
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(closes->load(), 1);
}

// Where an element stands on screen follows its window: a move reported by
// the platform reaches the element's screen-rectangle handler.
struct ScreenSpot {
  std::shared_ptr<std::array<std::atomic<float>, 2>> seen =
      std::make_shared<std::array<std::atomic<float>, 2>>();
};

Element screen_spot_view(Cx&, const ScreenSpot&, WindowAppearance) {
  return Element().key("root").fill().child(
      Element().key("spot").size(20, 20).margin_top(30).margin_x(40).on_offset_rect<ScreenSpot>(
          [](ScreenSpot& s, const std::array<float, 4>& r) {
            (*s.seen)[0] = r[0];
            (*s.seen)[1] = r[1];
          }));
}

TEST_F(X11Windows, AMovedWindowTellsItsElementsWhereTheyNowAreOnScreen) {
  ScreenSpot spot;
  const auto seen = spot.seen;
  ProbeWindow probe{.key = "spot", .title = "Spot", .size = {300, 200}};
  probe.make_frames = [spot] {
    return make_runtime_frames<ScreenSpot>("Inter", spot, &screen_spot_view);
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Spot");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    probe.app->set_position(kiv::window::PhysicalPosition{150, 110});
    EXPECT_TRUE(eventually([&] { return (*seen)[0] == 190 && (*seen)[1] == 140; }))
        << (*seen)[0] << "," << (*seen)[1];
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(X11Windows, AChangeMadeWhileHiddenIsBuiltBeforeTheWindowShowsAgain) {
  // Whether the window was mapped at each frame that saw the new title.
  auto mapped_with_change = std::make_shared<std::vector<bool>>();
  ProbeWindow probe{.key = "later", .title = "Later", .size = {300, 200}};
  probe.make_frames = [record = probe.record, mapped_with_change] {
    auto frames = test::text_card_frames();
    frames->core().frame.tick = [record, mapped_with_change, card = &frames->state()](
                                    WindowRuntimeCore&, WindowRequests&, double) {
      if (card->title == "Changed") {
        const auto window = record->window.lock();
        mapped_with_change->push_back(window && window->is_visible());
      }
      return false;
    };
    return frames;
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Later");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    probe.app->post([](WindowFrames&, WindowRequests& requests) {
      requests.dismissal = WindowDismissal::hide;
      return true;
    });
    EXPECT_TRUE(eventually([&] { return !viewable(id); }));
    probe.app->post([](WindowFrames& frames, WindowRequests&) {
      static_cast<RuntimeFrames<test::TextCard>&>(frames).state().title = "Changed";
      return true;
    });
    probe.app->show();
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    auto changed = test::text_card_frames();
    changed->state().title = "Changed";
    const test::Rgba expected = test::render_frames_offscreen(*changed, 300, 200);
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      return captured && captured->rgba == expected.bytes;
    }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
  // The frame that built the change ran before the window was mapped again.
  ASSERT_FALSE(mapped_with_change->empty());
  EXPECT_FALSE(mapped_with_change->front());
}

// "program specified minimum size: 420 by 400" and the like.
std::pair<std::string, std::string> size_hints(const std::string& xprop) {
  std::smatch min, max;
  std::regex_search(xprop, min, std::regex("minimum size: (\\d+ by \\d+)"));
  std::regex_search(xprop, max, std::regex("maximum size: (\\d+ by \\d+)"));
  return {min.size() > 1 ? min[1].str() : "", max.size() > 1 ? max[1].str() : ""};
}

TEST_F(X11Windows, SizeHintsFollowTheWindowOptions) {
  std::vector<ProbeWindow> probes{
      {.key = "plain", .title = "Plain", .size = {640, 480}, .options = {}},
      {.key = "narrow",
       .title = "Narrow",
       .size = {300, 500},
       .options = {.max_size = LogicalSize{300, 800}}},
      {.key = "fixed",
       .title = "Fixed",
       .options = {.physical_size = kiv::window::PhysicalSize{640, 480}},
       .fixed_size = true},
      {.key = "small", .title = "Small", .size = {300, 200}, .options = {}},
  };
  ::testing::internal::CaptureStderr();
  auto result = run(probes, [&] {
    struct Expected {
      std::string title, minimum, maximum;
    } expected[] = {{"Plain", "420 by 400", ""},
                    {"Narrow", "300 by 400", "300 by 800"},
                    {"Fixed", "640 by 480", "640 by 480"},
                    {"Small", "420 by 400", ""}};
    std::vector<uint32_t> ids;
    for (const auto& e : expected) {
      const uint32_t id = window_id(e.title);
      ids.push_back(id);
      const auto [minimum, maximum] =
          size_hints(tool("xprop", {"-id", std::to_string(id), "WM_NORMAL_HINTS"}));
      EXPECT_EQ(minimum, e.minimum) << e.title;
      EXPECT_EQ(maximum, e.maximum) << e.title;
      EXPECT_TRUE(eventually([&] { return viewable(id); })) << e.title;
    }
    EXPECT_THAT(tool("xprop", {"-id", std::to_string(ids[0]), "WM_CLASS"}),
                ::testing::Not(::testing::HasSubstr("kiv")));
    // The loop goes on until the last window closes.
    for (uint32_t id : ids) ASSERT_TRUE(send_delete_window(display(), id));
  });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, std::nullopt);
  // The small window opens at its minimum, and says so once.
  EXPECT_THAT(printed, ::testing::HasSubstr("oskel: window small: its size 300x200 is below its "
                                            "minimum size 420x400"));
  EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr("window plain")));
  EXPECT_EQ(printed.find("window small"), printed.rfind("window small"));
}

TEST_F(X11Windows, AnAnimatingWindowPresentsANewFrameEveryTick) {
  ProbeWindow probe{.key = "moving", .title = "Moving", .animating = true};
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Moving");
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    // Nothing from outside wakes the window: its own pacing keeps drawing,
    // and every capture a while apart shows the bar somewhere else.
    const int start = probe.record->frames;
    EXPECT_TRUE(eventually([&] { return probe.record->frames >= start + 20; }));
    auto first = capture_window(display(), id);
    ASSERT_TRUE(first);
    EXPECT_TRUE(eventually([&] {
      auto later = capture_window(display(), id);
      return later && later->rgba != first->rgba;
    }));
    test::write_png("oskel_app_moving_window.png", first->width, first->height, first->rgba);
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// Draws the window itself: green while it animates its first 30 frames,
// then blue, noting the times and widths it was given.
class CountdownHook final : public DesktopHook {
 public:
  void render(DesktopHookFrame& frame) override {
    {
      std::lock_guard guard(lock);
      times.push_back(frame.interval);
      widths.push_back(frame.step_ms);
    }
    const bool moving = ++frames <= kMoving;
    frame.renderer.render_layers({}, {}, frame.width, frame.height);
    frame.renderer.render_frame(
        frame.encoder, frame.target,
        moving ? std::array<float, 4>{0, 1, 0, 1} : std::array<float, 4>{0, 0, 1, 1});
  }
  bool animating() const override { return frames < kMoving + 1; }

  static constexpr int kMoving = 30;
  std::atomic<int> frames = 0;
  std::mutex lock;
  std::vector<double> times;
  std::vector<double> widths;
};

TEST_F(X11Windows, AWindowWithADesktopHookDrawsItselfFrameAfterFrameWhileItAnimates) {
  auto hook = std::make_shared<CountdownHook>();
  ProbeWindow probe{.key = "hooked", .title = "Hooked", .size = {320, 240}};
  probe.desktop_hook = hook;
  auto centre = [](const kiv::testkit::WindowPixels& shown) {
    const std::size_t i = (std::size_t{shown.height / 2} * shown.width + shown.width / 2) * 4;
    return std::array<int, 3>{shown.rgba[i], shown.rgba[i + 1], shown.rgba[i + 2]};
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Hooked");
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    // Nothing from outside asks for frames: the hook's animation keeps the
    // window drawing until it ends, and the screen shows the hook's pixels.
    EXPECT_TRUE(eventually([&] { return hook->frames > CountdownHook::kMoving; }));
    kiv::testkit::WindowPixels shown;
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(display(), id);
      if (captured) shown = std::move(*captured);
      return captured && centre(shown) == std::array<int, 3>{0, 0, 255};
    })) << centre(shown)[0]
        << "," << centre(shown)[1] << "," << centre(shown)[2];
    test::write_png("oskel_app_hooked_window.png", shown.width, shown.height, shown.rgba);
    // Once it stops animating the window goes idle.
    const int settled = hook->frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(hook->frames, settled + 1);
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
  std::lock_guard guard(hook->lock);
  ASSERT_GT(hook->times.size(), std::size_t{CountdownHook::kMoving});
  for (std::size_t i = 1; i < hook->times.size(); ++i)
    EXPECT_GT(hook->times[i], hook->times[i - 1]);
  EXPECT_THAT(hook->widths, ::testing::Each(320.0));
}

TEST_F(X11Windows, APlacedBarSitsAboveTheBottomOfTheScreen) {
  ProbeWindow bar{.key = "bar",
                  .title = "Bar",
                  .size = {400, 84},
                  .options = {.min_size = LogicalSize{100, 50}}};
  // The placement is posted before the loop runs; it is applied with the
  // first show, so the window appears in its place.
  bar.app->place({OutputUnderPointer{}, kiv::window::PhysicalPosition{10, 10},
                  AnchoredPlacement{HorizontalAnchor::centre, true, 56, 0}});
  auto result = run({bar}, [&] {
    const uint32_t id = window_id("Bar");
    std::string geometry;
    EXPECT_TRUE(eventually([&] {
      geometry = tool("xwininfo", {"-id", std::to_string(id)});
      return geometry.find("Absolute upper-left X:  440") != std::string::npos &&
             geometry.find("Absolute upper-left Y:  660") != std::string::npos;
    })) << geometry;
    EXPECT_THAT(geometry, ::testing::HasSubstr("Width: 400"));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(X11Windows, HandleRequestsWaitForTheWindowAndArriveInOrder) {
  ProbeWindow probe{.key = "handled", .title = "Handled", .size = {400, 300}};
  // Sent before the window exists: they wait in the handle.
  for (float width : {500.0f, 600.0f, 700.0f}) probe.handle->send({{{width, 400}}, false, false});
  probe.handle->set_always_on_top(true);
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Handled");
    auto geometry = [&] { return tool("xwininfo", {"-id", std::to_string(id)}); };
    EXPECT_TRUE(eventually([&] { return geometry().find("Width: 700") != std::string::npos; }))
        << geometry();
    EXPECT_THAT(tool("xprop", {"-id", std::to_string(id), "_NET_WM_STATE"}),
                ::testing::HasSubstr("_NET_WM_STATE_ABOVE"));
    // Centred on the 1280 by 800 screen, a quarter of the free height above.
    probe.handle->send({{{800, 600}}, false, true});
    std::string at;
    EXPECT_TRUE(eventually([&] {
      at = geometry();
      return at.find("Absolute upper-left X:  240") != std::string::npos &&
             at.find("Absolute upper-left Y:  50") != std::string::npos &&
             at.find("Width: 800") != std::string::npos;
    })) << at;
    // Below the minimum size, the minimum wins.
    probe.handle->send({{{50, 50}}, false, false});
    EXPECT_TRUE(eventually([&] { return geometry().find("Width: 100") != std::string::npos; }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(probe.handle->window(), nullptr);  // the host and its window are gone
}

TEST_F(X11Windows, ANativeTraceStartsWithTheWallClockHeader) {
  kiv::testkit::TempFolder folder;
  ToolingOptions options;
  options.native = true;
  options.trace = (folder.path() / "traces" / "main.jsonl").string();
  ProbeWindow probe{.key = "traced", .title = "Traced", .size = {320, 240}};
  std::jthread driver([&] {
    const uint32_t id = window_id("Traced");
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(*options.trace); }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), options), std::nullopt);
  driver.join();
  std::ifstream file(*options.trace);
  std::string header;
  std::getline(file, header);
  EXPECT_EQ(header,
            "{\"type\":\"header\",\"launch\":\"oskel\",\"width\":320.0,\"height\":240.0,"
            "\"hz\":60.0,\"scale\":1.0,\"platform\":\"oskel\",\"units\":\"pt\","
            "\"clock\":\"wall\",\"timestamp\":\"cpu-submit\"}");
}

TEST_F(X11Windows, AFrameLimitOnScreenEndsOnlyTheSelectedWindow) {
  ToolingOptions options;
  options.native = true;
  options.frames = 3;
  ProbeWindow selected{.key = "selected", .title = "Selected", .size = {320, 240}};
  ProbeWindow other{.key = "other", .title = "Other", .size = {320, 240}};
  // Side by side: a window the other covers whole is occluded and presents
  // nothing until it shows again.
  other.options.position = kiv::window::PhysicalPosition{400, 0};
  std::jthread driver([&] {
    const uint32_t first = window_id("Selected");
    const uint32_t second = window_id("Other");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // The selected window closes after its third present; the other one
    // draws its frame and waits like any window.
    EXPECT_TRUE(eventually([&] { return !viewable(first); }));
    EXPECT_TRUE(eventually([&] { return viewable(second); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(viewable(second));
    ASSERT_TRUE(send_delete_window(display(), second));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({selected, other}), options), std::nullopt);
  driver.join();
}

// Options naming a window that does not exist select none: not the first.
TEST_F(X11Windows, AFrameLimitForAWindowThatIsNotThereEndsNone) {
  ToolingOptions options;
  options.native = true;
  options.frames = 3;
  options.window = "nowhere";
  ProbeWindow first{.key = "first", .title = "First", .size = {320, 240}};
  ProbeWindow second{.key = "second", .title = "Second", .size = {320, 240}};
  second.options.position = kiv::window::PhysicalPosition{400, 0};
  std::jthread driver([&] {
    const uint32_t one = window_id("First");
    const uint32_t two = window_id("Second");
    EXPECT_TRUE(eventually([&] { return viewable(one) && viewable(two); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(viewable(one));
    EXPECT_TRUE(viewable(two));
    // Both are asked to close whatever was seen, so that the loop ends.
    (void)send_delete_window(display(), one);
    EXPECT_TRUE(send_delete_window(display(), two));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({first, second}), options), std::nullopt);
  driver.join();
}

// A window's state with nothing in it.
struct EmptyCard {};

TEST_F(X11Windows, ATransparentWindowClearsToNothingWhereItDrawsNothing) {
  auto clears = std::make_shared<std::vector<std::array<float, 4>>>();
  ProbeWindow probe{.key = "clear", .title = "Clear", .size = {120, 80}};
  probe.options.transparent = true;
  probe.options.undecorated = true;
  probe.make_frames = [clears] {
    auto frames = make_runtime_frames<EmptyCard>(
        "Inter", EmptyCard{}, [](Cx&, const EmptyCard&, WindowAppearance) {
          return Element().key("root").fill().child(
              Element().key("dot").size(10, 10).background(Color{1, 0, 0, 1}));
        });
    frames->core().frame.tick = [clears, raw = frames.get()](WindowRuntimeCore&, WindowRequests&,
                                                             double) {
      clears->push_back(raw->clear_color());
      return false;
    };
    return frames;
  };
  ::testing::internal::CaptureStderr();
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Clear");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, std::nullopt);
  ASSERT_FALSE(clears->empty());
  EXPECT_THAT(*clears, ::testing::Each(std::array<float, 4>{0, 0, 0, 0}));
}

TEST_F(X11Windows, WithoutWindowsTheLoopEndsAtOnceWithStatusZero) {
  EXPECT_EQ(run({}, [] {}), std::nullopt);
}

}  // namespace
}  // namespace oskel
