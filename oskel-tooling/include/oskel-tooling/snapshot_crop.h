#pragma once
// Which part of the snapshot frame "--snap" writes: the element "--crop"
// names, the playground's stage, or (nullopt) the whole frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "oskel-tooling/crop_strip.h"
#include "oskel-tooling/trace_elements.h"

namespace oskel {

// The first element that is not hidden, has `name` as its key or path and
// lies inside the playground's stage (itself a stage or below one).
std::optional<std::size_t> find_stage_element(std::span<const TraceElement> elements,
                                              std::string_view name);

struct SnapshotCropAsk {
  bool playground = false;    // "--playground" given
  bool whole_window = false;  // "--whole-window" given
  std::optional<std::string> crop_key;
};

// The pixel rectangle to cut out of the snapshot frame, nullopt for the whole
// frame; an error carries the message the run ends with.
kiv::Result<std::optional<PixelRect>> choose_snapshot_crop(std::span<const TraceElement> elements,
                                                           const SnapshotCropAsk& ask, float scale,
                                                           std::uint32_t frame_width,
                                                           std::uint32_t frame_height);

}  // namespace oskel
