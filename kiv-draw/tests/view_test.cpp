/*
 * Checks how the view's zoom and offset are set and limited. An annotated image is fitted inside
 * the view and must keep covering it once zoomed in, while a plain drawing may be moved freely.
 * Offsets are in drawing units, so a point lands at (point + offset) * zoom.
 */
#include "kiv-draw/view.h"

#include <gtest/gtest.h>

#include "draw_fixtures.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

DrawDoc annotation(std::uint32_t w, std::uint32_t h, float scale, float vw, float vh) {
  DrawDoc doc = draw_new_doc(true);
  doc.pixel_scale = scale;
  set_image_underlay(doc, {w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 255)});
  set_view_size(doc, vw, vh);
  return doc;
}

TEST(DrawViewFit, ScreenshotFitsWithAMargin) {
  const DrawDoc doc = annotation(2880, 1800, 2, 1000, 700);
  EXPECT_EQ(doc.picture_rect, (Rect{0, 0, 1440, 900}));
  // With 16 left on both sides, the width allows 968 / 1440 = 0.672 and the height 668 / 900 =
  // 0.742; the smaller factor fits both ways.
  EXPECT_NEAR(doc.zoom, 968.0f / 1440, 1e-6);
  // Centred, 16 view pixels from the limiting (left and right) edges.
  EXPECT_NEAR(doc.view_offset.x * doc.zoom, 16, 1e-3);
  EXPECT_NEAR(doc.view_offset.y * doc.zoom, (700 - 900 * doc.zoom) / 2, 1e-3);
}

TEST(DrawViewFit, SmallImagesAreNeverEnlarged) {
  const DrawDoc doc = annotation(200, 100, 1, 800, 600);
  // The margins alone would allow (800 - 32) / 200 = 3.84, so the cap of 1 decides.
  EXPECT_EQ(doc.zoom, 1);
  EXPECT_EQ(doc.view_offset, (Vec2{300, 250}));
}

TEST(DrawViewFit, ZoomingOutStopsAtTheFitAndPansKeepTheImageCovering) {
  DrawDoc doc = annotation(2880, 1800, 2, 1000, 700);
  const float fit = doc.zoom;
  for (int i = 0; i < 10; ++i) zoom_by(doc, kZoomOutFactor);
  EXPECT_EQ(doc.zoom, fit);
  zoom_by(doc, 3);
  const float z = doc.zoom;
  draw_fit_view(doc, {500, 500}, z);  // far past the left and top edges
  EXPECT_EQ(doc.view_offset, (Vec2{0, 0}));
  draw_fit_view(doc, {-5000, -5000}, z);
  // The view shows 1000 / z of the image's 1440 units, and the rest is the furthest it can shift
  // left.
  EXPECT_NEAR(doc.view_offset.x, -(1440 - 1000 / z), 1e-3);
  EXPECT_NEAR(doc.view_offset.y, -(900 - 700 / z), 1e-3);
}

TEST(DrawViewFit, PlainDrawingsTakeAnyViewAndZoomSteps) {
  DrawDoc doc = draw_new_doc(false);
  set_view_size(doc, 400, 300);
  const auto revision = doc.revision;
  // draw_fit_view takes 0.1 as given here; the limits of 0.25 and 4 checked below apply to
  // zoom_by.
  draw_fit_view(doc, {-7, 3}, 0.1f);
  EXPECT_EQ(doc.view_offset, (Vec2{-7, 3}));
  EXPECT_EQ(doc.zoom, 0.1f);
  EXPECT_EQ(doc.revision, revision + 1);
  draw_fit_view(doc, {0, 0}, 1);
  for (int i = 0; i < 20; ++i) zoom_by(doc, kZoomInFactor);
  EXPECT_EQ(doc.zoom, 4);
  for (int i = 0; i < 30; ++i) zoom_by(doc, kZoomOutFactor);
  EXPECT_EQ(doc.zoom, 0.25f);
  // The point under the view's centre stays put.
  EXPECT_NEAR(200 / doc.zoom - doc.view_offset.x, 200, 1e-3);
  zoom_reset(doc);
  EXPECT_EQ(doc.zoom, 1);
  EXPECT_NEAR(doc.view_offset.x, 0, 1e-3);
}

TEST(DrawViewFit, TinyViewsAndEmptyDrawingsChangeNothing) {
  // A view this small has no room inside the margins, so picture_rect stays empty.
  DrawDoc doc = annotation(200, 100, 1, 1, 1);
  EXPECT_EQ(doc.picture_rect, Rect{});
  DrawDoc empty = draw_new_doc(false);
  set_view_size(empty, 400, 300);
  const auto revision = empty.revision;
  zoom_to_drawing(empty);
  EXPECT_EQ(empty.revision, revision);
}

TEST(DrawViewFit, ZoomToDrawingCentresTheItems) {
  DrawDoc doc = draw_new_doc(false);
  set_view_size(doc, 400, 300);
  add(doc, item(1, Box{1000, 100}, 100, 100));
  zoom_to_drawing(doc);
  // The drawing may fill 0.84 of the view. The width allows 0.336 and the height 0.84 * 300 / 100
  // = 2.52, so the width decides.
  EXPECT_NEAR(doc.zoom, 0.84f * 400 / 1000, 1e-6);
  EXPECT_NEAR((600 + doc.view_offset.x) * doc.zoom, 200, 1e-3);
  DrawDoc tiny = draw_new_doc(false);
  set_view_size(tiny, 400, 300);
  add(tiny, item(1, Box{2, 2}));
  zoom_to_drawing(tiny);
  // Filling the view would take a zoom of 126, so the cap of 1 applies.
  EXPECT_EQ(tiny.zoom, 1);
}

}  // namespace
}  // namespace kiv::draw
