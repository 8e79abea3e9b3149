/*
 * Checks how SVG input is recognised, sized and drawn, and how bad input is refused. Most drawings
 * come from one generated document whose half-transparent red rectangle covers the whole area, so
 * size and colour can be predicted for any pixel.
 */
#include "oskel-image/svg.h"

#include <gtest/gtest.h>

#include "image_fixtures.h"

namespace oskel {
namespace {

using test::bytes_of;

std::string svg_doc(int w, int h) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" +
         std::to_string(h) + "'><rect width='" + std::to_string(w) + "' height='" +
         std::to_string(h) + "' fill='#ff0000' fill-opacity='0.5'/></svg>";
}

TEST(Svg, RecognisedByContentAndByName) {
  // A byte order mark and leading white space are skipped before the tag. The two gzip magic bytes
  // are enough on their own, as compressed SVG is accepted too.
  EXPECT_TRUE(looks_like_svg(bytes_of("\xEF\xBB\xBF\n\n  <svg/>")));
  EXPECT_TRUE(looks_like_svg(bytes_of("\x1F\x8B")));
  EXPECT_FALSE(looks_like_svg(bytes_of(" \n ")));
  EXPECT_FALSE(looks_like_svg(bytes_of("\x89PNG")));
  // The last extension decides, in any letter case. A bare ".svg" is a file name without an
  // extension.
  for (auto [path, want] : {std::pair{"a/Logo.SVGZ", true},
                            {"icon.svg", true},
                            {".svg", false},
                            {"icon.svg.png", false},
                            {"a/..", false},
                            {"svg", false}})
    EXPECT_EQ(path_has_svg_extension(path), want) << path;
}

TEST(Svg, PixelSizeFollowsTheLongerSide) {
  struct Case {
    int w, h;
    std::uint32_t px, want_w, want_h;
  };
  // A pixel size of 0 means twice the document's size, with the longer side capped at 4096. So
  // 3000 × 10 would be 6000 wide, is cut to 4096, and its height becomes 10 * 4096 / 3000 = 13.65,
  // rounded to 14. Otherwise the longer side gets the given size: 10 × 20 at 32 gives 16 × 32.
  for (const Case& c : {Case{100, 50, 0, 200, 100}, Case{10, 20, 32, 16, 32},
                        Case{3000, 10, 0, 4096, 14}, Case{48, 48, 256, 256, 256}}) {
    auto image = rasterize_svg(bytes_of(svg_doc(c.w, c.h)), c.px);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(image->height, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(Svg, OutputIsStraightAlpha) {
  auto image = rasterize_svg(bytes_of(svg_doc(4, 4)), 4);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bytes[0], 255);  // red at half opacity, un-premultiplied
  EXPECT_EQ(image->bytes[1], 0);
  // Half of 255 is 127.5, so the tolerance allows rounding either way.
  EXPECT_NEAR(image->bytes[3], 128, 1);
}

TEST(Svg, SizeLimitAndParseErrors) {
  const std::string doc = svg_doc(4, 4);
  std::string big = doc + "<!--";
  // The 3 leaves room for the closing "-->", which brings the document to exactly the limit. The
  // padding sits in a comment, so the document stays well formed and size is the one thing tested.
  big.append(kMaxSvgBytes - big.size() - 3, 'x');
  big += "-->";
  ASSERT_EQ(big.size(), kMaxSvgBytes);
  auto at_limit = rasterize_svg(bytes_of(big), 8);
  EXPECT_TRUE(at_limit) << at_limit.error().message;
  big += ' ';
  auto over = rasterize_svg(bytes_of(big), 8);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "SVG is too large");

  // The first two bytes mark the input as gzip, so the failure comes from unpacking it.
  auto gzip_junk = rasterize_svg(bytes_of("\x1F\x8B not gzip at all"), 8);
  ASSERT_FALSE(gzip_junk);
  EXPECT_TRUE(gzip_junk.error().message.starts_with("SVG: ")) << gzip_junk.error().message;
}

}  // namespace
}  // namespace oskel
