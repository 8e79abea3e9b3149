// Block decorations of rich text with real layouts: quote bars, code boxes
// and list markers with their numbering across nesting.

#include <gtest/gtest.h>

#include <cmath>

#include "oskel-runtime/text_paint.h"
#include "oskel-text/cached_layout.h"

namespace oskel {
namespace {

// Packs a paragraph's kind into the low byte and its nesting level into the high byte, so kind(2,
// 6) is 2 | 6 << 8 = 1538. The tests use 0 for plain text, 1 for a bullet, 2 for a numbered item,
// 3 for a quote and 4 for code.
uint16_t kind(uint8_t k, uint8_t level = 0) {
  return static_cast<uint16_t>(k | (level << 8));
}

// Holds the inputs and outputs of one paint. Tests that compare two paints build a second fixture,
// so each instance count starts from an empty list.
struct ParagraphFixture {
  std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  ElementText text;
  TextLayout layout;
  PaintList list;
  ImageAtlas images;
  ColorGlyphPixels glyphs;
  ParagraphPaint p;

  // Fields such as continued_paragraphs are not reset here, so a test may set them beforehand. The
  // strings and kinds are moved into members first because the request points at the member, not
  // at the parameter.
  void lay_out(std::string s, std::vector<uint16_t> kinds) {
    text.text = std::move(s);
    text.line_kinds = std::move(kinds);
    TextLayoutRequest request;
    request.text = text.text;
    request.line_kinds = &text.line_kinds;
    request.style = text.style;
    layout = cached_text_layout(*ts, request);
    p.right = 300;
    p.origin = {20, 10};
    p.text_color = {1, 1, 1, 1};
  }
  std::vector<Vec4> rects() const {
    std::vector<Vec4> out;
    for (const Instance& i : list.instances) out.push_back(i.rect);
    return out;
  }
};

TEST(ParagraphPaint, ConsecutiveQuotesShareOneBar) {
  ParagraphFixture f;
  f.lay_out("one\ntwo\nthree", {kind(3), kind(3), kind(3)});
  ASSERT_EQ(f.layout->lines.size(), 3u);
  // Quotes are drawn straight into the list and return no markers; only list items do.
  EXPECT_TRUE(paint_paragraph_blocks(f.list, f.text, *f.layout, f.p).empty());
  ASSERT_EQ(f.list.instances.size(), 1u);
  const Instance& bar = f.list.instances[0];
  const LineMetrics& first = f.layout->lines[0].metrics;
  const LineMetrics& last = f.layout->lines[2].metrics;
  EXPECT_EQ(bar.rect.x, 22);  // round(origin x + 2)
  EXPECT_EQ(bar.rect.y, 10 + first.top + 2);
  EXPECT_EQ(bar.rect.z, 3);
  // The bar is inset by 2 at the top and 2 at the bottom of the merged lines, hence the 4.
  EXPECT_FLOAT_EQ(bar.rect.w, last.bottom - first.top - 4);
  EXPECT_EQ(bar.radii.x, 1.5f);

  ParagraphFixture split;
  // A plain paragraph between two quotes ends the first run, so the same bar rule now gives two
  // instances.
  split.lay_out("one\nplain\nthree", {kind(3), kind(0), kind(3)});
  paint_paragraph_blocks(split.list, split.text, *split.layout, split.p);
  EXPECT_EQ(split.list.instances.size(), 2u);
}

TEST(ParagraphPaint, NumberingAcrossNestingAndPlainParagraphs) {
  ParagraphFixture f;
  f.lay_out("a\nb\nc\nd\ne\nf", {kind(2), kind(2), kind(1, 1), kind(2), kind(0), kind(2)});
  const std::vector<ParagraphMarker> m = paint_paragraph_blocks(f.list, f.text, *f.layout, f.p);
  // Six paragraphs give five markers, since the plain one has none.
  ASSERT_EQ(m.size(), 5u);
  std::vector<uint32_t> numbers;
  for (const ParagraphMarker& marker : m)
    numbers.push_back(marker.kind == LineKind::numbered ? marker.number : 0);
  // 1., 2., a nested bullet, 3. continues the outer list; a plain paragraph
  // restarts it.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 0, 3, 1}));
  // One list level is 1.45 font sizes, rounded, but at least 18: a size of 14 gives 20, while 12
  // would give 17 and is raised to 18.
  const float indent = std::max(std::round(1.45f * f.text.style.font_size), 18.0f);
  EXPECT_EQ(m[0].x, indent);
  // A marker's x is (level + 1) indents and leaves out the paint origin, so level 1 sits at two
  // indents.
  EXPECT_EQ(m[2].x, 2 * indent);
  EXPECT_EQ(m[2].level, 1);
}

TEST(ParagraphPaint, ContinuedParagraphsAndDeepLevels) {
  ParagraphFixture f;
  f.text.continued_paragraphs = {1};
  f.lay_out("a\nb\nc\nd", {kind(2), kind(2), kind(2), kind(2, 6)});
  const std::vector<ParagraphMarker> m = paint_paragraph_blocks(f.list, f.text, *f.layout, f.p);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].number, 2u);  // the continued paragraph neither marks nor counts
  // Level 6 is limited to level 3, which puts the marker at 3 + 1 = 4 indents.
  EXPECT_EQ(m[2].x, 4 * std::max(std::round(1.45f * f.text.style.font_size), 18.0f));  // level 3's
  // The deeper level starts a count of its own instead of going on from 2.
  EXPECT_EQ(m[2].number, 1u);
}

