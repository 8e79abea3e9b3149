#pragma once
// What a headless run cost, printed on standard error when it ends: frame
// CPU times with their percentiles, split into frames the window drew by
// itself (animating) and frames the run forced (at rest).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace oskel {

// The value at index round(q × (n - 1)) of the sorted values; 0 when empty.
double percentile(std::span<const double> values, double q);

struct RunTimings {
  std::vector<double> all_ms;        // every frame, frame 0 first
  std::vector<double> animating_ms;  // later frames the window drew itself
  std::vector<double> at_rest_ms;    // later frames only the run asked for
  double gpu_init_ms = 0;

  void add_frame(std::uint64_t index, double cpu_ms, bool window_drew);
};

struct RunFigures {
  double fps = 60;
  std::uint64_t instances = 0;
  std::uint64_t layout_nodes = 0;
  std::uint64_t glyphs = 0;
  // Seconds of wall time for all frames, when frames were written.
  std::optional<double> wall_seconds;
};

// The statistics lines, each ending in a newline.
std::string statistics_lines(const RunTimings& timings, const RunFigures& figures);

}  // namespace oskel
