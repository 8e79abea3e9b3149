// Long texts laid out paragraph by paragraph (and a very long line chunk by
// chunk): the joined layout must match the one built whole, and an edit must
// shape only the piece it touched.

#include "oskel-text/text_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "oskel-text/cached_layout.h"
#include "oskel-text/text_caches_trim.h"

namespace oskel {
namespace {

std::string paragraphs(size_t bytes, std::string_view gap = "\n\n") {
  std::string text;
  for (int n = 1; text.size() < bytes; ++n) {
    text += "Paragraph " + std::to_string(n) + ": the quick brown fox jumps over the lazy dog.";
    text += gap;
  }
  return text;
}

struct Glyphs {
  std::vector<uint32_t> ids;
  std::vector<float> xs, ys;
};

Glyphs line_glyphs(const Layout& layout, const Line& line) {
  Glyphs g;
  for_each_line_glyph(layout, line, [&](const GlyphRun&, const Glyph& glyph, float x, float y) {
    g.ids.push_back(glyph.id);
    g.xs.push_back(x);
    g.ys.push_back(y);
  });
  return g;
}

void expect_same_layout(const Layout& whole, const Layout& joined) {
  ASSERT_EQ(whole.lines.size(), joined.lines.size());
  EXPECT_EQ(whole.text_length, joined.text_length);
  EXPECT_NEAR(whole.width, joined.width, 0.01f);
  EXPECT_NEAR(whole.height, joined.height, 0.05f);
  for (size_t i = 0; i < whole.lines.size(); ++i) {
    const Line& a = whole.lines[i];
    const Line& b = joined.lines[i];
    SCOPED_TRACE("line " + std::to_string(i));
    ASSERT_EQ(a.text_start, b.text_start);
    ASSERT_EQ(a.text_end, b.text_end);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_NEAR(a.metrics.baseline, b.metrics.baseline, 0.05f);
    EXPECT_NEAR(a.metrics.offset + a.metrics.align_offset,
                b.metrics.offset + b.metrics.align_offset, 0.01f);
    Glyphs ga = line_glyphs(whole, a), gb = line_glyphs(joined, b);
    ASSERT_EQ(ga.ids, gb.ids);
    for (size_t g = 0; g < ga.xs.size(); ++g) {
      EXPECT_NEAR(ga.xs[g], gb.xs[g], 0.01f);
      EXPECT_NEAR(ga.ys[g], gb.ys[g], 0.05f);
    }
  }
  // Atoms lead to the same text, so carets and hit tests agree.
  ASSERT_EQ(whole.atoms.size(), joined.atoms.size());
  for (size_t i = 0; i < whole.atoms.size(); ++i) {
    ASSERT_EQ(whole.atoms[i].text_start, joined.atoms[i].text_start);
    ASSERT_EQ(whole.atoms[i].is_box, joined.atoms[i].is_box);
  }
}

struct Case {
  const char* name;
  std::string text;
  std::optional<float> width;
  uint8_t alignment = 0;
  bool bold_across_paragraphs = false;
  bool heading_kinds = false;
};

TEST(TextPieces, JoinedLayoutMatchesTheWholeBuild) {
  std::string long_line(40'000, 'x');
  for (size_t at = 7; at < long_line.size(); at += 8) long_line[at] = ' ';
  const std::vector<Case> cases = {
      {"wrapped paragraphs", paragraphs(20'000), 300.0f},
      {"unwrapped, ends without a line feed", paragraphs(20'000, "\n") + "tail", std::nullopt},
      {"centred without a width",
       paragraphs(20'000, "\n") + "the last and longest line of all, longer than any", std::nullopt,
       uint8_t(TextAlignment::Middle)},
      {"justified", paragraphs(20'000), 250.0f, uint8_t(TextAlignment::Justified)},
      {"bold across paragraph ends", paragraphs(20'000), 300.0f, 0, true},
      {"heading kinds per paragraph", paragraphs(20'000), 300.0f, 0, false, true},
      {"accents and emoji", paragraphs(20'000, " d\xc3\xa9j\xc3\xa0 \xf0\x9f\x98\x80\n"), 300.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ts = text_system_new({}, "Inter", "Inter");
    std::vector<StyleRun> runs;
    if (c.bold_across_paragraphs)
      for (uint32_t at = 30; at + 200 < c.text.size(); at += 997) {
        StyleRun& bold = runs.emplace_back();
        bold.weight = 700.0f;
        bold.start = at;
        bold.end = at + 200;
      }
    std::vector<uint16_t> kinds;
    if (c.heading_kinds)
      for (int p = 0; p < 400; ++p) kinds.push_back(p % 3 == 0 ? uint16_t(1 | (1 << 8)) : 0);
    TextLayoutRequest r;
    r.text = c.text;
    r.runs = &runs;
    r.line_kinds = &kinds;
    r.width = c.width;
    r.alignment = c.alignment;
    r.use_cache = false;
    const uint32_t builds = ts->layout_builds;
    TextLayout whole = cached_text_layout(*ts, r);
    ASSERT_EQ(ts->layout_builds, builds + 1);
    r.use_cache = true;
    TextLayout joined = cached_text_layout(*ts, r);
    ASSERT_GT(ts->layout_builds, builds + 2) << "not laid out by pieces";
    expect_same_layout(*whole, *joined);
  }
}

TEST(TextPieces, AnEditShapesOnlyThePieceItTouches) {
  auto ts = text_system_new({}, "Inter", "Inter");
  std::string long_line(60'000, 'x');
  for (size_t at = 7; at < long_line.size(); at += 8) long_line[at] = ' ';
  // A long line is cut where the work began, so typing at its end (or
  // anywhere in a text of paragraphs) touches one piece.
  struct Text {
    const char* name;
    std::string text;
    bool mid_edits;
  };
  const std::vector<Text> texts = {
      {"paragraphs", paragraphs(200'000), true},
      {"one long line", long_line, false},
  };
  for (const auto& [name, original, mid_edits] : texts) {
    SCOPED_TRACE(name);
    std::string text = original;
    TextLayoutRequest r;
    r.width = 400.0f;
    r.text = text;
    (void)cached_text_layout(*ts, r);
    // Frames without edits go by: the pieces must outlive them.
    for (int frame = 0; frame < 5; ++frame) {
      text_caches_trim(*ts, 0);
      (void)cached_text_layout(*ts, r);
    }
    for (size_t edit : {text.size() / 2, size_t(3), text.size(), size_t(0)}) {
      const size_t at = mid_edits ? edit : text.size();
      text.insert(at, "a");
      r.text = text;
      const uint32_t builds = ts->layout_builds;
      TextLayout edited = cached_text_layout(*ts, r);
      EXPECT_LE(ts->layout_builds, builds + 2) << "at " << at;
      EXPECT_EQ(edited->text_length, text.size());
      EXPECT_TRUE(std::any_of(ts->layout_cache.begin(), ts->layout_cache.end(), [&](auto& entry) {
        return &*entry.second.layout == &*edited && entry.second.join;
      })) << "not joined from pieces";
      text_caches_trim(*ts, 0);
    }
    // Lines cover the text without gaps, chunk ends included.
    TextLayout last = cached_text_layout(*ts, r);
    uint32_t at = 0;
    for (const Line& line : last->lines) {
      ASSERT_EQ(line.text_start, at);
      at = line.text_end;
    }
    EXPECT_EQ(at, text.size());
  }
}

// Edits far from the start keep the layout joined before them and move what
// follows; after each the layout (lines, glyph positions, atoms: what carets,
// selections and hit tests read) must be the one a fresh text system joins.
TEST(TextPieces, AnEditedJoinMatchesAFreshBuildOfTheEditedText) {
  std::string long_line(30'000, 'x');
  for (size_t at = 7; at < long_line.size(); at += 8) long_line[at] = ' ';
  struct Edit {
    const char* name;
    size_t at;  // from the start, or from the end when negative offsets are wanted
    bool from_end;
    size_t erase;
    std::string insert;
  };
  const std::vector<Edit> edits = {
      {"a word far down", 4'000, true, 0, "word "},
      {"a paragraph split in two", 9'000, false, 0, "\n\n"},
      {"two paragraphs joined", 9'000, false, 2, ""},
      {"a paragraph deleted", 12'000, false, 400, ""},
      {"typed at the very end", 0, true, 0, "aaa"},
      {"a new last paragraph", 0, true, 0, "\n\nlast"},
      {"the last paragraph removed", 6, true, 6, ""},
      {"typed at the start", 0, false, 0, "Start "},
      {"typed inside the long line", 15'000, true, 0, "zz "},
      {"the long line cut short", 5'000, true, 3'000, ""},
  };
  auto ts = text_system_new({}, "Inter", "Inter");
  std::string text = paragraphs(20'000) + long_line + "\n\n" + paragraphs(6'000);
  std::vector<StyleRun> runs;
  for (uint32_t at = 30; at + 200 < 20'000; at += 997) {
    StyleRun& bold = runs.emplace_back();
    bold.weight = 700.0f;
    bold.start = at;
    bold.end = at + 200;
  }
  std::vector<uint16_t> kinds;
  // Headings among the first paragraphs only: the long line is cut into
  // chunks, each of which would start a heading of its own.
  for (int p = 0; p < 400; ++p) kinds.push_back(p % 3 == 0 ? uint16_t(1 | (1 << 8)) : 0);
  TextLayoutRequest r;
  r.runs = &runs;
  r.line_kinds = &kinds;
  r.width = 300.0f;
  r.text = text;
  TextLayout previous = cached_text_layout(*ts, r);
  for (size_t n = 0; n < edits.size(); ++n) {
    const Edit& e = edits[n];
    SCOPED_TRACE(e.name);
    // Every other edit finds the layout before it still held (by a node
    // not yet laid out again): that one must stay as it was.
    const bool held = n % 2 == 1;
    if (!held) previous = {};
    const size_t length_before = text.size();
    const size_t at = e.from_end ? text.size() - e.at : e.at;
    text.replace(at, e.erase, e.insert);
    text_caches_trim(*ts, 0);
    r.text = text;
    TextLayout edited = cached_text_layout(*ts, r);
    if (held) {
      EXPECT_FALSE(previous.same_as(edited));
      EXPECT_EQ(previous->text_length, length_before);
      EXPECT_EQ(previous->lines.back().text_end, length_before);
    }
    previous = edited;
    // A long line wraps chunk by chunk, so the oracle is a join made afresh.
    auto fresh_system = text_system_new({}, "Inter", "Inter");
    TextLayout fresh = cached_text_layout(*fresh_system, r);
    expect_same_layout(*fresh, *edited);
    if (HasFatalFailure()) return;
  }
}

// A long text shown in part shapes only the pieces at its caret and in the
// band its viewport shows; each shaped line is the whole join's (the same
// text, glyphs, places across and atoms), moved down only by what the
// estimates above it took. Wherever the caret goes next, its piece is shaped.
TEST(TextPieces, ALazyJoinShapesWhatItShowsAsTheWholeJoinDoes) {
  std::string long_line(120'000, 'x');
  for (size_t at = 7; at < long_line.size(); at += 8) long_line[at] = ' ';
  const std::string text = paragraphs(20'000) + long_line + "\n\n" + paragraphs(20'000);
  TextLayoutRequest r;
  r.text = text;
  r.width = 300.0f;
  auto oracle_system = text_system_new({}, "Inter", "Inter");
  const TextLayout whole = cached_text_layout(*oracle_system, r);
  const auto whole_line_at = [&](uint32_t start) -> const Line* {
    auto it = std::lower_bound(whole->lines.begin(), whole->lines.end(), start,
                               [](const Line& l, uint32_t at) { return l.text_start < at; });
    return it != whole->lines.end() && it->text_start == start ? &*it : nullptr;
  };

  struct Case {
    const char* name;
    std::vector<uint32_t> offsets;
    float top = 0, bottom = 0;  // fractions of the whole height
  };
  const auto end = uint32_t(text.size());
  const std::vector<Case> cases = {
      {"the caret at the end", {end, end, end}},
      {"a selection across the long line", {30'000, 90'000, 90'000}},
      {"the caret at the start, the middle shown", {0, 0, 0}, 0.45f, 0.55f},
      {"the caret back at the end", {end, end, end}},
  };
  const size_t pieces = split_text_pieces(text, kPieceChunkBytes).size();
  auto ts = text_system_new({}, "Inter", "Inter");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceFocus focus;
    focus.offsets = c.offsets;
    focus.top = c.top * whole->height;
    focus.bottom = c.bottom * whole->height;
    r.focus = &focus;
    const uint32_t builds = ts->layout_builds;
    const TextLayout lazy = cached_text_layout(*ts, r);
    EXPECT_LE(ts->layout_builds - builds, pieces / 4) << "shaped more than it shows";
    EXPECT_TRUE(layout_shapes_focus(*lazy, focus));
    EXPECT_TRUE(std::any_of(lazy->lines.begin(), lazy->lines.end(),
                            [](const Line& l) { return l.estimated; }));
    EXPECT_EQ(lazy->text_length, text.size());
    // Estimates take one paragraph's measure for the long line too.
    EXPECT_NEAR(lazy->height, whole->height, 0.15f * whole->height);
    uint32_t at = 0;
    std::optional<float> dy;
    for (const Line& line : lazy->lines) {
      ASSERT_EQ(line.text_start, at);
      at = line.text_end;
      if (line.estimated) {
        dy.reset();
        continue;
      }
      SCOPED_TRACE("line at " + std::to_string(line.text_start));
      const Line* same = whole_line_at(line.text_start);
      ASSERT_TRUE(same);
      ASSERT_EQ(same->text_end, line.text_end);
      EXPECT_EQ(same->reason, line.reason);
      // Within a run of shaped pieces lines keep their distances.
      const float shift = line.metrics.baseline - same->metrics.baseline;
      if (dy) {
        EXPECT_NEAR(shift, *dy, 0.05f);
      }
      dy = shift;
      const Glyphs a = line_glyphs(*whole, *same), b = line_glyphs(*lazy, line);
      ASSERT_EQ(a.ids, b.ids);
      for (size_t g = 0; g < a.xs.size(); ++g) EXPECT_NEAR(a.xs[g], b.xs[g], 0.01f);
      ASSERT_EQ(same->atom_end - same->atom_start, line.atom_end - line.atom_start);
      for (uint32_t k = 0; k < line.atom_end - line.atom_start; ++k) {
        const LayoutAtom& x = whole->atoms[same->atom_start + k];
        const LayoutAtom& y = lazy->atoms[line.atom_start + k];
        ASSERT_EQ(x.text_start, y.text_start);
        EXPECT_NEAR(x.advance, y.advance, 0.01f);
      }
    }
    EXPECT_EQ(at, text.size());
  }
  // Asked for without a focus, the text is shaped whole again.
  r.focus = nullptr;
  expect_same_layout(*whole, *cached_text_layout(*ts, r));
}

// Typing into a lazily joined text shapes the piece it types into and
// leaves the estimates elsewhere as they were.
TEST(TextPieces, TypingIntoALazyJoinShapesOnlyAroundTheCaret) {
  std::string text(200'000, 'x');
  for (size_t at = 7; at < text.size(); at += 8) text[at] = ' ';
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayoutRequest r;
  r.width = 400.0f;
  PieceFocus focus;
  r.focus = &focus;
  for (size_t key = 0; key < 4; ++key) {
    text += "a";
    r.text = text;
    focus.offsets = {uint32_t(text.size())};
    const uint32_t builds = ts->layout_builds;
    const TextLayout typed = cached_text_layout(*ts, r);
    if (key > 0) {
      EXPECT_LE(ts->layout_builds, builds + 2) << "key " << key;
    }
    EXPECT_EQ(typed->lines.back().text_end, text.size());
    EXPECT_FALSE(typed->lines.back().estimated);
  }
}

// A text whose maker keys its bytes and carries the key across each edit
// keeps the hashes of the pieces the edit left alone. Each edited layout must
// still be the edited text's, also where the edit keeps a piece's place and
// length but not its bytes, and where the carried key follows a text the
// system never joined.
TEST(TextPieces, AKeyedTextCarriedAcrossEditsLaysOutEachEditedText) {
  std::string long_line(30'000, 'x');
  for (size_t at = 7; at < long_line.size(); at += 8) long_line[at] = ' ';
  struct Edit {
    const char* name;
    size_t at;
    bool from_end;
    size_t erase;
    std::string insert;
    bool follows;  // the key before is the last one given
  };
  const std::vector<Edit> edits = {
      {"typed at the very end", 0, true, 0, "a", true},
      {"typed again", 0, true, 0, "b", true},
      {"typed inside the long line", 15'000, true, 0, "zz ", true},
      {"a word replaced by one as long", 100, false, 5, "WORDS", true},
      {"letters replaced inside the long line", 12'000, true, 3, "abc", true},
      {"a paragraph split in two", 9'000, false, 0, "\n\n", true},
      {"two paragraphs joined", 9'000, false, 2, "", true},
      {"a paragraph deleted", 12'000, false, 400, "", true},
      {"after a text never joined", 50, false, 0, "q", false},
      {"typed at the start", 0, false, 0, "S", true},
  };
  auto ts = text_system_new({}, "Inter", "Inter");
  std::string text = paragraphs(20'000) + long_line + "\n\n" + paragraphs(6'000);
  std::vector<StyleRun> runs;
  for (uint32_t at = 30; at + 200 < 20'000; at += 997) {
    StyleRun& bold = runs.emplace_back();
    bold.weight = 700.0f;
    bold.start = at;
    bold.end = at + 200;
  }
  uint64_t key = 1;
  TextBytesKey bytes;
  bytes.key = key;
  TextLayoutRequest r;
  r.runs = &runs;
  r.width = 300.0f;
  r.text = text;
  r.bytes_key = &bytes;
  (void)cached_text_layout(*ts, r);
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    const size_t at = e.from_end ? text.size() - e.at : e.at;
    text.replace(at, e.erase, e.insert);
    bytes = TextBytesKey{key + 1, e.follows ? key : key + 1000, at, e.erase, e.insert.size()};
    ++key;
    text_caches_trim(*ts, 0);
    r.text = text;
    TextLayout edited = cached_text_layout(*ts, r);
    TextLayoutRequest plain = r;
    plain.bytes_key = nullptr;
    auto fresh_system = text_system_new({}, "Inter", "Inter");
    TextLayout fresh = cached_text_layout(*fresh_system, plain);
    expect_same_layout(*fresh, *edited);
    if (HasFatalFailure()) return;
  }
}

TEST(TextPieces, SplitEndsPiecesAtLineFeedsAndChunksLongLinesAfterSpaces) {
  EXPECT_EQ(split_text_pieces("short\ntext", kPieceChunkBytes).size(), 1u);
  std::string text = paragraphs(20'000, "\n");
  std::string line(20'000, 'z');
  for (size_t at = 5; at < line.size(); at += 6) line[at] = ' ';
  text += line;
  const std::vector<TextPiece> pieces = split_text_pieces(text, kPieceChunkBytes);
  uint32_t at = 0, feeds = 0;
  for (const TextPiece& p : pieces) {
    ASSERT_EQ(p.start, at);
    ASSERT_LT(p.start, p.end);
    EXPECT_EQ(p.paragraph, feeds);
    if (p.hard_end) {
      EXPECT_EQ(text[p.end - 1], '\n');
      ++feeds;
    } else if (p.end < text.size()) {
      EXPECT_EQ(text[p.end - 1], ' ');
      EXPECT_LE(p.end - p.start, 2 * kPieceChunkBytes);
    }
    at = p.end;
  }
  EXPECT_EQ(at, text.size());
}

// Cut again from the pieces of the text one change before, a text must come
// out in the pieces it is cut into from scratch.
TEST(TextPieces, SplitAfterAChangeMatchesASplitFromScratch) {
  std::string line(30'000, 'z');
  for (size_t at = 5; at < line.size(); at += 6) line[at] = ' ';
  const std::string base = paragraphs(20'000, "\n") + line + "\n" + paragraphs(10'000, "\n");
  struct Edit {
    const char* name;
    std::string text;
    size_t at, erase;
    std::string insert;
  };
  const std::vector<Edit> edits = {
      {"typed at the end", base, base.size(), 0, "a"},
      {"typed after a final line feed", base + "\n", base.size() + 1, 0, "ab"},
      {"a final line feed removed", base + "\n", base.size(), 1, ""},
      {"lines typed after a final line feed", base + "\n", base.size() + 1, 0, "a\nb\n"},
      {"typed inside the long line", base, 25'000, 0, "xy "},
      {"the long line cut short", base, 22'000, 20'000, ""},
      {"a line feed typed inside the long line", base, 30'000, 0, "\n"},
      {"two paragraphs joined", base, base.find('\n', 1'000), 1, ""},
      {"paragraphs deleted across the long line", base, 15'000, 30'000, "w"},
      {"lines pasted at the start", base, 0, 0, "one\ntwo\n"},
      {"the first line removed", base, 0, base.find('\n') + 1, ""},
      {"everything but a long tail replaced", base, 0, 40'000, std::string(9'000, 'q')},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    const std::vector<TextPiece> before = split_text_pieces(e.text, kPieceChunkBytes);
    std::string text = e.text;
    text.replace(e.at, e.erase, e.insert);
    const std::vector<TextPiece> after =
        split_text_pieces_after(text, before, e.at, e.erase, e.insert.size(), kPieceChunkBytes);
    const std::vector<TextPiece> fresh = split_text_pieces(text, kPieceChunkBytes);
    ASSERT_EQ(after.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i));
      EXPECT_EQ(after[i].start, fresh[i].start);
      EXPECT_EQ(after[i].end, fresh[i].end);
      EXPECT_EQ(after[i].paragraph, fresh[i].paragraph);
      EXPECT_EQ(after[i].hard_end, fresh[i].hard_end);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace oskel
