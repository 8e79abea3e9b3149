// emit_glyph with real fonts: subpixel quantisation, the glyph cache, blank
// glyphs, colour glyphs, bad font data, and what a glyph looks like.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include <hb-ot.h>
#include "coverage_png.h"

#include "glyph_test_fonts.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"

namespace oskel {
namespace {

using test::TestFont;

// Each test gets a text system of its own, so the atlas, the glyph map, the hint metrics and the
// colour images start empty and the counts checked below are exact totals. emit_glyph appends to
// quads, so a test that draws twice finds its second glyph at quads[1].
class GlyphEmitTest : public testing::Test {
 protected:
  void SetUp() override {
    ts = text_system_new({}, "Inter", "Inter");
    inter = std::make_unique<TestFont>(test::inter_blob(*ts));
  }
  std::unique_ptr<TextSystem> ts;
  std::unique_ptr<TestFont> inter;
  std::vector<GlyphQuad> quads;
};

TEST(SubpixelPosition, StepsPerPixelSize) {
  // Each case pairs a pixel size with the sub_x values it may give, in sixtieths of a pixel: three
  // positions at 14 px, five at 8 px, one at 40 px. Size 0 is accepted and takes the same five as
  // 8 px.
  const std::vector<std::pair<float, std::set<int>>> cases{
      {14, {0, 20, 40}}, {8, {0, 12, 24, 36, 48}}, {40, {0}}, {0, {0, 12, 24, 36, 48}}};
  for (const auto& [px, expected] : cases) {
    std::set<int> seen;
    // 400 pens spread over the pixel from 3 to just under 4 pass through every step. At 14 px, i =
    // 134 is the first to give 20, as 0.335 × 60 = 20.1.
    for (int i = 0; i < 400; ++i)
      seen.insert(quantize_glyph_position(px, 3 + i / 400.0f, 0, {0, 0})->sub_x);
    EXPECT_EQ(seen, expected) << px;
  }
}

TEST(SubpixelPosition, FloorsToTheStepBelowAndAddsThePaintOffset) {
  // 0.99 × 60 = 59.4 sixtieths, floored to the 14 px step of 20, gives 40. Rounding to the nearest
  // step would give 60 and move the glyph into pixel 11.
  auto at = *quantize_glyph_position(14, 10.99f, 7.4f, {0, 0});
  EXPECT_EQ(at.gx, 10);
  EXPECT_EQ(at.sub_x, 40);
  EXPECT_EQ(at.gy, 7);
  EXPECT_EQ(at.sub_y, 0);
  // At 40 px the pen has no steps of its own, so the remainders come from the paint offset alone:
  // 0.25 × 60 = 15 for sub_x, and 0.5 × 4 = 2 for sub_y, which counts quarters.
  at = *quantize_glyph_position(40, 10.0f, 7.0f, {0.25f, 0.5f});
  EXPECT_EQ(at.gx, 10);
  EXPECT_EQ(at.sub_x, 15);
  EXPECT_EQ(at.sub_y, 2);
  // The pen is floored before the offset is added. Summed first, 11.74 would floor to 40 instead
  // of 25.
  at = *quantize_glyph_position(14, 10.99f, 0, {0.75f, 0});  // 40 + 45 sixtieths carry
  EXPECT_EQ(at.gx, 11);
  EXPECT_EQ(at.sub_x, 25);
  // Negative pens floor too: -0.2 is pixel -1 plus 0.8, and 48 sixtieths floor to 40. Truncation
  // towards zero would give pixel 0.
  at = *quantize_glyph_position(14, -0.2f, -0.6f, {0, 0});
  EXPECT_EQ(at.gx, -1);
  EXPECT_EQ(at.sub_x, 40);
  EXPECT_EQ(at.gy, -1);
}

TEST(SubpixelPosition, OnlyPensWithinTheFarthestPixelArePlaced) {
  // The limit of 2^29 is inclusive, on the positive side of x and the negative side of y alike.
  const auto far = quantize_glyph_position(40, kFarthestPen, -kFarthestPen, {0, 0});
  ASSERT_TRUE(far);
  EXPECT_EQ(far->gx, int64_t(1) << 29);
  EXPECT_EQ(far->gy, -(int64_t(1) << 29));
  // The next float above 2^29 is 64 pixels further on, since a float keeps 24 significant bits. It
  // is refused in the pen and in the paint offset alike.
  const float beyond = std::nextafter(kFarthestPen, INFINITY);
  EXPECT_FALSE(quantize_glyph_position(40, beyond, 0, {0, 0}));
  EXPECT_FALSE(quantize_glyph_position(40, 0, -beyond, {0, 0}));
  EXPECT_FALSE(quantize_glyph_position(40, 0, 0, {beyond, 0}));
  EXPECT_FALSE(quantize_glyph_position(40, std::nanf(""), 0, {0, 0}));
}

TEST_F(GlyphEmitTest, LatinGlyphIsPlacedOnceAndThenDrawnFromTheCache) {
  const GlyphFont font = inter->at(13);
  const uint32_t o = inter->glyph('o');
  auto first = emit_glyph(*ts, font, {}, o, 1.0f, {10.3f, 20.0f}, 7, quads);
  ASSERT_EQ(first.status, GlyphStatus::drawn);
  const uint64_t allocations = ts->glyph_atlas.allocations;
  // The flag is cleared by hand so that the check below proves that a cache hit sets it as well,
  // not just a new placement.
  ts->glyph_atlas.main.used_this_frame = false;
  auto again = emit_glyph(*ts, font, {}, o, 1.0f, {10.3f, 20.0f}, 8, quads);
  EXPECT_EQ(again.status, GlyphStatus::drawn);
  EXPECT_EQ(again.placement, first.placement);
  EXPECT_EQ(ts->glyph_atlas.allocations, allocations);
  EXPECT_TRUE(ts->glyph_atlas.main.used_this_frame);
  ASSERT_EQ(quads.size(), 2u);
  // This is the quad made from the cache. Its tag is the 8 of the second call, not the 7 the glyph
  // was first drawn with.
  const GlyphQuad& q = quads[1];
  EXPECT_EQ(q.tag, 8u);
  EXPECT_TRUE(q.is_mask());
  // The quad sits on whole pixels; the 0.3 of the pen is in the rasterised coverage instead. The
  // placement's top is measured upwards from the baseline, so it is subtracted where y grows
  // downwards.
  EXPECT_EQ(q.x, float(10 + first.placement.left));
  EXPECT_EQ(q.y, float(20 - first.placement.top));
  EXPECT_EQ(q.rect[2], float(first.placement.width));
  // A different subpixel position is another glyph.
  emit_glyph(*ts, font, {}, o, 1.0f, {10.6f, 20.0f}, 0, quads);
  EXPECT_EQ(ts->glyph_atlas.allocations, allocations + 1);
}

// Hinting metrics are read once per font instance at the sizes that hint,
// the map is emptied by a miss once it holds 256, and each map hashes its
// keys under a key of its own.
TEST_F(GlyphEmitTest, HintMetricsAreKeptPerFontInstance) {
  // 12.5 px is not a whole size, so hinting does not apply and no metrics are kept. At 13 px the
  // two glyphs that follow share one entry.
  emit_glyph(*ts, inter->at(12.5f), {}, inter->glyph('o'), 1.0f, {0, 20}, 0, quads);
  EXPECT_TRUE(ts->hint_metrics.empty());
  emit_glyph(*ts, inter->at(13), {}, inter->glyph('o'), 1.0f, {0, 20}, 0, quads);
  emit_glyph(*ts, inter->at(13), {}, inter->glyph('x'), 1.0f, {0, 20}, 0, quads);
  ASSERT_EQ(ts->hint_metrics.size(), 1u);
  EXPECT_TRUE(ts->hint_metrics.begin()->second.found);

  ts->hint_metrics.clear();
  // Counting down from the largest 64-bit number gives distinct keys, so the map is filled exactly
  // to its limit.
  for (uint64_t i = 0; i < kHintMetricsLimit; ++i)
    ts->hint_metrics.emplace(FontInstanceKey{~i, 0, 0}, HintMetrics{});
  // 14 px is not among the keys, so this call misses, empties the full map and adds its own entry:
  // 1 is left, not 257.
  emit_glyph(*ts, inter->at(14), {}, inter->glyph('o'), 1.0f, {0, 20}, 0, quads);
  EXPECT_EQ(ts->hint_metrics.size(), 1u);

  const FontInstanceKey key{7, 1, 99};
  // Two hash objects are made here, so one key gives two values. A hash therefore means nothing
  // outside the map that made it.
  EXPECT_NE(FontInstanceKeyHash{}(key), FontInstanceKeyHash{}(key));
}

TEST_F(GlyphEmitTest, SpaceIsCachedBlank) {
  const GlyphFont font = inter->at(13);
  // The first pass fills the map and the second must answer from it. An entry without a value
  // stands for a glyph known to be blank, and no atlas room is taken for it.
  for (int i = 0; i < 2; ++i) {
    auto r = emit_glyph(*ts, font, {}, inter->glyph(' '), 1.0f, {5, 5}, 0, quads);
    EXPECT_EQ(r.status, GlyphStatus::blank);
  }
  EXPECT_TRUE(quads.empty());
  EXPECT_EQ(ts->glyph_atlas.glyph_map.size(), 1u);
  EXPECT_FALSE(ts->glyph_atlas.glyph_map.begin()->second.has_value());
  EXPECT_EQ(ts->glyph_atlas.allocations, 0u);
}

TEST_F(GlyphEmitTest, ResetPageRasterisesAgain) {
  const GlyphFont font = inter->at(13);
  auto r = emit_glyph(*ts, font, {}, inter->glyph('k'), 1.0f, {5, 5}, 0, quads);
  ASSERT_EQ(r.status, GlyphStatus::drawn);
  // The reset makes the glyph's cached place invalid but leaves the allocation counter running:
  // one before it and one after give 2.
  atlas_reset_page(ts->glyph_atlas, 0);
  emit_glyph(*ts, font, {}, inter->glyph('k'), 1.0f, {5, 5}, 0, quads);
  EXPECT_EQ(ts->glyph_atlas.allocations, 2u);
}

TEST_F(GlyphEmitTest, EmojiIsOneImageDrawnAtWholePixels) {
  auto blob = FontBlob::map_file(test::kEmojiFont, 900);
  ASSERT_TRUE(blob) << "fonts-noto-color-emoji";
  TestFont emoji(blob);
  const GlyphFont font = emoji.at(20);
  const uint32_t smile = emoji.glyph(0x1F600);
  ASSERT_NE(smile, 0u);
  // The pens differ in both fractions, yet one image serves both. The status no_mask says that
  // there is no coverage mask; the colour quad is still appended.
  auto a = emit_glyph(*ts, font, {}, smile, 1.0f, {10.3f, 30.2f}, 0, quads);
  auto b = emit_glyph(*ts, font, {}, smile, 1.0f, {40.7f, 30.6f}, 0, quads);
  EXPECT_EQ(a.status, GlyphStatus::no_mask);
  EXPECT_EQ(b.status, GlyphStatus::no_mask);
  ASSERT_EQ(quads.size(), 2u);
  // Image numbers in a quad are one above the index into images, so 1 names images[0].
  EXPECT_EQ(quads[0].image, 1u);
  EXPECT_EQ(quads[1].image, 1u);
  EXPECT_EQ(quads[0].x, std::round(quads[0].x));
  EXPECT_EQ(quads[1].y, std::round(quads[1].y));
  ASSERT_EQ(ts->color_glyphs.images.size(), 1u);
  const GlyphImage& image = *ts->color_glyphs.images[0];
  // 136 × 20 / 109 is 24.95, and the margin of 1 leaves the direction of rounding open.
  EXPECT_NEAR(image.width, 136 * 20 / 109.0, 1);  // the 109 px strike scaled to the size
  EXPECT_EQ(ts->color_glyphs.bytes, uint64_t(image.width) * image.height * 4);
  EXPECT_EQ(ts->glyph_atlas.allocations, 0u);
}

TEST_F(GlyphEmitTest, ColourLayersArePaintedWithTheFirstPalette) {
  TestFont colour(test::fixture_blob("colour-layers.ttf", 901));
  emit_glyph(*ts, colour.at(40), {}, colour.glyph('A'), 1.0f, {0, 40}, 0, quads);
  ASSERT_EQ(ts->color_glyphs.images.size(), 1u);
  const GlyphImage& image = *ts->color_glyphs.images[0];
  ASSERT_EQ(image.width, 32u);  // 800 units of 1000 at 40 px
  // The lambda does not check bounds, so both dimensions are asserted before its first use. Rows
  // run from the top, so y = 28 is near the bottom.
  auto px = [&](uint32_t x, uint32_t y) { return image.rgba.data() + (y * image.width + x) * 4; };
  ASSERT_EQ(image.height, 32u);
  const uint8_t* lower_left = px(4, 28);
  EXPECT_EQ(lower_left[0], 255);  // the red layer alone
  EXPECT_EQ(lower_left[2], 0);
  EXPECT_EQ(lower_left[3], 255);
  const uint8_t* upper_right = px(28, 4);
  EXPECT_EQ(upper_right[2], 255);  // blue drawn over red
  EXPECT_EQ(upper_right[0], 0);
}

TEST_F(GlyphEmitTest, DataThatIsNoFontIsSkippedEveryTime) {
  auto junk = std::make_shared<const FontBlob>(std::vector<uint8_t>(64, 0x41), 902);
  GlyphFont font = inter->at(13);
  font.data = junk;
  font.blob_id = junk->id();
  // Unlike a blank glyph, a failure leaves no entry in the glyph map, and the second pass has to
  // fail in the same way.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(emit_glyph(*ts, font, {}, 3, 1.0f, {0, 0}, 0, quads).status, GlyphStatus::no_mask);
  EXPECT_TRUE(ts->glyph_atlas.glyph_map.empty());
  font.data = inter->blob;
  font.font_index = 1;  // a single font has only face 0
  EXPECT_EQ(emit_glyph(*ts, font, {}, 3, 1.0f, {0, 0}, 0, quads).status, GlyphStatus::no_mask);
}

// A pen that is not a number, infinite or far beyond any screen has no
// pixel to round to: the glyph is skipped, and nothing about it is kept.
TEST_F(GlyphEmitTest, PenWithoutAPixelDrawsNothing) {
  const GlyphFont font = inter->at(13);
  const uint32_t o = inter->glyph('o');
  const float nan = std::nanf(""), inf = INFINITY;
  // Each case is a pen and a paint offset with one bad component between them. The last three have
  // a good pen and a bad offset.
  const std::vector<std::pair<std::array<float, 2>, std::array<float, 2>>> cases{
      {{nan, 5}, {0, 0}},  {{5, nan}, {0, 0}},   {{inf, 5}, {0, 0}},
      {{5, -inf}, {0, 0}}, {{1e30f, 5}, {0, 0}}, {{5, -1e30f}, {0, 0}},
      {{5, 5}, {nan, 0}},  {{5, 5}, {0, inf}},   {{5, 5}, {-1e30f, 0}}};
  for (const auto& [pen, offset] : cases) {
    // emit_glyph takes the offset from the text system and not as an argument, so it has to be set
    // before the call.
    ts->paint_offset = offset;
    const auto r = emit_glyph(*ts, font, {}, o, 1.0f, pen, 0, quads);
    EXPECT_EQ(r.status, GlyphStatus::no_mask) << pen[0] << ", " << pen[1] << " + " << offset[0];
    EXPECT_EQ(r.sub_x, 0);
    EXPECT_EQ(r.sub_y, 0);
  }
  EXPECT_TRUE(quads.empty());
  EXPECT_TRUE(ts->glyph_atlas.glyph_map.empty());
  EXPECT_EQ(ts->glyph_atlas.allocations, 0u);
  // The last case left -1e30 in the offset, which would refuse the good pen below as well.
  ts->paint_offset = {0, 0};
  EXPECT_EQ(emit_glyph(*ts, font, {}, o, 1.0f, {5, 5}, 0, quads).status, GlyphStatus::drawn);
}

// Fonts from the user's folders are untrusted: cut and damaged copies must
// give a status, never a read outside the bytes.
TEST_F(GlyphEmitTest, TruncatedAndDamagedFontsNeverCrash) {
  TestFont colour(test::fixture_blob("colour-layers.ttf", 904));
  // The fixed seed makes the same cuts and damage in each run, so a failure can be repeated.
  std::mt19937 random(5);
  uint64_t id = 1000;
  for (const TestFont* source : {inter.get(), &colour}) {
    const auto bytes = source->blob->bytes();
    // Glyph numbers are looked up in the whole font, since a damaged copy may have lost its
    // character map. 70000 lies beyond the format's 16-bit glyph numbers.
    const uint32_t glyphs[] = {source->glyph('o'), source->glyph('X'), source->glyph('A'), 1,
                               70000};
    for (int i = 0; i < 60; ++i) {
      // Cut copies, and cut copies with damaged bytes (the directory included).
      std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + random() % bytes.size());
      // Odd rounds are damaged as well as cut. The cut length may be 0, which would make the
      // modulo below divide by zero. The 40 writes fall in the first 400 bytes, where the table
      // directory lies: with 20 tables it ends at 12 + 16 × 20 = 332.
      if (i % 2 && !copy.empty())
        for (int k = 0; k < 40; ++k)
          copy[random() % std::min<size_t>(copy.size(), 400)] = uint8_t(random());
      auto blob = std::make_shared<const FontBlob>(std::move(copy), id++);
      GlyphFont font = source->at(12);
      font.data = blob;
      font.blob_id = blob->id();
      // The status is not checked, since a cut copy may still hold what a glyph needs; the test is
      // that each call returns.
      for (uint32_t g : glyphs) emit_glyph(*ts, font, {}, g, 1.0f, {1, 20}, 0, quads);
    }
  }
}

// What 13 px Inter looks like through the whole pipeline (hinted, flattened).
TEST_F(GlyphEmitTest, ParagraphCoverageMatchesTheGolden) {
  TextLayoutRequest request;
  request.text = "Glyphs: Kiv 0123 & ajo";
  TextLayout layout = cached_text_layout(*ts, request);
  emit_layout_glyphs(*ts, *layout, {2.0f, 2.0f}, false, quads, 1.0f, -INFINITY, INFINITY);
  test::GreyImage image{180, 22, std::vector<uint8_t>(180 * 22, 0)};
  for (const GlyphQuad& q : quads) {
    for (uint32_t y = 0; y < uint32_t(q.rect[3]); ++y)
      for (uint32_t x = 0; x < uint32_t(q.rect[2]); ++x) {
        // Signed numbers let pixels left of or above the image be skipped before an index is
        // formed from them.
        const int ix = int(q.x) + int(x), iy = int(q.y) + int(y);
        if (ix < 0 || iy < 0 || ix >= 180 || iy >= 22) continue;
        const uint8_t c =
            ts->glyph_atlas.main
                .pixels[(uint32_t(q.rect[1]) + y) * kAtlasSide + uint32_t(q.rect[0]) + x];
        uint8_t& d = image.bytes[iy * 180 + ix];
        // Coverage is added and capped, so neighbours that share a pixel both count: 200 + 100
        // gives 255, where a plain byte would wrap to 44.
        d = uint8_t(std::min(255, d + c));
      }
  }
  EXPECT_LE(test::golden_difference("inter-13px-paragraph.png", image), 2);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// Coverage of one glyph, drawn alone from the atlas.
uint32_t coverage_sum(const TextSystem& ts, const GlyphQuad& q) {
  uint32_t sum = 0;
  // The rect holds atlas x, atlas y, width and height. On later pages its y counts on from
  // kAtlasSide, so this index holds just for glyphs on the main page.
  for (uint32_t y = 0; y < uint32_t(q.rect[3]); ++y)
    for (uint32_t x = 0; x < uint32_t(q.rect[2]); ++x)
      sum += ts.glyph_atlas.main
                 .pixels[(uint32_t(q.rect[1]) + y) * kAtlasSide + uint32_t(q.rect[0]) + x];
  return sum;
}

TEST_F(GlyphEmitTest, VariationCoordinatesAndCffOutlinesAreDrawn) {
  const TestFont variable(FontBlob::map_file(test::kVariableInter, 904));
  const GlyphFont regular = variable.at(24);
  GlyphFont bold = regular;
  // wght at its maximum: normalised +1.0 in F2Dot14.
  unsigned axes = hb_ot_var_get_axis_count(variable.face);
  ASSERT_GE(axes, 1u);
  std::vector<int16_t> coords(axes, 0);
  hb_ot_var_axis_info_t info[8];
  // The count goes in as the room in info and comes back as the number of axes written, so the
  // loop stays within both info and coords.
  unsigned count = 8;
  hb_ot_var_get_axis_infos(variable.face, 0, &count, info);
  for (unsigned i = 0; i < count; ++i)
    if (info[i].tag == HB_TAG('w', 'g', 'h', 't')) coords[i] = 16384;
  // The coordinates go to emit_glyph beside the font, which itself carries their hash, so the two
  // have to be set together.
  bold.variation_hash = variation_hash(coords);
  EXPECT_NE(bold.variation_hash, 0u);
  emit_glyph(*ts, regular, {}, variable.glyph('l'), 1, {5, 30}, 0, quads);
  emit_glyph(*ts, bold, coords, variable.glyph('l'), 1, {5, 30}, 0, quads);
  ASSERT_EQ(quads.size(), 2u);
  // The letter is little more than a stem, so its coverage grows with the stem's width.
  EXPECT_GT(coverage_sum(*ts, quads[1]), coverage_sum(*ts, quads[0]) * 3 / 2);

  TestFont cff(test::fixture_blob("hint-cff.otf", 903));
  auto r = emit_glyph(*ts, cff.at(12), {}, cff.glyph('X'), 1, {5, 30}, 0, quads);
  EXPECT_EQ(r.status, GlyphStatus::drawn);
  // 700 × 12 / 1000 is 8.4, and the partly covered row above the eighth counts, which makes 9.
  EXPECT_EQ(r.placement.top, 9);  // 700 units of 1000 at 12 px, not warped
}

// Hinted and not, slanted, and emboldened by stem darkening at two levels.
TEST_F(GlyphEmitTest, OutlineStepsMatchTheGolden) {
  struct Row {
    float px;
    uint8_t slant;
    bool darkening;
    uint8_t level;
  };
  // The first row is hinted. The second loses hinting through its fractional size and the third
  // through its slant; the last two are darkened at 12 px.
  const Row rows[] = {{12, 0, false, 0},
                      {12.5f, 0, false, 0},
                      {12, 12, false, 0},
                      {12, 0, true, 0},
                      {12, 0, true, 4}};
  const std::string text = "Hamburgefonstiv";
  test::GreyImage image{200, 5 * 18, std::vector<uint8_t>(200 * 5 * 18, 0)};
  for (int row = 0; row < 5; ++row) {
    // Both settings belong to the text system, so they must be in place before the row's glyphs
    // are emitted.
    ts->stem_darkening = rows[row].darkening;
    ts->luminance_levels = {rows[row].level};
    // Left in place, the quads of earlier rows would be added to the image again and darken it.
    quads.clear();
    float pen = 3;
    const float upem = float(hb_face_get_upem(inter->face));
    for (char c : text) {
      const uint32_t glyph = inter->glyph(uint32_t(c));
      emit_glyph(*ts, inter->at(rows[row].px, rows[row].slant), {}, glyph, 1,
                 {pen, 14.0f + 18 * row}, 0, quads);
      // The font's scale is its units per em, so advances are in font units: half an em at 12 px
      // moves the pen by 6 px. The pen is not rounded, so glyphs fall on different subpixel
      // positions.
      pen += float(hb_font_get_glyph_h_advance(inter->font, glyph)) * rows[row].px / upem;
    }
    for (const GlyphQuad& q : quads)
      for (uint32_t y = 0; y < uint32_t(q.rect[3]); ++y)
        for (uint32_t x = 0; x < uint32_t(q.rect[2]); ++x) {
          const int ix = int(q.x) + int(x), iy = int(q.y) + int(y);
          if (ix < 0 || iy < 0 || ix >= 200 || iy >= int(image.height)) continue;
          const uint8_t c =
              ts->glyph_atlas.main
                  .pixels[(uint32_t(q.rect[1]) + y) * kAtlasSide + uint32_t(q.rect[0]) + x];
          uint8_t& d = image.bytes[iy * 200 + ix];
          d = uint8_t(std::min(255, d + c));
        }
  }
  EXPECT_LE(test::golden_difference("inter-outline-steps.png", image), 2);
}

}  // namespace
}  // namespace oskel
