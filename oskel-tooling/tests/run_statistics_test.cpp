/*
 * Feeds hand-picked frame times into RunTimings and compares the percentiles and the printed
 * statistics lines with figures that can be worked out by hand.
 */
#include "oskel-tooling/run_statistics.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(RunStatistics, PercentilesAndLines) {
  RunTimings timings;
  timings.gpu_init_ms = 12.34;
  const double cpu[] = {10, 4, 6, 8};
  // Frame 0 is in neither the animating group (4 and 8) nor the at-rest one (6), and the mean
  // leaves it out too: (4 + 6 + 8) / 3 = 6. The percentiles and the maximum cover all four.
  for (std::uint64_t i = 0; i < 4; ++i) timings.add_frame(i, cpu[i], i != 2);
  EXPECT_EQ(percentile(timings.all_ms, 0.5), 8);
  EXPECT_EQ(percentile(timings.all_ms, 0.95), 10);
  EXPECT_EQ(percentile(timings.all_ms, 1.0), 10);
  EXPECT_EQ(percentile({}, 0.5), 0);

  RunFigures figures{
      .fps = 60, .instances = 3, .layout_nodes = 0, .glyphs = 0, .wall_seconds = std::nullopt};
  EXPECT_EQ(statistics_lines(timings, figures),
            "oskel: 4 frames at 60 fps, gpu init 12.3 ms, first frame 10.00 ms, frame cpu mean "
            "6.000 ms p50 8.000 p95 10.000 max 10.000, 3 instances\n"
            "oskel: animating frames 2 (cpu p50 8.000 p95 8.000 ms), at-rest frames 1 (the window "
            "draws none; forced cpu p50 6.000 p95 6.000 ms), layout nodes 0, glyphs 0\n");

  // With a single frame there is nothing left after the first, yet the mean is still 2.5. One
  // frame in 0.5 s gives 2.0 frames/s.
  RunTimings one;
  one.add_frame(0, 2.5, true);
  figures.fps = 29.97;
  figures.wall_seconds = 0.5;
  const std::string lines = statistics_lines(one, figures);
  EXPECT_EQ(lines.substr(0, lines.find('\n') + 1),
            "oskel: 1 frames in 0.50 s wall (2.0 frames/s)\n");
  EXPECT_NE(lines.find("1 frames at 29.97 fps"), std::string::npos);
  EXPECT_NE(lines.find("mean 2.500 ms p50 2.500 p95 2.500 max 2.500"), std::string::npos);
}

}  // namespace
}  // namespace oskel
