// The app runner on a private Xvfb with lavapipe presenting. Workloads: an
// idle window over 5 s (frames drawn: should be none), an animating window
// over 2 s (presents a second: at most 60), the time from the loop's start to
// the first drawn frame (goal: 500 ms), and from a resize to the next frame
// (goal: within two 60 Hz ticks). Each runs once; the figures are counters.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "oskel-app/event_loop.h"
#include "x11_testkit/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the loop, which writes through frame_tick, and the driver thread, which polls it;
// hence the atomics. The times are steady-clock counts, and a draw time of 0 means that frame has
// not come yet.
struct Record {
  std::atomic<std::int64_t> started_ns = 0;
  std::atomic<int> frames = 0;
  std::atomic<int> sized_frames = 0;  // frames drawn at the resized width
  std::atomic<std::int64_t> first_draw_ns = 0;
  std::atomic<std::int64_t> resized_draw_ns = 0;
};

oskel::PaintList layout(const oskel::FrameLayoutInput& in) {
  oskel::PaintList list;
  // Moves 120 units per unit of time and wraps at 100: at time 1 the slide is 20, so the box
  // starts at x = 40.
  const float slide = static_cast<float>(std::fmod(in.time * 120, 100.0));
  list.instances.push_back(oskel::Instance::rounded_rect(
      {20 + slide, 20, in.width / 2, in.height / 2}, {}, {0, 0.2f, 1, 1}));
  return list;
}

// Wraps FixedFrames and forwards every call, noting the width in window_resized and the counts and
// times in frame_tick. It shares ownership of the record, so the benchmark can still read the
// figures once the window is gone.
class Frames final : public oskel::WindowFrames {
 public:
  Frames(std::shared_ptr<Record> record, bool animating)
      : m_inner(&layout, {0.01f, 0.01f, 0.01f, 1}, animating), m_record(std::move(record)) {}
  bool window_resized(float scale, float width, float height) override {
    m_width = width;
    return m_inner.window_resized(scale, width, height);
  }
  bool frame_tick(double rest, double step) override {
    // Taken before the inner tick runs, so a stamp marks the start of a frame and leaves out that
    // frame's own work.
    const auto now = Clock::now().time_since_epoch().count();
    if (++m_record->frames == 2) m_record->first_draw_ns = now;  // the first after the hidden one
    // The width test comes first, so sized_frames counts only frames at 600 and its old value is 0
    // just once, which keeps the first stamp from being overwritten. The window opens at 480, so
    // earlier frames don't match.
    if (m_width == 600 && m_record->sized_frames++ == 0) m_record->resized_draw_ns = now;
    return m_inner.frame_tick(rest, step);
  }
  bool wants_another_frame() const override { return m_inner.wants_another_frame(); }
  void set_frame_instant(oskel::Instant t) override { m_inner.set_frame_instant(t); }
  bool has_pending_work() const override { return m_inner.has_pending_work(); }
  const oskel::PaintList& paint_list() const override { return m_inner.paint_list(); }
  std::array<float, 4> clear_color() const override { return m_inner.clear_color(); }
  oskel::WindowRequests& pending_requests() override { return m_inner.pending_requests(); }

 private:
  oskel::FixedFrames m_inner;
  std::shared_ptr<Record> m_record;
  float m_width = 0;
};

// Runs one window until `drive` returns, then closes it.
void run_window(bool animating, const std::shared_ptr<Record>& record,
                const std::function<void(const std::string& display)>& drive) {
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  // Limits the Vulkan loader to the software driver when its manifest is installed; otherwise the
  // loader chooses. It has to be set before the loop brings Vulkan up.
  if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
  // With this set, the window could open in the user's own Wayland session instead of on Xvfb.
  unsetenv("WAYLAND_DISPLAY");
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  if (!server) std::abort();
  auto app = std::make_shared<oskel::WindowAppHandle>();
  // The event loop occupies the calling thread, so `drive` needs its own. Being declared after
  // server and app, the jthread is joined before either is destroyed. That join also makes the
  // plain locals written by `drive` ready to read once run_window returns.
  std::jthread driver([&] {
    drive(server->display());
    app->close();
  });
  // Stamped after Xvfb is up, so the server's start is not part of the first-frame time.
  record->started_ns = Clock::now().time_since_epoch().count();
  oskel::run_event_loop(
      [&](const std::vector<kiv::window::MonitorInfo>&) {
        oskel::WindowSlot slot;
        slot.key = "bench";
        slot.spec.title = "Bench";
        slot.spec.default_size = {480, 420};
        slot.spec.app = app;
        slot.spec.make_frames = [record, animating] {
          return std::make_unique<Frames>(record, animating);
        };
        std::vector<std::unique_ptr<oskel::WindowSpawner>> spawners;
        spawners.push_back(oskel::make_spawner(std::move(slot)));
        return spawners;
      },
      {});
}

