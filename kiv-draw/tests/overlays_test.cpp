// The editing aids drawn over the picture, probed pixel by pixel on a
// transparent pixmap at scale 2, pan 0 and zoom 1 (device = 2 × document).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "draw_fixtures.h"
#include "kiv-draw/geometry.h"
#include "kiv-draw/ink.h"
#include "kiv-draw/raster.h"
#include "kiv-draw/render.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

constexpr float kScale = 2;
constexpr std::uint32_t kSize = 240;
const ViewPalette kPalette{{0.2f, 0.2f, 0.2f, 1}, {0.01f, 0.01f, 0.01f, 1}};
constexpr Rgb kAccent{0x2f, 0x80, 0xec};
constexpr Rgb kHandleFill{0xff, 0xff, 0xff};

struct Overlay {
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(float x, float y) const {
    return rgba.data() + (std::size_t(y) * kSize + std::size_t(x)) * 4;
  }
  bool blank() const {
    return std::all_of(rgba.begin(), rgba.end(), [](std::uint8_t b) { return b == 0; });
  }
};

Overlay overlay(const DrawDoc& doc) {
  auto pixmap = Pixmap::create(kSize, kSize);
  EXPECT_TRUE(pixmap);
  if (!pixmap) return {};
  draw_overlays(*pixmap, doc, kPalette, kScale);
  return {pixmap->rgba()};
}

// An opaque pixel of that colour.
::testing::AssertionResult opaque(const Overlay& shown, Vec2 p, Rgb want) {
  const std::uint8_t* px = shown.at(p.x, p.y);
  const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
  if (px[3] == 255 && near(px[0], want.r) && near(px[1], want.g) && near(px[2], want.b))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << "): " << int(px[0]) << " "
                                       << int(px[1]) << " " << int(px[2]) << " " << int(px[3]);
}

bool clear(const Overlay& shown, Vec2 p) {
  return shown.at(p.x, p.y)[3] == 0;
}

DrawDoc select_doc() {
  DrawDoc doc = draw_new_doc(false);
  doc.tool = DrawTool::select;
  return doc;
}

TEST(DrawOverlays, ASelectionWithoutWidthStillHasItsFrameAndEightHandles) {
  DrawDoc doc = select_doc();
  // Two straight vertical lines at x 30: bounds 0 wide, y 40 to 100.
  add(doc, item(1, Line{{0, 30}}, 30, 40));
  add(doc, item(2, Line{{0, 30}}, 30, 70));
  doc.selection = {1, 2};
  const Overlay shown = overlay(doc);
  // Device: x 60, y 80 to 200, so the eight handles stand on three points;
  // their fills cover their centres.
  for (Vec2 centre : {Vec2{60, 80}, {60, 200}, {60, 140}})
    EXPECT_TRUE(opaque(shown, centre, kHandleFill));
  EXPECT_TRUE(opaque(shown, {60, 110}, kAccent));     // the 0.1-pixel frame, stroked 3 wide
  EXPECT_TRUE(opaque(shown, {60, 60}, kAccent));      // the stem, up to 17 s above the top
  EXPECT_TRUE(opaque(shown, {60, 36}, kHandleFill));  // rotation handle, 22 s above
}

