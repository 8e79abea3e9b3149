#pragma once
// What happens to a read-back frame of a headless run, in frame order: a
// numbered file in "--out", a cell of the "--strip" sheet, the "--snap"
// file, a video frame. Write failures end the run (status 2).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "oskel-app/tooling_options.h"
#include "oskel-tooling/crop_strip.h"
#include "oskel-tooling/frame_plan.h"
#include "oskel-tooling/frame_recorder.h"
#include "oskel-tooling/readback.h"

namespace oskel {

// "frame_0007.png": the dumped frame's number counted from the first frame
// written, at least four digits.
std::string frame_file_name(std::uint64_t number);

// What frame `frame` of the plan is wanted for.
FrameOutputFlags output_flags(const FramePlan& plan, const ToolingOptions& options,
                              std::uint64_t frame);

// Where a read-back frame goes, in frame order.
struct FrameOutputs {
  const ToolingOptions& options;
  const FramePlan& plan;
  FrameRecorder& recorder;
  std::span<const PixelRect> crops;
  std::uint32_t gap;  // between stacked crops and strip cells
  std::uint32_t width, height;
  std::uint64_t video_frames = 0;
  std::vector<std::vector<std::uint8_t>> strip_cells;  // one per dumped frame
  // The element the snapshot is cut to ("--crop KEY"), chosen at its frame.
  std::optional<PixelRect> snap_crop;
  // Where "--chrome" draws the window-control marks, and the scale.
  std::optional<std::array<float, 2>> marks;
  float scale = 1;

  void write_frame_outputs(ReadbackFrame frame);
  void write_frame_outputs(std::vector<ReadbackFrame> frames);
  // The "--strip" sheet from the collected cells, when there are any.
  void write_strip() const;

 private:
  void submit(const std::filesystem::path& path, std::vector<std::uint8_t> pixels) const;
};

}  // namespace oskel
