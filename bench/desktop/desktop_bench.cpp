// The tooling's virtual desktop on lavapipe: three 1280×800 windows over a
// backdrop, composited with shadows. Workloads: the whole run to the first
// pixels of frame 0 (goal: headless_ms ≤ 1000), and 60 frames with every
// frame read back (the ring keeps the GPU at most two frames ahead; PNG
// encoding stays off the frame loop). Counters are milliseconds.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "oskel-app/spawner.h"
#include "oskel-app/window_frames.h"
#include "oskel-tooling/png_file.h"
#include "oskel-tooling/run_app.h"

namespace {

// Both benchmarks make a scratch folder, derive their options from base_options and pass them to
// run, which opens three windows that all paint through layout. The folder has to exist before
// base_options, which writes the backdrop into it. That setup happens before the timed loop and
// the removal after it, so the time covers the app run alone.
oskel::PaintList layout(const oskel::FrameLayoutInput& in) {
  oskel::PaintList list;
  // The rectangle slides with the frame's time, so frames at different times differ. At time 0.5
  // and scale 1, x is 60 and the left edge sits at 40 + 60 = 100.
  const float x = static_cast<float>(in.time * 120) * in.scale;
  list.instances.push_back(oskel::Instance::rounded_rect(
      {40 * in.scale + x, 40 * in.scale, in.width / 3, in.height / 3}, {}, {0, 0.4f, 1, 1}));
  return list;
}

// The windows are wider than the 300 pixel steps between them, so they overlap and the compositor
// has to stack them. At scale 1 the last one spans 600 to 1880, still inside the 1920 pixel
// backdrop.
std::unique_ptr<oskel::WindowSpawner> window(std::string key, std::int32_t x) {
  oskel::WindowSlot slot;
  slot.key = std::move(key);
  slot.spec.default_size = {1280, 800};
  slot.options.position = kiv::window::PhysicalPosition{x, 40};
  slot.spec.make_frames = [] {
    return std::make_unique<oskel::FixedFrames>(&layout, std::array<float, 4>{0.1f, 0.1f, 0.1f, 1},
                                                true);
  };
  return oskel::make_spawner(std::move(slot));
}

std::filesystem::path scratch() {
  // Software Vulkan, as the tests use: no display needed.
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  // The final 0 keeps a driver the caller has already chosen through the environment.
  if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 0);
  // The process id keeps two runs at the same time out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("bench_desktop_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

void run(const oskel::ToolingOptions& options) {
  oskel::run_app(
      [](const std::vector<kiv::window::MonitorInfo>&) {
        // Pushed one by one because unique_ptr cannot be copied out of an initializer list.
        std::vector<std::unique_ptr<oskel::WindowSpawner>> spawners;
        spawners.push_back(window("a", 0));
        spawners.push_back(window("b", 300));
        spawners.push_back(window("c", 600));
        return spawners;
      },
      options);
}

oskel::ToolingOptions base_options(const std::filesystem::path& folder) {
  const auto backdrop = folder / "backdrop.png";
  if (!std::filesystem::exists(backdrop)) {
    std::vector<std::uint8_t> pixels(std::size_t{1920} * 1080 * 4, 90);
    (void)oskel::write_png_file(backdrop, 1920, 1080, pixels);
  }
  oskel::ToolingOptions options;
  options.desktop = backdrop.string();
  options.scale = 1;
  return options;
}

void BM_FirstPixels(benchmark::State& state) {
  const auto folder = scratch();
  oskel::ToolingOptions options = base_options(folder);
  options.first_pixels = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run(options);
    // Each iteration would overwrite this counter; with Iterations(1) it is the one run's time.
    state.counters["run_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FirstPixels)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SixtyFramesWritten(benchmark::State& state) {
  const auto folder = scratch();
  oskel::ToolingOptions options = base_options(folder);
  options.frames = 60;
  options.out = (folder / "frames").string();
  std::filesystem::create_directories(*options.out);
  for (auto _ : state) run(options);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SixtyFramesWritten)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
