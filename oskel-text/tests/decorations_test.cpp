// Boxes under text: decoration records per line, run backgrounds joined
// across glyph runs, borders from border spans, and underline bars. Layouts
// are built by hand so every number is known.
#include <gtest/gtest.h>

#include <cmath>

#include "oskel-text/cached_layout.h"
#include "oskel-text/decorations.h"

namespace oskel {
namespace {

// Runs of equal clusters, `advance` pixels and one byte each.
struct LayoutMaker {
  // Calls to run() must come before the line() calls that name them, because line() looks runs up
  // by the index run() returned.
  Layout layout;

  uint32_t run(uint16_t brush, uint32_t text_start, uint32_t clusters, float advance,
               float size = 10, float ascent = 8, float descent = 2, float cap_height = 7) {
    // Clusters cover one byte each from text_start, so byte offsets and cluster indices differ
    // only by that start and expected widths are plain multiples of the advance.
    GlyphRun r;
    r.brush = brush;
    r.font_size = size;
    r.ascent = ascent;
    r.descent = descent;
    r.cap_height = cap_height;
    r.text_start = text_start;
    r.text_end = text_start + clusters;
    for (uint32_t i = 0; i < clusters; ++i)
      r.clusters.push_back({text_start + i, text_start + i + 1, advance, i, 1, Whitespace::None});
    layout.runs.push_back(std::move(r));
    return uint32_t(layout.runs.size() - 1);
  }
  // Items given as (run, first cluster, end cluster); x follows on.
  void line(float top, float baseline, float bottom,
            std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> items, float x = 0) {
    Line l;
    l.metrics.top = top;
    l.metrics.baseline = baseline;
    l.metrics.bottom = bottom;
    // Starts at the maximum so that the first item's start wins the min below; a line without
    // items would keep this value.
    l.text_start = UINT32_MAX;
    for (const auto& [run, a, b] : items) {
      const GlyphRun& r = layout.runs[run];
      // Reading the advance of cluster 0 alone works because run() gives its clusters one shared
      // advance. The range a to b must not be empty, as cluster b - 1 is read below.
      const float w = float(b - a) * r.clusters[0].advance;
      l.items.push_back({false, run, a, b, x, w});
      l.text_start = std::min(l.text_start, r.clusters[a].start);
      l.text_end = std::max(l.text_end, r.clusters[b - 1].end);
      x += w;
    }
    layout.lines.push_back(std::move(l));
  }
};

// kClear has zero alpha: it stands for a colour that is set but invisible, which the painters
// treat differently from one left unset.
constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kClear{0, 0, 0, 0};

TEST(TextDecorations, OneBoxPerLineSizedToTheGlyphs) {
  LayoutMaker m;
  const uint32_t a = m.run(0, 0, 10, 8);
  m.line(0, 12, 16, {{a, 0, 5}});
  m.line(16, 28, 32, {{a, 5, 10}});
  TextDecoration record;
  record.fill = kRed;
  record.start = 3;
  record.end = 8;
  record.pad_x = 1;
  std::vector<DecorationBox> boxes;
  // Scale 2 multiplies the padding and the vertical margin but not the glyph positions, which are
  // already in pixels; the origin {10, 100} is added as it is.
  paint_text_decorations(m.layout, {record}, 100, {10, 100}, 2, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(boxes[0].has_border);
  // The first line holds bytes 3 and 4 of the record: three clusters of 8 give 24, the origin adds
  // 10, and pad_x 1 at scale 2 takes off 2.
  EXPECT_EQ(boxes[0].x, 24 + 10 - 2);
  EXPECT_EQ(boxes[0].width, 16 + 4);
  EXPECT_EQ(boxes[0].y, 112 - 8 - 2);  // baseline − ascent − scale
  EXPECT_EQ(boxes[0].height, 8 + 2 + 4);
  EXPECT_EQ(boxes[0].corner_radius, 8);
  // This is the last byte of the whole record, end 8 less one, although this line's text stops at
  // byte 5.
  EXPECT_EQ(boxes[0].last_byte, 7u);
  EXPECT_EQ(boxes[1].x, 10 - 2);
  EXPECT_EQ(boxes[1].width, 24 + 4);
}

// Four records give two boxes: a clear fill without a border is dropped, the same fill with a
// border is kept, and ranges are cut at the text limit passed in, here 9.
TEST(TextDecorations, VisibilityBordersAndClipping) {
  LayoutMaker m;
  const uint32_t a = m.run(0, 0, 10, 8);
  m.line(0, 12, 16, {{a, 0, 10}});
  TextDecoration invisible;
  invisible.fill = kClear;
  invisible.end = 4;
  TextDecoration bordered = invisible;
  bordered.has_border = true;
  bordered.border_width = 1.5f;
  bordered.border_color = kBlue;
  TextDecoration clipped;
  clipped.fill = kRed;
  clipped.start = 6;
  clipped.end = 40;
  TextDecoration beyond = clipped;
  // Starts exactly at the limit, so nothing is left of it after clipping and it must add no box.
  beyond.start = 9;
  std::vector<DecorationBox> boxes;
  paint_text_decorations(m.layout, {invisible, bordered, clipped, beyond}, 9, {0, 0}, 1, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].has_border);
  EXPECT_EQ(boxes[0].border_width, 1.5f);
  EXPECT_EQ(boxes[0].fill, kClear);
  EXPECT_EQ(boxes[1].last_byte, 8u);  // the limit − 1
  // Bytes 6, 7 and 8 survive of the range 6 to 40, three clusters of 8 pixels.
  EXPECT_EQ(boxes[1].width, 3 * 8);
}

// The box height comes from the glyph run the range lies in, not from the tallest run on the line:
// with the baseline at 16, the small run gives a top of 7 and the large one -1.
TEST(TextDecorations, RangeInALargerFontTakesThatFontsExtent) {
  LayoutMaker m;
  const uint32_t small = m.run(0, 0, 4, 6, 10, 8, 2);
  const uint32_t large = m.run(0, 4, 4, 12, 20, 16, 4);
  m.line(0, 16, 22, {{small, 0, 4}, {large, 0, 4}});
  TextDecoration record;
  record.fill = kRed;
  record.start = 0;
  record.end = 3;
  std::vector<DecorationBox> boxes;
  paint_text_decorations(m.layout, {record}, 8, {0, 0}, 1, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].y, 16 - 8 - 1);
  record.start = 5;
  record.end = 7;
  // Emptied so that the count below covers the second call alone.
  boxes.clear();
  paint_text_decorations(m.layout, {record}, 8, {0, 0}, 1, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].y, 16 - 16 - 1);
  EXPECT_EQ(boxes[0].height, 16 + 4 + 2);
}

