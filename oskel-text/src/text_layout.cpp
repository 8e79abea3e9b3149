/*
 * Turns styled text into positioned lines. RangedBuilder::build() flattens the ranged properties
 * into one style per byte range, and Shaper then finds bidi levels, graphemes, scripts and fonts,
 * shapes runs with HarfBuzz and cuts them into atoms, the units of line breaking. LineBreaker
 * groups atoms into lines and can run again on the same layout without shaping, and align_layout()
 * places the finished lines. Offsets into the text are UTF-8 bytes throughout, and the per-byte
 * tables in the scratch object link the stages.
 */
#include "oskel-text/text_layout.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "oskel-text/unicode_scan.h"

namespace oskel {

// Buffers and ICU iterators that are costly to create and so are kept from one layout to the next.
// The two per-byte tables are refilled by every build: segment_of in RangedBuilder::build(),
// levels in Shaper::levels().
struct LayoutContext::Scratch {
  hb_buffer_t* buffer = hb_buffer_create();
  UBreakIterator* lines = nullptr;
  UBreakIterator* graphemes = nullptr;
  std::vector<hb_feature_t> features;
  std::vector<uint8_t> levels;       // per byte
  std::vector<uint32_t> segment_of;  // per byte: style index
  Scratch() {
    UErrorCode st = U_ZERO_ERROR;
    lines = ubrk_open(UBRK_LINE, "", nullptr, 0, &st);
    // ICU calls do nothing when handed a status that already holds a failure, so the second open
    // starts from a fresh one.
    st = U_ZERO_ERROR;
    graphemes = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &st);
  }
  ~Scratch() {
    hb_buffer_destroy(buffer);
    if (lines) ubrk_close(lines);
    if (graphemes) ubrk_close(graphemes);
  }
};

LayoutContext::LayoutContext() : m_scratch(std::make_unique<Scratch>()) {}
// The moves and the destructor are defined here because Scratch must be a complete type where its
// owning pointer deletes it.
LayoutContext::LayoutContext(LayoutContext&&) noexcept = default;
LayoutContext& LayoutContext::operator=(LayoutContext&&) noexcept = default;
LayoutContext::~LayoutContext() = default;

namespace {

constexpr float kUnbounded = 3.4028235e38f;

// Writes one property over the style, so of two calls for the same kind the later wins. The two
// line height kinds share one field and differ in the flag, which tells shape() whether to
// multiply by the scale or by the font size.
void apply(TextProps& t, const RangedBuilder::Prop& p) {
  using K = RangedBuilder::Kind;
  switch (p.kind) {
    case K::Families:
      t.families = p.families;
      break;
    case K::Size:
      t.font_size = p.value;
      break;
    case K::Weight:
      t.weight = p.value;
      break;
    case K::Italic:
      t.italic = p.value != 0;
      break;
    case K::Features:
      t.features = p.features;
      break;
    case K::Variations:
      t.variations = p.variations;
      break;
    case K::LineHeightAbsolute:
      t.line_height_absolute = true;
      t.line_height = p.value;
      break;
    case K::LineHeightRelative:
      t.line_height_absolute = false;
      t.line_height = p.value;
      break;
    case K::LetterSpacing:
      t.letter_spacing = p.value;
      break;
    case K::WordSpacing:
      t.word_spacing = p.value;
      break;
    case K::Brush:
      t.brush = uint16_t(p.value);
      break;
    case K::OverflowAnywhere:
      t.overflow_anywhere = p.value != 0;
      break;
  }
}

// No-break spaces count as Space too, so they take word spacing and stretch in justified lines.
// Whether a line may break after them is decided separately, by ICU's break list in atoms().
Whitespace whitespace_of(uint32_t cp) {
  if (cp == '\n' || cp == '\r' || cp == 0x0b || cp == 0x0c || cp == 0x85 || cp == 0x2028 ||
      cp == 0x2029)
    return Whitespace::Newline;
  if (cp == '\t') return Whitespace::Tab;
  if (cp == ' ' || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) || cp == 0x202f ||
      cp == 0x205f || cp == 0x3000)
    return Whitespace::Space;
  return Whitespace::None;
}

// Code points a font need not map for a cluster to count as covered.
bool ignorable(uint32_t cp) {
  return cp < 0x20 || cp == 0x7f || cp == 0xad || cp == 0x200b || cp == 0x200c || cp == 0x200d ||
         cp == 0x2060 || cp == 0xfeff || (cp >= 0xfe00 && cp <= 0xfe0f) ||
         (cp >= 0xe0000 && cp <= 0xe01ef) || (cp >= 0x1f3fb && cp <= 0x1f3ff);
}

