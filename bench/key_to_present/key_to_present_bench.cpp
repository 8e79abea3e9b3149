// Key to present: a window on a private Xvfb with lavapipe presenting turns
// a square from blue to orange for each key. The figure runs from the
// moment the loop stamped the key's arrival (the input time its records
// carry) to the moment a capture of the window shows the new colour, so it
// includes the capture's own delay. Goal: 33 ms (two 60 Hz frames).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "oskel-app/event_loop.h"
#include "oskel-runtime/input_record.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cast to 64 bits comes before the multiplication, so the product is computed in that width: 2
// s and 5 ns give 2,000,000,005.
std::int64_t to_ns(oskel::InputTime t) {
  return static_cast<std::int64_t>(t.seconds) * 1'000'000'000 + t.nanos;
}

// Paints one square over the whole window, its colour chosen by the parity of the key count. A
// press or a resize sets m_dirty, has_pending_work reports it, and frame_tick rebuilds the list
// and clears it again.
class KeyFrames final : public oskel::WindowFrames {
 public:
  explicit KeyFrames(std::shared_ptr<std::atomic<std::int64_t>> arrived)
      : m_arrived(std::move(arrived)) {}
  bool window_resized(float scale, float width, float height) override {
    m_scale = scale;
    m_width = width;
    m_height = height;
    m_dirty = true;
    return true;
  }
  bool frame_tick(double, double) override {
    m_list.instances.clear();
    // No keys yet gives blue, the first key orange, the second blue again.
    const oskel::Vec4 colour = m_keys % 2 ? oskel::Vec4{1, 0.4f, 0, 1} : oskel::Vec4{0, 0.2f, 1, 1};
    m_list.instances.push_back(
        oskel::Instance::rounded_rect({0, 0, m_width * m_scale, m_height * m_scale}, {}, colour));
    m_dirty = false;
    return false;
  }
  bool wants_another_frame() const override { return false; }
  void set_frame_instant(oskel::Instant) override {}
  bool has_pending_work() const override { return m_dirty; }
  const oskel::PaintList& paint_list() const override { return m_list; }
  std::array<float, 4> clear_color() const override { return {0, 0, 0, 1}; }
  oskel::WindowRequests& pending_requests() override { return m_requests; }
  void key_event(kiv::window::KeyEvent& event, const kiv::window::Modifiers&) override {
    // Releases are skipped; counting them too would flip the colour twice per tap and leave it
    // unchanged.
    if (!event.pressed) return;
    ++m_keys;
    m_dirty = true;
    *m_arrived = to_ns(oskel::current_input_time());
  }

 private:
  // Shared with the driver thread, which zeroes it before each key and reads it afterwards, hence
  // the atomic.
  std::shared_ptr<std::atomic<std::int64_t>> m_arrived;
  oskel::PaintList m_list;
  oskel::WindowRequests m_requests;
  float m_scale = 1, m_width = 0, m_height = 0;
  int m_keys = 0;
  // Starts true so that there is work to paint before any key arrives.
  bool m_dirty = true;
};

// The first pixel's red byte: 0 for blue, 255 for orange.
int red_of(const std::string& display, std::uint32_t window) {
  // A failed or empty capture gives -1, which equals neither wanted value, so the polling loops
  // simply try again.
  auto pixels = kiv::testkit::capture_window(display, window);
  return pixels && !pixels->rgba.empty() ? pixels->rgba[0] : -1;
}

void BM_KeyToPresent(benchmark::State& state) {
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
  unsetenv("WAYLAND_DISPLAY");
  for (auto _ : state) {
    auto server = kiv::testkit::XvfbServer::start("1280x800x24");
    if (!server) std::abort();
    const std::string display = server->display();
    auto arrived = std::make_shared<std::atomic<std::int64_t>>(0);
    auto app = std::make_shared<oskel::WindowAppHandle>();
    std::vector<double> ms;
    // The event loop occupies the calling thread, so the keys are sent and the captures taken from
    // this one.
    std::jthread driver([&] {
      auto found =
          kiv::testkit::run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Keys$"});
      if (!found) std::abort();
      const auto id = static_cast<std::uint32_t>(std::stoul(*found));
      while (red_of(display, id) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      (void)kiv::testkit::run_x11_tool(display, "xdotool", {"windowfocus", "--sync", *found});
      for (int i = 1; i <= 20; ++i) {
        // Follows the parity in frame_tick: key 1 waits for 255, key 2 for 0.
        const int wanted = i % 2 ? 255 : 0;
        *arrived = 0;
        (void)kiv::testkit::run_x11_tool(display, "xdotool", {"key", "a"});
        // Polls without a sleep, since a pause here would be added to the measured time.
        while (red_of(display, id) != wanted) {
        }
        const auto shown = Clock::now().time_since_epoch().count();
        // A key whose arrival was never stamped leaves 0 and is dropped. Both times are in
        // nanoseconds, so a difference of 25,000,000 is stored as 25 ms.
        if (*arrived) ms.push_back((shown - *arrived) / 1e6);
      }
      app->close();
    });
    oskel::run_event_loop(
        [&](const std::vector<kiv::window::MonitorInfo>&) {
          oskel::WindowSlot slot;
          slot.key = "keys";
          slot.spec.title = "Keys";
          slot.spec.default_size = {480, 420};
          slot.spec.app = app;
          slot.spec.make_frames = [arrived] { return std::make_unique<KeyFrames>(arrived); };
          std::vector<std::unique_ptr<oskel::WindowSpawner>> spawners;
          spawners.push_back(oskel::make_spawner(std::move(slot)));
          return spawners;
        },
        {});
    // The driver fills ms without a lock, so it must have finished before the samples are sorted.
    driver.join();
    std::sort(ms.begin(), ms.end());
    state.counters["keys"] = static_cast<double>(ms.size());
    if (!ms.empty()) {
      // With 20 samples this is index 10, the upper of the two middle values.
      state.counters["median_ms"] = ms[ms.size() / 2];
      state.counters["max_ms"] = ms.back();
    }
  }
}

}  // namespace

// One iteration already sends twenty keys. Its own time also covers starting the server and the
// window, so the latency is read from the counters.
BENCHMARK(BM_KeyToPresent)->Iterations(1)->Unit(benchmark::kMillisecond);
