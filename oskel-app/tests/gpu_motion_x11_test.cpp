// A real window on a private Xvfb whose only motion is a labelled card pushed
// aside by a spring: the window presents the card moving while its frames do
// not run, because the GPU moves the kept paint list, and it comes to rest
// exactly where a frame drawn on the CPU puts it.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "window_test_support.h"
#include "x11_testkit/damage_watch.h"
#include "x11_testkit/window_tools.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::capture_window;
using kiv::testkit::send_delete_window;
using test::eventually;
using test::ProbeWindow;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 120;

struct Pushed {
  bool pushed = false;
};

Element pushed_view(Cx&, const Pushed& state, WindowAppearance) {
  return Element()
      .key("root")
      .fill()
      .background(Color{0.08f, 0.08f, 0.1f, 1})
      .padding(20)
      .child(Element()
                 .key("card")
                 .size(60, 40)
                 .radius(6)
                 .background(Color{0.1f, 0.2f, 0.9f, 1})
                 .offset(state.pushed ? 200 : 0, 0)
                 .offset_transition(transition_spring(1.5f, 0))
                 .padding(8)
                 .child(text_element("Kiv").color(Color{1, 1, 1, 1})));
}

std::unique_ptr<RuntimeFrames<Pushed>> pushed_frames(bool pushed) {
  return make_runtime_frames<Pushed>("Inter", Pushed{pushed}, &pushed_view);
}

// Whether the card's white label shows.
bool label_shows(const kiv::testkit::WindowPixels& shown) {
  for (std::size_t i = 0; i + 3 < shown.rgba.size(); i += 4) {
    if (shown.rgba[i] > 200 && shown.rgba[i + 1] > 200 && shown.rgba[i + 2] > 200) return true;
  }
  return false;
}

// The middle of the card along the row through its middle (-1 when absent).
double card_centre(std::uint32_t width, std::uint32_t height, const std::vector<uint8_t>& rgba) {
  if (height < 40 || rgba.size() < std::size_t{width} * height * 4) return -1;
  double sum = 0, moment = 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::size_t i = (std::size_t{40} * width + x) * 4;
    // Only the card's own blue: the background is faintly blue too.
    const double weight = std::max(0, rgba[i + 2] - rgba[i] - 32) / 255.0;
    sum += weight;
    moment += weight * (x + 0.5);
  }
  return sum > 0 ? moment / sum : -1;
}

class X11GpuMotion : public test::X11WindowTest {
 protected:
  // What the window shows, captured again by `capture`, and where the card
  // sits before and after its push.
  struct CardWatch {
    kiv::testkit::WindowPixels shown;
    test::Rgba start, end;
    double from = 0, to = 0;
  };

  CardWatch watch_card() {
    CardWatch watch;
    watch.start = test::render_frames_offscreen(*pushed_frames(false), kWidth, kHeight);
    watch.end = test::render_frames_offscreen(*pushed_frames(true), kWidth, kHeight);
    watch.from = card_centre(kWidth, kHeight, watch.start.bytes);
    watch.to = card_centre(kWidth, kHeight, watch.end.bytes);
    return watch;
  }

  bool capture_card(std::uint32_t id, CardWatch& watch) {
    auto captured = capture_window(display(), id);
    if (captured) watch.shown = std::move(*captured);
    return captured.has_value();
  }
};