bool is_real_script(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// One user-perceived character with all that decides where runs split. script and font start out
// as placeholders and are filled in by the later passes of graphemes().
struct Grapheme {
  uint32_t start, end;
  uint32_t style;
  hb_script_t script;
  FontMatch font;
  uint8_t level;
};

// The family ids are looked up once per distinct style, so font selection can go through them for
// each cluster without resolving names again.
struct StyleInfo {
  TextProps props;
  std::vector<uint32_t> family_ids;
};

// Works for a single build() call: it borrows the text, the scratch tables and the font context,
// which must outlive it. run() drives the other methods in a fixed order, since each reads what
// the one before left.
class Shaper {
 public:
  Shaper(std::string_view text, float scale, LayoutContext::Scratch& s, FontContext& f)
      : m_text(text), m_scale(scale), m_s(s), m_f(f) {}

  Layout run(std::vector<StyleInfo>& styles, std::vector<InlineBox> boxes);

 private:
  void levels(Layout& out);
  std::vector<Grapheme> graphemes(std::vector<StyleInfo>& styles);
  FontMatch select_font(const Grapheme& g, StyleInfo& style);
  void shape(const std::vector<Grapheme>& gs, size_t from, size_t to, StyleInfo& style,
             Layout& out);
  void atoms(Layout& out, std::vector<StyleInfo>& styles);

  std::string_view m_text;
  float m_scale;
  LayoutContext::Scratch& m_s;
  FontContext& m_f;
  // Keyed by style index in the upper 32 bits and code point in the lower. Style indices have
  // meaning within one build, so the cache lives no longer than the Shaper.
  std::unordered_map<uint64_t, FontMatch> m_choice;
};

// Fills one bidi level per byte. Text without right-to-left code points keeps level 0 everywhere
// and skips the conversion to UTF-16 that ICU's bidi functions need.
void Shaper::levels(Layout& out) {
  auto& lv = m_s.levels;
  lv.assign(m_text.size(), 0);
  if (!has_rtl_codepoint(m_text)) return;
  std::u16string u16;
  std::vector<uint32_t> byte_of;
  for_each_codepoint(m_text, [&](uint32_t cp, uint32_t at, uint32_t) {
    if (cp >= 0x10000) {
      // Splits a code point into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
      // 0xD83D and 0xDE00.
      u16.push_back(char16_t(0xd800 + ((cp - 0x10000) >> 10)));
      u16.push_back(char16_t(0xdc00 + ((cp - 0x10000) & 0x3ff)));
      byte_of.push_back(at);
      byte_of.push_back(at);
    } else {
      u16.push_back(char16_t(cp));
      byte_of.push_back(at);
    }
  });
  UErrorCode st = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(int32_t(u16.size()), 0, &st);
  ubidi_setPara(bidi, u16.data(), int32_t(u16.size()), UBIDI_DEFAULT_LTR, nullptr, &st);
  if (U_SUCCESS(st)) {
    const UBiDiLevel* l = ubidi_getLevels(bidi, &st);
    if (U_SUCCESS(st) && l) {
      for (size_t i = 0; i < u16.size(); ++i) {
        // Spreads each unit's level over the bytes up to the next unit. Both halves of a surrogate
        // pair map to the same byte, so the first covers nothing and the second covers all four
        // bytes.
        uint32_t b = byte_of[i];
        uint32_t e = i + 1 < u16.size() ? byte_of[i + 1] : uint32_t(m_text.size());
        for (uint32_t k = b; k < e && k < lv.size(); ++k) lv[k] = l[i];
      }
    }
    // With several paragraphs ICU reports the level of the first, and that direction then serves
    // for every line of the layout.
    out.base_rtl = (ubidi_getParaLevel(bidi) & 1) != 0;
  }
  ubidi_close(bidi);
}

// Tries the style's own families in order, then the fallbacks for the script, then the whole
// collection, and takes the first face that covers the cluster. The search can be long, so results
// for single code points are cached; longer clusters are searched each time.
FontMatch Shaper::select_font(const Grapheme& g, StyleInfo& style) {
  const TextProps& p = style.props;
  std::string_view cluster = m_text.substr(g.start, g.end - g.start);
  uint32_t single = 0;
  int count = 0;
  for_each_codepoint(cluster, [&](uint32_t cp, uint32_t, uint32_t) {
    single = cp;
    ++count;
  });
  uint64_t key = 0;
  if (count == 1) {
    key = (uint64_t(g.style) << 32) | single;
    auto it = m_choice.find(key);
    if (it != m_choice.end()) return it->second;
  }
  // The cluster has to be covered as a whole, so that a base letter and its marks come from one
  // font. White space and ignorable code points do not count against a face.
  auto covers = [&](const FontFace* face) {
    bool ok = true;
    for_each_codepoint(cluster, [&](uint32_t cp, uint32_t, uint32_t) {
      if (ok && !ignorable(cp) && whitespace_of(cp) == Whitespace::None) ok = face->has_glyph(cp);
    });
    return ok;
  };
  const FontCollection& fc = m_f.collection;
  std::optional<FontMatch> chosen;
  for (uint32_t id : style.family_ids) {
    auto m = fc.match_in_family(id, p.italic, p.weight);
    if (m && covers(m->face)) {
      chosen = m;
      break;
    }
  }
  if (!chosen)
    if (const auto* fb = fc.fallback_families(uint32_t(g.script)))
      for (uint32_t id : *fb) {
        auto m = fc.match_in_family(id, p.italic, p.weight);
        if (m && covers(m->face)) {
          chosen = m;
          break;
        }
      }
  if (!chosen)
    for (uint32_t id = 0; id < fc.family_count(); ++id) {
      auto m = fc.match_in_family(id, p.italic, p.weight);
      if (m && covers(m->face)) {
        chosen = m;
        break;
      }
    }
  // No face covers the cluster. Any face that matches is taken, the style's own first, so that the
  // text still gets metrics and a run.
  if (!chosen) {
    for (uint32_t id : style.family_ids) {
      chosen = fc.match_in_family(id, p.italic, p.weight);
      if (chosen) break;
    }
    for (uint32_t id = 0; !chosen && id < fc.family_count(); ++id)
      chosen = fc.match_in_family(id, p.italic, p.weight);
  }
  FontMatch result = chosen.value_or(FontMatch{});
  if (count == 1) m_choice.emplace(key, result);
  return result;
}

// Cuts the text into grapheme clusters, then settles scripts, then fonts. Fonts come last because
// the fallback search needs the final script, and they go left to right because a blank copies the
// font before it.
std::vector<Grapheme> Shaper::graphemes(std::vector<StyleInfo>& styles) {
  std::vector<Grapheme> out;
  UErrorCode st = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, m_text.data(), int64_t(m_text.size()), &st);
  ubrk_setUText(m_s.graphemes, ut, &st);
  int32_t prev = 0;
  // Over a UTF-8 UText the iterator's positions are byte offsets, so they index the per-byte
  // tables directly.
  for (int32_t b = ubrk_next(m_s.graphemes); b != UBRK_DONE; b = ubrk_next(m_s.graphemes)) {
    Grapheme g{uint32_t(prev),   uint32_t(b), m_s.segment_of[prev],
               HB_SCRIPT_COMMON, {},          m_s.levels[prev]};
    for_each_codepoint(m_text.substr(prev, b - prev), [&](uint32_t cp, uint32_t, uint32_t) {
      // The first real script in the cluster decides, so a combining mark after a letter does not
      // change it.
      if (!is_real_script(g.script))
        g.script = hb_unicode_script(hb_unicode_funcs_get_default(), cp);
    });
    out.push_back(g);
    prev = b;
  }
  utext_close(ut);
  // Common and inherited clusters take the script around them.
  hb_script_t last = HB_SCRIPT_COMMON;
  for (Grapheme& g : out) {
    if (is_real_script(g.script))
      last = g.script;
    else
      g.script = last;
  }
  hb_script_t next = HB_SCRIPT_LATIN;
  for (size_t i = out.size(); i-- > 0;) {
    if (is_real_script(out[i].script))
      next = out[i].script;
    else
      out[i].script = next;
  }
  // Fonts: white space and controls stay in the font before them, except
  // after a colour (emoji) font, whose space is as wide as an emoji.
  const auto colour_face = [](const FontFace* face) {
    return face &&
           (hb_ot_color_has_png(face->hb_face()) || hb_ot_color_has_layers(face->hb_face()));
  };
  for (size_t i = 0; i < out.size(); ++i) {
    Grapheme& g = out[i];
    bool blank = true;
    for_each_codepoint(m_text.substr(g.start, g.end - g.start),
                       [&](uint32_t cp, uint32_t, uint32_t) {
                         blank &= ignorable(cp) || whitespace_of(cp) != Whitespace::None;
                       });
    if (blank && i > 0 && out[i - 1].style == g.style && !colour_face(out[i - 1].font.face)) {
      g.font = out[i - 1].font;
      continue;
    }
    g.font = select_font(g, styles[g.style]);
  }
  return out;
}

