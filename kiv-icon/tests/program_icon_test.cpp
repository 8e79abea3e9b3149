// The icon built into the program is a real 128 × 128 PNG of the SVG: a
// rounded tile (clear corners, opaque inside).

#include "kiv-icon/program_icon.h"

#include <gtest/gtest.h>

#include "oskel-image/decode.h"

namespace kiv::icon {
namespace {

TEST(ProgramIcon, IsA128PixelRoundedTile) {
  const auto png = program_icon_png();
  ASSERT_GT(png.size(), 8u);
  auto image = oskel::decode_raster(png);
  ASSERT_TRUE(image) << image.error().message;
  ASSERT_EQ(image->width, kProgramIconSide);
  ASSERT_EQ(image->height, kProgramIconSide);
  auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return image->bytes[(std::size_t(y) * image->width + x) * 4 + 3];
  };
  for (auto [x, y] : {std::pair{0u, 0u}, {127u, 0u}, {0u, 127u}, {127u, 127u}})
    EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  for (auto [x, y] : {std::pair{64u, 2u}, {2u, 64u}, {64u, 64u}, {125u, 64u}})
    EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
}

}  // namespace
}  // namespace kiv::icon
