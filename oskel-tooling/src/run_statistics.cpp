/*
 * Collects the CPU time of each frame and prints a summary of the run. add_frame sorts the times
 * into all, animating and at-rest lists, and statistics_lines turns those lists into text through
 * percentile.
 */
#include "oskel-tooling/run_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "oskel-tooling/decimal_text.h"

namespace oskel {

// Returns the value at the nearest rank, without interpolation: ten values with q 0.95 give
// round(0.95 * 9) = 9, the largest. An empty list gives 0, so a run without at-rest frames still
// prints.
double percentile(std::span<const double> values, double q) {
  if (values.empty()) return 0;
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  const auto index =
      static_cast<std::size_t>(std::round(q * static_cast<double>(sorted.size() - 1)));
  return sorted[std::min(index, sorted.size() - 1)];
}

void RunTimings::add_frame(std::uint64_t index, double cpu_ms, bool window_drew) {
  all_ms.push_back(cpu_ms);
  // Frame 0 also pays for first-time work, so it counts in all_ms but in neither of the two
  // groups.
  if (index == 0) return;
  (window_drew ? animating_ms : at_rest_ms).push_back(cpu_ms);
}

std::string statistics_lines(const RunTimings& t, const RunFigures& f) {
  std::string out;
  char line[512];
  const std::size_t n = t.all_ms.size();
  if (f.wall_seconds) {
    std::snprintf(line, sizeof line, "oskel: %zu frames in %.2f s wall (%.1f frames/s)\n", n,
                  *f.wall_seconds, static_cast<double>(n) / *f.wall_seconds);
    out += line;
  }
  // The mean leaves out frame 0 unless it is the only one: times of 10, 2 and 4 ms give 3. The
  // percentiles and the maximum printed beside it do include frame 0.
  double mean = 0;
  if (n == 1) {
    mean = t.all_ms[0];
  } else if (n > 1) {
    mean = std::accumulate(t.all_ms.begin() + 1, t.all_ms.end(), 0.0) / static_cast<double>(n - 1);
  }
  std::snprintf(line, sizeof line,
                "oskel: %zu frames at %s fps, gpu init %.1f ms, first frame %.2f ms, frame cpu "
                "mean %.3f ms p50 %.3f p95 %.3f max %.3f, %llu instances\n",
                n, shortest_decimal(f.fps).c_str(), t.gpu_init_ms, n ? t.all_ms[0] : 0.0, mean,
                percentile(t.all_ms, 0.5), percentile(t.all_ms, 0.95), percentile(t.all_ms, 1.0),
                static_cast<unsigned long long>(f.instances));
  out += line;
  std::snprintf(
      line, sizeof line,
      "oskel: animating frames %zu (cpu p50 %.3f p95 %.3f ms), at-rest frames %zu (the "
      "window draws none; forced cpu p50 %.3f p95 %.3f ms), layout nodes %llu, glyphs "
      "%llu\n",
      t.animating_ms.size(), percentile(t.animating_ms, 0.5), percentile(t.animating_ms, 0.95),
      t.at_rest_ms.size(), percentile(t.at_rest_ms, 0.5), percentile(t.at_rest_ms, 0.95),
      static_cast<unsigned long long>(f.layout_nodes), static_cast<unsigned long long>(f.glyphs));
  out += line;
  return out;
}

}  // namespace oskel
