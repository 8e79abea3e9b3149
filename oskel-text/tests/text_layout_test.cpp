// Layouts of real text in real fonts: the built-in Inter, Debian's Noto and
// DejaVu families as fallbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "oskel-text/cached_layout.h"
#include "oskel-text/styled_layout.h"
#include "oskel-text/text_layout_time.h"
#include "oskel-text/text_measure.h"
#include "oskel-text/text_pieces.h"
#include "oskel-text/text_transform.h"
#include "oskel-text/unicode_scan.h"

namespace oskel {
namespace {

class TextLayoutTest : public testing::Test {
 protected:
  void SetUp() override { ts = text_system_new({}, "Inter", "ui-monospace, DejaVu Sans Mono"); }

  TextLayout lay(std::string_view text, std::optional<float> width = std::nullopt,
                 TextStyle style = TextStyle{}, uint8_t alignment = 0) {
    TextLayoutRequest r;
    r.text = text;
    r.style = style;
    r.width = width;
    r.alignment = alignment;
    return cached_text_layout(*ts, r);
  }

  std::string family_of(const GlyphRun& run) { return run.face ? run.face->family_name : ""; }

  std::vector<std::string> line_texts(const Layout& l, std::string_view text) {
    std::vector<std::string> out;
    for (const Line& line : l.lines)
      out.emplace_back(text.substr(line.text_start, line.text_end - line.text_start));
    return out;
  }