// Shapes the graphemes from "from" up to but not including "to" into one run. They must agree in
// style, font, level and script, because those are read from the first grapheme alone.
void Shaper::shape(const std::vector<Grapheme>& gs, size_t from, size_t to, StyleInfo& style,
                   Layout& out) {
  const Grapheme& first = gs[from];
  uint32_t start = first.start, end = gs[to - 1].end;
  const TextProps& p = style.props;
  GlyphRun run;
  run.face = first.font.face;
  run.bidi_level = first.level;
  run.brush = p.brush;
  run.text_start = start;
  run.text_end = end;
  run.font_size = p.font_size * m_scale;
  run.letter_spacing = p.letter_spacing * m_scale;
  run.word_spacing = p.word_spacing * m_scale;
  run.line_height =
      p.line_height_absolute ? p.line_height * m_scale : p.line_height * run.font_size;
  if (!run.face) {
    // No font at all: clusters without glyphs keep the text measurable.
    run.ascent = run.font_size * 0.8f;
    run.descent = run.font_size * 0.2f;
    for_each_codepoint(m_text.substr(start, end - start),
                       [&](uint32_t cp, uint32_t at, uint32_t len) {
                         Cluster c{start + at, start + at + len, 0, 0, 0, whitespace_of(cp)};
                         if (!run.clusters.empty() && ignorable(cp)) {
                           run.clusters.back().end = c.end;
                           return;
                         }
                         run.clusters.push_back(c);
                       });
    out.runs.push_back(std::move(run));
    return;
  }
  run.blob = run.face->blob();
  run.font_index = run.face->index();
  run.synthetic_slant = first.font.synthetic_italic;
  const FaceMetrics& m = run.face->metrics;
  // Font units to pixels. Face metrics and shaped positions are both multiplied by it: with 2048
  // units per em at size 16, an advance of 1024 becomes 8.
  float px = run.font_size / m.units_per_em;
  run.ascent = m.ascent * px;
  run.descent = m.descent * px;
  run.cap_height = m.cap_height > 0 ? m.cap_height * px : 0.7f * run.font_size;
  run.strikeout_offset = m.strikeout_offset * px;
  run.strikeout_size = m.strikeout_size * px;

  std::vector<VariationSetting> vars = p.variations;
  // The matched weight drives a variable font's weight axis unless the style sets that axis
  // itself, in which case the explicit setting stands.
  if (run.face->has_weight_axis &&
      std::none_of(vars.begin(), vars.end(),
                   [](const VariationSetting& v) { return v.tag == HB_TAG('w', 'g', 'h', 't'); }))
    vars.push_back({HB_TAG('w', 'g', 'h', 't'), first.font.weight});
  hb_font_t* font = m_f.shaping_font(run.face, vars, &run.coords);

  hb_buffer_t* buf = m_s.buffer;
  hb_buffer_clear_contents(buf);
  // The whole text is passed along with the range, so HarfBuzz sees the neighbours of the run,
  // which matters for joining scripts such as Arabic. Cluster values are then byte offsets into
  // the whole text, as the code below expects.
  hb_buffer_add_utf8(buf, m_text.data(), int(m_text.size()), start, int(end - start));
  hb_buffer_set_direction(buf, run.rtl() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, first.script);
  hb_buffer_set_language(buf, hb_language_get_default());
  // Keeps the glyphs of a grapheme in one cluster and the cluster values in order, so glyphs of
  // one cluster are adjacent and the grouping below can compare neighbours.
  hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  m_s.features.clear();
  for (const FeatureSetting& f : p.features)
    m_s.features.push_back({f.tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  hb_shape(font, buf, m_s.features.data(), unsigned(m_s.features.size()));

  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  // Glyph groups by cluster, in visual order; logical order reverses them
  // for right-to-left text.
  std::vector<std::pair<uint32_t, uint32_t>> groups;  // first glyph, count
  for (unsigned i = 0; i < n; ++i) {
    if (i > 0 && info[i].cluster == info[i - 1].cluster)
      ++groups.back().second;
    else
      groups.emplace_back(i, 1);
  }
  // Clusters are stored in logical order whatever the direction, while the glyphs inside a group
  // stay in visual order.
  if (run.rtl()) std::reverse(groups.begin(), groups.end());
  for (size_t k = 0; k < groups.size(); ++k) {
    auto [g0, count] = groups[k];
    Cluster c;
    c.start = info[g0].cluster;
    // A cluster reaches to the start of the next, and the last to the end of the run: starts 0, 2
    // and 5 in a run ending at 9 give ends 2, 5 and 9. A ligature thus covers all the bytes it
    // stands for.
    c.end = k + 1 < groups.size() ? info[groups[k + 1].first].cluster : end;
    uint32_t cp = decode_codepoint_at(m_text, c.start);
    c.whitespace = whitespace_of(cp);
    c.glyph_start = uint32_t(run.glyphs.size());
    // Line breaks keep their cluster, which the line breaker needs, but get no glyphs and no
    // width, so nothing is drawn for them.
    if (c.whitespace != Whitespace::Newline) {
      for (uint32_t i = g0; i < g0 + count; ++i) {
        Glyph g{info[i].codepoint, pos[i].x_advance * px, pos[i].x_offset * px,
                pos[i].y_offset * px};
        c.advance += g.advance;
        run.glyphs.push_back(g);
      }
      c.glyph_count = count;
      // Spacing is added once per cluster and not per glyph, so a letter with separate mark glyphs
      // is not pulled apart.
      c.advance += run.letter_spacing;
      if (c.whitespace == Whitespace::Space) c.advance += run.word_spacing;
    }
    run.clusters.push_back(c);
  }
  out.runs.push_back(std::move(run));
}

// Merges clusters and inline boxes into one sequence in text order and marks where lines may end.
// Runs, boxes and breaks are all sorted by offset, so a single forward walk with two cursors is
// enough.
void Shaper::atoms(Layout& out, std::vector<StyleInfo>& styles) {
  // Line-break opportunities as byte offsets.
  std::vector<std::pair<uint32_t, bool>> breaks;  // offset, mandatory
  UErrorCode st = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, m_text.data(), int64_t(m_text.size()), &st);
  ubrk_setUText(m_s.lines, ut, &st);
  for (int32_t b = ubrk_next(m_s.lines); b != UBRK_DONE; b = ubrk_next(m_s.lines)) {
    int32_t status = ubrk_getRuleStatus(m_s.lines);
    breaks.emplace_back(uint32_t(b), status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT);
  }
  utext_close(ut);

  // The stable sort leaves boxes at the same offset in the order they were added.
  std::stable_sort(out.boxes.begin(), out.boxes.end(),
                   [](const InlineBox& a, const InlineBox& b) { return a.index < b.index; });
  size_t next_box = 0, next_break = 0;
  auto push_boxes_upto = [&](uint32_t offset) {
    // A box goes before the first cluster that starts at or after its offset. With clusters
    // starting at 0, 2 and 5, a box at 3 lands before the one at 5, so a cluster is never split by
    // it.
    while (next_box < out.boxes.size() && out.boxes[next_box].index <= offset) {
      LayoutAtom a;
      a.is_box = true;
      // For a box, run is an index into boxes and not into runs; readers must test is_box first.
      a.run = uint32_t(next_box);
      a.advance = out.boxes[next_box].width;
      a.text_start = a.text_end = out.boxes[next_box].index;
      a.bidi_level =
          out.boxes[next_box].index < m_s.levels.size() ? m_s.levels[out.boxes[next_box].index] : 0;
      out.atoms.push_back(a);
      ++next_box;
    }
  };
  for (uint32_t r = 0; r < out.runs.size(); ++r) {
    const GlyphRun& run = out.runs[r];
    bool anywhere = styles[m_s.segment_of[run.text_start]].props.overflow_anywhere;
    for (uint32_t c = 0; c < run.clusters.size(); ++c) {
      const Cluster& cl = run.clusters[c];
      push_boxes_upto(cl.start);
      LayoutAtom a;
      a.run = r;
      a.cluster = c;
      a.advance = cl.advance;
      a.text_start = cl.start;
      a.text_end = cl.end;
      a.whitespace = cl.whitespace;
      a.bidi_level = run.bidi_level;
      a.emergency_after = anywhere;
      while (next_break < breaks.size() && breaks[next_break].first < cl.end) ++next_break;
      // A break counts when it falls exactly on the cluster's end. Breaks inside a cluster, such
      // as within a ligature, were passed over by the loop above.
      if (next_break < breaks.size() && breaks[next_break].first == cl.end) {
        a.break_after = true;
        a.mandatory_after = breaks[next_break].second;
      }
      out.atoms.push_back(a);
    }
  }
  // Boxes at the end of the text, and all boxes of an empty text, have no cluster after them to
  // trigger the push.
  push_boxes_upto(uint32_t(m_text.size()));
}

Layout Shaper::run(std::vector<StyleInfo>& styles, std::vector<InlineBox> boxes) {
  Layout out;
  out.scale = m_scale;
  out.text_length = uint32_t(m_text.size());
  // Clamped so that an offset past the end places the box after the last cluster.
  for (InlineBox& b : boxes) b.index = std::min<uint32_t>(b.index, uint32_t(m_text.size()));
  out.boxes = std::move(boxes);
  levels(out);
  std::vector<Grapheme> gs = graphemes(styles);
  size_t from = 0;
  // i goes one past the last grapheme to close the final run. An empty text has no graphemes and
  // produces no runs.
  for (size_t i = 1; i <= gs.size(); ++i) {
    bool split = i == gs.size();
    if (!split) {
      const Grapheme& a = gs[i - 1];
      const Grapheme& b = gs[i];
      split = a.style != b.style || a.font.face != b.font.face || a.font.weight != b.font.weight ||
              a.font.synthetic_italic != b.font.synthetic_italic || a.level != b.level ||
              a.script != b.script;
    }
    if (!split) continue;
    shape(gs, from, i, styles[gs[from].style], out);
    from = i;
  }
  // An empty line takes the metrics of the last style in the text.
  const StyleInfo& last = styles[m_text.empty() ? 0 : m_s.segment_of[m_text.size() - 1]];
  float size = last.props.font_size * m_scale;
  // The last run knows the font actually chosen, fallbacks included. Without runs the style's
  // families are queried, and failing that the size is split 80 to 20.
  if (!out.runs.empty()) {
    out.empty_ascent = out.runs.back().ascent;
    out.empty_descent = out.runs.back().descent;
  } else {
    std::optional<FontMatch> m =
        m_f.collection.query(last.family_ids, last.props.italic, last.props.weight);
    if (m) {
      float px = size / m->face->metrics.units_per_em;
      out.empty_ascent = m->face->metrics.ascent * px;
      out.empty_descent = m->face->metrics.descent * px;
    } else {
      out.empty_ascent = size * 0.8f;
      out.empty_descent = size * 0.2f;
    }
  }
  out.empty_line_height = last.props.line_height_absolute ? last.props.line_height * m_scale
                                                          : last.props.line_height * size;
  atoms(out, styles);
  return out;
}

}  // namespace

