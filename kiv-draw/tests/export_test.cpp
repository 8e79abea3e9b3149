/*
 * Checks the exported PNG by building a document, passing it to render_png and decoding the
 * result, then comparing sizes and single pixels with the ink and paper colours. Plain drawings
 * get a margin and a size limit, while drawings on an image keep that image's pixel size up to a
 * larger limit. The last cases compare whole byte vectors, so they rely on the export being
 * repeatable, also while another thread renders the view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "draw_fixtures.h"
#include "kiv-draw/render.h"
#include "kiv-draw/view.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;
using testing::read_png;

// Compares colour only; a test that cares about alpha must check px[3] itself.
void expect_rgb(const std::uint8_t* px, Rgb want, int tolerance = 2) {
  EXPECT_NEAR(px[0], want.r, tolerance);
  EXPECT_NEAR(px[1], want.g, tolerance);
  EXPECT_NEAR(px[2], want.b, tolerance);
}

// A drawing a person would make: a wavy stroke, a box, a circle, a bent
// arrow and two lines of text, in several inks.
DrawDoc sample_drawing(bool dark) {
  DrawDoc doc = draw_new_doc(false);
  doc.dark_canvas = dark;
  Pen wave;
  for (int i = 0; i <= 60; ++i) {
    const float t = float(i) / 60;
    // One and a half sine waves, 300 wide and 30 high to either side, sampled at 61 points.
    wave.points.push_back({t * 300, 30 * std::sin(t * 6.283f * 1.5f), 0.5f});
  }
  DrawItem stroke = item(1, wave, 20, 60);
  stroke.size = InkSize::large;
  stroke.color = InkColor::red;
  add(doc, stroke);
  DrawItem box = item(2, Box{140, 90}, 20, 130);
  box.color = InkColor::blue;
  add(doc, box);
  DrawItem circle = item(3, Circle{110, 110}, 200, 120);
  circle.color = InkColor::green;
  circle.size = InkSize::small;
  add(doc, circle);
  DrawItem arrow = item(4, Line{{180, -60}, 30, true}, 40, 300);
  arrow.color = InkColor::amber;
  add(doc, arrow);
  DrawItem text = item(5, Text{"Hello, Kiv!\nDrawn notes \xc3\xa9t\xc3\xa9", 1}, 240, 260);
  text.color = InkColor::violet;
  add(doc, text);
  DrawItem turned = item(6, Box{60, 30}, 340, 40);
  // Rotation is in radians, so this box is turned by about 29 degrees and brings a rotated item
  // into the export.
  turned.rotation = 0.5f;
  add(doc, turned);
  return doc;
}

TEST(DrawExport, SizesFollowTheDrawingAndTheImage) {
  struct Case {
    float w, h;
    std::uint32_t out_w, out_h;
  };
  // The sizes fit two pixels per unit plus 48 on either side: 100 × 2 + 96 = 296. When the longer
  // side would pass 4096 the whole picture shrinks, margin included: 10000 by 500 would be 20096
  // by 1096, and 1096 × 4096 / 20096 is about 223.
  for (const Case& c :
       {Case{100, 100, 296, 296}, Case{10000, 500, 4096, 223}, Case{3000, 3000, 4096, 4096}}) {
    DrawDoc doc = draw_new_doc(false);
    add(doc, item(1, Box{c.w, c.h}));
    const auto png = read_png(render_png(doc));
    ASSERT_TRUE(png) << c.w;
    EXPECT_EQ(png->width, c.out_w) << c.w;
    EXPECT_EQ(png->height, c.out_h) << c.w;
  }
}

TEST(DrawExport, SmallDrawingHasItsContentFortyEightPixelsIn) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{100, 100}));
  const auto png = read_png(render_png(doc));
  ASSERT_TRUE(png);
  // The box's left edge runs down x = 48; left of it lies paper.
  expect_rgb(png->at(48, 148), ink_rgb(InkColor::ink, false), 12);
  expect_rgb(png->at(30, 148), paper_rgb(false));
  // The right edge runs at 48 + 2 × 100 = 248, so x = 247 still lies within the stroke; y = 148 is
  // halfway down the box.
  expect_rgb(png->at(247, 148), ink_rgb(InkColor::ink, false), 12);
  expect_rgb(png->at(0, 0), paper_rgb(false));
}

TEST(DrawExport, CanvasCornersShowThePaperOfTheTheme) {
  for (bool dark : {false, true}) {
    const auto png = read_png(render_png(sample_drawing(dark)));
    ASSERT_TRUE(png);
    const std::uint32_t w = png->width - 1, h = png->height - 1;
    for (auto [x, y] : {std::pair{0u, 0u}, {w, 0u}, {0u, h}, {w, h}}) {
      expect_rgb(png->at(x, y), paper_rgb(dark), 0);
      EXPECT_EQ(png->at(x, y)[3], 255);
    }
  }
}

TEST(DrawExport, SameDocumentGivesTheSameBytes) {
  const DrawDoc doc = sample_drawing(false);
  const auto first = render_png(doc);
  // Without this check two failed exports, both empty, would compare as equal.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, render_png(doc));
  testing::keep_png("drawing-light.png", first);
  testing::keep_png("drawing-dark.png", render_png(sample_drawing(true)));
}

TEST(DrawExport, NothingToExportGivesNoBytes) {
  DrawDoc empty = draw_new_doc(false);
  EXPECT_TRUE(render_png(empty).empty());
  DrawDoc annotation = draw_new_doc(true);
  // An image alone doesn't count as content: with no item drawn on it, the export still gives no
  // bytes.
  set_image_underlay(annotation, {4, 4, std::vector<std::uint8_t>(64, 255)});
  EXPECT_TRUE(render_png(annotation).empty());
}

TEST(DrawExport, AnnotationKeepsTheImageSizeAndPixels) {
  DrawDoc doc = draw_new_doc(true);
  RgbaImage shot{3840, 2160, {}};
  shot.rgba.resize(std::size_t(3840) * 2160 * 4);
  for (std::size_t i = 0; i < shot.rgba.size(); i += 4) {
    shot.rgba[i] = 40, shot.rgba[i + 1] = 90, shot.rgba[i + 2] = 160, shot.rgba[i + 3] = 255;
  }
  set_image_underlay(doc, std::move(shot));
  DrawItem stroke = item(1, testing::straight_pen(100, 100, 900, 500, 40));
  stroke.color = InkColor::red;
  add(doc, stroke);
  const auto bytes = render_png(doc);
  const auto png = read_png(bytes);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 3840u);
  EXPECT_EQ(png->height, 2160u);
  // A pixel far from the stroke must match the image exactly, hence tolerance 0: at full size the
  // underlay isn't resampled or tinted.
  expect_rgb(png->at(3000, 2000), {40, 90, 160}, 0);
  // The window shows the screenshot at scale factor 2: document (500, 300)
  // lies at pixel (1000, 600).
  expect_rgb(png->at(1000, 600), ink_rgb(InkColor::red, false), 3);
}

TEST(DrawExport, LargeAnnotationShrinksToEightThousandPixels) {
  DrawDoc doc = draw_new_doc(true);
  doc.pixel_scale = 1;
  // A flat image is enough: the export only reads its size and pixels.
  set_image_underlay(doc,
                     {10000, 4000, std::vector<std::uint8_t>(std::size_t(10000) * 4000 * 4, 255)});
  add(doc, item(1, Box{50, 50}, 10, 10));
  const auto png = read_png(render_png(doc));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 8192u);
  // Both sides shrink by 8192 / 10000, and 4000 × 0.8192 = 3276.8 rounds to 3277.
  EXPECT_EQ(png->height, 3277u);
}

TEST(DrawExport, ExportsOnASaveThreadWhileTheViewRenders) {
  // The save thread works on a copy; both threads shape text with the one font.
  DrawDoc doc = sample_drawing(false);
  // Taken before the thread starts, since the loop below changes doc while the export is still
  // reading.
  const DrawDoc copy = doc;
  std::vector<std::uint8_t> saved;
  std::thread save([&] { saved = render_png(copy); });
  set_view_size(doc, 500, 400);
  for (int i = 0; i < 5; ++i) {
    doc.revision += 1;
    render_view(doc, {{0.9f, 0.9f, 0.9f, 1}, {0, 0, 0, 1}}, 1);
  }
  // saved is written by the thread, so it may be read only after the join. The comparison then
  // also shows that the view size and the revision have no effect on the exported bytes.
  save.join();
  EXPECT_EQ(saved, render_png(doc));
}

}  // namespace
}  // namespace kiv::draw