  std::unique_ptr<TextSystem> ts;
};

TEST_F(TextLayoutTest, InterIsBuiltInAndHasNoEastAsianRole) {
  FontCollection& fc = ts->font_context.collection;
  auto inter = fc.family_by_name("Inter");
  ASSERT_TRUE(inter);
  const auto* hani = fc.fallback_families(font_tag("Hani"));
  if (hani) {
    EXPECT_EQ(std::count(hani->begin(), hani->end(), *inter), 0);
  }
  TextLayout l = lay("Hello, world");
  ASSERT_EQ(l->lines.size(), 1u);
  ASSERT_EQ(l->runs.size(), 1u);
  EXPECT_EQ(family_of(l->runs[0]), "Inter");
  EXPECT_EQ(l->runs[0].clusters.size(), 12u);
  EXPECT_GT(l->width, 50);
  EXPECT_FLOAT_EQ(l->height, 16.25f);  // 1.25 × 13
  // Heavier text is wider: it is set in the heaviest built-in face.
  TextStyle bold;
  bold.weight = 700;
  EXPECT_GT(lay("Hello, world", std::nullopt, bold)->width, l->width);
}

TEST_F(TextLayoutTest, ScriptsFallBackToInstalledFamilies) {
  struct Case {
    const char* text;
    const char* family_part;
  } cases[] = {
      {"日本語", "Noto Sans CJK"},
      {"한국어", "Noto Sans CJK KR"},
      // Hebrew and Arabic: DejaVu Sans is among the symbol families every
      // stack carries, and it covers both scripts.
      {"שלום", "DejaVu Sans"},
      {"مرحبا", "DejaVu Sans"},
      {"\u2764\uFE0F", "Noto Color Emoji"},
  };
  for (const Case& c : cases) {
    TextLayout l = lay(c.text);
    ASSERT_FALSE(l->runs.empty()) << c.text;
    EXPECT_NE(family_of(l->runs[0]).find(c.family_part), std::string::npos)
        << c.text << " set in " << family_of(l->runs[0]);
    for (const GlyphRun& run : l->runs)
      for (const Glyph& g : run.glyphs) EXPECT_NE(g.id, 0u) << c.text;
  }
  // The first Hebrew and Arabic texts registered those scripts' fallbacks.
  EXPECT_EQ(ts->registered_scripts & 3, 3u);
  const auto* hebrew = ts->font_context.collection.fallback_families(font_tag("Hebr"));
  ASSERT_TRUE(hebrew);
  EXPECT_EQ(ts->font_context.collection.family_name(hebrew->front()), "Noto Sans Hebrew");
  // A family list without the symbol families reaches them for Hebrew.
  set_default_families(*ts, "Inter", "Inter");
  ts->symbol_families.clear();
  TextLayout l = lay("שלום");
  EXPECT_EQ(family_of(l->runs[0]), "Noto Sans Hebrew");
}

// The space after an emoji is set in the text's own font: the emoji font's
// space is as wide as an emoji and left a gap before the next word.
TEST_F(TextLayoutTest, ASpaceAfterAnEmojiHasTheTextFontsWidth) {
  const float space = lay("a b")->width - lay("ab")->width;
  const float after_emoji = lay("\U0001F389 b")->width - lay("\U0001F389b")->width;
  EXPECT_NEAR(after_emoji, space, 0.5f);
}

TEST_F(TextLayoutTest, RightToLeftRunsAreReversedOnTheLine) {
  std::string text = "abc שלום def";
  TextLayout l = lay(text);
  ASSERT_EQ(l->lines.size(), 1u);
  const Line& line = l->lines[0];
  ASSERT_GE(line.items.size(), 3u);
  // Items in visual order: Latin, Hebrew, Latin; x grows left to right.
  for (size_t i = 1; i < line.items.size(); ++i) EXPECT_GT(line.items[i].x, line.items[i - 1].x);
  bool saw_rtl = false;
  for (const LineItem& item : line.items) saw_rtl |= l->runs[item.index].rtl();
  EXPECT_TRUE(saw_rtl);
  // Clusters of a right-to-left run stay in logical order.
  for (const GlyphRun& run : l->runs)
    for (size_t c = 1; c < run.clusters.size(); ++c)
      EXPECT_GT(run.clusters[c].start, run.clusters[c - 1].start);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksLongWordsOnlyWhenAsked) {
  std::string text = "hello world again";
  float full = lay(text)->width;
  TextLayout l = lay(text, full * 0.7f);
  EXPECT_EQ(line_texts(*l, text), (std::vector<std::string>{"hello world ", "again"}));
  std::string word = "abcdefghijklmnopqrstuvwxyz";
  float w = lay(word)->width;
  EXPECT_EQ(lay(word, w / 3)->lines.size(), 1u);  // overflows without break opportunity
  TextLayoutRequest r;
  r.text = word;
  r.width = w / 3;
  r.layout_mode = 1;
  TextLayout broken = cached_text_layout(*ts, r);
  EXPECT_GE(broken->lines.size(), 3u);
  for (const Line& line : broken->lines) EXPECT_LE(line.metrics.advance, w / 3 + 0.01f);
  r.text = "ab cdefghijklmnopqrstuvwxyz";
  r.width = lay("ab cd")->width;
  broken = cached_text_layout(*ts, r);
  EXPECT_EQ(std::string(r.text.substr(broken->lines[0].text_start, broken->lines[0].text_end)),
            "ab ");
  // Explicit breaks end lines; a final line feed leaves an empty last line.
  EXPECT_EQ(lay("a\nb\n")->lines.size(), 3u);
  EXPECT_EQ(lay("")->lines.size(), 1u);
}

TEST_F(TextLayoutTest, AlignmentAndJustification) {
  std::string text = "one two three four five six";
  float width = lay(text)->width * 0.6f;
  TextLayout start = lay(text, width, {}, 0);
  TextLayout end = lay(text, width, {}, 1);
  TextLayout middle = lay(text, width, {}, 3);
  TextLayout justified = lay(text, width, {}, 5);
  ASSERT_EQ(start->lines.size(), 2u);
  const LineMetrics& m = start->lines[0].metrics;
  float free = width - (m.advance - m.trailing_whitespace);
  EXPECT_FLOAT_EQ(end->lines[0].metrics.align_offset, free);
  EXPECT_FLOAT_EQ(middle->lines[0].metrics.align_offset, free / 2);
  EXPECT_GT(justified->lines[0].justify_extra, 0);
  EXPECT_EQ(justified->lines[1].justify_extra, 0);  // the last line is not stretched
  // The justified first line's content ends at the width: its two inner
  // spaces take the free room.
  const LineMetrics& j = justified->lines[0].metrics;
  EXPECT_NEAR(j.advance - j.trailing_whitespace + 2 * justified->lines[0].justify_extra, width,
              0.01f);
}

TEST_F(TextLayoutTest, TabsWidenToTheNextColumnInMonospace) {
  TextStyle mono;
  mono.family.kind = FamilyKind::Monospace;
  TextLayout l = lay("a\tb", std::nullopt, mono);
  TextLayout space = lay(" ", std::nullopt, mono);
  float w = space->runs[0].clusters[0].advance;
  std::vector<Cluster> c;
  for (const GlyphRun& run : l->runs) c.insert(c.end(), run.clusters.begin(), run.clusters.end());
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[1].advance, 3 * w, 0.01f);  // tab at column 1 → column 4
  EXPECT_NEAR(c[2].start, 2, 0);
  EXPECT_NE(family_of(l->runs[0]), "Inter");
}

TEST_F(TextLayoutTest, ParagraphIndentsByLineKind) {
  std::string text = "quote\nitem\ncode";
  std::vector<uint16_t> kinds{3, uint16_t(1 | (1 << 8)), 4};
  TextLayoutRequest r;
  r.text = text;
  r.style.font_size = 20;
  r.scale = 2;
  r.line_kinds = &kinds;
  r.width = 1000;
  TextLayout l = cached_text_layout(*ts, r);
  ASSERT_EQ(l->lines.size(), 3u);
  EXPECT_EQ(l->lines[0].metrics.offset, 44);
  EXPECT_EQ(l->lines[1].metrics.offset, 116);
  EXPECT_EQ(l->lines[2].metrics.offset, 30);
  EXPECT_EQ(l->lines[2].metrics.max_advance, 1000 - 60);
}

TEST_F(TextLayoutTest, IndentsAtSizeTenScaleOne) {
  std::string text = "q\nl0\nl5\ncode";
  std::vector<uint16_t> kinds{3, 1, uint16_t(2 | (5 << 8)), 4};
  TextLayoutRequest r;
  r.text = text;
  r.style.font_size = 10;
  r.line_kinds = &kinds;
  TextLayout l = cached_text_layout(*ts, r);  // no width: lines end at breaks only
  ASSERT_EQ(l->lines.size(), 4u);
  EXPECT_EQ(l->lines[0].metrics.offset, 14);
  EXPECT_EQ(l->lines[1].metrics.offset, 18);
  EXPECT_EQ(l->lines[2].metrics.offset, 72);
  EXPECT_EQ(l->lines[3].metrics.offset, 10);
  EXPECT_EQ(l->lines[3].metrics.max_advance, 3.4028235e38f);
  // A paragraph whose indents leave less than a pixel gets 1.0.
  r.width = 15;
  l = cached_text_layout(*ts, r);
  EXPECT_EQ(l->lines[2].metrics.max_advance, 1.0f);
}

TEST_F(TextLayoutTest, PillsMoveWholeToTheNextLine) {
  std::string text = "aaaa bbbb cccc dddd";
  std::vector<PillSpan> pills(1);
  pills[0].start = 10;
  pills[0].end = 14;  // "cccc"
  TextLayoutRequest r;
  r.text = text;
  r.pills = &pills;
  float prefix = lay("aaaa bbbb cc")->width;
  r.width = prefix + 6;  // the pill would split after "cc"
  TextLayout l = cached_text_layout(*ts, r);
  // Both pill boxes sit on one line.
  int start_line = -1, end_line = -1;
  for (size_t i = 0; i < l->lines.size(); ++i)
    for (const LineItem& item : l->lines[i].items)
      if (item.is_box) (l->boxes[item.index].id & 1 ? end_line : start_line) = int(i);
  EXPECT_EQ(start_line, end_line);
  EXPECT_EQ(start_line, 1);
  ASSERT_EQ(l->boxes.size(), 2u);
  EXPECT_EQ(l->boxes[0].id, kPillBoxBit | 0);
  EXPECT_EQ(l->boxes[1].id, kPillBoxBit | 1);
}

TEST_F(TextLayoutTest, TouchingPillsMoveTogetherAndAnOverlongPillStaysSplit) {
  auto pill = [](uint32_t start, uint32_t end) {
    PillSpan p;
    p.start = start;
    p.end = end;
    return p;
  };
  auto lines_with = [&](std::string_view text, std::vector<PillSpan> pills, float width) {
    TextLayoutRequest r;
    r.text = text;
    r.pills = &pills;
    r.width = width;
    TextLayout l = cached_text_layout(*ts, r);
    return line_texts(*l, text);
  };
  // "bbbb " and "cc dd" touch; the second would split at its space, so the
  // first goes down with it rather than leaving it to open a line alone.
  std::string text = "aaaaaaaaaa bbbb cc dd";
  float width = lay("aaaaaaaaaa bbbb cc ")->width + 4;
  EXPECT_EQ(lines_with(text, {pill(11, 16), pill(16, 21)}, width),
            (std::vector<std::string>{"aaaaaaaaaa ", "bbbb cc dd"}));
  // Apart, only the split pill moves.
  EXPECT_EQ(lines_with(text, {pill(16, 21)}, width),
            (std::vector<std::string>{"aaaaaaaaaa bbbb ", "cc dd"}));
  // A pill that opens its line and is still too long is left split.
  std::string long_text = "aaaa bbbb cccc";
  std::vector<PillSpan> whole{pill(0, 14)};
  TextLayoutRequest r;
  r.text = long_text;
  r.pills = &whole;
  r.width = lay(long_text)->width / 2;
  TextLayout l = cached_text_layout(*ts, r);
  std::vector<int> box_lines;
  for (size_t i = 0; i < l->lines.size(); ++i)
    for (const LineItem& item : l->lines[i].items)
      if (item.is_box) box_lines.push_back(int(i));
  ASSERT_EQ(box_lines.size(), 2u);
  EXPECT_EQ(box_lines[0], 0);
  EXPECT_GT(box_lines[1], 0);
}

TEST_F(TextLayoutTest, CacheRebreaksForNewWidthsAndHitsForOldOnes) {
  std::string text = "the quick brown fox jumps over the lazy dog";
  TextLayout a = lay(text, 200);
  EXPECT_EQ(ts->layout_builds, 1u);
  TextLayout b = lay(text, 100);
  EXPECT_EQ(ts->layout_builds, 1u);
  EXPECT_EQ(ts->layout_rebreaks, 1u);
  EXPECT_FALSE(a.same_as(b));  // copied: the first holder keeps its lines
  EXPECT_LT(a->lines.size(), b->lines.size());
  TextLayout c = lay(text, 200);
  EXPECT_TRUE(a.same_as(c));
  // Without width, alignment and line kinds the layout key is the shaping key.
  TextStyle style;
  uint64_t key = text_layout_cache_key("plain", {}, style, 1);
  lay("plain");
  EXPECT_TRUE(ts->layout_cache.contains(key));
}

TEST_F(TextLayoutTest, PrivateAndTransientLayoutsLeaveNoEntries) {
  size_t entries = ts->layout_cache.size();
  TextLayoutRequest r;
  r.text = "hunter2";
  r.use_cache = false;
  TextLayout l = cached_text_layout(*ts, r);
  EXPECT_GT(l->width, 0);
  EXPECT_EQ(ts->layout_cache.size(), entries);
  EXPECT_TRUE(ts->layout_aliases.empty());
  TextLayout t = transient_text_layout(*ts, "12:03", TextStyle{}, 1);
  EXPECT_GT(t->width, 0);
  EXPECT_EQ(ts->layout_cache.size(), entries);
  // A text long enough to be laid out by pieces leaves none of them behind.
  std::string long_text;
  while (long_text.size() < kPieceTextMin + 100) long_text += "a live value line\n";
  TextLayout lt = transient_text_layout(*ts, long_text, TextStyle{}, 1);
  EXPECT_EQ(lt->text_length, long_text.size());
  EXPECT_EQ(ts->layout_cache.size(), entries);
  EXPECT_TRUE(ts->last_joined.empty());
}

// A shared source is shaped across all its segments, however long: it is
// never laid out by pieces, some of which would only be estimated.
TEST_F(TextLayoutTest, ALongSharedSourceIsShapedWhole) {
  auto source = std::make_shared<std::string>();
  while (source->size() < kPieceTextMin + 100) *source += "a shared source line\n";
  const auto shared = shared_source_layout(*ts, *source, 7, TextStyle{}, 1);
  EXPECT_EQ(shared->layout->text_length, source->size());
  EXPECT_TRUE(ts->last_joined.empty());
}

TEST_F(TextLayoutTest, SharedSourceSegmentsMeasureInsideTheWholeLine) {
  auto source = std::make_shared<const std::string>("ab cd");
  auto shared = shared_source_layout(*ts, *source, 99, TextStyle{}, 1);
  ASSERT_EQ(shared->segments.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(shared->segments[i].start, i);
  EXPECT_TRUE(shared.same_as(shared_source_layout(*ts, *source, 99, TextStyle{}, 1)));

  ElementText t;
  t.text = "c";
  t.shared_source = SharedTextSource{source, 99};
  t.segment_key = 3;
  size_t builds = ts->layout_builds;
  MeasuredSize m = measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 1);
  // The c's advance inside the whole line, from the layout both share.
  EXPECT_FLOAT_EQ(m.width, shared->segments[4].x - shared->segments[3].x);
  EXPECT_FLOAT_EQ(m.height, 17);  // ⌈16.25⌉, no line limit for a segment
  EXPECT_EQ(ts->layout_builds, builds);
  EXPECT_EQ(ts->shared_source_cache.size(), 1u);

  t.segment_key = 7;  // not a boundary: the element's own text
  MeasuredSize own = measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 1);
  EXPECT_FLOAT_EQ(own.width, std::ceil(lay("c")->width - 0.001f));
  t.segment_key = 5;  // the closing entry starts no segment
  EXPECT_FLOAT_EQ(measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 1).width, own.width);

  // A new scale is a new layout of the source.
  t.segment_key = 3;
  measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 2);
  EXPECT_EQ(ts->shared_source_cache.size(), 2u);
}