void RangedBuilder::push_default(Prop p) {
  apply(m_defaults, p);
}

// Offsets are bytes. They are clamped to the text, and ranges that are empty or reversed after
// that are dropped.
void RangedBuilder::push(Prop p, uint32_t start, uint32_t end) {
  uint32_t len = uint32_t(m_text.size());
  start = std::min(start, len);
  end = std::min(end, len);
  if (start >= end) return;
  m_ranged.push_back({std::move(p), start, end});
}

// Cuts the text at every range boundary and computes one style per piece. With 10 bytes and ranges
// 2 to 6 and 4 to 8 the pieces start at 0, 2, 4, 6 and 8; the piece from 4 to 6 gets both
// properties, the later pushed one winning where they clash.
Layout RangedBuilder::build(LayoutContext& lcx, FontContext& fcx) {
  auto& s = lcx.scratch();
  uint32_t len = uint32_t(m_text.size());
  std::vector<uint32_t> bounds{0, len};
  for (const Ranged& r : m_ranged) {
    bounds.push_back(r.start);
    bounds.push_back(r.end);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::vector<StyleInfo> styles;
  styles.push_back({m_defaults, fcx.resolve_families(m_defaults.families)});
  // One entry more than there are bytes, so the table is not even empty for an empty text. Style 0
  // holds the defaults.
  s.segment_of.assign(len + 1, 0);
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    uint32_t a = bounds[i], b = bounds[i + 1];
    TextProps props = m_defaults;
    bool touched = false;
    for (const Ranged& r : m_ranged)
      if (r.start <= a && r.end >= b) {
        apply(props, r.prop);
        touched = true;
      }
    uint32_t index = 0;
    if (touched) {
      // Equal styles share an index, because run() splits wherever the index changes; a range that
      // alters nothing then does not cut a run in two.
      auto it = std::find_if(styles.begin(), styles.end(),
                             [&](const StyleInfo& si) { return si.props == props; });
      if (it == styles.end()) {
        std::vector<uint32_t> ids = fcx.resolve_families(props.families);
        styles.push_back({std::move(props), std::move(ids)});
        index = uint32_t(styles.size() - 1);
      } else {
        index = uint32_t(it - styles.begin());
      }
    }
    std::fill(s.segment_of.begin() + a, s.segment_of.begin() + b, index);
  }
  Shaper shaper(m_text, m_scale, s, fcx);
  // The boxes are moved out of the builder, so one build() uses them up.
  return shaper.run(styles, std::move(m_boxes));
}

