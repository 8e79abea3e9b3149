#include "oskel-tooling/headless_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/frame_plan.h"
#include "oskel-tooling/offscreen_target.h"
#include "oskel-tooling/png_file.h"

namespace oskel {

std::uint32_t pixels_from_points(double points, double scale) {
  const double pixels = std::round(points * scale);
  if (!(pixels > 0)) return 0;
  if (pixels >= 4294967295.0) return UINT32_MAX;
  return static_cast<std::uint32_t>(pixels);
}

std::string frame_file_name(std::uint64_t number) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%04llu.png", static_cast<unsigned long long>(number));
  return name;
}

namespace {

// What each rendered frame is wanted for.
struct FrameOutputFlags {
  std::uint64_t frame = 0;
  bool dump = false;
  bool snap = false;
};

FrameOutputFlags output_flags(const FramePlan& plan, const ToolingOptions& options,
                              std::uint64_t frame) {
  FrameOutputFlags flags{.frame = frame};
  const bool in_range = frame >= plan.start_frame && frame - plan.start_frame < plan.frame_count;
  flags.dump = in_range && options.out && (frame - plan.start_frame) % options.every == 0;
  flags.snap = frame == plan.at_frame && options.snap;
  return flags;
}

void write_or_exit(const std::filesystem::path& path, const OffscreenTarget& target,
                   const std::vector<std::uint8_t>& pixels) {
  if (auto written = write_png_file(path, target.width(), target.height(), pixels); !written)
    exit_with_message(path.string() + ": " + written.error().message);
}

}  // namespace

void run_headless(WindowSpec spec, ToolingOptions options) {
  if (options.list_scenes) {
    for (const WindowScene& scene : spec.scenes) std::printf("%s\n", scene.name.c_str());
    std::fflush(stdout);
    return;
  }
  // Scripts replay input once the input layer takes it; until then a run
  // has no events and its timeline is the options' alone.
  const std::vector<TimedEvent> events;
  auto plan = plan_frames(options, events);
  if (!plan) exit_with_message(plan.error().message);
  if (!options.every) options.every = 1;

  const float scale = options.scale.value_or(2.0f);
  const float width = options.size ? options.size->first : spec.default_size.width;
  const float height = options.size ? options.size->second : spec.default_size.height;
  const std::uint32_t pixel_width = pixels_from_points(width, scale);
  const std::uint32_t pixel_height = pixels_from_points(height, scale);

  auto frames = init_window_frames(spec, options.scene);
  if (!frames) exit_with_message(frames.error().message);
  WindowFrames& runtime = **frames;
  runtime.window_resized(scale, width, height);

  auto target = OffscreenTarget::create(pixel_width, pixel_height);
  if (!target) exit_with_message("GPU: " + target.error().message);

  for (std::uint64_t i = 0; i <= plan->last_frame; ++i) {
    // Work posted from other threads lands at the start of a frame, as on
    // screen.
    for (auto& closure : spec.app->take_closures()) {
      WindowRequests requests = window_requests_new();
      closure(runtime, requests);
      merge_window_requests(runtime.pending_requests(), std::move(requests));
    }
    runtime.set_frame_instant(
        Instant{} + std::chrono::duration_cast<Instant::duration>(
                        std::chrono::duration<double>(static_cast<double>(i) * plan->step)));
    runtime.frame_tick(0, i == 0 ? 0 : plan->step);
    auto pages = runtime.glyph_pages();
    target->draw(pages, runtime.paint_list().instances, runtime.clear_color());

    const FrameOutputFlags flags = output_flags(*plan, options, i);
    if (!flags.dump && !flags.snap) continue;
    const std::vector<std::uint8_t> pixels = target->read_pixels();
    if (flags.dump)
      write_or_exit(std::filesystem::path(*options.out) / frame_file_name(i - plan->start_frame),
                    *target, pixels);
    if (flags.snap) write_or_exit(*options.snap, *target, pixels);
  }
}

}  // namespace oskel