TEST_F(TextLayoutTest, EachSegmentDrawsItsOwnGlyphsWhereTheWholeLineHasThem) {
  const std::string source = "Wave ffi";
  auto shared = shared_source_layout(*ts, source, 5, TextStyle{}, 1);
  std::vector<GlyphQuad> whole;
  emit_layout_glyphs(*ts, *shared->layout, {10, 20}, false, whole, 1, -INFINITY, INFINITY);
  std::vector<GlyphQuad> pieces;
  for (size_t k = 0; k + 1 < shared->segments.size(); ++k) {
    const auto& seg = shared->segments[k];
    const size_t before = pieces.size();
    emit_segment_glyphs(*ts, *shared, seg.start, {10 + seg.x, 20}, pieces);
    for (size_t i = before; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].tag, seg.start);
  }
  const auto places = [](std::vector<GlyphQuad> quads) {
    std::vector<std::array<float, 4>> out;
    for (const GlyphQuad& q : quads) out.push_back({q.x, q.y, q.rect[0], q.rect[1]});
    std::sort(out.begin(), out.end());
    return out;
  };
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(places(pieces), places(whole));
  // Neither a byte inside a segment nor the closing entry draws anything.
  const size_t drawn = pieces.size();
  emit_segment_glyphs(*ts, *shared, 99, {0, 0}, pieces);
  emit_segment_glyphs(*ts, *shared, uint32_t(source.size()), {0, 0}, pieces);
  EXPECT_EQ(pieces.size(), drawn);
}