TEST(ParagraphPaint, EmptyNumberedTextShowsOneAndCodeBoxesKeepTheirWidth) {
  ParagraphFixture f;
  f.lay_out("", {kind(2)});
  const auto m = paint_paragraph_blocks(f.list, f.text, *f.layout, f.p);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].kind, LineKind::numbered);
  EXPECT_EQ(m[0].number, 1u);
  ParagraphFixture code;
  code.lay_out("x", {kind(4)});
  // Only 10 units are left between the edges, so the lower limit of 40 on a code box's width has
  // to take over.
  code.p.right = code.p.left + 10;
  paint_paragraph_blocks(code.list, code.text, *code.layout, code.p);
  ASSERT_EQ(code.list.instances.size(), 1u);
  EXPECT_GE(code.list.instances[0].rect.z, 40);
}

TEST(ParagraphPaint, MarkersBecomeDotsAndLabelGlyphs) {
  ParagraphFixture f;
  f.lay_out("a\nb", {kind(1), kind(2)});
  std::vector<GlyphQuad> quads;
  paint_paragraph_decorations(f.list, *f.ts, f.images, f.glyphs, quads, f.text, *f.layout, f.p);
  // The dot must come first, because the loop below takes every later instance for a glyph.
  ASSERT_GE(f.list.instances.size(), 3u);  // a dot, then "1." in glyphs
  const Instance& dot = f.list.instances[0];
  EXPECT_EQ(dot.kind(), InstanceKind::rounded_rect);
  // std::round takes halves away from zero, so 4.5 becomes 5.
  EXPECT_EQ(dot.rect.z, 5);  // max(round(4.5), 3)
  EXPECT_EQ(dot.radii.x, 2.5f);
  // The text colour's alpha is 1 in this fixture, so the dot's own factor of 0.68 shows unchanged.
  EXPECT_NEAR(dot.fill.w, 0.68f, 1e-6f);
  for (size_t i = 1; i < f.list.instances.size(); ++i) {
    EXPECT_EQ(f.list.instances[i].kind(), InstanceKind::glyph);
  }
}

