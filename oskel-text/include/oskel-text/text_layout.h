#pragma once
// The text layout engine: a text with ranged style properties and inline
// boxes is itemised (bidi levels, scripts, a font per grapheme cluster from
// the family list and its fallbacks), shaped with HarfBuzz, broken into lines
// line by line (each line with its own start offset and maximum advance) and
// aligned. A built Layout is a plain value: copying it copies everything, so a
// copy can be re-broken without touching the original.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "oskel-text/font_collection.h"
#include "oskel-text/settings_syntax.h"

namespace oskel {

struct FeatureSetting {
  uint32_t tag = 0;
  uint16_t value = 1;
  bool operator==(const FeatureSetting&) const = default;
};

struct VariationSetting {
  uint32_t tag = 0;
  float value = 0;
  bool operator==(const VariationSetting&) const = default;
};

using FamilyList = std::vector<FamilyEntry>;

// Style properties of the ranged builder, all in points (the builder scales).
struct TextProps {
  FamilyList families;
  float font_size = 16;
  float weight = 400;
  bool italic = false;
  std::vector<FeatureSetting> features;
  std::vector<VariationSetting> variations;
  bool line_height_absolute = false;
  float line_height = 1.25f;  // points when absolute, else × font size
  float letter_spacing = 0;
  float word_spacing = 0;
  uint16_t brush = 0;
  bool overflow_anywhere = false;
  bool operator==(const TextProps&) const = default;
};

enum class Whitespace : uint8_t { None = 0, Space = 1, Tab = 2, Newline = 3 };

struct Glyph {
  uint32_t id = 0;
  float advance = 0;  // pixels
  float x_offset = 0, y_offset = 0;
};

struct Cluster {
  uint32_t start = 0, end = 0;  // text bytes
  float advance = 0;            // pixels, spacing included
  uint32_t glyph_start = 0;     // into the run's glyphs
  uint32_t glyph_count = 0;
  Whitespace whitespace = Whitespace::None;
};

// One shaped piece of text in one font and style.
struct GlyphRun {
  const FontFace* face = nullptr;  // valid while the text system lives
  std::shared_ptr<const FontBlob> blob;
  uint32_t font_index = 0;
  float font_size = 0;          // pixels
  std::vector<int16_t> coords;  // normalised variation coordinates (F2Dot14)
  bool synthetic_slant = false;
  uint16_t brush = 0;
  uint8_t bidi_level = 0;
  float ascent = 0, descent = 0, line_height = 0, cap_height = 0;  // pixels
  float strikeout_offset = 0, strikeout_size = 0;                  // pixels; 0: none given
  float letter_spacing = 0, word_spacing = 0;                      // pixels
  uint32_t text_start = 0, text_end = 0;
  std::vector<Cluster> clusters;  // logical order
  std::vector<Glyph> glyphs;      // per cluster, in drawing order within it

  bool rtl() const { return bidi_level & 1; }
};

struct InlineBox {
  uint64_t id = 0;
  uint32_t index = 0;  // text byte offset
  float width = 0, height = 0;
  bool in_flow = true;
};

// A piece of a line: clusters [cluster_start, cluster_end) of a glyph run, or
// an inline box. x is in layout coordinates (start offset and alignment
// included).
struct LineItem {
  bool is_box = false;
  uint32_t index = 0;  // glyph run or inline box
  uint32_t cluster_start = 0, cluster_end = 0;
  float x = 0;
  float advance = 0;
};

enum class BreakReason : uint8_t { None = 0, Regular = 1, Explicit = 2, Emergency = 3 };

struct LineMetrics {
  float advance = 0;  // content width, trailing white space included
  float trailing_whitespace = 0;
  float ascent = 0, descent = 0, line_height = 0;
  float baseline = 0;  // from the layout's top
  float top = 0, bottom = 0;
  float offset = 0;        // start offset (indent)
  float align_offset = 0;  // added by alignment
  float max_advance = 0;   // the line's maximum advance when it was broken
};

struct Line {
  uint32_t text_start = 0, text_end = 0;
  uint32_t atom_start = 0, atom_end = 0;
  std::vector<LineItem> items;  // visual order
  LineMetrics metrics;
  BreakReason reason = BreakReason::None;
  float justify_extra = 0;  // added to each inner space when justified
  bool rtl = false;
  // Stands in for text not shaped yet: no atoms or items, a height
  // estimated for the lines it will wrap into.
  bool estimated = false;
};

// Alignment codes as layouts store them.
enum class TextAlignment : uint8_t { Start = 0, End = 1, Middle = 3, Justified = 5 };

// A breakable unit in logical order: one cluster of a run, or one box.
struct LayoutAtom {
  bool is_box = false;
  uint32_t run = 0, cluster = 0;  // or box index
  float advance = 0;
  uint32_t text_start = 0, text_end = 0;
  Whitespace whitespace = Whitespace::None;
  bool break_after = false;      // line-break opportunity after it
  bool mandatory_after = false;  // a hard break after it
  bool emergency_after = false;  // overflow-wrap: anywhere
  uint8_t bidi_level = 0;
};

struct Layout {
  float scale = 1;
  uint32_t text_length = 0;
  std::vector<GlyphRun> runs;
  std::vector<InlineBox> boxes;
  std::vector<LayoutAtom> atoms;
  std::vector<Line> lines;
  float width = 0, height = 0;
  float max_advance = 3.4028235e38f;
  uint8_t alignment = 0;
  bool base_rtl = false;
  // Metrics of an empty line (an empty text, or after a final line feed).
  float empty_ascent = 0, empty_descent = 0, empty_line_height = 0;
};

// A resolved font for a style: the face and what the shaper sets on it.
struct ShapingFont;

// The font side of the engine: the collection, family resolution and the
// HarfBuzz fonts per (face, variations), kept for reuse.
class FontContext {
 public:
  FontContext();
  FontContext(const FontContext&) = delete;
  FontContext& operator=(const FontContext&) = delete;
  ~FontContext();