TEST_F(TextLayoutTest, MeasureCapsAndClampsLines) {
  ElementText t;
  t.text = "one two three four five six seven eight nine ten";
  t.wrap = true;
  MeasuredSize wide = measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 2);
  MeasuredSize narrow =
      measure_text_element(*ts, t, std::nullopt, std::nullopt, {AvailableKind::Definite, 60}, 2);
  EXPECT_LE(narrow.width, 60);
  EXPECT_GT(narrow.height, wide.height);
  MeasuredSize known = measure_text_element(*ts, t, 33.0f, 44.0f, {}, 2);
  EXPECT_EQ(known.width, 33);
  EXPECT_EQ(known.height, 44);

  // Truncated, fade-truncated and line-limited texts never measure wider
  // than offered, even without wrapping.
  ElementText line;
  line.text = t.text;
  MeasuredSize unbounded =
      measure_text_element(*ts, line, std::nullopt, std::nullopt, {AvailableKind::Definite, 10}, 2);
  EXPECT_GT(unbounded.width, 10);
  for (int cut = 0; cut < 3; ++cut) {
    ElementText c = line;
    if (cut == 0) c.truncate = true;
    if (cut == 1) c.truncate_fade = true;
    if (cut == 2) c.max_lines = 1;
    EXPECT_EQ(
        measure_text_element(*ts, c, std::nullopt, std::nullopt, {AvailableKind::Definite, 10}, 2)
            .width,
        10)
        << cut;
  }

  // A line limit caps the height at the last kept line's bottom edge.
  t.max_lines = 2;
  MeasuredSize clamped =
      measure_text_element(*ts, t, std::nullopt, std::nullopt, {AvailableKind::Definite, 60}, 2);
  EXPECT_NEAR(clamped.height, 2 * 16.25f, 0.5f);
  t.max_lines = 100;  // more lines allowed than there are: nothing is cut
  EXPECT_EQ(
      measure_text_element(*ts, t, std::nullopt, std::nullopt, {AvailableKind::Definite, 60}, 2)
          .height,
      narrow.height);
}