TEST(TextDecorations, PiecesOnOneLineJoinOnlyWhereTheyTouch) {
  for (const float gap : {0.5f, 2.0f}) {
    LayoutMaker m;
    const uint32_t a = m.run(0, 0, 3, 8);
    const uint32_t b = m.run(0, 3, 3, 8);
    m.line(0, 12, 16, {{a, 0, 3}, {b, 0, 3}});
    // Moves the second run away from the first after line() has placed them edge to edge at x 24.
    m.layout.lines[0].items[1].x += gap;
    TextDecoration record;
    record.fill = kRed;
    record.end = 6;
    record.pad_x = 1;
    std::vector<DecorationBox> boxes;
    paint_text_decorations(m.layout, {record}, 6, {0, 0}, 1, boxes);
    if (gap < 1) {
      ASSERT_EQ(boxes.size(), 1u) << gap;
      EXPECT_EQ(boxes[0].x, -1);
      // The joined box spans the gap too: 24 + 0.5 + 24, plus one pixel of padding on each side,
      // is 50.5.
      EXPECT_EQ(boxes[0].width, 48 + gap + 2);
    } else {
      // With a gap of 2 the padded boxes meet at x 25 and still stay apart, so touching is judged
      // on the pieces before padding.
      ASSERT_EQ(boxes.size(), 2u) << gap;
      EXPECT_EQ(boxes[1].x, 24 + gap - 1);
    }
  }
}

