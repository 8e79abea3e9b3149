// Prepared glyph runs: replay without rasterising, re-emission when the
// subpixel position or the atlas changes, the recent-use rule, visible line
// ranges, byte-offset tags, and line glyph tables.
#include <gtest/gtest.h>

#include <cmath>

#include "glyph_test_fonts.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"
#include "oskel-text/spare_prepared_run.h"
#include "oskel-text/text_caches_trim.h"

namespace oskel {
namespace {

class PreparedRunsTest : public testing::Test {
 protected:
  void SetUp() override { ts = text_system_new({}, "Inter", "Inter"); }

  TextLayout lay(std::string_view text, std::optional<float> width = std::nullopt) {
    TextLayoutRequest r;
    r.text = text;
    r.width = width;
    return cached_text_layout(*ts, r);
  }

  std::vector<GlyphQuad> draw(const TextLayout& layout, std::array<float, 2> origin,
                              float scale = 1, bool flag = false, float top = -INFINITY,
                              float bottom = INFINITY) {
    std::vector<GlyphQuad> quads;
    prepare_run_glyphs(*ts, layout, origin, flag, quads, scale, top, bottom);
    return quads;
  }

  std::unique_ptr<TextSystem> ts;
};

bool same_quads(const std::vector<GlyphQuad>& a, const std::vector<GlyphQuad>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].rect != b[i].rect || a[i].tag != b[i].tag)
      return false;
  return true;
}

TEST_F(PreparedRunsTest, ReplayDrawsTheSameQuadsWithoutNewPlacements) {
  TextLayout layout = lay("Prepared runs replay their glyphs");
  const auto first = draw(layout, {10, 20});
  ASSERT_GT(first.size(), 20u);
  const uint64_t allocations = ts->glyph_atlas.allocations;
  const size_t keys = ts->glyph_atlas.glyph_map.size();
  text_caches_trim(*ts, 0);
  const auto second = draw(layout, {10, 20});
  EXPECT_TRUE(same_quads(first, second));
  EXPECT_EQ(ts->glyph_atlas.allocations, allocations);
  EXPECT_EQ(ts->glyph_atlas.glyph_map.size(), keys);
  EXPECT_TRUE(ts->glyph_atlas.main.used_this_frame);
  // The uncached walk draws the very same quads.
  std::vector<GlyphQuad> uncached;
  emit_layout_glyphs(*ts, *layout, {10, 20}, false, uncached, 1, -INFINITY, INFINITY);
  EXPECT_TRUE(same_quads(first, uncached));
  // Moved by whole pixels: the same glyphs one pixel further.
  const auto moved = draw(layout, {11, 18});
  ASSERT_EQ(moved.size(), first.size());
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(moved[i].x, first[i].x + 1);
    EXPECT_EQ(moved[i].y, first[i].y - 2);
  }
  EXPECT_EQ(ts->glyph_atlas.allocations, allocations);
}

// A layout placed where no pixel is (an origin that is not a number, or far
// off every screen) draws nothing, and drawing it where it belongs afterwards
// is not disturbed by the attempt.
TEST_F(PreparedRunsTest, AnOriginWithoutAPixelDrawsNothing) {
  const auto expected = draw(lay("Nowhere to draw"), {10, 20});
  ts = text_system_new({}, "Inter", "Inter");  // nothing placed yet
  const TextLayout layout = lay("Nowhere to draw");
  for (std::array<float, 2> origin :
       {std::array<float, 2>{std::nanf(""), 20}, {10, -INFINITY}, {-3e20f, 20}}) {
    EXPECT_TRUE(draw(layout, origin).empty()) << origin[0] << ", " << origin[1];
    std::vector<GlyphQuad> uncached;
    emit_layout_glyphs(*ts, *layout, origin, false, uncached, 1, -INFINITY, INFINITY);
    EXPECT_TRUE(uncached.empty()) << origin[0] << ", " << origin[1];
  }
  EXPECT_TRUE(same_quads(draw(layout, {10, 20}), expected));
}