// Polls every 2 ms with no time limit. Draw times come from stamps made in frame_tick, so the
// polling step does not blur them.
void wait_for(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void BM_IdleWindowFrames(benchmark::State& state) {
  for (auto _ : state) {
    auto record = std::make_shared<Record>();
    int idle_frames = 0;
    run_window(false, record, [&](const std::string&) {
      // Two ticks are the hidden frame and the first drawn one; counting before that would include
      // start-up.
      wait_for([&] { return record->frames >= 2; });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the map's redraw
      const int before = record->frames;
      std::this_thread::sleep_for(std::chrono::seconds(5));
      idle_frames = record->frames - before;
    });
    // Ten frames in the five seconds would give 2.0.
    state.counters["frames_per_s"] = idle_frames / 5.0;
  }
}

void BM_AnimatingPresentsPerSecond(benchmark::State& state) {
  for (auto _ : state) {
    auto record = std::make_shared<Record>();
    int frames = 0;
    run_window(true, record, [&](const std::string&) {
      wait_for([&] { return record->frames >= 2; });
      // Counts by difference, so the start-up frames drop out: going from 2 to 122 in two seconds
      // gives 60.
      const int before = record->frames;
      std::this_thread::sleep_for(std::chrono::seconds(2));
      frames = record->frames - before;
    });
    state.counters["presents_per_s"] = frames / 2.0;
  }
}

void BM_FirstDrawnFrameAfterStart(benchmark::State& state) {
  for (auto _ : state) {
    auto record = std::make_shared<Record>();
    run_window(false, record,
               [&](const std::string&) { wait_for([&] { return record->first_draw_ns != 0; }); });
    // Both stamps are in nanoseconds, so a gap of 250,000,000 reads as 250 ms.
    state.counters["first_frame_ms"] = (record->first_draw_ns - record->started_ns) / 1e6;
  }
}

void BM_ResizeToNextFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto record = std::make_shared<Record>();
    double ticks = 0;
    run_window(false, record, [&](const std::string& display) {
      wait_for([&] { return record->frames >= 2; });
      // Lets the redraw after mapping pass, so it isn't still under way when the resize is asked
      // for.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // Finds the window by the title run_window gave it; the anchors rule out longer titles that
      // contain the word.
      auto id = kiv::testkit::run_x11_tool(display, "xdotool", {"search", "--name", "^Bench$"});
      // Returning early still lets run_window close the window, and ticks keeps its 0.
      if (!id) return;
      // Taken before the tool is launched, so the figure includes xdotool's own start and run
      // time.
      const auto asked = Clock::now().time_since_epoch().count();
      (void)kiv::testkit::run_x11_tool(display, "xdotool", {"windowsize", *id, "600", "400"});
      // The 600 asked for above must equal the width frame_tick tests, or this wait never ends.
      wait_for([&] { return record->resized_draw_ns != 0; });
      // Divides by one 60 Hz tick in nanoseconds: 33,334,000 ns is 2.0 ticks.
      ticks = (record->resized_draw_ns - asked) / 16'667'000.0;
    });
    state.counters["ticks_to_new_frame"] = ticks;
  }
}

}  // namespace

// One iteration each, since a run takes a whole window's life and the counters are assigned, not
// summed: a second pass would replace the first figure.
BENCHMARK(BM_IdleWindowFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatingPresentsPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDrawnFrameAfterStart)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeToNextFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