TEST(DrawOverlays, WhatEachSelectionShows) {
  // A 40 by 20 box at (30, 40): device (60, 80) to (140, 120), centre x 100.
  const std::vector<Vec2> corners = {{60, 80}, {140, 80}, {60, 120}, {140, 120}};
  const std::vector<Vec2> sides = {{100, 80}, {100, 120}, {60, 100}, {140, 100}};
  struct Case {
    std::string name;
    DrawTool tool = DrawTool::select;
    float rotation = 0;
    bool editing = false;
    bool resize_handles = false;
    bool rotation_handle = false;
  };
  const Case cases[] = {
      {"plain box", DrawTool::select, 0, false, true, true},
      {"rotated box", DrawTool::select, 0.5f, false, false, true},
      {"hand tool", DrawTool::hand},
      {"pen tool", DrawTool::pen},
      {"text being edited", DrawTool::select, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawDoc doc = select_doc();
    doc.tool = c.tool;
    DrawItem box = item(1, Box{{40, 20}}, 30, 40);
    box.rotation = c.rotation;
    add(doc, box);
    doc.selection = {1};
    if (c.editing) {
      add(doc, item(2, Text{"", 1}, 10, 150));
      doc.editing_text = EditingText{2, false};
    }
    const Overlay shown = overlay(doc);
    const Rect b = item_bounds(box);
    const Vec2 top{(b.x + b.w / 2) * kScale, b.y * kScale - 22 * kScale};
    if (c.rotation_handle) {
      EXPECT_TRUE(opaque(shown, top, kHandleFill));
    } else {
      EXPECT_TRUE(clear(shown, top));
      if (!c.editing) {
        EXPECT_TRUE(shown.blank());
      }
    }
    std::vector<Vec2> handles = corners;
    handles.insert(handles.end(), sides.begin(), sides.end());
    if (c.rotation != 0) {
      // A turned box shows no square at the corners of its bounds.
      handles = {{b.x * kScale + 1, b.y * kScale + 1}};
    }
    for (Vec2 h : handles) {
      if (c.resize_handles) {
        EXPECT_TRUE(opaque(shown, h, kHandleFill));
      } else {
        EXPECT_TRUE(clear(shown, h)) << h.x << ", " << h.y;
      }
    }
  }
}

TEST(DrawOverlays, ABentLineShowsThreeHandlesWithTheMiddleOneOnTheCurve) {
  DrawDoc doc = select_doc();
  add(doc, item(1, Line{{80, 0}, 20}, 20, 60));
  doc.selection = {1};
  const Overlay shown = overlay(doc);
  const Vec2 mid = curve_midpoint({80, 0}, 20);
  ASSERT_GT(std::abs(mid.y), 10);  // far from the chord
  for (Vec2 p : {Vec2{40, 120}, {200, 120}, {(20 + mid.x) * kScale, (60 + mid.y) * kScale}})
    EXPECT_TRUE(opaque(shown, p, kHandleFill));
  EXPECT_TRUE(clear(shown, {120, 120}));  // the chord's middle
  // No frame: nothing at the corner of its bounds nor where a rotation
  // handle would stand.
  const Rect b = item_bounds(*doc_find_item(doc, 1));
  EXPECT_TRUE(clear(shown, {b.x * kScale + 1, b.y * kScale + 1}));
  EXPECT_TRUE(clear(shown, {(b.x + b.w / 2) * kScale, b.y * kScale - 22 * kScale}));
}

TEST(DrawOverlays, ImageFrameMarqueeEraserTrailAndCaret) {
  for (bool annotated : {true, false}) {
    SCOPED_TRACE(annotated ? "an annotated image" : "an image drawn on");
    DrawDoc doc = draw_new_doc(false);
    doc.picture = RgbaImage{50, 40, std::vector<std::uint8_t>(50 * 40 * 4, 255)};
    doc.picture_rect = {20, 20, 50, 40};
    doc.confine_to_picture = annotated;
    const Overlay shown = overlay(doc);
    if (!annotated) {
      EXPECT_TRUE(shown.blank());
      continue;
    }
    // Half a view pixel outside the image (which starts at device x 40),
    // one view pixel wide, in the text colour at 22 %.
    EXPECT_NEAR(shown.at(39, 80)[3], 56, 2);
    EXPECT_TRUE(clear(shown, {40, 80}));
    EXPECT_NEAR(shown.at(100, 120)[3], 56, 2);  // bottom edge: y (60 + 0.5) × 2 = 121
  }
  {
    SCOPED_TRACE("a marquee dragged to no size");
    DrawDoc doc = select_doc();
    gesture::Marquee marquee;
    marquee.rect = Rect{50, 50, 0, 0};
    doc.gesture = marquee;
    const Overlay shown = overlay(doc);
    EXPECT_GT(shown.at(100, 100)[3], 200);
    EXPECT_TRUE(clear(shown, {104, 104}));
  }
  {
    SCOPED_TRACE("a marquee not yet moved");
    DrawDoc doc = select_doc();
    doc.gesture = gesture::Marquee{};
    EXPECT_TRUE(overlay(doc).blank());
  }
  for (std::size_t points : {1u, 2u}) {
    SCOPED_TRACE("an eraser trail of " + std::to_string(points));
    DrawDoc doc = draw_new_doc(false);
    gesture::Erase erase;
    erase.trail = {{20, 50}, {80, 50}};
    erase.trail.resize(points);
    doc.gesture = erase;
    const Overlay shown = overlay(doc);
    if (points == 1) {
      EXPECT_TRUE(shown.blank());
    } else {
      EXPECT_NEAR(shown.at(100, 100)[3], 64, 2);  // black at 64/255
      EXPECT_TRUE(clear(shown, {100, 106}));      // 5 s wide
    }
  }
  {
    SCOPED_TRACE("the caret of an empty text");
    DrawDoc doc = draw_new_doc(false);
    add(doc, item(1, Text{"", 1}, 40, 20));
    doc.editing_text = EditingText{1, true};
    const float lh = text_layout("", text_size(InkSize::medium)).line_height;
    const float x = (40 + 1) * kScale;
    const Overlay shown = overlay(doc);
    EXPECT_TRUE(opaque(shown, {x, (20 + 0.5f * lh) * kScale}, ink_rgb(InkColor::ink, false)));
    EXPECT_TRUE(clear(shown, {x, (20 + 0.05f * lh) * kScale}));
    EXPECT_TRUE(clear(shown, {x, (20 + 0.95f * lh) * kScale}));
    EXPECT_TRUE(clear(shown, {x + 4, (20 + 0.5f * lh) * kScale}));
  }
}

}  // namespace
}  // namespace kiv::draw