StyleRun background_run(uint32_t start, uint32_t end, Color c, float radius = 2) {
  StyleRun r;
  r.start = start;
  r.end = end;
  r.background = c;
  r.background_radius = radius;
  return r;
}

TEST(RunBackgrounds, TouchingGlyphRunsOfOneStyleRunJoin) {
  LayoutMaker m;
  const uint32_t a = m.run(1, 0, 3, 10);
  // Both glyph runs carry brush 1, which selects the first style run: a brush is the style run's
  // index plus one, and brush 0 means none.
  const uint32_t b = m.run(1, 3, 3, 10, 10, 8, 2, 0);  // a fallback font without cap height
  m.line(0, 20, 30, {{a, 0, 3}, {b, 0, 3}}, 5);
  std::vector<DecorationBox> boxes;
  paint_run_backgrounds_and_underlines(m.layout, {background_run(0, 6, kRed)}, {}, 1, {0, 0},
                                       boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].x, 5 - 2);
  EXPECT_EQ(boxes[0].width, 60 + 4);
  // The cap height of 7 comes from the first glyph run; the 0 of the second must not replace it.
  // 20 - 9.45 is 10.55, which rounds to 11.
  EXPECT_EQ(boxes[0].y, std::round(20 - 1.35f * 7));
  EXPECT_EQ(boxes[0].corner_radius, 4);
  EXPECT_FALSE(boxes[0].has_border);
  EXPECT_EQ(boxes[0].last_byte, 5u);
}

// A line break splits a background, a change of style run with the same colour does not, and a
// change of border does.
TEST(RunBackgrounds, LinesAndBorderSpansKeepBoxesApart) {
  LayoutMaker m;
  const uint32_t a = m.run(1, 0, 6, 10);
  m.line(0, 20, 30, {{a, 0, 3}});
  m.line(30, 50, 60, {{a, 3, 6}});
  std::vector<DecorationBox> boxes;
  paint_run_backgrounds_and_underlines(m.layout, {background_run(0, 6, kRed)}, {}, 2, {0, 0},
                                       boxes);
  EXPECT_EQ(boxes.size(), 2u);  // one per line

  LayoutMaker two;
  const uint32_t x = two.run(1, 0, 3, 10), y = two.run(2, 3, 3, 10);
  two.line(0, 20, 30, {{x, 0, 3}, {y, 0, 3}});
  const std::vector<StyleRun> runs{background_run(0, 3, kRed), background_run(3, 6, kRed)};
  boxes.clear();
  paint_run_backgrounds_and_underlines(two.layout, runs, {}, 1, {0, 0}, boxes);
  EXPECT_EQ(boxes.size(), 1u);  // same colour, touching: joined
  boxes.clear();
  // The last span covers both runs with a width of 0 and must draw nothing: the first box below
  // stays blue.
  const std::vector<BorderSpan> spans{{0, 3, kBlue, 1}, {3, 6, kRed, 1}, {0, 6, kRed, 0}};
  paint_run_backgrounds_and_underlines(two.layout, runs, spans, 1, {0, 0}, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].border_color, kBlue);
  EXPECT_EQ(boxes[1].border_color, kRed);
}

