/*
 * Decides which outputs a frame feeds, then delivers its pixels to the strip, the numbered PNGs,
 * the snapshot and the video. output_flags makes the choice from the plan and options, and
 * write_frame_outputs acts on the flags that come back with the pixels. Strip cells pile up in
 * memory until write_strip, so that call belongs after the last frame. A failed output ends the
 * process.
 */
#include "oskel-tooling/frame_outputs.h"

#include <cstdio>
#include <filesystem>

#include "oskel-tooling/chrome_check.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/png_file.h"

namespace oskel {

std::string frame_file_name(std::uint64_t number) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%04llu.png", static_cast<unsigned long long>(number));
  return name;
}

FrameOutputFlags output_flags(const FramePlan& plan, const ToolingOptions& options,
                              std::uint64_t frame) {
  FrameOutputFlags flags{.frame = frame};
  // The first test keeps the unsigned subtraction from wrapping for frames before the start.
  const bool in_range = frame >= plan.start_frame && frame - plan.start_frame < plan.frame_count;
  flags.dump =
      in_range && (options.out || options.strip) && (frame - plan.start_frame) % options.every == 0;
  // Not tied to the range: the snapshot may lie outside the written frames.
  flags.snap = frame == plan.at_frame && options.snap;
  flags.video = in_range && options.video;
  return flags;
}

void FrameOutputs::write_frame_outputs(ReadbackFrame frame) {
  const FrameOutputFlags flags = frame.flags;
  // Drawn into the buffer before it is used, so every output below shows the marks.
  if (marks) draw_traffic_lights(frame.pixels, width, height, traffic_light_rects(*marks), scale);
  if (flags.dump && options.strip) {
    auto cell = stack_crops(frame.pixels, width, height, crops, gap);
    if (!cell) exit_with_message(cell.error().message);
    strip_cells.push_back(std::move(*cell));
  }
  if (flags.dump && options.out) {
    const auto path =
        std::filesystem::path(*options.out) / frame_file_name(flags.frame - plan.start_frame);
    // Pixels are moved only at their last use; a snapshot or video still to come needs a copy
    // here.
    submit(path, flags.snap || flags.video ? frame.pixels : std::move(frame.pixels));
  }
  if (flags.snap && snap_crop) {
    // Small and wanted at once: written on this thread.
    const auto cut = crop_pixels(frame.pixels, width, *snap_crop);
    if (auto written = write_png_file(*options.snap, snap_crop->w, snap_crop->h, cut); !written)
      exit_with_file_error(*options.snap, written.error().message);
  } else if (flags.snap) {
    submit(*options.snap, flags.video ? frame.pixels : std::move(frame.pixels));
  }
  if (flags.video) {
    ++video_frames;
    if (auto sent = recorder.submit_video_frame(std::move(frame.pixels)); !sent)
      exit_with_message(sent.error().message);
  }
}

void FrameOutputs::write_frame_outputs(std::vector<ReadbackFrame> frames) {
  for (ReadbackFrame& frame : frames) write_frame_outputs(std::move(frame));
}

void FrameOutputs::submit(const std::filesystem::path& path,
                          std::vector<std::uint8_t> pixels) const {
  if (auto queued = recorder.submit_png(path, std::move(pixels)); !queued)
    exit_with_message(queued.error().message);
}

void FrameOutputs::write_strip() const {
  if (options.strip)
    oskel::write_strip(*options.strip, strip_cells, width, height, crops, gap, options.cols);
}

}  // namespace oskel