// A number label emitted at (0, 0) lands where one emitted in place does;
// at a zoom twice the raster scale its glyphs double about the label.
TEST(ParagraphPaint, LabelGlyphsMoveOntoTheirPlace) {
  // Each call paints with a new fixture and atlas, so the results differ only through the two
  // arguments.
  const auto label = [](bool at_zero, float zoom) {
    ParagraphFixture f;
    f.lay_out("a", {kind(2)});
    f.p.emit_at_zero = at_zero;
    f.p.zoom = zoom;
    std::vector<GlyphQuad> quads;
    paint_paragraph_decorations(f.list, *f.ts, f.images, f.glyphs, quads, f.text, *f.layout, f.p);
    return f.list.instances;
  };
  const std::vector<Instance> in_place = label(false, 1);
  const std::vector<Instance> moved = label(true, 1);
  ASSERT_EQ(in_place.size(), 2u);  // "1" and "."
  ASSERT_EQ(moved.size(), in_place.size());
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(moved[i].rect, in_place[i].rect);
    EXPECT_EQ(moved[i].uv.x, in_place[i].uv.x);
  }
  const std::vector<Instance> zoomed = label(false, 2);
  ASSERT_EQ(zoomed.size(), 2u);
  // Apart from the glyphs' subpixel steps:
  EXPECT_NEAR(zoomed[0].rect.z, 2 * in_place[0].rect.z, 2.0f);
  EXPECT_EQ(zoomed[0].uv.z, zoomed[0].rect.z / 2);  // the size in the atlas
  // Comparing the gap between the two glyphs, not their positions, leaves out where the label
  // itself starts.
  EXPECT_NEAR(zoomed[1].rect.x - zoomed[0].rect.x, 2 * (in_place[1].rect.x - in_place[0].rect.x),
              2.0f);
}

TEST(TextBoxes, StrikethroughFollowsTheFontsStrikeoutLine) {
  ParagraphFixture f;
  f.lay_out("strike me", {});
  StyleRun red;
  red.color = Color{1, 0, 0, 1};
  red.end = 9;
  std::vector<DecorationBox> boxes;
  // The empty range {3, 3} adds no box, and a range without a colour takes the red of the style
  // run covering it, not the white fallback.
  paint_strikethrough(*f.layout, {red}, {{0, 6, std::nullopt}, {3, 3, std::nullopt}}, 2, kWhite,
                      {10, 20}, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  const Line& line = f.layout->lines[0];
  const GlyphRun& run = f.layout->runs[line.items[0].index];
  ASSERT_GT(run.strikeout_offset, 0);  // Inter gives its line
  EXPECT_GT(run.strikeout_offset, 0.2f * run.ascent);
  EXPECT_LT(run.strikeout_offset, 0.5f * run.ascent);
  // The offset counts upwards from the baseline while y grows downwards, so it is subtracted after
  // adding the origin's 20.
  EXPECT_EQ(boxes[0].y, std::round(line.metrics.baseline + 20 - run.strikeout_offset));
  EXPECT_EQ(boxes[0].height, 2);  // thinner than a point: one point at scale 2
  EXPECT_EQ(boxes[0].fill, red.color);
  EXPECT_GT(boxes[0].width, 0);
  const auto record = text_box_instance(boxes[0], 0.5f, false, {});
  ASSERT_TRUE(record);
  // The opacity of 0.5 scales the colour channels as well as alpha: opaque red (1, 0, 0, 1)
  // becomes (0.5, 0, 0, 0.5).
  EXPECT_EQ(record->fill, (Vec4{0.5f, 0, 0, 0.5f}));
}

// A font without a strikeout line: the bar sits 0.32 of the ascent up, and
// a given size below the scale still makes a whole point.
TEST(TextBoxes, StrikethroughWithoutFontMetricsSitsAtAThirdOfTheAscent) {
  ParagraphFixture f;
  f.lay_out("strike", {});
  // The strikeout fields are changed below, so this works on a copy and leaves the layout from the
  // cache as it was.
  Layout layout = *f.layout;
  const Line& line = layout.lines[0];
  GlyphRun& run = layout.runs[line.items[0].index];
  struct Case {
    float offset, size, scale, y_up, height;
  };
  const float third = 0.32f * run.ascent;
  // The height is the rounded size but no less than the scale: 0.7 at scale 2 gives 2, and 2.6 at
  // scale 1 gives 3. The last case has an offset without a size, so the offset is kept and only
  // the height falls back.
  for (const Case c : {Case{0, 0, 2, third, 2}, Case{0, 0.7f, 2, third, 2},
                       Case{0, 2.6f, 1, third, 3}, Case{4, 0, 1, 4, 1}}) {
    run.strikeout_offset = c.offset;
    run.strikeout_size = c.size;
    std::vector<DecorationBox> boxes;
    paint_strikethrough(layout, {}, {{0, 6, std::nullopt}}, c.scale, kWhite, {0, 0}, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].y, std::round(line.metrics.baseline - c.y_up)) << c.offset;
    EXPECT_EQ(boxes[0].height, c.height) << c.size;
  }
}

}  // namespace
}  // namespace oskel