TEST(RunBackgrounds, UnderlineBarsBelowTheBaseline) {
  LayoutMaker m;
  // Three glyph runs on one line: two underlined ones of 20.6 pixels and a plain one after them,
  // so that neither underlined run ends the line.
  const uint32_t a = m.run(1, 0, 2, 10.3f), b = m.run(2, 2, 2, 10.3f), c = m.run(0, 4, 1, 5);
  m.line(0, 20, 30, {{a, 0, 2}, {b, 0, 2}, {c, 0, 1}}, 0.4f);
  StyleRun underlined;
  underlined.end = 2;
  underlined.underline = kBlue;
  StyleRun ends_line = underlined;
  ends_line.start = 2;
  ends_line.end = 4;
  StyleRun invisible = underlined;
  invisible.underline = kClear;
  invisible.background = kClear;
  std::vector<DecorationBox> boxes;
  paint_run_backgrounds_and_underlines(m.layout, {underlined, ends_line}, {}, 2, {0, 0.3f}, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  // The bar sits two scaled units under the baseline, and the origin is added before rounding:
  // 24.3 becomes 24.
  EXPECT_EQ(boxes[0].y, std::round(20.3f + 4));
  EXPECT_EQ(boxes[0].height, 2);
  EXPECT_EQ(boxes[0].x, 0);
  // Edges are snapped to whole pixels: the left one from 0.4 to 0, the right one from 21.0 to 21.
  EXPECT_EQ(boxes[0].width, std::round(0.4f + 20.6f));
  // The glyph run before the brush-0 run does not end the line: rounded.
  EXPECT_EQ(boxes[1].x + boxes[1].width, std::round(0.4f + 41.2f));
  boxes.clear();
  // The layout still has a glyph run of brush 2 while only one style run is passed; that run must
  // give no box.
  paint_run_backgrounds_and_underlines(m.layout, {invisible}, {}, 0.5f, {0, 0}, boxes);
  ASSERT_EQ(boxes.size(), 1u);  // a transparent background box, no bar
  EXPECT_EQ(boxes[0].fill, kClear);
  EXPECT_EQ(boxes[0].corner_radius, 2);

  LayoutMaker last;
  const uint32_t only = last.run(1, 0, 2, 10.3f);
  last.line(0, 20, 30, {{only, 0, 2}});
  boxes.clear();
  paint_run_backgrounds_and_underlines(last.layout, {underlined}, {}, 0.5f, {0, 0}, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  // Taking off 0.001 before rounding up keeps an edge such as 20.0005 at 20 instead of pushing it
  // to 21.
  EXPECT_EQ(boxes[0].width, 21);  // ceil(20.6 − 0.001): the run ends its line
  EXPECT_EQ(boxes[0].height, 1);  // max(scale, 1)
}

// A justified line's spaces are wider than shaped: a background or an
// underline over the line's words reaches the right margin, as its glyphs do.
TEST(RunBackgrounds, BoxesOnAJustifiedLineSpanItsFullWidth) {
  auto ts = text_system_new({}, "Inter", "Inter");
  const std::string text = "one two three four five six";
  TextLayoutRequest r;
  r.text = text;
  // Sixty percent of the unwrapped width makes the text break into two lines; the first is the one
  // that gets stretched.
  const float width = std::floor(cached_text_layout(*ts, r)->width * 0.6f);
  r.width = width;
  r.alignment = uint8_t(TextAlignment::Justified);
  const TextLayout justified = cached_text_layout(*ts, r);
  ASSERT_EQ(justified->lines.size(), 2u);
  const Line& first = justified->lines[0];
  // Without more than a pixel of stretch, boxes measured from the shaped advances would also pass
  // the one-pixel tolerance below.
  ASSERT_GT(first.justify_extra, 1);
  // The words of the first line, without the space it breaks after.
  const uint32_t words_end = first.text_end - 1;
  ASSERT_EQ(text[words_end], ' ');
  StyleRun marked;
  marked.start = 0;
  marked.end = words_end;
  marked.background = kRed;
  marked.underline = kBlue;
  const std::vector<StyleRun> runs{marked};
  r.runs = &runs;
  // Laid out again with the style run, since the painter finds a glyph run's style through the
  // brush stored in the layout.
  const TextLayout l = cached_text_layout(*ts, r);
  ASSERT_EQ(l->lines.size(), 2u);
  ASSERT_GT(l->lines[0].justify_extra, 1);
  std::vector<DecorationBox> boxes;
  paint_run_backgrounds_and_underlines(*l, runs, {}, 1, {0, 0}, boxes);
  // The background comes before the bar, so the bar is painted over it.
  ASSERT_EQ(boxes.size(), 2u);  // one background, one bar
  const DecorationBox& background = boxes[0];
  const DecorationBox& bar = boxes[1];
  EXPECT_EQ(background.fill, kRed);
  EXPECT_EQ(background.x, 0);
  EXPECT_NEAR(background.x + background.width, width, 1);
  EXPECT_EQ(bar.fill, kBlue);
  EXPECT_EQ(bar.x, 0);
  EXPECT_NEAR(bar.x + bar.width, width, 1);
}

}  // namespace
}  // namespace oskel
