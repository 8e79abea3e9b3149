/*
 * Checks how a colour sorts into light, dark or no answer: alpha 0.5 is too little to decide, and
 * grey from 0.25 up is light.
 */
#include "window/window_background.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(WindowBackground, LuminanceDecidesAboveHalfAlpha) {
  using D = BackgroundDarkness;
  EXPECT_EQ(color_darkness({1, 1, 1, 1}), D::light);
  EXPECT_EQ(color_darkness({0, 0, 0, 1}), D::dark);
  EXPECT_EQ(color_darkness({0, 0, 0, 0.5f}), std::nullopt);
  EXPECT_EQ(color_darkness({0.25f, 0.25f, 0.25f, 1}), D::light);  // exactly 0.25
  EXPECT_EQ(color_darkness({0.24f, 0.24f, 0.24f, 1}), D::dark);
}

}  // namespace
}  // namespace oskel
