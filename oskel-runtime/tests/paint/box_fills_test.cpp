// What an element lays over its plain box: gradients, strokes, a text box's
// hint and strikethrough bars, as records of the paint build.

#include "paint/box_fills.h"

#include <gtest/gtest.h>

#include <cmath>

#include <numbers>

#include "commit_fixture.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Each channel of these colours is 0 or 1, which sRGB conversion leaves unchanged, so the tests
// can compare red and blue fills exactly whatever the colour output.
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// What the four values mean depends on the kind. A linear gradient reads the first as its angle in
// radians, a radial one reads centre x, centre y and the two radii in points, and the vertical
// cases leave them at zero. The stops must be ones that normalize_gradient_stops accepts, since
// the result is dereferenced either way.
Gradient gradient(std::vector<GradientStop> stops, uint32_t kind, std::array<float, 4> values) {
  auto g = normalize_gradient_stops(
      stops, GradientGeometry{kind, {values[0], values[1], values[2], values[3]}});
  EXPECT_TRUE(g.has_value());
  return *g;
}

// The rect and radii are in pixels already and stay the same at every scale. The scale acts only
// on lengths given in points, such as a stroke's width and offset or a radial gradient's centre
// and radii.
BoxFillContext box_at_scale(float scale) {
  BoxFillContext box;
  box.rect = {10, 20, 200, 100};
  box.radii = {8, 8, 8, 8};
  box.pixel_scale = scale;
  return box;
}

