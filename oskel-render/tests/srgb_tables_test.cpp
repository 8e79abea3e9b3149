/*
 * Pins the sRGB conversion tables at their ends and where the curve switches from its linear to
 * its power segment, and checks that all 256 codes survive the trip to linear and back.
 */
#include "oskel-render/srgb_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskel {
namespace {

TEST(SrgbTables, TablesAndRoundTrips) {
  const SrgbTables& t = srgb_tables();
  EXPECT_EQ(t.to_linear[0], 0.0f);
  EXPECT_EQ(t.to_linear[10], (10.0f / 255.0f) / 12.92f);
  EXPECT_EQ(t.to_linear[11], std::pow((11.0f / 255.0f + 0.055f) / 1.055f, 2.4f));
  EXPECT_EQ(t.to_linear[255], 1.0f);
  EXPECT_TRUE(std::isinf(t.code_bounds[255]));
  for (int v = 1; v < 256; ++v) EXPECT_LT(t.code_bounds[v - 1], t.code_bounds[v]);
  EXPECT_EQ(t.to_srgb[0], 0);
  EXPECT_EQ(t.to_srgb[1], 1);
  EXPECT_EQ(t.to_srgb[2048], 188);
  EXPECT_EQ(t.to_srgb[4096], 255);

  EXPECT_EQ(linear_to_srgb_code(0), 0);
  EXPECT_EQ(linear_to_srgb_code(1), 255);
  // A bound belongs to the code above it: code_bounds[100] itself gives 101, the next float below
  // it 100.
  const float bound = t.code_bounds[100];
  EXPECT_EQ(linear_to_srgb_code(bound), 101);
  EXPECT_EQ(linear_to_srgb_code(std::nextafter(bound, 0.0f)), 100);
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(linear_to_srgb_code(srgb_code_to_linear(static_cast<std::uint8_t>(code))), code);
}

}  // namespace
}  // namespace oskel