// --- line breaking

LineBreaker::LineBreaker(Layout& layout) : m_layout(layout) {
  // Drops the lines of an earlier pass; runs and atoms stay as they are, which is what allows
  // breaking again at another width.
  m_layout.lines.clear();
}

// Lays out one line and returns why it ended, or nothing once the text is used up. Line start and
// maximum advance are read on each call, so a caller can set them anew before every line.
std::optional<BreakReason> LineBreaker::break_next() {
  if (m_done) return std::nullopt;
  const auto& atoms = m_layout.atoms;
  uint32_t n = uint32_t(atoms.size());
  if (m_pos >= n) {
    m_done = true;
    // An empty text, or one ending in a line break, still has a last line.
    bool ends_in_break =
        !m_layout.lines.empty() && m_layout.lines.back().reason == BreakReason::Explicit;
    if (!m_layout.lines.empty() && !ends_in_break) return std::nullopt;
    emit_line(n, n, BreakReason::None);
    return BreakReason::None;
  }
  uint32_t start = m_pos;
  float width = 0;
  float max = m_line_max;
  std::optional<uint32_t> last_break, last_emergency;
  bool overflow = false;
  for (uint32_t i = start; i < n; ++i) {
    const LayoutAtom& a = atoms[i];
    if (a.whitespace == Whitespace::Newline) {
      emit_line(start, i + 1, BreakReason::Explicit);
      m_pos = i + 1;
      return BreakReason::Explicit;
    }
    bool blank = a.whitespace == Whitespace::Space || a.whitespace == Whitespace::Tab;
    // Blanks do not force a break, so spaces hang past the edge. Requiring i > start puts at least
    // one atom on a line, which guarantees progress. With a maximum of 30 and atoms 10 wide, "ab
    // cd" fails at c, and the line ends after the space.
    if (!overflow && !blank && i > start && width + a.advance > max) {
      if (last_break) {
        m_pos = *last_break + 1;
        emit_line(start, m_pos, BreakReason::Regular);
        return BreakReason::Regular;
      }
      if (last_emergency) {
        m_pos = *last_emergency + 1;
        emit_line(start, m_pos, BreakReason::Emergency);
        return BreakReason::Emergency;
      }
      // Nowhere to break yet: the line runs over its width and ends at the next ordinary
      // opportunity.
      overflow = true;
    }
    width += a.advance;
    // A mandatory break on the last atom is left to the end of the function, so it does not cause
    // an extra empty line.
    if (a.mandatory_after && i + 1 < n) {
      emit_line(start, i + 1, BreakReason::Explicit);
      m_pos = i + 1;
      return BreakReason::Explicit;
    }
    if (a.break_after) {
      if (overflow && i + 1 < n) {
        m_pos = i + 1;
        emit_line(start, m_pos, BreakReason::Regular);
        return BreakReason::Regular;
      }
      last_break = i;
    }
    if (a.emergency_after && !blank) last_emergency = i;
  }
  emit_line(start, n, BreakReason::None);
  m_pos = n;
  m_done = true;
  return BreakReason::None;
}

