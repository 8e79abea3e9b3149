/*
 * Checks the text form of colours: linear 0.5 becomes bc in a colour channel but 80 in alpha,
 * out-of-range values clamp, and NaN gives 00.
 */
#include "oskel/color_hex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskel {
namespace {

TEST(ColorHex, EncodesLinearChannelsAsSrgbBytes) {
  const struct {
    Color color;
    const char* text;
  } cases[] = {
      {{1, 1, 1, 1}, "#ffffffff"},
      {{0, 0, 0, 0}, "#00000000"},
      {{0.5f, 0.5f, 0.5f, 0.5f}, "#bcbcbc80"},
      {{0.214041f, 0, 0, 1}, "#7f0000ff"},
      {{2, -1, 0.0031308f, 1}, "#ff000aff"},
      {{NAN, 0, 0, NAN}, "#00000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(color_hex(c.color), c.text);
}

}  // namespace
}  // namespace oskel
