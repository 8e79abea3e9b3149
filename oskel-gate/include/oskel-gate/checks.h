#pragma once
// The motion checks: everything the gate finds in a recording, sorted by
// frame and kind. Each kind's rule lives in its own source file under src/.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-gate/recording.h"
#include "oskel-gate/report.h"

namespace oskel {

std::vector<GateFinding> motion_gate_check_all(const GateRecording& recording);

// The tail of an element path used in findings: from the second-to-last
// keyed segment on ("#n" segments are sibling indices, not keys).
std::string short_path(std::string_view path);

// --- series checks, over one quantity followed frame by frame ---

struct SeriesSample {
  std::uint32_t present = 0;  // 1 when the quantity exists in the frame
  std::array<float, 6> value{};
};

struct SeriesParams {
  std::uint64_t min_gap = 0, max_gap = 0;  // pause between the two changes of changes-twice
  std::uint64_t window = 0;                // how many frames a flash may last
  float snap_min = 1, flash_min = 0.5f, still = 0.04f;
};

struct SeriesHit {
  std::string_view kind;  // "snap", "flash", "changes-twice"
  std::uint64_t frame = 0;
  std::uint64_t first_frame = 0, last_frame = 0;
  float amount = 0;
};

// How much step k (from frame k − 1 to k) counts.
using SeriesWeight = std::function<float(std::uint64_t)>;

// The distance over the six values from `p` to the segment from `a` to `b`
// (to `a` when the segment has no length).
float point_segment_distance(const std::array<float, 6>& p, const std::array<float, 6>& a,
                             const std::array<float, 6>& b);

std::vector<SeriesHit> check_series(const std::vector<SeriesSample>& samples,
                                    const SeriesParams& params, const SeriesWeight& weight);

// The six series values of paint property `row` (table order) and how much
// that property shows on a visible rect (x, y, w, h clipped to the window).
std::array<float, 6> paint_property_value(const GatePaint& paint, std::size_t row);
float paint_property_weight(const GatePaint& paint, std::size_t row, const Rect4& visible);

}  // namespace oskel
