/*
 * Renders whole documents and checks the published pixels, then checks some drawing helpers by
 * themselves. render_view paints into doc.canvas_image and raises its version when it publishes;
 * picture copies that result so tests can compare versions, sizes and colours. Sample positions
 * are device pixels: a drawing point plus the view offset, times zoom and scale. Tests that set
 * the selection or gesture directly between two renders also raise doc.revision, because
 * render_view skips an unchanged document.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw_fixtures.h"
#include "kiv-draw/pointer.h"
#include "kiv-draw/render.h"
#include "kiv-draw/selection.h"
#include "kiv-draw/view.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

// Linear light: a mid-grey background and near-black text.
const ViewPalette kPalette{{0.2f, 0.2f, 0.2f, 1}, {0.01f, 0.01f, 0.01f, 1}};

// A copy of a published image, four bytes per pixel, row by row. at does no bounds check, and its
// pointer lasts only as long as the Picture, so the result of picture(doc).at(x, y) may be used
// within that expression but not stored.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint64_t version = 0;
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return rgba.data() + (std::size_t(y) * width + x) * 4;
  }
};

Picture picture(const DrawDoc& doc) {
  // The lock is held until the copy is made, so size, pixels and version belong to the same
  // picture.
  std::lock_guard lock(doc.canvas_image.content->mutex);
  return {doc.canvas_image.content->width, doc.canvas_image.content->height,
          doc.canvas_image.content->rgba, doc.canvas_image.content->version};
}

void expect_rgb(const std::uint8_t* px, Rgb want, int tolerance = 2) {
  EXPECT_NEAR(px[0], want.r, tolerance);
  EXPECT_NEAR(px[1], want.g, tolerance);
  EXPECT_NEAR(px[2], want.b, tolerance);
}

Rgb blend(Rgb under, Rgb over, float alpha) {
  auto mix = [&](std::uint8_t a, std::uint8_t b) {
    // Bytes widen to int before the subtraction, so a darker over colour gives a negative step:
    // 200 towards 100 at 0.3 is 170.
    return std::uint8_t(std::lround(a + (b - a) * alpha));
  };
  return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b)};
}

DrawDoc view_doc(float w, float h) {
  DrawDoc doc = draw_new_doc(false);
  set_view_size(doc, w, h);
  return doc;
}

TEST(DrawView, UnchangedDocumentPublishesOnce) {
  DrawDoc doc = view_doc(200, 100);
  render_view(doc, kPalette, 2);
  const Picture first = picture(doc);
  EXPECT_EQ(first.width, 400u);
  EXPECT_EQ(first.height, 200u);
  render_view(doc, kPalette, 2);
  EXPECT_EQ(picture(doc).version, first.version);
  // Any change of revision, scale or theme paints again.
  doc.revision += 1;
  render_view(doc, kPalette, 2);
  EXPECT_EQ(picture(doc).version, first.version + 1);
  // The theme changes without a new revision, and that alone must cause a repaint.
  doc.dark_canvas = true;
  render_view(doc, kPalette, 2);
  EXPECT_EQ(picture(doc).version, first.version + 2);
  expect_rgb(picture(doc).at(20, 20), paper_rgb(true), 0);
}

TEST(DrawView, ZeroSizedViewKeepsTheLastPicture) {
  DrawDoc doc = view_doc(50, 50);
  render_view(doc, kPalette, 1);
  const auto version = picture(doc).version;
  // No width means no pixels to paint, so the 50 pixel wide picture and its version stay.
  set_view_size(doc, 0, 80);
  render_view(doc, kPalette, 1);
  EXPECT_EQ(picture(doc).version, version);
  EXPECT_EQ(picture(doc).width, 50u);
}

TEST(DrawView, EditsReuseTheBaseAndPansRebuildIt) {
  DrawDoc doc = view_doc(100, 100);
  render_view(doc, kPalette, 1);
  // Copied, because later renders may overwrite the cached key. Adding an item leaves the key
  // equal; moving the view offset changes it.
  const BaseKey base = doc.render_cache.base;
  add(doc, item(1, Box{20, 20}, 10, 10));
  render_view(doc, kPalette, 1);
  EXPECT_TRUE(doc.render_cache.base == base);
  draw_fit_view(doc, {5, 0}, 1);
  render_view(doc, kPalette, 1);
  EXPECT_FALSE(doc.render_cache.base == base);
}

TEST(DrawView, ItemsUnderTheEraserShowAtThirtyPercent) {
  DrawDoc doc = view_doc(160, 120);
  DrawItem stroke = item(1, testing::straight_pen(20, 60, 140, 60, 30));
  stroke.size = InkSize::large;
  stroke.color = InkColor::red;
  add(doc, stroke);
  render_view(doc, kPalette, 1);
  expect_rgb(picture(doc).at(80, 60), ink_rgb(InkColor::red, false));
  doc.gesture = gesture::Erase{{0, 0}, {1}, {}};
  doc.revision += 1;
  render_view(doc, kPalette, 1);
  // Thirty percent of 255 is 76.5, rounded to the byte 77.
  expect_rgb(picture(doc).at(80, 60),
             blend(paper_rgb(false), ink_rgb(InkColor::red, false), 77 / 255.0f));
}

TEST(DrawView, AnnotatedImageClipsItemsAtItsEdge) {
  DrawDoc doc = draw_new_doc(true);
  doc.pixel_scale = 1;
  RgbaImage image{200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255)};
  set_image_underlay(doc, std::move(image));
  set_view_size(doc, 400, 300);
  ASSERT_EQ(doc.picture_rect, (Rect{0, 0, 200, 100}));
  EXPECT_EQ(doc.zoom, 1);
  // Centred: (400 - 200) / 2 = 100 across and (300 - 100) / 2 = 100 down.
  EXPECT_EQ(doc.view_offset, (Vec2{100, 100}));
  DrawItem stroke = item(1, testing::straight_pen(150, 50, 260, 50, 20));
  stroke.size = InkSize::large;
  stroke.color = InkColor::red;
  add(doc, stroke);
  render_view(doc, kPalette, 1);
  const Picture p = picture(doc);
  // Device x is drawing x plus 100. The stroke runs from 150 to 260 and the image ends at 200, so
  // device 270 is ink on the image, while 320 is on the stroke's course but clipped.
  expect_rgb(p.at(270, 150), ink_rgb(InkColor::red, false));
  // Past the image's right edge (device x 300) lies the window background.
  const Paint background = palette_paint(kPalette.background);
  const Rgb bg{std::uint8_t(std::lround(background.r * 255)),
               std::uint8_t(std::lround(background.g * 255)),
               std::uint8_t(std::lround(background.b * 255))};
  expect_rgb(p.at(320, 150), bg);
  expect_rgb(p.at(150, 130), {255, 255, 255}, 0);
  testing::keep_png("annotate-view.png", testing::write_png_rgba(p.width, p.height, p.rgba));
}

TEST(DrawView, DotGridSpacingFollowsTheZoom) {
  // At zoom 1 the dots sit every 40 pixels; minor dots fade in towards zoom 2.
  auto dot_darkness = [](float zoom, float x, float y) {
    auto pixmap = Pixmap::create(200, 200);
    pixmap->fill(rgb_paint({255, 255, 255}, 1));
    draw_dot_grid(*pixmap, {0, 0}, zoom, {0, 0, 0}, 1, 1);
    const auto rgba = pixmap->rgba();
    // The result is 0 for untouched white and 255 for full black.
    return 255 - rgba[(std::size_t(y) * 200 + std::size_t(x)) * 4];
  };
  EXPECT_GT(dot_darkness(1, 80, 80), 200);      // major: both indices even
  EXPECT_EQ(dot_darkness(1, 40, 80), 0);        // minor, invisible at zoom 1
  // The spacing is 40 * 1.9 = 76, so this dot has indices 1 and 2, and the odd one makes it minor.
  EXPECT_GT(dot_darkness(1.9f, 76, 152), 100);  // minor, nearly full at 1.9
  EXPECT_EQ(dot_darkness(1, 60, 60), 0);
}

TEST(DrawView, SelectionOverlaysOfARealDrawing) {
  DrawDoc doc = view_doc(420, 300);
  add(doc, item(1, Box{120, 80}, 30, 60));
  DrawItem turned = item(2, Box{80, 40}, 220, 70);
  turned.rotation = 0.4f;
  add(doc, turned);
  add(doc, item(3, Line{{140, 20}, -30, 1}, 40, 220));
  doc.tool = DrawTool::select;
  doc.selection = {1, 2};
  render_view(doc, kPalette, 2);
  Picture p = picture(doc);
  testing::keep_png("overlays-group.png", testing::write_png_rgba(p.width, p.height, p.rgba));
  // The frame's top-left resize handle is filled white and rimmed in the accent.
  expect_rgb(p.at(55, 108), {255, 255, 255}, 3);
  doc.selection = {3};
  doc.revision += 1;
  render_view(doc, kPalette, 2);
  p = picture(doc);
  testing::keep_png("overlays-line.png", testing::write_png_rgba(p.width, p.height, p.rgba));
  doc.selection = {2};
  doc.revision += 1;
  render_view(doc, kPalette, 2);
  p = picture(doc);
  testing::keep_png("overlays-rotated.png", testing::write_png_rgba(p.width, p.height, p.rgba));
}

TEST(DrawingUtilities, ItemPointsTurnAboutTheirCentreThenMapToPixels) {
  DrawDoc view = draw_new_doc(false);
  view.view_offset = {2, 3};
  view.zoom = 2;
  const std::array<Vec2, 4> square = {Vec2{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A quarter turn clockwise on screen moves the top-left corner to the top right.
  const auto turned =
      item_points_to_pixels(square, std::numbers::pi_v<float> / 2, {5, 5}, view, 1.5f);
  // Corner (0, 0) turns to (10, 0), then (10 + 2) * 2 * 1.5 = 36 and (0 + 3) * 2 * 1.5 = 9.
  const Vec2 expected[4] = {{36, 9}, {36, 39}, {6, 39}, {6, 9}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(turned[i].x, expected[i].x, 1e-4) << i;
    EXPECT_NEAR(turned[i].y, expected[i].y, 1e-4) << i;
  }
  // No rotation is no rotation at all, even about a centre that is not finite.
  const auto plain = item_points_to_pixels(square, 0, {NAN, NAN}, view, 1);
  // Turning about NAN would spread NAN into the points, so zero rotation has to skip the centre.
  // Point (10, 10) gives (10 + 2) * 2 = 24.
  EXPECT_EQ(plain[2].x, 24);
  EXPECT_EQ(plain[2].y, 26);
}

TEST(DrawingUtilities, AHandleDotIsAFilledDiscWithARim) {
  auto pixmap = Pixmap::create(40, 40);
  ASSERT_TRUE(pixmap);
  const Paint white{1, 1, 1, 1}, blue{0, 0, 1, 1};
  draw_handle_dot(*pixmap, {20, 20}, 2, white, blue);
  const std::vector<std::uint8_t> rgba = pixmap->rgba();
  const auto at = [&](int x, int y) { return rgba.data() + (std::size_t(y) * 40 + x) * 4; };
  // Radius 10 at scale 2, the rim 3 pixels wide across it.
  EXPECT_EQ(std::vector<std::uint8_t>(at(20, 20), at(20, 20) + 4),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
  // Ten pixels above the centre is the middle of the rim, which reaches from 8.5 to 11.5. Fifteen
  // away is outside and stays transparent.
  EXPECT_EQ(at(20, 10)[2], 255);
  EXPECT_LT(at(20, 10)[0], 64);
  EXPECT_EQ(at(20, 5)[3], 0);
  EXPECT_EQ(at(20, 35)[3], 0);

  auto untouched = Pixmap::create(40, 40);
  ASSERT_TRUE(untouched);
  // A scale that is not a number must draw nothing.
  draw_handle_dot(*untouched, {20, 20}, NAN, white, blue);
  const std::vector<std::uint8_t> empty = untouched->rgba();
  EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace kiv::draw