  FontCollection collection;

  // Family ids of a family list (generic families mapped onto installed
  // names); unknown names are skipped.
  std::vector<uint32_t> resolve_families(const FamilyList& list);
  hb_font_t* shaping_font(const FontFace* face, const std::vector<VariationSetting>& variations,
                          std::vector<int16_t>* coords);
  void clear_caches();

 private:
  struct FontEntry;
  std::unordered_map<uint64_t, std::unique_ptr<FontEntry>> m_fonts;
  std::unordered_map<std::string, std::vector<uint32_t>> m_family_ids;
  uint64_t m_family_stamp = 0;
};

// Reusable scratch of the shaper: the HarfBuzz buffer, the ICU break
// iterators and the analysis buffers.
class LayoutContext {
 public:
  struct Scratch;
  LayoutContext();
  LayoutContext(LayoutContext&& other) noexcept;
  LayoutContext& operator=(LayoutContext&& other) noexcept;
  ~LayoutContext();
  Scratch& scratch() { return *m_scratch; }

 private:
  std::unique_ptr<Scratch> m_scratch;
};

// Style properties over byte ranges; later pushes over a range win.
class RangedBuilder {
 public:
  enum class Kind : uint8_t {
    Families,
    Size,
    Weight,
    Italic,
    Features,
    Variations,
    LineHeightAbsolute,
    LineHeightRelative,
    LetterSpacing,
    WordSpacing,
    Brush,
    OverflowAnywhere,
  };
  struct Prop {
    Kind kind;
    float value = 0;
    FamilyList families;
    std::vector<FeatureSetting> features;
    std::vector<VariationSetting> variations;
  };
  static Prop families(FamilyList f) { return {Kind::Families, 0, std::move(f), {}, {}}; }
  static Prop value(Kind k, float v) { return {k, v, {}, {}, {}}; }
  static Prop features(std::vector<FeatureSetting> f) {
    return {Kind::Features, 0, {}, std::move(f), {}};
  }
  static Prop variations(std::vector<VariationSetting> v) {
    return {Kind::Variations, 0, {}, {}, std::move(v)};
  }

  RangedBuilder(std::string_view text, float scale) : m_text(text), m_scale(scale) {}
  void push_default(Prop p);
  void push(Prop p, uint32_t start, uint32_t end);
  void push_inline_box(InlineBox box) { m_boxes.push_back(box); }
  Layout build(LayoutContext& lcx, FontContext& fcx);

 private:
  struct Ranged {
    Prop prop;
    uint32_t start, end;
  };
  std::string_view m_text;
  float m_scale;
  TextProps m_defaults;
  std::vector<Ranged> m_ranged;
  std::vector<InlineBox> m_boxes;
};

// Drives line breaking line by line; set the three values before each line.
class LineBreaker {
 public:
  explicit LineBreaker(Layout& layout);  // discards the layout's lines
  void set_line_start(float offset) { m_line_start = offset; }
  void set_line_max_advance(float advance) { m_line_max = advance; }
  void set_layout_max_advance(float advance) { m_layout.max_advance = advance; }
  // The next line's break reason; nothing when no text is left.
  std::optional<BreakReason> break_next();
  void finish();

 private:
  void emit_line(uint32_t start, uint32_t end, BreakReason reason);
  Layout& m_layout;
  uint32_t m_pos = 0;
  float m_line_start = 0;
  float m_line_max = 3.4028235e38f;
  bool m_done = false;
  float m_y = 0;
};

// Breaks every line at one maximum advance (absent: no wrapping).
void break_all_lines(Layout& layout, std::optional<float> max_advance);
// Places each line's items for an alignment code.
void align_layout(Layout& layout, uint8_t alignment);
// The room an item takes on its line: its shaped advance, and on a justified
// line the extra room of each of its spaces.
float item_line_advance(const Layout& layout, const Line& line, const LineItem& item);

// Calls fn(run, glyph, x, y) for every glyph of a line in visual order, with
// x, y the glyph origin in layout pixels (baseline at y).
template <class Fn>
void for_each_line_glyph(const Layout& layout, const Line& line, Fn&& fn) {
  for (const LineItem& item : line.items) {
    if (item.is_box) continue;
    const GlyphRun& run = layout.runs[item.index];
    float x = item.x;
    auto visit = [&](uint32_t c) {
      const Cluster& cl = run.clusters[c];
      float gx = x;
      for (uint32_t g = 0; g < cl.glyph_count; ++g) {
        const Glyph& glyph = run.glyphs[cl.glyph_start + g];
        fn(run, glyph, gx + glyph.x_offset, line.metrics.baseline - glyph.y_offset);
        gx += glyph.advance;
      }
      x += cl.advance + (cl.whitespace == Whitespace::Space ? line.justify_extra : 0);
    };
    if (run.rtl())
      for (uint32_t c = item.cluster_end; c-- > item.cluster_start;) visit(c);
    else
      for (uint32_t c = item.cluster_start; c < item.cluster_end; ++c) visit(c);
  }
}

}  // namespace oskel