// Appends the line for atoms from start up to but not including end: it merges neighbouring
// clusters of a run into items, measures the height, orders the items visually and moves m_y down.
// An empty range is allowed and gives a line of the empty-text height.
void LineBreaker::emit_line(uint32_t start, uint32_t end, BreakReason reason) {
  const auto& atoms = m_layout.atoms;
  Line line;
  line.atom_start = start;
  line.atom_end = end;
  line.reason = reason;
  line.rtl = m_layout.base_rtl;
  line.metrics.offset = m_line_start;
  line.metrics.max_advance = m_line_max;
  line.text_start = start < atoms.size() ? atoms[start].text_start : m_layout.text_length;
  line.text_end = end > start ? atoms[end - 1].text_end : line.text_start;

  float above = 0, below = 0;
  bool any_text = false;
  std::vector<uint8_t> item_levels;
  for (uint32_t i = start; i < end; ++i) {
    const LayoutAtom& a = atoms[i];
    line.metrics.advance += a.advance;
    if (a.is_box) {
      const InlineBox& box = m_layout.boxes[a.run];
      // A box stands on the baseline with its whole height above it.
      above = std::max(above, box.height);
      line.items.push_back({true, a.run, 0, 0, 0, a.advance});
      item_levels.push_back(a.bidi_level);
      continue;
    }
    const GlyphRun& run = m_layout.runs[a.run];
    if (!any_text || line.items.empty() || line.items.back().is_box ||
        line.items.back().index != a.run) {
      line.items.push_back({false, a.run, a.cluster, a.cluster + 1, 0, a.advance});
      item_levels.push_back(a.bidi_level);
      float lh = run.line_height;
      // Half of the spare line height goes above the text and half below. Ascent 12, descent 4 and
      // line height 20 give 14 above the baseline and 6 below.
      float up = (lh - (run.ascent + run.descent)) / 2 + run.ascent;
      above = std::max(above, up);
      below = std::max(below, lh - up);
      line.metrics.ascent = std::max(line.metrics.ascent, run.ascent);
      line.metrics.descent = std::max(line.metrics.descent, run.descent);
    } else {
      line.items.back().cluster_end = a.cluster + 1;
      line.items.back().advance += a.advance;
    }
    any_text = true;
  }
  for (uint32_t i = end; i-- > start;) {
    const LayoutAtom& a = atoms[i];
    if (a.is_box || a.whitespace == Whitespace::None) break;
    line.metrics.trailing_whitespace += a.advance;
  }
  // A line without text, with or without boxes, is still at least as tall as an empty line.
  if (!any_text) {
    float lh = m_layout.empty_line_height;
    float up = (lh - (m_layout.empty_ascent + m_layout.empty_descent)) / 2 + m_layout.empty_ascent;
    above = std::max(above, up);
    below = std::max(below, lh - up);
    line.metrics.ascent = m_layout.empty_ascent;
    line.metrics.descent = m_layout.empty_descent;
  }
  // Visual order: reverse each maximal sequence at or above every odd level.
  uint8_t top = 0, lowest_odd = 255;
  for (uint8_t l : item_levels) {
    top = std::max(top, l);
    if (l & 1) lowest_odd = std::min(lowest_odd, l);
  }
  // For levels 0, 1, 2, 1 the pass at level 2 changes nothing and the pass at level 1 reverses the
  // last three items. The levels are reversed along with the items so that lower passes still
  // match them. Without an odd level the loop does not run.
  for (int level = top; level >= int(lowest_odd) && level > 0; --level) {
    size_t i = 0;
    while (i < line.items.size()) {
      if (item_levels[i] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < line.items.size() && item_levels[j] >= level) ++j;
      std::reverse(line.items.begin() + long(i), line.items.begin() + long(j));
      std::reverse(item_levels.begin() + long(i), item_levels.begin() + long(j));
      i = j;
    }
  }
  line.metrics.line_height = above + below;
  line.metrics.top = m_y;
  line.metrics.baseline = m_y + above;
  line.metrics.bottom = m_y + above + below;
  m_y = line.metrics.bottom;
  float x = line.metrics.offset;
  for (LineItem& item : line.items) {
    item.x = x;
    x += item.advance;
  }
  m_layout.lines.push_back(std::move(line));
}