TEST_F(PreparedRunsTest, FractionalScrollReEmitsOnlyChangedPositions) {
  TextLayout layout = lay("Scrolling by a fraction");
  draw(layout, {10, 20});
  const size_t keys = ts->glyph_atlas.glyph_map.size();
  ts->paint_offset = {0, 0.25f};
  const auto moved = draw(layout, {10, 20});
  EXPECT_GT(ts->glyph_atlas.glyph_map.size(), keys);  // a new vertical phase
  std::vector<GlyphQuad> uncached;
  emit_layout_glyphs(*ts, *layout, {10, 20}, false, uncached, 1, -INFINITY, INFINITY);
  EXPECT_TRUE(same_quads(moved, uncached));
}

TEST_F(PreparedRunsTest, PageResetInvalidatesTheMemosBeforeTheFirstLine) {
  TextLayout layout = lay("Reset pages");
  const auto before = draw(layout, {4, 16});
  atlas_reset_page(ts->glyph_atlas, 0);
  const uint64_t allocations = ts->glyph_atlas.allocations;
  text_caches_trim(*ts, 0);
  const auto after = draw(layout, {4, 16});
  EXPECT_GT(ts->glyph_atlas.allocations, allocations);
  EXPECT_EQ(after.size(), before.size());
}

TEST_F(PreparedRunsTest, SecondScaleInOneFrameGoesUncachedAndKeepsTheEntry) {
  TextLayout layout = lay("Two scales");
  draw(layout, {0, 20}, 1);
  const auto big = draw(layout, {0, 20}, 2);
  ASSERT_EQ(ts->prepared_runs.entries.size(), 1u);
  EXPECT_EQ(ts->prepared_runs.entries.begin()->second.scale, 1.0f);
  EXPECT_FALSE(big.empty());
  // Two frames later the entry takes the new scale.
  text_caches_trim(*ts, 0);
  text_caches_trim(*ts, 0);
  draw(layout, {0, 20}, 2);
  EXPECT_EQ(ts->prepared_runs.entries.begin()->second.scale, 2.0f);
}

TEST_F(PreparedRunsTest, OnlyVisibleLinesArePreparedAndDrawn) {
  TextLayout layout = lay("one two three four five six seven", 40);
  ASSERT_GE(layout->lines.size(), 4u);
  const Line& third = layout->lines[2];
  const auto quads =
      draw(layout, {0, 0}, 1, false, third.metrics.top + 1, third.metrics.bottom - 1);
  const PreparedRun& run = ts->prepared_runs.entries.begin()->second;
  EXPECT_EQ(run.line_slots[0], kLineNotPrepared);
  EXPECT_NE(run.line_slots[2], kLineNotPrepared);
  EXPECT_EQ(run.line_slots[3], kLineNotPrepared);
  EXPECT_FALSE(quads.empty());
  EXPECT_TRUE(draw(layout, {0, 0}, 1, false, -10, layout->lines[0].metrics.top - 1).empty());
}