TEST(BoxFills, GradientRecordsByKindAndStops) {
  const Vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  struct Case {
    const char* name;
    Gradient g;
    size_t records;
    InstanceKind kind;
    Vec4 first_fill;
    // Its meaning follows the kind: the bottom colour for a vertical gradient, the step per pixel
    // along the axis for a linear stop gradient, and centre and radii in pixels for a radial one.
    Vec4 uv;  // of the first record
  };
  // Two stops running straight up or down fit one vertical record with a colour at each end. Angle
  // 0 points up, so the first stop lands at the bottom and the record's top colour is blue. Other
  // directions or inner stops need stop records, one for each pair of neighbouring stops: 0, 0.4
  // and 1 give two. A quarter turn over the 200 pixel width steps 1/200 per pixel, and at scale 2
  // the radial centre 5, 6 becomes 10, 12.
  const Case cases[] = {
      {"plain vertical", gradient({{0, kRed}, {1, kBlue}}, kGradientVertical, {}), 1,
       InstanceKind::vertical_gradient, red, blue},
      {"half turn runs down", gradient({{0, kRed}, {1, kBlue}}, kGradientLinear, {kPi, 0, 0, 0}), 1,
       InstanceKind::vertical_gradient, red, blue},
      {"no turn runs up", gradient({{0, kRed}, {1, kBlue}}, kGradientLinear, {0, 0, 0, 0}), 1,
       InstanceKind::vertical_gradient, blue, red},
      {"quarter turn spans the width",
       gradient({{0, kRed}, {1, kBlue}}, kGradientLinear, {kPi / 2, 0, 0, 0}), 1,
       InstanceKind::stop_gradient, red, Vec4{1.0f / 200, 0, 0, 0}},
      {"inner stops make more segments",
       gradient({{0, kRed}, {0.4f, kBlue}, {1, kRed}}, kGradientVertical, {}), 2,
       InstanceKind::stop_gradient, red, Vec4{0, 1.0f / 100, 0, 0}},
      {"radial in points", gradient({{0, kRed}, {1, kBlue}}, kGradientRadial, {5, 6, 40, 30}), 1,
       InstanceKind::stop_gradient, red, Vec4{10, 12, 80, 60}},
      {"no radius draws nothing",
       gradient({{0, kRed}, {1, kBlue}}, kGradientRadial, {5, 6, 0, 30}),
       0,
       InstanceKind::stop_gradient,
       {},
       {}},
      {"transparent draws nothing",
       gradient({{0, Color{1, 0, 0, 0}}, {1, Color{0, 0, 1, 0}}}, kGradientVertical, {}),
       0,
       InstanceKind::stop_gradient,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintList list;
    paint_gradient(list, c.g, box_at_scale(2));
    ASSERT_EQ(list.instances.size(), c.records);
    // Cases that draw nothing end here, because there is no first record to look at and their
    // remaining columns have no meaning.
    if (c.records == 0) continue;
    const Instance& first = list.instances[0];
    EXPECT_EQ(first.kind(), c.kind);
    // Even when the gradient is split into segments, the record covers the whole box and not just
    // its own stretch.
    EXPECT_EQ(first.rect, (Vec4{10, 20, 200, 100}));
    EXPECT_EQ(first.fill, c.first_fill);
    // Reads the four floats in a row starting at x, with a tolerance because steps such as 1/200
    // have no exact float value.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR((&first.uv.x)[k], (&c.uv.x)[k], 1e-6f);
  }
}

TEST(BoxFills, InnerStopBoundariesAreSharedAndOuterEndsCarryOn) {
  PaintList list;
  // Four stops make three segments that meet at 0.4 and 0.7. Both neighbours must carry the same
  // marked value there, 2.4 and 2.7, while the outer ends 0.1 and 0.9 have no neighbour and stay
  // plain. The positions are below 1, so a marked one cannot be mistaken for a plain one.
  paint_gradient(list,
                 gradient({{0.1f, kRed}, {0.4f, kBlue}, {0.7f, kRed}, {0.9f, kBlue}},
                          kGradientLinear, {kPi / 2, 0, 0, 0}),
                 box_at_scale(1));
  ASSERT_EQ(list.instances.size(), 3u);
  // params.x is the segment's start, params.w its end; 2 added marks a shared end.
  const float expected[3][2] = {{0.1f, 2.4f}, {2.4f, 2.7f}, {2.7f, 0.9f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(list.instances[i].params.x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(list.instances[i].params.w, expected[i][1]) << i;
  }
}

TEST(BoxFills, GradientFollowsOpacityAndColourOutput) {
  BoxFillContext box = box_at_scale(1);
  box.opacity = 0.5f;
  box.encode_srgb = true;
  PaintList list;
  // Element colours are sRGB: 0.5 stays 0.5 once encoded again, then premultiplied.
  paint_gradient(list, gradient({{0, Color{0.5f, 0.5f, 0.5f, 1}}, {1, kBlue}}, 0, {}), box);
  ASSERT_EQ(list.instances.size(), 1u);
  // The encoded 0.5 times the opacity 0.5 gives 0.25. A colour left in linear light would be about
  // 0.214 and end near 0.107, so this also proves the encoding. The tolerance absorbs the rounding
  // of the conversion there and back.
  EXPECT_NEAR(list.instances[0].fill.x, 0.25f, 1e-3f);
  EXPECT_FLOAT_EQ(list.instances[0].fill.w, 0.5f);
}

TEST(BoxFills, StrokeIsARingMovedOutByItsOffset) {
  struct Case {
    float width, offset;
    Vec4 rect;
    float ring;
    float radius;
  };
  // At scale 2 an offset of 2 points moves every edge out by 4 pixels: x goes from 10 to 6, the
  // width from 200 to 208 and the radius from 8 to 12. A negative offset shrinks all of them in
  // the same way. The stroke's width changes only the ring, never the rect.
  const Case cases[] = {
      {1, 0, {10, 20, 200, 100}, 2, 8},
      {2, 2, {6, 16, 208, 108}, 4, 12},
      {1, -1, {12, 22, 196, 96}, 2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    PaintList list;
    paint_stroke(list, Stroke{kRed, c.width, c.offset}, box_at_scale(2));
    // Without this an empty list would skip the loop below and pass.
    ASSERT_FALSE(list.instances.empty());
    for (const Instance& r : list.instances) {
      EXPECT_EQ(r.kind(), InstanceKind::rounded_rect);
      EXPECT_EQ(r.fill, (Vec4{}));
      EXPECT_EQ(r.border, (Vec4{1, 0, 0, 1}));
      EXPECT_FLOAT_EQ(r.ring_width(), c.ring);
      // A ring may be split into bands; each keeps the ring's own box.
      EXPECT_EQ(r.rect, c.rect);
      EXPECT_FLOAT_EQ(r.radii.x, c.radius);
    }
  }
  // Zero width, a fully transparent colour, and an offset that moves each side in by 200, which
  // would leave the 200 by 100 box with a negative size.
  for (const Stroke& none :
       {Stroke{kRed, 0, 0}, Stroke{Color{1, 0, 0, 0}, 1, 0}, Stroke{kRed, 1, -200}}) {
    PaintList list;
    paint_stroke(list, none, box_at_scale(1));
    EXPECT_TRUE(list.instances.empty());
  }
}

size_t count_kind(const PaintList& list, InstanceKind kind) {
  return std::count_if(list.instances.begin(), list.instances.end(),
                       [&](const Instance& i) { return i.kind() == kind; });
}

TEST(BoxFills, PaintBuildDrawsGradientAndStrokeOfAPlainGroup) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element()
            .key("box")
            .size(200, 100)
            .background(kWhite)
            .gradient(gradient({{0, kRed}, {1, kBlue}}, kGradientLinear, {kPi / 2, 0, 0, 0}))
            .stroke(kRed, 1, 0));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  // Only a lower bound, because the stroke's ring may take several records. The stroke is
  // therefore checked through the last record and not by a fixed index.
  ASSERT_GE(list.instances.size(), 3u);
  // Background, then the gradient over it, then the stroke's ring.
  EXPECT_EQ(list.instances[0].kind(), InstanceKind::rounded_rect);
  EXPECT_EQ(list.instances[0].fill, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(list.instances[1].kind(), InstanceKind::stop_gradient);
  EXPECT_EQ(list.instances.back().border, (Vec4{1, 0, 0, 1}));
}

// A top-to-bottom gradient over an opaque background is laid over it into
// opaque ends; over a ringed or see-through background it stays as it is.
TEST(BoxFills, AGradientOverAnOpaqueBackgroundHasOpaqueEnds) {
  const Color half_red{1, 0, 0, 0.5f}, clear{0, 0, 1, 0};
  struct Case {
    const char* name;
    Color background;
    bool ring;
    Vec4 top, bottom;
  };
  // Half-transparent red over white gives 0.5 + 0.5 × 1 = 1 in red and 0.5 in the other channels,
  // with alpha 1. The clear end leaves plain white. Where nothing is merged, the ends are just the
  // premultiplied stops, so the clear blue becomes all zeros.
  const Case cases[] = {
      {"opaque", kWhite, false, {1, 0.5f, 0.5f, 1}, {1, 1, 1, 1}},
      {"ringed", kWhite, true, {0.5f, 0, 0, 0.5f}, {0, 0, 0, 0}},
      {"see-through", Color{1, 1, 1, 0.5f}, false, {0.5f, 0, 0, 0.5f}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    f.commit([&](Cx&) {
      Element box =
          Element()
              .key("box")
              .size(200, 100)
              .background(c.background)
              .gradient(gradient({{0, half_red}, {1, clear}}, kGradientVertical, {0, 0, 0, 0}));
      if (c.ring) box = std::move(box).border(kBlack, 1);
      return Element().key("root").fill().child(std::move(box));
    });
    build_paint(f.window);
    const PaintList& list = f.window.paint.list;
    // The background keeps its own record even when its colour is merged into the gradient, and a
    // border adds none, so the gradient is at index 1 in every case.
    ASSERT_EQ(list.instances.size(), 2u);
    const Instance& g = list.instances[1];
    EXPECT_EQ(g.kind(), InstanceKind::vertical_gradient);
    EXPECT_EQ(g.fill, c.top);
    EXPECT_EQ(g.uv, c.bottom);
  }
}

Element hinted_box(std::string_view text) {
  Element box = text_box_element(edit_model_from_str(text), TextStyle{});
  box = std::move(box).key("field").size(300, 40).hint("Type here");
  // Premultiplied, this becomes 0.5, 0, 0, 0.5, a fill the box's own text does not use. The tests
  // tell hint glyphs from text glyphs by that value alone, so a change here must be made in their
  // comparisons too.
  box.edit_binding->hint_color = Color{1, 0, 0, 0.5f};
  return box;
}

TEST(BoxFills, EmptyTextBoxShowsItsHintInTheHintColour) {
  struct Case {
    const char* text;
    size_t hint_glyphs;
  };
  for (const Case c : {Case{"", 9}, Case{"x", 0}}) {
    SCOPED_TRACE(c.text);
    CommitFixture f;
    f.commit([&](Cx&) { return Element().key("root").fill().child(hinted_box(c.text)); });
    build_paint(f.window);
    size_t hint = 0;
    for (const Instance& i : f.window.paint.list.instances) {
      if (i.kind() == InstanceKind::glyph && i.fill == Vec4{0.5f, 0, 0, 0.5f}) ++hint;
    }
    // "Type here" has eight visible glyphs; the space may or may not give one.
    if (c.hint_glyphs == 0) {
      EXPECT_EQ(hint, 0u);
    } else {
      EXPECT_GE(hint, 8u);
      EXPECT_LE(hint, c.hint_glyphs);
    }
  }
}

TEST(BoxFills, StrikethroughBarCrossesTheGlyphs) {
  CommitFixture f;
  f.commit([](Cx&) {
    Element t = text_element("Done note").key("t").color(Color{0, 0, 0, 1});
    // The span covers all nine bytes and names no colour of its own, so the bar takes the text's
    // black.
    make_mut(t.text).strike_spans.push_back({0, 9, {}});
    return Element().key("root").fill().child(std::move(t));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  ASSERT_FALSE(list.instances.empty());
  // The bar must come last in the list to be drawn over the glyphs it crosses.
  const Instance& bar = list.instances.back();
  EXPECT_EQ(bar.kind(), InstanceKind::rounded_rect);
  EXPECT_EQ(bar.fill, (Vec4{0, 0, 0, 1}));
  EXPECT_GT(bar.rect.z, 40.0f);
  // Exactly one bar means the space between the two words does not break it.
  EXPECT_EQ(count_kind(list, InstanceKind::rounded_rect), 1u);
}

// The hint starts where the first line's kind starts it and wraps in the
// width left of the box.
TEST(BoxFills, AHintStartsAtItsLineInsetAndWrapsInTheBox) {
  struct Case {
    uint16_t kind;  // of the first line
    float width;
    const char* hint;
    float inset;  // points, at the default text size
    bool wraps;
  };
  const float size = TextStyle{}.font_size;
  // The insets expected for a quote and for one bullet level, each rounded to whole points with a
  // minimum. A text size of 14 would give 15 and 20, while a size of 10 would fall back to 14 and
  // 18.
  const float quote = std::max(std::round(1.1f * size), 14.0f);
  const float bullet = std::max(std::round(1.45f * size), 18.0f);
  // The low byte of a line kind selects the kind and the next byte its nesting depth, so 1 | (1 <<
  // 8) is a bullet one level down and starts two bullet insets in.
  for (const Case c : {Case{0, 300, "Type here", 0, false}, Case{3, 300, "Type here", quote, false},
                       Case{1 | (1 << 8), 300, "Type here", 2 * bullet, false},
                       Case{0, 80, "a hint far longer than its box is wide", 0, true}}) {
    SCOPED_TRACE(c.hint);
    CommitFixture f;
    f.commit([&](Cx&) {
      Element box = text_box_element(edit_model_from_str(""), TextStyle{});
      box = std::move(box).key("field").size(c.width, 120).hint(c.hint);
      box.edit_binding->hint_color = Color{1, 0, 0, 0.5f};
      make_mut(box.text).line_kinds = {c.kind};
      return Element().key("root").fill().child(std::move(box));
    });
    build_paint(f.window);
    const float scale = f.window.window.device_scale;
    // Node rects are in points and glyph records in pixels, so the box's left edge is scaled
    // before the two are compared.
    const float left = f.node("root/field").window_rect[0] * scale;
    float min_x = INFINITY, max_x = -INFINITY;
    float min_y = INFINITY, max_y = -INFINITY;  // glyph tops
    for (const Instance& i : f.window.paint.list.instances) {
      if (i.kind() != InstanceKind::glyph || i.fill != Vec4{0.5f, 0, 0, 0.5f}) continue;
      min_x = std::min(min_x, i.rect.x);
      max_x = std::max(max_x, i.rect.x + i.rect.z);
      min_y = std::min(min_y, i.rect.y);
      max_y = std::max(max_y, i.rect.y);
    }
    // The minimum is still infinite if no hint glyph was found, and the comparisons below would
    // then say nothing useful.
    ASSERT_TRUE(std::isfinite(min_x));
    // Glyph boxes reach a pixel or two past their pen position.
    EXPECT_GE(min_x, left + c.inset * scale - 2);
    EXPECT_LT(min_x, left + (c.inset + 4) * scale);
    EXPECT_LE(max_x, left + (c.width + 2) * scale);
    // Tops on one line differ by less than the text size.
    EXPECT_EQ(max_y - min_y > size * scale, c.wraps);
  }
}

}  // namespace
}  // namespace oskel