TEST_F(TextLayoutTest, TransformedTextMeasuresItsShownForm) {
  ElementText t;
  t.text = "stra\u00DFe";
  t.transform = TextTransform::Upper;
  MeasuredSize before = measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 1);
  merge_span_boundaries(t);
  MeasuredSize after = measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 1);
  EXPECT_FLOAT_EQ(after.width, std::ceil(lay("STRASSE")->width - 0.001f));
  EXPECT_GT(after.width, before.width);
}

TEST_F(TextLayoutTest, MeasureUsesThePrecomputedKeyOnlyAtItsScale) {
  ElementText t;
  t.text = "keyed";
  // A key made for another text is used at its own scale, but the layout it
  // finds was shaped for other span styles: the text is shaped afresh and
  // filed under that key. At another scale the key is not used.
  const uint64_t other = text_layout_cache_key("a much longer text", {}, TextStyle{}, 1);
  t.precomputed_key = other;
  t.precomputed_key_scale = 1;
  t.precomputed_key_valid = true;
  lay("a much longer text");
  const float keyed = std::ceil(lay("keyed")->width - 0.001f);
  EXPECT_FLOAT_EQ(measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 1).width, keyed);
  EXPECT_FLOAT_EQ(std::ceil(ts->layout_cache.at(other).layout->width - 0.001f), keyed);
  t.precomputed_key_scale = 2;
  const uint32_t builds = ts->layout_builds;
  EXPECT_FLOAT_EQ(measure_text_element(*ts, t, std::nullopt, std::nullopt, {}, 1).width, keyed);
  EXPECT_EQ(ts->layout_builds, builds);  // found under its own key
}