TEST_F(X11GpuMotion, ASpringPushedCardMovesOnScreenWithoutItsFramesRunning) {
  auto ticks = std::make_shared<std::atomic<int>>(0);
  ProbeWindow probe{.key = "springs", .title = "Springs", .size = {kWidth, kHeight}};
  probe.make_frames = [ticks] {
    auto frames = pushed_frames(false);
    frames->core().frame.tick = [ticks](WindowRuntimeCore&, WindowRequests&, double) {
      ++*ticks;
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  std::set<long> between;
  int unlabelled = 0;
  int ran = -1;
  auto result = run({probe}, [&] {
    const std::uint32_t id = window_id("Springs");
    ASSERT_NE(id, 0u);
    CardWatch card = watch_card();
    const kiv::testkit::WindowPixels& shown = card.shown;
    const test::Rgba& start = card.start;
    const double from = card.from;
    const double to = card.to;
    const auto capture = [&] { return capture_card(id, card); };
    ASSERT_GT(to - from, 199);
    ASSERT_TRUE(eventually([&] { return capture() && shown.rgba == start.bytes; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int before = *ticks;
    probe.app->post([](WindowFrames& frames, WindowRequests&) {
      static_cast<RuntimeFrames<Pushed>&>(frames).state().pushed = true;
      return true;
    });
    // On its way the card shows at many places between its two rests.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!capture()) continue;
      const double at = card_centre(shown.width, shown.height, shown.rgba);
      if (at > from + 5 && at < to - 5) {
        between.insert(std::lround(at / 5));
        unlabelled += label_shows(shown) ? 0 : 1;
      }
      if (std::abs(at - to) < 0.5) break;
    }
    // Once at rest it shows what a frame drawn on the CPU shows.
    const test::Rgba expected =
        test::render_frames_offscreen(*pushed_frames(true), kWidth, kHeight);
    EXPECT_TRUE(eventually([&] { return capture() && shown.rgba == expected.bytes; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ran = *ticks - before;
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_GE(between.size(), 4u) << "presented frames of the card on its way";
  EXPECT_EQ(unlabelled, 0) << "the label moves with the card";
  // The frame that starts the spring, the one after it rests and a few for
  // what the post and the start set off; not one per presented frame.
  EXPECT_GE(ran, 1);
  EXPECT_LE(ran, 8);
}

// The window's own timer keeps running while the GPU moves the card: each of
// its turns is the tick alone, the springs' frames go on presenting, and once
// the card rests the timer's turns present nothing.
TEST_F(X11GpuMotion, AnIdleWindowsTimerTicksAloneWhileTheGpuMovesItsCard) {
  struct Seen {
    std::atomic<int> ticks = 0;
    std::atomic<std::uint64_t> frames = 0;
  };
  auto seen = std::make_shared<Seen>();
  ProbeWindow probe{.key = "timed", .title = "Timed springs", .size = {kWidth, kHeight}};
  probe.make_frames = [seen] {
    auto frames = pushed_frames(false);
    // The application's own reason, every 50 ms; its tick never changes
    // what the window shows.
    frames->core().frame.tick = [seen](WindowRuntimeCore& runtime, WindowRequests& requests,
                                       double) {
      requests.wake_after.push_back({.seconds = 0, .nanos = 50'000'000, .key = WakeKey{7}});
      seen->ticks.fetch_add(1);
      seen->frames.store(runtime.frame.frames);
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  std::set<long> between;
  int ticks_moving = -1;
  std::uint64_t frames_moving = 0;
  std::uint64_t damage_at_rest = 1;
  auto result = run({probe}, [&] {
    const std::uint32_t id = window_id("Timed springs");
    ASSERT_NE(id, 0u);
    CardWatch card = watch_card();
    const kiv::testkit::WindowPixels& shown = card.shown;
    const test::Rgba& start = card.start;
    const test::Rgba& end = card.end;
    const double from = card.from;
    const double to = card.to;
    const auto capture = [&] { return capture_card(id, card); };
    ASSERT_TRUE(eventually([&] { return capture() && shown.rgba == start.bytes; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int ticks_before = seen->ticks.load();
    const std::uint64_t frames_before = seen->frames.load();
    probe.app->post([](WindowFrames& frames, WindowRequests&) {
      static_cast<RuntimeFrames<Pushed>&>(frames).state().pushed = true;
      return true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool rested = false;
    while (!rested && std::chrono::steady_clock::now() < deadline) {
      if (!capture()) continue;
      const double at = card_centre(shown.width, shown.height, shown.rgba);
      if (at > from + 5 && at < to - 5) between.insert(std::lround(at / 5));
      // The frame that puts the card at rest may tick: the count stops short.
      if (at > to - 5) {
        ticks_moving = seen->ticks.load() - ticks_before;
        frames_moving = seen->frames.load() - frames_before;
        rested = true;
      }
    }
    ASSERT_TRUE(rested) << "the card never came near its rest";
    EXPECT_TRUE(eventually([&] { return capture() && shown.rgba == end.bytes; }));
    auto watch = kiv::testkit::DamageWatch::start(display(), id);
    ASSERT_TRUE(watch) << watch.error().message;
    // The frames of the rest land before the count starts.
    while (watch->wait(std::chrono::milliseconds(500))) {
    }
    watch->take();
    const int ticks_rested = seen->ticks.load();
    EXPECT_TRUE(eventually([&] { return seen->ticks.load() - ticks_rested >= 5; }))
        << "the timer stopped once the card rested";
    damage_at_rest = watch->take();
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_GE(between.size(), 4u) << "presented frames of the card on its way";
  // A spring of a second and a half crosses some twenty turns of the timer.
  EXPECT_GE(ticks_moving, 5) << "the timer waited for the card to rest";
  // Its ticks ran alone, not as frames: only what the post set off ran one.
  EXPECT_LE(frames_moving, 8u) << "timer turns while the GPU moved the card ran frames";
  EXPECT_EQ(damage_at_rest, 0u) << "a rested window presented frames";
}

}  // namespace
}  // namespace oskel
