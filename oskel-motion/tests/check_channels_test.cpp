/*
 * Checks a table of channels, where an entry has a name, a weight for a look and a rectangle, and
 * an encoding into a vector of six floats. The tests pick channels by index, so the order pinned
 * by the first one carries the later ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "oskel-motion/check_channels.h"

namespace oskel {
namespace {

float distance(const CheckVector& a, const CheckVector& b) {
  float sum = 0;
  for (std::size_t i = 0; i < 6; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

TEST(CheckChannels, TableOrderAndNames) {
  const char* names[] = {"fill",        "border", "text-color",   "shadow", "gradient",
                         "outline",     "radius", "border-width", "blur",   "backdrop-blur",
                         "shadow-blur", "effect", "image"};
  // Indices 0, 1, 6 and 11 serve below as fill, border, radius and effect, so a moved row breaks
  // more than this test.
  for (std::size_t i = 0; i < kCheckChannelCount; ++i)
    EXPECT_EQ(check_channels()[i].name, names[i]);
}

TEST(CheckChannels, TransparentColoursAreAllAlike) {
  // At alpha 0 the colour must drop out completely, hence the exact comparison.
  EXPECT_EQ(check_color_vector({1, 0, 0, 0}), check_color_vector({0, 0, 1, 0}));
  const CheckVector white = check_color_vector({1, 1, 1, 1});
  const CheckVector black = check_color_vector({0, 0, 0, 1});
  EXPECT_NEAR(white[0] - black[0], 1.0f / 0.11313708f, 1e-3);
  EXPECT_NEAR(white[3] - black[3], 1.0f / 0.11313708f, 1e-3);
}

TEST(CheckChannels, AreaWeights) {
  const auto& fill = check_channels()[0];
  CheckLook look;
  // An area of 16 already weighs 0.5 while 15 weighs nothing, and a negative width gives 0.
  const struct {
    Rect rect;
    float want;
  } cases[] = {{{0, 0, 4, 4}, 0.5f},
               {{0, 0, 3, 5}, 0.0f},
               {{0, 0, 40, 40}, 1.0f},
               {{0, 0, 400, 400}, 2.5f},
               {{0, 0, -40, 40}, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(fill.weight(look, c.rect), c.want);
  // A border of width 0 counts as width 1.
  const auto& border = check_channels()[1];
  look.border_width = 0.0f;
  // With width 1 the weighed area is 6 * 2 * (100 + 100) = 2400.
  EXPECT_FLOAT_EQ(border.weight(look, {0, 0, 100, 100}), check_area_weight(6 * 2 * 200));
  const auto& radius = check_channels()[6];
  EXPECT_EQ(radius.weight(look, {0, 0, 10, 10}), 0.0f);
  // The radius weighs nothing on the default look and counts once the fill has some alpha.
  look.fill[3] = 0.5f;
  EXPECT_EQ(radius.weight(look, {0, 0, 10, 10}), 1.0f);
}

TEST(CheckChannels, EffectAndImageVectors) {
  const auto& effect = check_channels()[11];
  CheckLook off, on;
  on.effect_present = 1;
  EXPECT_FLOAT_EQ(distance(effect.encode(off), effect.encode(on)), 2.0f);
  const CheckVector a = check_image_vector(true, 1, 2);
  EXPECT_EQ(a, check_image_vector(true, 1, 2));
  // Without an image the two numbers must leave no trace in the vector.
  EXPECT_EQ(check_image_vector(false, 1, 2), CheckVector{});
  const CheckVector b = check_image_vector(true, 1, 3);
  EXPECT_GT(distance(a, b), 0.5f);
  for (float v : a) EXPECT_LT(std::fabs(v), 0.71f);
}

}  // namespace
}  // namespace oskel