// Measuring, the commit and the focused field all lay a text out through
// one request: its width and key follow the same rules everywhere.
TEST(ElementTextRequest, WrapsOnlyAWrappingTextAndKeepsTheKeyOfItsScale) {
  ElementText t;
  t.text = "one two";
  t.precomputed_key = 77;
  t.precomputed_key_scale = 2;
  t.precomputed_key_valid = true;
  struct Case {
    bool wrap;
    std::optional<float> width;
    float scale;
    std::optional<float> request_width;
    std::optional<uint64_t> key;
  };
  const Case cases[] = {
      {true, 50.0f, 2, 100.0f, 77},
      {true, std::nullopt, 2, std::nullopt, 77},
      {false, 50.0f, 2, std::nullopt, 77},
      {true, 50.0f, 1, 50.0f, std::nullopt},  // a key made at another scale
  };
  for (const Case& c : cases) {
    t.wrap = c.wrap;
    t.align = TextAlign::end;
    const TextLayoutRequest r = element_text_layout_request(t, c.scale, c.width);
    EXPECT_EQ(r.width, c.request_width) << c.wrap << " " << c.scale;
    EXPECT_EQ(r.key, c.key) << c.wrap << " " << c.scale;
    EXPECT_EQ(r.alignment,
              static_cast<uint8_t>(c.wrap ? TextAlignment::End : TextAlignment::Start));
    EXPECT_EQ(r.text, "one two");
    EXPECT_EQ(r.scale, c.scale);
  }
  // A secret is never filed under its content.
  t.secure = true;
  EXPECT_FALSE(element_text_layout_request(t, 1, std::nullopt).use_cache);
}

