// Pill backgrounds and their icons: hand-built lines for the geometry rules,
// a real layout for the room the layout leaves, and a frame drawn on the
// software driver.

#include <gtest/gtest.h>

#include <cmath>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/pill_paint.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/styled_layout.h"
#include "oskel/constructors.h"
#include "oskel/icon_set.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

// A line of glyph pieces (byte range, x, advance) and pill boxes (id, x,
// width), in visual order.
struct Piece {
  bool box = false;
  uint32_t start = 0, end = 0;  // glyphs
  uint64_t id = 0;              // box: 2i start, 2i + 1 end
  float x = 0, w = 0;
};

void add_line(Layout& l, std::vector<Piece> pieces, float baseline) {
  Line line;
  line.text_start = 0xffffffff;
  float right = 0;
  for (const Piece& p : pieces) {
    LineItem item;
    item.x = p.x;
    item.advance = p.w;
    if (p.box) {
      item.is_box = true;
      item.index = static_cast<uint32_t>(l.boxes.size());
      l.boxes.push_back({p.id | kPillBoxBit, 0, p.w, 0, true});
    } else {
      GlyphRun run;
      run.ascent = 10;
      run.descent = -3;
      run.text_start = p.start;
      run.text_end = p.end;
      run.clusters.push_back({p.start, p.end, p.w, 0, 0});
      item.index = static_cast<uint32_t>(l.runs.size());
      item.cluster_end = 1;
      l.runs.push_back(std::move(run));
      line.text_start = std::min(line.text_start, p.start);
    }
    right = std::max(right, p.x + p.w);
    line.items.push_back(item);
  }
  line.metrics.advance = right;
  line.metrics.baseline = baseline;
  l.lines.push_back(std::move(line));
}

PillPaint pill(uint32_t start, uint32_t end, const Icon* icon = nullptr) {
  PillPaint p;
  p.start = start;
  p.end = end;
  p.icon = icon;
  p.own_fill = true;
  p.fill = {0, 0, 1, 0.25f};
  p.icon_color = {1, 0, 0, 1};
  p.icon_flag = 7;
  return p;
}

TEST(PillPaint, IconAfterTheGlyphsSitsAtTheRightEnd) {
  const Icon* icon = &builtin_icons()[0];
  Layout l;
  // "@ana" then its start box (holding the icon room), then its end box.
  add_line(l, {{false, 0, 4, 0, 0, 40}, {true, 0, 0, 0, 40, 20}, {true, 0, 0, 1, 60, 6}}, 20);
  std::vector<DecorationBox> boxes;
  std::vector<InlineIcon> icons;
  const PillPaint spans[] = {pill(0, 4, icon)};
  paint_span_pills(l, spans, {100, 50}, kWhite, boxes, 14, 1, icons);
  ASSERT_EQ(boxes.size(), 1u);
  // The start box follows the glyphs, so the icon goes right: the pill runs
  // from pad_x before the glyphs to the start box's far edge less the inset
  // (the end box does not touch the glyphs).
  EXPECT_EQ(boxes[0].x, std::round(100 - 5.04f));
  EXPECT_EQ(boxes[0].width, std::round(60 - 1.68f + 5.04f));
  EXPECT_EQ(boxes[0].y, std::round(70 - 10 - 1.0f));
  EXPECT_EQ(boxes[0].height, std::round(70 + 3 + 1.0f) - boxes[0].y);
  EXPECT_EQ(boxes[0].corner_radius, 5);
  EXPECT_EQ(boxes[0].fill, (Color{0, 0, 1, 0.25f}));
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].icon, icon);
  EXPECT_EQ(icons[0].size, 13u);
  EXPECT_EQ(icons[0].x, std::round(boxes[0].x + boxes[0].width - 5.04f - 13));
  EXPECT_EQ(icons[0].y, std::round((2 * boxes[0].y + boxes[0].height - 13) / 2));
  EXPECT_EQ(icons[0].flag, 7u);
  EXPECT_EQ(icons[0].color, (Color{1, 0, 0, 1}));
}