// Sets the layout's size from its lines, leaving trailing white space out of the width. Call it
// after the last break_next() and before align_layout(), which may fall back on this width.
void LineBreaker::finish() {
  float width = 0;
  for (const Line& l : m_layout.lines)
    width = std::max(width, l.metrics.offset + l.metrics.advance - l.metrics.trailing_whitespace);
  m_layout.width = width;
  m_layout.height = m_layout.lines.empty() ? 0 : m_layout.lines.back().metrics.bottom;
}

void break_all_lines(Layout& layout, std::optional<float> max_advance) {
  // Without a limit the largest float stands in, so just explicit breaks end a line.
  float max = max_advance.value_or(kUnbounded);
  LineBreaker b(layout);
  b.set_layout_max_advance(max);
  while (true) {
    b.set_line_start(0);
    b.set_line_max_advance(max);
    if (!b.break_next()) break;
  }
  b.finish();
}

// Moves finished lines sideways without breaking them again. Positions are computed afresh from
// the line offset, so it can be called repeatedly with different alignments.
void align_layout(Layout& layout, uint8_t alignment) {
  layout.alignment = alignment;
  for (Line& line : layout.lines) {
    LineMetrics& m = line.metrics;
    float avail = m.max_advance;
    // An unbounded line has no edge to align to, so the width of the widest line takes its place.
    if (!(avail < 3e38f) || !std::isfinite(avail)) avail = layout.width - m.offset;
    float content = m.advance - m.trailing_whitespace;
    // A line wider than its room gets no free space and is not shifted or squeezed.
    float free = std::max(0.0f, avail - content);
    line.justify_extra = 0;
    TextAlignment a = TextAlignment(alignment);
    bool last_of_paragraph =
        line.reason == BreakReason::Explicit || line.reason == BreakReason::None;
    if (a == TextAlignment::Justified && last_of_paragraph) a = TextAlignment::Start;
    switch (a) {
      case TextAlignment::Start:
        // Start and End follow the base direction: in a right-to-left line Start means the right
        // edge, so the free space goes to the left.
        m.align_offset = line.rtl ? free : 0;
        break;
      case TextAlignment::End:
        m.align_offset = line.rtl ? 0 : free;
        break;
      case TextAlignment::Middle:
        m.align_offset = free / 2;
        break;
      case TextAlignment::Justified: {
        m.align_offset = 0;
        uint32_t spaces = 0;
        uint32_t last_content = line.atom_end;
        while (last_content > line.atom_start) {
          const LayoutAtom& at = layout.atoms[last_content - 1];
          if (at.is_box || at.whitespace == Whitespace::None) break;
          --last_content;
        }
        // Trailing white space is left out of the count, so the free space is shared by the gaps
        // inside the line: 12 free over 3 spaces adds 4 to each. Tabs do not count.
        for (uint32_t i = line.atom_start; i < last_content; ++i)
          spaces += layout.atoms[i].whitespace == Whitespace::Space;
        if (spaces > 0) line.justify_extra = free / float(spaces);
        break;
      }
    }
    float x = m.offset + m.align_offset;
    for (LineItem& item : line.items) {
      item.x = x;
      x += item_line_advance(layout, line, item);
    }
  }
}

// Adds the justification share to the item's stored advance and leaves the stored value alone, so
// aligning again does not pile up. Boxes keep their width.
float item_line_advance(const Layout& layout, const Line& line, const LineItem& item) {
  float advance = item.advance;
  if (item.is_box || line.justify_extra == 0) return advance;
  const GlyphRun& run = layout.runs[item.index];
  for (uint32_t c = item.cluster_start; c < item.cluster_end; ++c)
    if (run.clusters[c].whitespace == Whitespace::Space) advance += line.justify_extra;
  return advance;
}

}  // namespace oskel