TEST_F(TextLayoutTest, DamagedTextAndOddRunsStillLayOut) {
  std::string text = "ok \xff\xfe broken \xe2\x82 end\xf0";
  std::vector<StyleRun> runs;
  for (uint32_t i = 0; i < 40; ++i) {
    StyleRun r;
    r.start = i * 3 % 50;
    r.end = r.start + 7;  // overlapping, some past the end, some inside characters
    r.weight = 300 + 10 * float(i);
    r.size = i % 2 ? 20.0f : 9.0f;
    r.monospace = i % 5 == 0;
    runs.push_back(r);
  }
  TextLayoutRequest r;
  r.text = text;
  r.runs = &runs;
  r.width = 40;
  r.layout_mode = 1;
  TextLayout l = cached_text_layout(*ts, r);
  EXPECT_FALSE(l->lines.empty());
  uint32_t covered = 0;
  for (const GlyphRun& run : l->runs)
    for (const Cluster& c : run.clusters) covered += c.end - c.start;
  EXPECT_EQ(covered, text.size());
}

TEST_F(TextLayoutTest, AFallbackSlotPastTheFourStacksStops) {
  StyledLayoutInput in;
  in.text = "ab";
  in.families = {FamilyEntry::named("Inter")};
  in.fallback_ranges = {{0, 1, 3}};
  EXPECT_FALSE(build_styled_layout(in, ts->layout_context, ts->font_context, {}, {}).runs.empty());
  in.fallback_ranges = {{0, 1, 4}};
  EXPECT_DEATH(build_styled_layout(in, ts->layout_context, ts->font_context, {}, {}),
               "fallback slot past 3");
}