TEST(PillPaint, MarginsFollowTheFontSizeWithLowerLimits) {
  struct Case {
    float font_size, scale, inset, pad_x;
  };
  for (const Case c : {Case{14, 1, 1.68f, 5.04f}, Case{6, 1, 1.5f, 3}, Case{14, 10, 16.8f, 50.4f},
                       Case{6, 10, 15, 30}}) {
    SCOPED_TRACE(c.font_size * 100 + c.scale);
    // A start box with no glyphs of its span on the line, the icon on the left.
    Layout l;
    add_line(l, {{true, 0, 0, 0, 0, 500}, {true, 0, 0, 1, 500, 100}}, 200);
    std::vector<DecorationBox> boxes;
    std::vector<InlineIcon> icons;
    const PillPaint spans[] = {pill(0, 4, &builtin_icons()[0])};
    paint_span_pills(l, spans, {0, 0}, kWhite, boxes, c.font_size, c.scale, icons);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, std::round(c.inset));
    EXPECT_EQ(boxes[0].width, std::round(600 - c.inset - c.inset));
    // No glyphs: the font's default ascent and descent.
    EXPECT_EQ(boxes[0].y, std::round(200 - 0.95f * c.font_size * c.scale - c.scale));
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].x, std::round(boxes[0].x + c.pad_x));
    EXPECT_EQ(icons[0].size, uint32_t(std::round(std::round(0.95f * c.font_size) * c.scale)));
  }
}

TEST(PillPaint, ASpanWrappedOverTwoLinesGivesTwoBoxes) {
  Layout l;
  // Line 0: "ab", the start box, "cd" (the span's first glyphs); line 1:
  // "ef" (the span's last glyphs), its end box, "gh".
  add_line(l, {{false, 0, 2, 0, 0, 20}, {true, 0, 0, 0, 20, 10}, {false, 2, 4, 0, 30, 20}}, 20);
  add_line(l, {{false, 4, 6, 0, 0, 20}, {true, 0, 0, 1, 20, 8}, {false, 6, 8, 0, 28, 20}}, 40);
  std::vector<DecorationBox> boxes;
  std::vector<InlineIcon> icons;
  const PillPaint spans[] = {pill(2, 6, &builtin_icons()[0])};
  paint_span_pills(l, spans, {0, 0}, kWhite, boxes, 14, 1, icons);
  ASSERT_EQ(boxes.size(), 2u);
  // The first ends at the first line's content end, the second starts at
  // the second line's start x and ends at the touching end box.
  EXPECT_EQ(boxes[0].x, std::round(std::max(30 - (10 - 1.68f), 20 + 1.68f)));
  EXPECT_EQ(boxes[0].x + boxes[0].width, 50);
  EXPECT_EQ(boxes[1].x, 0);
  EXPECT_EQ(boxes[1].width, std::round(28 - 1.68f));
  // Only the line with the start box carries the icon.
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].x, std::round(boxes[0].x + 5.04f));
}

TEST(PillPaint, NothingForEmptyInputsOrEmptySpans) {
  Layout l;
  std::vector<DecorationBox> boxes;
  std::vector<InlineIcon> icons;
  const PillPaint spans[] = {pill(2, 2)};
  paint_span_pills(l, spans, {0, 0}, kWhite, boxes, 14, 1, icons);
  add_line(l, {{true, 0, 0, 0, 0, 10}, {true, 0, 0, 1, 10, 10}}, 20);
  paint_span_pills(l, {}, {0, 0}, kWhite, boxes, 14, 1, icons);
  paint_span_pills(l, spans, {0, 0}, kWhite, boxes, 14, 1, icons);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(icons.empty());
}

