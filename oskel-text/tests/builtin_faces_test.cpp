// The faces every window has without installed fonts: which face each weight
// gets, and how each draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "coverage_png.h"
#include "glyph_test_fonts.h"
#include "oskel-text/builtin_fonts.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/glyph_cache.h"
#include "oskel-text/prepared_runs.h"
#include "oskel-text/sfnt.h"

namespace oskel {
namespace {

TEST(BuiltinFaces, InterComesAsRegularMediumAndSemiBoldWithoutAxes) {
  const auto ts = text_system_new({}, "Inter", "Inter");
  const FontCollection& fc = ts->font_context.collection;
  const auto inter = fc.family_by_name("Inter");
  ASSERT_TRUE(inter);
  const auto faces = fc.family_faces(*inter);
  ASSERT_EQ(faces.size(), 3u);
  for (size_t i = 0; i < faces.size(); ++i) {
    const FontFace& face = *faces[i];
    EXPECT_EQ(face.weight_min, 400 + 100 * float(i)) << i;
    EXPECT_EQ(face.weight_max, face.weight_min) << i;
    EXPECT_FALSE(face.has_weight_axis) << i;
    EXPECT_FALSE(face.italic) << i;
    // Shared with the program's own bytes, not copied.
    EXPECT_EQ(face.blob()->bytes().data(), builtin_inter_faces()[i].data()) << i;
    EXPECT_EQ(face.blob()->id(), i + 1) << i;
    // TrueType outlines: the hinting warp applies to every built-in face.
    const ByteView file{face.blob()->bytes()};
    EXPECT_TRUE(sfnt_table(file, 0, font_tag("glyf"))) << i;
    EXPECT_FALSE(sfnt_table(file, 0, font_tag("fvar"))) << i;
    EXPECT_TRUE(ts->glyph_scaler.hint_metrics({face.blob(), 0, {}}).found) << i;
  }
  // Every weight lands on one of the three; heavier asks get SemiBold.
  const std::pair<float, float> asks[] = {{100, 400}, {400, 400}, {450, 500}, {500, 500},
                                          {550, 600}, {600, 600}, {650, 600}, {900, 600}};
  for (const auto& [asked, face_weight] : asks) {
    const auto match = query_font(*ts, {}, 0, asked);
    ASSERT_TRUE(match) << asked;
    EXPECT_EQ(match->face->weight_min, face_weight) << asked;
  }
}

TEST(BuiltinFaces, CallerFontsReplaceThem) {
  const auto fixture = test::fixture_blob("hint.ttf", 900);
  const auto ts = text_system_new({fixture->bytes()}, "Hint Fixture", "Hint Fixture");
  EXPECT_FALSE(ts->font_context.collection.family_by_name("Inter"));
}

// The text's advance in one face, as HarfBuzz shapes it (kerning included).
float shaped_width(const FontFace& face, std::string_view text, float px) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.hb_font(), buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  float units = 0;
  for (unsigned i = 0; i < count; ++i) units += float(positions[i].x_advance);
  hb_buffer_destroy(buffer);
  return units * px / face.metrics.units_per_em;
}

// Three lines of the same text at 400, 500 and 600, drawn through the whole
// glyph path: each line is set and drawn in its own face, so it is as wide as
// that face shapes it and carries more ink than the line above.
TEST(BuiltinFaces, EachWeightDrawsWithItsOwnFace) {
  const auto ts = text_system_new({}, "Inter", "Inter");
  const FontCollection& fc = ts->font_context.collection;
  const auto faces = fc.family_faces(*fc.family_by_name("Inter"));
  ASSERT_EQ(faces.size(), 3u);
  constexpr uint32_t kWidth = 240, kLine = 30;
  test::GreyImage image{kWidth, 3 * kLine, std::vector<uint8_t>(kWidth * 3 * kLine, 0)};
  std::array<float, 3> widths{};
  std::array<uint64_t, 3> ink{};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const FontFace& face = *faces[i];
    TextLayoutRequest request;
    request.text = "Hamburgefonstiv 0123";
    request.style.font_size = 20;
    request.style.weight = 400 + 100 * float(i);
    const TextLayout layout = cached_text_layout(*ts, request);
    for (const GlyphRun& run : layout->runs) {
      EXPECT_EQ(run.face, &face);
      EXPECT_TRUE(run.coords.empty());
    }
    widths[i] = layout->width;
    EXPECT_NEAR(widths[i], shaped_width(face, request.text, 20), 1e-2f);

    std::vector<GlyphQuad> quads;
    const int band = int(kLine * i);
    emit_layout_glyphs(*ts, *layout, {2, float(band) + 2}, false, quads, 1, -INFINITY, INFINITY);
    for (const GlyphQuad& q : quads)
      for (uint32_t y = 0; y < uint32_t(q.rect[3]); ++y)
        for (uint32_t x = 0; x < uint32_t(q.rect[2]); ++x) {
          const int ix = int(q.x) + int(x), iy = int(q.y) + int(y);
          if (ix < 0 || ix >= int(kWidth) || iy < band || iy >= band + int(kLine)) continue;
          const uint8_t c =
              ts->glyph_atlas.main
                  .pixels[(uint32_t(q.rect[1]) + y) * kAtlasSide + uint32_t(q.rect[0]) + x];
          uint8_t& d = image.bytes[size_t(iy) * kWidth + size_t(ix)];
          d = uint8_t(std::min(255, d + c));
          ink[i] += c;
        }
  }
  EXPECT_LT(widths[0], widths[1]);
  EXPECT_LT(widths[1], widths[2]);
  EXPECT_GT(ink[1], ink[0] * 21 / 20);
  EXPECT_GT(ink[2], ink[1] * 21 / 20);
  EXPECT_LE(test::golden_difference("inter-weights.png", image), 2);
}

}  // namespace
}  // namespace oskel