// What a style run hands the engine: its brush over the part of it inside
// the text, its size with the text's line spacing in proportion, and the
// zero-height boxes of a pill.
TEST_F(TextLayoutTest, RunsGiveBrushesSizesAndLineSpacingToTheirBytes) {
  const std::string text = "abcdefghij klmnopqrs tuvwxyz.";  // 29 bytes
  ASSERT_EQ(text.size(), 29u);
  auto build = [&](TextStyle style, std::vector<StyleRun> runs,
                   std::vector<PillExtent> pills = {}) {
    StyledLayoutInput in;
    in.text = text;
    in.families = {FamilyEntry::named("Inter")};
    in.style = style;
    in.runs = std::move(runs);
    in.run_tracking.resize(in.runs.size());
    in.run_hidden_axes.resize(in.runs.size());
    in.pills = pills;
    in.line_break.pills = pills;
    in.line_break.font_size = style.font_size;
    return build_styled_layout(in, ts->layout_context, ts->font_context, {}, {});
  };
  auto brush_of = [](const Layout& l, uint32_t byte) {
    for (const GlyphRun& run : l.runs)
      for (const Cluster& c : run.clusters)
        if (c.start <= byte && byte < c.end) return int(run.brush);
    return -1;
  };

  StyleRun past_end;  // runs on past the text's end: covers bytes 10 to 29
  past_end.start = 10;
  past_end.end = 50;
  StyleRun at_end;  // starts at the end: skipped
  at_end.start = 29;
  at_end.end = 40;
  at_end.weight = 700;
  const Layout runs = build(TextStyle{}, {past_end, at_end});
  EXPECT_EQ(brush_of(runs, 0), 0);
  EXPECT_EQ(brush_of(runs, 9), 0);
  EXPECT_EQ(brush_of(runs, 10), 1);
  EXPECT_EQ(brush_of(runs, 28), 1);
  for (const GlyphRun& run : runs.runs) EXPECT_NE(run.brush, 2u);

  struct Case {
    float style_size, style_line_height, run_size, line_height;
  } cases[] = {
      {13, 0, 26, 32.5f},  // 16.25 / 13 = 1.25 of 26
      {16, 20, 8, 10},     // 20 / 16 = 1.25 of 8
  };
  for (const Case& c : cases) {
    TextStyle style;
    style.font_size = c.style_size;
    style.line_height = c.style_line_height;
    StyleRun sized;
    sized.start = 0;
    sized.end = uint32_t(text.size());
    sized.size = c.run_size;
    const Layout l = build(style, {sized});
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_FLOAT_EQ(l.lines[0].metrics.line_height, c.line_height) << c.run_size;
  }

  const Layout pill = build(TextStyle{}, {}, {PillExtent{4, 9, 3, 6, 6}});
  ASSERT_EQ(pill.boxes.size(), 2u);
  EXPECT_EQ(pill.boxes[0].id, (uint64_t{1} << 62) + 6);
  EXPECT_EQ(pill.boxes[0].index, 4u);
  EXPECT_EQ(pill.boxes[1].id, (uint64_t{1} << 62) + 7);
  EXPECT_EQ(pill.boxes[1].index, 9u);
  for (const InlineBox& box : pill.boxes) {
    EXPECT_EQ(box.width, 6);
    EXPECT_EQ(box.height, 0);
  }
}

TEST_F(TextLayoutTest, BuildTimeIsCountedOnlyWhenAsked) {
  TextLayoutTime& account = thread_text_layout_time();
  lay("not timed");
  EXPECT_EQ(account.budget_ms, 0);
  account.recording_stats = true;
  lay("timed text\twith a tab", 200);
  account.recording_stats = false;
  EXPECT_GT(account.stats_ms, 0);
  EXPECT_EQ(account.budget_ms, 0);
  account = {};
}

TEST_F(TextLayoutTest, DefaultsChangeEmptiesShapedCaches) {
  lay("cached");
  EXPECT_FALSE(set_default_families(*ts, "Inter", "ui-monospace, DejaVu Sans Mono"));
  EXPECT_FALSE(ts->layout_cache.empty());
  EXPECT_TRUE(set_default_families(*ts, "Georgia, Inter", "monospace"));
  EXPECT_TRUE(ts->layout_cache.empty());
  auto names = family_names_for(*ts, {FamilyKind::Named, "Georgia"});
  EXPECT_EQ(names, (std::vector<std::string>{"Georgia", "Georgia", "Inter"}));
  set_text_defaults("A", "B");
  set_text_defaults("A", "B");
  EXPECT_TRUE(text_defaults_changed(*ts));
  EXPECT_TRUE(sync_text_defaults(*ts));
  EXPECT_FALSE(sync_text_defaults(*ts));
  EXPECT_EQ(ts->default_family_list, "A");
  // A window made later starts from the thread's pair.
  auto later = text_system_for_thread({}, "Inter", "Inter");
  EXPECT_EQ(later->monospace_family_list, "B");
  EXPECT_FALSE(text_defaults_changed(*later));
}

TEST_F(TextLayoutTest, SystemMonospaceNamesAreInstalledAndUnique) {
  const auto& names = compute_system_monospace_names(*ts);
  ASSERT_FALSE(names.empty());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(ts->font_context.collection.family_by_name(names[i])) << names[i];
    for (size_t k = 0; k < i; ++k) EXPECT_NE(names[i], names[k]);
  }
  EXPECT_EQ(&names, &compute_system_monospace_names(*ts));  // computed once
  auto list = family_names_for(*ts, {FamilyKind::SystemMonospace, {}});
  EXPECT_EQ(list.front(), names.front());
}

}  // namespace
}  // namespace oskel