TEST_F(PreparedRunsTest, AnOversizedEntryStartsAgainFromItsVisibleLines) {
  std::string text;
  while (text.size() < 48'000) text += "abcdefg ";
  TextLayout layout = lay(text, 300);
  draw(layout, {0, 0});
  const PreparedRun& run = ts->prepared_runs.entries.begin()->second;
  ASSERT_GT(run.glyphs.size(), kPreparedGlyphLimit);
  // Next frame only the first line shows: the memos of every other line go.
  text_caches_trim(*ts, 0);
  const Line& first = layout->lines[0];
  draw(layout, {0, 0}, 1, false, -INFINITY, first.metrics.bottom - 1);
  EXPECT_EQ(run.glyphs.size(), run.line_slots[0].second - run.line_slots[0].first);
  EXPECT_EQ(run.line_slots[1], kLineNotPrepared);
}

TEST_F(PreparedRunsTest, UncachedWalkLeavesTheCacheAlone) {
  TextLayout layout = lay("a\nb\nc");
  std::vector<GlyphQuad> quads;
  emit_layout_glyphs(*ts, *layout, {0, 0}, false, quads, 1, -INFINITY, INFINITY);
  EXPECT_EQ(quads.size(), 3u);
  EXPECT_TRUE(ts->prepared_runs.entries.empty());
}

// Glyphs after an inline box (a pill) must carry their own byte offsets: the
// pairs count the box's width like the glyphs' pen positions do.
TEST_F(PreparedRunsTest, TagsAfterAnInlineBoxNameTheirOwnCluster) {
  RangedBuilder builder("abcd", 1.0f);
  builder.push_default(RangedBuilder::families({FamilyEntry::named("Inter")}));
  builder.push_default(RangedBuilder::value(RangedBuilder::Kind::Size, 13));
  builder.push_inline_box({1, 1, 40, 10, true});
  Layout built = builder.build(ts->layout_context, ts->font_context);
  break_all_lines(built, std::nullopt);
  align_layout(built, 0);
  TextLayout layout = make_rc<Layout>(std::move(built));
  for (bool cached : {true, false}) {
    std::vector<GlyphQuad> quads;
    if (cached)
      prepare_run_glyphs(*ts, layout, {0, 20}, true, quads, 1, -INFINITY, INFINITY);
    else
      emit_layout_glyphs(*ts, *layout, {0, 20}, true, quads, 1, -INFINITY, INFINITY);
    ASSERT_EQ(quads.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(quads[i].tag, i) << cached;
    EXPECT_GT(quads[1].x - quads[0].x, 40);
  }
}

TEST_F(PreparedRunsTest, LineGlyphTableDrawsOneLine) {
  test::TestFont inter(test::inter_blob(*ts));
  LineGlyphTable table;
  table.runs.push_back({{}, inter.at(13)});
  table.runs[0].font.baseline = 12;
  table.glyphs = {
      {inter.glyph('a'), 0, 0, 0}, {inter.glyph('b'), 8, 0, 0}, {inter.glyph('c'), 0, 16, 0}};
  table.lines = {{0, 0, 0}, {2, 0, 2}, {3, 0, 3}};
  std::vector<GlyphQuad> quads;
  emit_line_glyphs(*ts, table, 0, {5, 5}, quads);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].tag, 0u);
  emit_line_glyphs(*ts, table, 2, {5, 5}, quads);
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[2].tag, 2u);
  emit_line_glyphs(*ts, table, 1, {5, 5}, quads);  // no such line
  emit_line_glyphs(*ts, table, 3, {5, 5}, quads);  // the closing entry
  EXPECT_EQ(quads.size(), 3u);
}

// A layout re-broken in place takes its prepared glyphs with it; their
// buffers wait in the spare for the next new entry.
TEST_F(PreparedRunsTest, AReBrokenLayoutLeavesItsRunToTheSpare) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  {
    const TextLayout wide = lay(text, 200);
    draw(wide, {0, 20});
  }
  PreparedRunCache& cache = ts->prepared_runs;
  ASSERT_EQ(cache.entries.size(), 1u);
  ts->generation += 1;  // a later commit: only the cache holds the layout
  const TextLayout narrow = lay(text, 100);
  ASSERT_EQ(ts->layout_rebreaks, 1u);
  EXPECT_TRUE(cache.entries.empty());
  EXPECT_EQ(cache.estimated_bytes, 0u);
  ASSERT_TRUE(cache.spare);
  EXPECT_TRUE(cache.spare->glyphs.empty());
  EXPECT_GT(cache.spare->glyphs.capacity(), 0u);
  EXPECT_TRUE(cache.spare->layout.expired());
  // The new lines draw from scratch, into the spare's buffers.
  const std::vector<GlyphQuad> quads = draw(narrow, {0, 20});
  EXPECT_FALSE(quads.empty());
  EXPECT_FALSE(cache.spare);
  EXPECT_EQ(cache.entries.size(), 1u);
}

// The spare keeps the roomiest run offered, up to 2 MiB of glyph memos.
TEST_F(PreparedRunsTest, TheSpareKeepsTheRoomiestSmallRun) {
  PreparedRunCache cache;
  const size_t limit = kSpareGlyphBytes / sizeof(GlyphMemo);
  struct Offer {
    size_t glyphs;
    size_t kept;  // the spare's glyph room afterwards
  };
  for (const Offer o : {Offer{10, 10}, Offer{5, 10}, Offer{limit + 1, 10}, Offer{limit, limit}}) {
    PreparedRun run;
    run.glyphs.resize(o.glyphs);
    keep_spare_prepared_run(cache, std::move(run));
    ASSERT_TRUE(cache.spare);
    EXPECT_EQ(cache.spare->glyphs.capacity(), o.kept) << o.glyphs;
    EXPECT_TRUE(cache.spare->glyphs.empty());
  }
}

}  // namespace
}  // namespace oskel