TEST(PillPaint, HandlesNameOnlyBuiltInIcons) {
  const std::span<const Icon> set = builtin_icons();
  ASSERT_GT(set.size(), 2u);
  EXPECT_EQ(pill_icon(reinterpret_cast<uintptr_t>(&set[2])), &set[2]);
  EXPECT_EQ(pill_icon(0), nullptr);
  EXPECT_EQ(pill_icon(103), nullptr);
  EXPECT_EQ(pill_icon(reinterpret_cast<uintptr_t>(&set[2]) + 1), nullptr);
  EXPECT_EQ(pill_icon(reinterpret_cast<uintptr_t>(set.data() + set.size())), nullptr);

  // The look's four values are the pill's own fill; without them a light
  // wash of its text colour.
  std::vector<PillSpan> pills(2);
  pills[0].measure[3] = 0;
  pills[1].measure[0] = 1;
  pills[1].measure[3] = 0.5f;
  pills[1].has_color = true;
  pills[1].color = Color{0, 1, 0, 1};
  const std::vector<PillPaint> p = pill_paints(pills, Color{1, 1, 1, 1}, Color{0, 0, 1, 1});
  EXPECT_EQ(p[0].fill, (Color{0, 0, 1, 0.16f}));
  EXPECT_EQ(p[0].icon_color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(p[1].fill, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(p[1].icon_color, (Color{0, 1, 0, 1}));
}

TEST(PillPaint, SortedKeyOffsetNeverMatchesTheLastEntry) {
  const KeyOffset list[] = {{1, 5.0f, 0}, {3, 7.0f, 0}};
  EXPECT_EQ(sorted_key_offset(list, 1), 5.0f);
  EXPECT_EQ(sorted_key_offset(list, 2), std::nullopt);
  EXPECT_EQ(sorted_key_offset(list, 3), std::nullopt);
  EXPECT_EQ(sorted_key_offset(list, 0), std::nullopt);
  EXPECT_EQ(sorted_key_offset({}, 1), std::nullopt);
}

TEST(PillPaint, RealLayoutLeavesRoomForThePillAndItsIcon) {
  auto ts = text_system_new({}, "Inter", "Inter");
  std::string text = "say @ana now";
  std::vector<PillSpan> spans(1);
  spans[0].start = 4;
  spans[0].end = 8;
  spans[0].handle = reinterpret_cast<uintptr_t>(find_icon("lucide-check"));
  ASSERT_NE(spans[0].handle, 0u);
  TextLayoutRequest r;
  r.text = text;
  r.pills = &spans;
  r.style.font_size = 14;
  const TextLayout layout = cached_text_layout(*ts, r);
  std::vector<DecorationBox> boxes;
  std::vector<InlineIcon> icons;
  const std::vector<PillPaint> pills = pill_paints(spans, kWhite, std::nullopt);
  paint_span_pills(*layout, pills, {0, 0}, kWhite, boxes, 14, 1, icons);
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(icons.size(), 1u);
  // Where the glyphs of a byte range lie on the line.
  const auto glyphs = [&](uint32_t start, uint32_t end) {
    std::pair<float, float> x{1e9f, -1e9f};
    for (const LineItem& item : layout->lines[0].items) {
      if (item.is_box) continue;
      const GlyphRun& run = layout->runs[item.index];
      uint32_t lo = UINT32_MAX, hi = 0;
      for (uint32_t c = item.cluster_start; c < item.cluster_end; ++c) {
        lo = std::min(lo, run.clusters[c].start);
        hi = std::max(hi, run.clusters[c].end);
      }
      if (lo >= end || hi <= start) continue;
      x = {std::min(x.first, item.x), std::max(x.second, item.x + item.advance)};
    }
    return x;
  };
  ASSERT_EQ(layout->lines.size(), 1u);
  const auto say = glyphs(0, 3), ana = glyphs(4, 8), now = glyphs(9, 12);
  // The pill covers "@ana" and its icon, and stays clear of "say" and "now".
  const float left = boxes[0].x, right = boxes[0].x + boxes[0].width;
  EXPECT_GE(left, say.second);
  EXPECT_LE(right, now.first);
  EXPECT_LT(left, ana.first);
  EXPECT_GT(right, ana.second);
  EXPECT_GE(icons[0].x, left);
  // The icon sits in the room before the text, not on it.
  EXPECT_LE(icons[0].x + icons[0].size, ana.first + 0.5f);
}

TEST(PillPaint, DrawnUnderTheTextWithItsIcon) {
  const Icon* check = find_icon("lucide-check");
  ASSERT_NE(check, nullptr);
  CommitFixture f(200, 60, 1);
  f.window.frame.view = [check](Cx&) {
    Element t = text_element("say @ana now").key("t").font_size(14).color(Color{0, 0, 0, 1});
    PillSpan p;
    p.start = 4;
    p.end = 8;
    p.handle = reinterpret_cast<uintptr_t>(check);
    p.has_color = true;
    p.color = Color{0.1f, 0.3f, 0.9f, 1};
    element_text_make_mut(t.text).pills.push_back(p);
    return Element().key("root").fill().background(kWhite).padding(16).child(std::move(t));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  test::GpuWindow gpu(200, 60);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("pill_render.png", image);
  // Somewhere in the pill, off the glyphs, the page takes the pill's blue wash.
  int tinted = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* px = &image.bytes[(y * image.width + x) * 4];
      tinted += px[2] > 240 && px[2] - px[0] > 8;
    }
  }
  EXPECT_GT(tinted, 200);
}

}  // namespace
}  // namespace oskel
