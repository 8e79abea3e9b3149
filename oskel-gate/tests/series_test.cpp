/*
 * Checks check_series and point_segment_distance against small hand-written inputs. Most series
 * vary in only the first of a sample's six components, so a step's size can be read straight from
 * the list, and the hits are flattened to text so that one comparison covers kind, frame and
 * range. The distance cases use the other components too.
 */
#include <gtest/gtest.h>

#include "oskel-gate/checks.h"

namespace oskel {
namespace {

// Sample i becomes frame i, marked present, with the value in the first component and zeros in the
// rest.
std::vector<SeriesSample> series(const std::vector<float>& values) {
  std::vector<SeriesSample> out;
  for (const float v : values) out.push_back({1, {v, 0, 0, 0, 0, 0}});
  return out;
}

const SeriesWeight kOne = [](std::uint64_t) { return 1.0f; };

// Each hit ends with a space, so expected texts do too; "" means no hit at all.
std::string describe(const std::vector<SeriesHit>& hits) {
  std::string out;
  for (const SeriesHit& h : hits)
    out += std::string(h.kind) + "@" + std::to_string(h.frame) + "[" +
           std::to_string(h.first_frame) + "-" + std::to_string(h.last_frame) + "] ";
  return out;
}

TEST(Series, FindsSnapsFlashesAndSecondChanges) {
  struct Case {
    std::string name;
    std::vector<float> values;
    SeriesParams params;
    std::string expected;
  };
  const SeriesParams base{.min_gap = 2,
                          .max_gap = 4,
                          .window = 24,
                          .snap_min = 1.0f,
                          .flash_min = 0.5f,
                          .still = 0.04f};
  // The limits are inclusive: a step of exactly 1.0 is a snap with snap_min 1.0, and raising both
  // limits to 1.01 silences it.
  SeriesParams strict = base;
  strict.snap_min = 1.01f;
  strict.flash_min = 1.01f;
  // With these limits a step of 0.3 is large enough to count as a change but too small for a snap,
  // which leaves room for "changes-twice". The two steps in those cases are 4 frames apart,
  // exactly max_gap.
  SeriesParams twice{.min_gap = 2,
                     .max_gap = 4,
                     .window = 24,
                     .snap_min = 1.0f,
                     .flash_min = 0.25f,
                     .still = 0.04f};
  // Now 0.3 is a snap by itself, and the same values must give two snaps and no "changes-twice".
  SeriesParams twice_snappy = twice;
  twice_snappy.snap_min = 0.2f;
  const std::vector<Case> cases = {
      {"one step", {0, 0, 0, 1, 1, 1, 1}, base, "snap@3[2-3] "},
      {"one step below the minimum", {0, 0, 0, 1, 1, 1, 1}, strict, ""},
      {"away and back", {0, 0, 0, 1, 1, 0, 0, 0}, base, "flash@3[2-6] "},
      // Steps too small to count drift away; the jump back is the flash.
      {"drift away, jump back",
       {0, 0, 0, 0, 0.125f, 0.25f, 0.375f, 0.5f, 0, 0, 0},
       twice,
       "flash@8[3-8] "},
      {"two changes the same way",
       {0, 0, 0.3f, 0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f},
       twice,
       "changes-twice@6[1-6] "},
      {"two changes opposite ways", {0, 0, 0.3f, 0.3f, 0.3f, 0.3f, 0, 0, 0}, twice, ""},
      {"two small snaps",
       {0, 0, 0.3f, 0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f},
       twice_snappy,
       "snap@2[1-2] snap@6[5-6] "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(check_series(series(c.values), c.params, kOne)), c.expected) << c.name;
}

TEST(Series, AStepThatWeighsNothingIsNeverReported) {
  const SeriesParams params{.min_gap = 2,
                            .max_gap = 4,
                            .window = 24,
                            .snap_min = 1.0f,
                            .flash_min = 0.5f,
                            .still = 0.04f};
  // The jump of 50 is far above every limit, so only the zero weight can keep the result empty.
  EXPECT_TRUE(check_series(series({0, 0, 0, 50, 50, 50}), params, [](std::uint64_t) {
                return 0.0f;
              }).empty());
}

TEST(Series, AnAbsentSampleCountsAsACalmNeighbour) {
  auto values = series({0, 0, 5, 1, 1, 1, 1});
  // Frame 2 now has no present sample before it, so its jump to 5 must not be the first hit; the
  // drop from 5 to 1 at frame 3 is.
  values[1].present = 0;
  const SeriesParams params{.min_gap = 2,
                            .max_gap = 4,
                            .window = 24,
                            .snap_min = 1.0f,
                            .flash_min = 0.5f,
                            .still = 0.04f};
  const auto hits = check_series(values, params, kOne);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].frame, 3u);
}

// The distance to the nearest point of the segment, its ends included; a
// segment without length is its start.
TEST(Series, PointSegmentDistanceIsToTheNearestPointOfTheSegment) {
  using V = std::array<float, 6>;
  // Points beyond an end tell a segment from an endless line: (-3, 4) is 4 from the line but 5
  // from the start, by the 3-4-5 triangle. The last component is used as well, so all six have to
  // count.
  const struct {
    V p, a, b;
    float distance;
  } cases[] = {
      {{1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, 1},   // beside its middle
      {{-3, 4, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, 5},  // before its start
      {{5, 0, 0, 0, 0, 4}, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, 5},   // past its end
      {{0, 0, 0, 3, 4, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 5},   // no length
      {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, -1}, {0, 0, 0, 0, 0, 3}, 0},  // on it
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(point_segment_distance(c.p, c.a, c.b), c.distance) << c.distance;
}

}  // namespace
}  // namespace oskel
