/*
 * Prepares what a text layout needs around shaping: tab widths, room for pills, fallback fonts and
 * letter spacing. Tab stops found in the text become extra spacing through a measured space, and
 * pills become byte extents with pixel padding. For fonts, the text is scanned for scripts and
 * symbols, the family lists are built from what TextSystem has registered, and each fallback
 * segment is then pointed at a shared stack. Tracking is planned per style run first and compared
 * with the faces actually used once a layout exists. Offsets are UTF-8 byte offsets throughout.
 */
#include "oskel-text/layout_build.h"

#include <algorithm>
#include <cmath>

#include "oskel-text/cached_layout.h"
#include "oskel-text/font_discovery.h"
#include "oskel-text/graphemes.h"
#include "oskel-text/sfnt.h"
#include "oskel-text/style_settings.h"
#include "oskel-text/unicode_scan.h"

namespace oskel {

namespace {

bool is_char_boundary(std::string_view text, uint64_t at) {
  return at == 0 || at == text.size() || (at < text.size() && (uint8_t(text[at]) & 0xc0) != 0x80);
}

struct ScriptFallback {
  std::string_view tag;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  std::vector<std::string_view> fragments;
};

// A row's index is its bit in TextSystem::registered_scripts, so the order must stay fixed while a
// TextSystem lives, and a 64-bit mask leaves room for at most 64 rows.
const std::vector<ScriptFallback>& script_fallbacks() {
  static const std::vector<ScriptFallback> kTable{
      {"Hebr", {{0x0590, 0x05ff}, {0xfb1d, 0xfb4f}}, {"notosanshebrew", "freesans"}},
      {"Arab",
       {{0x0600, 0x06ff}, {0x0750, 0x077f}, {0x0870, 0x08ff}, {0xfb50, 0xfdff}, {0xfe70, 0xfeff}},
       {"notosansarabic", "notonaskharabic", "freesans"}},
      {"Deva",
       {{0x0900, 0x097f}, {0xa8e0, 0xa8ff}},
       {"notosansdevanagari", "lohitdevanagari", "freesans"}},
      {"Beng", {{0x0980, 0x09ff}}, {"notosansbengali", "lohitbengali", "freesans"}},
      {"Thai", {{0x0e00, 0x0e7f}}, {"notosansthai", "tlwg", "freesans"}},
  };
  return kTable;
}

bool in_ranges(uint32_t cp, std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  for (auto [a, b] : ranges)
    if (cp >= a && cp <= b) return true;
  return false;
}

// Decides whether symbol fonts are worth searching for, which is a wider question than
// is_maths_letter asks. Every range there lies inside one of these, so text with a maths letter
// also triggers the search.
bool is_maths_trigger(uint32_t cp) {
  return in_ranges(cp, {{0x2100, 0x2bff},
                        {0x2e00, 0x2e7f},
                        {0x1d000, 0x1d7ff},
                        {0x1f000, 0x1f0ff},
                        {0x1f100, 0x1f1e5},
                        {0x1f650, 0x1f67f},
                        {0x1f700, 0x1f8ff},
                        {0x1fa00, 0x1fa6f},
                        {0x1fb00, 0x1fbff}});
}

bool is_maths_letter(uint32_t cp) {
  return in_ranges(cp, {{0x1d400, 0x1d7ff},
                        {0x2102, 0x2102},
                        {0x210a, 0x2113},
                        {0x2115, 0x2115},
                        {0x2119, 0x211d},
                        {0x2124, 0x2124},
                        {0x2128, 0x2128},
                        {0x212c, 0x212d},
                        {0x212f, 0x2131},
                        {0x2133, 0x2134},
                        {0x2145, 0x2149}});
}

const std::vector<std::string_view> kMathsFragments{"notosansmath", "stixtwomath", "notomusic",
                                                    "symbola"};
const std::vector<std::string_view> kMathsNames{"Noto Sans Math", "STIX Two Math", "Noto Music",
                                                "Symbola"};

FamilySelector monospace_selector() {
  return {FamilyKind::Monospace, {}};
}

}  // namespace

// The lower limits keep pills usable at small sizes: f = 20 gives 2.4, 7.2, 19 and 4.4, while f =
// 8 gives 1.5, 3, 8 and 2.
PillMetrics pill_metrics(float f) {
  return {std::max(0.12f * f, 1.5f), std::max(0.36f * f, 3.0f), std::round(0.95f * f),
          std::max(0.22f * f, 2.0f)};
}

// Reports tabs in monospace text only: the whole text if the style is monospace, otherwise the
// parts covered by monospace runs. Columns count code points from the start of the range or the
// last newline.
std::vector<TabStop> find_tab_stops(std::string_view text, const TextStyle& style,
                                    const std::vector<StyleRun>& runs) {
  std::vector<TabStop> stops;
  if (text.find('\t') == std::string_view::npos) return stops;
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  if (style.family.is_monospace()) {
    ranges.emplace_back(0, text.size());
  } else {
    for (const StyleRun& r : runs)
      if (r.monospace && r.start < r.end)
        ranges.emplace_back(r.start, std::min<uint64_t>(r.end, text.size()));
    // Merging looks back at one range only, so the ranges must be sorted by start. Joining
    // overlapping and touching runs keeps a tab from being reported twice and lets the column
    // count carry on across a run border.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::pair<uint64_t, uint64_t>> merged;
    for (auto r : ranges) {
      if (!merged.empty() && r.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, r.second);
      else
        merged.push_back(r);
    }
    ranges = std::move(merged);
  }
  for (auto [a, b] : ranges) {
    // Also drops runs that begin past the end of the text, since clamping their end leaves a >= b.
    if (a >= b || b > text.size() || !is_char_boundary(text, a) || !is_char_boundary(text, b))
      continue;
    uint32_t column = 0;
    for_each_codepoint(text.substr(a, b - a), [&](uint32_t cp, uint32_t at, uint32_t) {
      if (cp == '\n') {
        column = 0;
      } else if (cp == '\t') {
        // A tab spans one to four columns, up to the next multiple of 4. In "ab\tc\t" the first
        // tab starts at column 2 and spans 2, then c moves to column 5 and the second tab spans 3.
        uint32_t n = 4 - column % 4;
        stops.push_back({a + at, uint8_t(n)});
        column = column - column % 4 + 4;
      } else {
        ++column;
      }
    });
  }
  return stops;
}

// Gives each tab the extra advance that makes it as wide as its columns. One column is taken as
// covered by the tab itself, so 3 columns with a space 8 wide add 16.
std::vector<SpacingRange> tab_spacing(TextSystem& ts, const std::vector<TabStop>& stops,
                                      const TextStyle& style, const std::vector<StyleRun>& runs,
                                      float scale) {
  std::vector<SpacingRange> out;
  std::optional<std::tuple<float, float, bool>> measured;
  float width = 0;
  for (const TabStop& stop : stops) {
    float size = style.font_size, weight = style.weight;
    bool italic = style.italic != 0;
    // Runs are applied in order, so the last one covering the stop decides size and weight. Italic
    // can be switched on by a run but not off.
    for (const StyleRun& r : runs) {
      if (!(r.start <= stop.offset && stop.offset < r.end)) continue;
      if (r.size) size = *r.size;
      if (r.weight) weight = *r.weight;
      if (r.italic) italic = true;
    }
    auto now = std::make_tuple(size, weight, italic);
    // Neighbouring stops mostly share a style, so the space is measured again only when size,
    // weight or italic differs from the previous stop.
    if (!measured || *measured != now) {
      measured = now;
      TextStyle space_style = style;
      space_style.font_size = size;
      space_style.weight = weight;
      space_style.italic = italic;
      // With a proportional base style the stops came from monospace runs, so the space must be
      // measured in the monospace family too.
      if (!style.family.is_monospace()) space_style.family = monospace_selector();
      // The counter is put back after the call so that measuring a space doesn't show up as a
      // layout build.
      uint32_t builds = ts.layout_builds;
      TextLayoutRequest req;
      req.text = " ";
      req.style = space_style;
      req.scale = scale;
      TextLayout space = cached_text_layout(ts, req);
      ts.layout_builds = builds;
      // Clearing the old width matters: if the space yields no cluster, the stop is skipped below
      // rather than given the width of an earlier style.
      width = 0;
      if (!space->runs.empty() && !space->runs[0].clusters.empty())
        width = space->runs[0].clusters[0].advance / scale;
    }
    if (!(width > 0)) continue;
    float extra = width * float(stop.columns - 1);
    if (!out.empty() && out.back().end == stop.offset &&
        std::fabs(out.back().value - extra) < 1e-4f)
      out.back().end = stop.offset + 1;
    else
      out.push_back({stop.offset, stop.offset + 1, extra});
  }
  return out;
}

// Clamps pills to the text and drops those that are empty, cut a code point or contain a newline.
// The index i is stored because, after a drop, positions in the result no longer match those in
// pills.
std::vector<PillExtent> pill_extents(const std::vector<PillSpan>& pills, std::string_view text,
                                     const PillMetrics& m, float scale) {
  // Converting a float outside the range of uint32_t is undefined behaviour, hence the limits.
  // 4294967040 is the largest float below 2^32, and NaN fails the first test and becomes 0.
  auto saturate = [](float v) -> uint32_t {
    if (!(v > 0)) return 0;
    if (v > 4294967040.0f) return 4294967295u;
    return uint32_t(v);
  };
  std::vector<PillExtent> out;
  for (size_t i = 0; i < pills.size(); ++i) {
    uint64_t start = std::min<uint64_t>(pills[i].start, text.size());
    uint64_t end = std::min<uint64_t>(pills[i].end, text.size());
    if (end <= start || !is_char_boundary(text, start) || !is_char_boundary(text, end)) continue;
    if (text.substr(start, end - start).find('\n') != std::string_view::npos) continue;
    float icon = pills[i].handle != 0 ? m.icon + m.gap : 0.0f;
    // Only the leading side makes room for an icon. With the metrics for f = 20 and scale 2, lead
    // is (2.4 + 7.2 + 19 + 4.4) * 2 = 66 and trail is 19.2 rounded to 19.
    uint32_t lead = saturate(std::round((m.pad_y + m.pad_x + icon) * scale));
    uint32_t trail = saturate(std::round((m.pad_y + m.pad_x) * scale));
    out.push_back({start, end, i, lead, trail});
  }
  return out;
}

// Returns segments in text order without overlap, joining neighbours of the same kind. Emoji are
// taken as whole grapheme clusters so that a joined sequence isn't split between fonts, while
// maths letters are picked out one code point at a time.
std::vector<FallbackSegment> detect_fallback_segments(std::string_view text) {
  std::vector<FallbackSegment> out;
  std::vector<uint32_t> bounds = grapheme_boundaries(text);
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    uint32_t a = bounds[i], b = bounds[i + 1];
    std::string_view cluster = text.substr(a, b - a);
    bool emoji = false;
    // U+FE0F is the variation selector asking for emoji presentation, so an emoji written without
    // it gets no segment here.
    for_each_codepoint(cluster, [&](uint32_t cp, uint32_t, uint32_t) { emoji |= cp == 0xfe0f; });
    if (emoji) {
      if (!out.empty() && out.back().is(FallbackKind::emoji) && out.back().end == a)
        out.back().end = b;
      else
        out.push_back(FallbackSegment::of(FallbackKind::emoji, a, b));
      continue;
    }
    for_each_codepoint(cluster, [&](uint32_t cp, uint32_t at, uint32_t len) {
      if (!is_maths_letter(cp)) return;
      uint64_t s = a + at, e = a + at + len;
      if (!out.empty() && out.back().is(FallbackKind::maths_letters) && out.back().end == s)
        out.back().end = e;
      else
        out.push_back(FallbackSegment::of(FallbackKind::maths_letters, s, e));
    });
  }
  return out;
}

// Looks up fonts for scripts when text first needs them. Call it before text_family_lists, which
// copies maths_symbol_families as it stands at that moment.
void register_script_fallbacks(TextSystem& ts, std::string_view text) {
  const auto& table = script_fallbacks();
  uint64_t seen = 0;
  bool trigger = false;
  for_each_codepoint(text, [&](uint32_t cp, uint32_t, uint32_t) {
    for (size_t i = 0; i < table.size(); ++i) {
      uint64_t bit = 1ull << i;
      if ((ts.registered_scripts & bit) || (seen & bit)) continue;
      for (auto [a, b] : table[i].ranges)
        if (cp >= a && cp <= b) seen |= bit;
    }
    if (!ts.maths_symbol_families && is_maths_trigger(cp)) trigger = true;
  });
  for (size_t i = 0; i < table.size(); ++i) {
    uint64_t bit = 1ull << i;
    if (!(seen & bit)) continue;
    // Marked before the search and whatever it finds, so a script without an installed font
    // doesn't cause a new file search for each text.
    ts.registered_scripts |= bit;
    std::vector<uint32_t> ids =
        register_font_files(ts, find_font_files(table[i].fragments), SIZE_MAX);
    if (!ids.empty())
      ts.font_context.collection.set_fallback_families(font_tag(table[i].tag), std::move(ids));
  }
  if (trigger && !ts.maths_symbol_families)
    ts.maths_symbol_families = find_symbol_families(ts, kMathsFragments, kMathsNames);
}

// The first list serves the style's own family, the second serves monospace runs inside it. Both
// end in the symbol and maths families known so far.
std::pair<FamilyList, FamilyList> text_family_lists(TextSystem& ts, const TextStyle& style) {
  // The SystemMonospace case below dereferences system_monospace_names, so the names must be
  // computed before the switch.
  if (style.family.kind == FamilyKind::SystemMonospace || ts.mentions_ui_monospace)
    compute_system_monospace_names(ts);
  FamilyContext cx{ts.system_monospace_names.value_or(std::vector<std::string>{}),
                   ts.default_family_list};
  std::vector<std::string> second = ts.maths_symbol_families.value_or(std::vector<std::string>{});
  FamilyList defaults = family_stack(ts.default_family_list, cx, ts.symbol_families, second);
  FamilyList mono = family_stack(ts.monospace_family_list, cx, ts.symbol_families, second);
  FamilyList families;
  switch (style.family.kind) {
    case FamilyKind::Default:
      families = defaults;
      break;
    case FamilyKind::Monospace:
      families = mono;
      break;
    case FamilyKind::Named:
      families = defaults;
      // Put in front so the named family is tried first and the defaults stay as fallback.
      families.insert(families.begin(), FamilyEntry::named(style.family.name));
      break;
    case FamilyKind::SystemMonospace: {
      families = mono;
      FamilyList names;
      for (const std::string& n : *ts.system_monospace_names)
        names.push_back(FamilyEntry::named(n));
      families.insert(families.begin(), names.begin(), names.end());
      break;
    }
  }
  return {std::move(families), std::move(mono)};
}

// Each returned range holds an index into the four stacks: 0 maths, 1 maths in monospace, 2 emoji,
// 3 emoji in monospace. Segments for which no family is known are left out and keep their normal
// fonts.
std::pair<std::vector<FallbackRange>, std::array<std::optional<FamilyList>, 4>>
build_fallback_stacks(TextSystem& ts, const std::vector<FallbackSegment>& segments,
                      const std::vector<StyleRun>& runs, const FamilyList& families,
                      const FamilyList& monospace_families) {
  std::vector<FallbackRange> ranges;
  std::array<std::optional<FamilyList>, 4> stacks;
  for (const FallbackSegment& seg : segments) {
    std::vector<std::string> names;
    const bool emoji = seg.is(FallbackKind::emoji);
    if (emoji && ts.emoji_family) names.push_back(*ts.emoji_family);
    if (seg.is(FallbackKind::maths_letters) && ts.maths_symbol_families)
      names = *ts.maths_symbol_families;
    if (names.empty()) continue;
    // A monospace run touching any part of the segment makes the whole segment use the monospace
    // stack.
    bool mono = std::any_of(runs.begin(), runs.end(), [&](const StyleRun& r) {
      return r.monospace && r.start < seg.end && seg.start < r.end;
    });
    size_t slot = (emoji ? 2 : 0) + (mono ? 1 : 0);
    // A stack depends only on its slot, so the first segment that needs it builds it and later
    // ones reuse it.
    if (!stacks[slot]) {
      FamilyList list;
      for (const std::string& n : names) list.push_back(FamilyEntry::named(n));
      const FamilyList& rest = mono ? monospace_families : families;
      list.insert(list.end(), rest.begin(), rest.end());
      stacks[slot] = std::move(list);
    }
    ranges.push_back({seg.start, seg.end, slot});
  }
  return {std::move(ranges), std::move(stacks)};
}

// Produces one run_tracking and one run_hidden_axes entry per style run, in the same order.
// tracking_correction relies on that order when it pairs the two lists by index.
RunSpacing run_spacing_and_axes(TextSystem& ts, const TextStyle& style,
                                const std::vector<StyleRun>& runs, float scale,
                                std::optional<float> optical_size, bool tracking_on) {
  TrackingParams params{scale, optical_size, style.font_size, style.letter_spacing, tracking_on};
  auto spacing = [&](const FamilySelector& family, uint8_t italic, float weight, float size) {
    auto curve = tracking_curve_for(ts, family, italic, weight);
    return tracking_letter_spacing(params, curve ? curve->get() : nullptr, size);
  };
  RunSpacing out;
  out.letter_spacing = spacing(style.family, style.italic, style.weight, style.font_size);
  out.hidden_axes = hidden_axes_for(ts, style.family, style.italic, style.weight);
  for (const StyleRun& r : runs) {
    FamilySelector family = r.monospace ? monospace_selector() : style.family;
    uint8_t italic = (style.italic || r.italic) ? 1 : 0;
    float weight = r.weight.value_or(style.weight);
    float size = r.size.value_or(style.font_size);
    RunTracking t;
    // A run that changes none of these has the base spacing, so it keeps the default entry and
    // skips the curve lookup.
    if (r.monospace || r.weight || r.italic || r.size) {
      t.value = spacing(family, italic, weight, size);
      t.differs = t.value == out.letter_spacing ? 0 : 1;
    }
    out.run_tracking.push_back(t);
    out.run_hidden_axes.push_back(hidden_axes_for(ts, family, italic, weight));
  }
  return out;
}

// Checks planned spacing against the faces that shaping really chose, since a fallback face can
// have another tracking curve. Returns nullopt if the plan holds everywhere; otherwise the result
// covers every glyph run, including those that were right.
std::optional<std::vector<SpacingRange>> tracking_correction(
    TextSystem& ts, const Layout& layout, const TextStyle& style, const std::vector<StyleRun>& runs,
    const std::vector<RunTracking>& run_tracking, float letter_spacing, float scale,
    std::optional<float> optical_size, bool tracking_on) {
  std::vector<SpacingRange> ranges;
  bool needed = false;
  const TrackingParams params{scale, optical_size, style.font_size, style.letter_spacing,
                              tracking_on};
  for (const Line& line : layout.lines) {
    for (const LineItem& item : line.items) {
      if (item.is_box) continue;
      const GlyphRun& run = layout.runs[item.index];
      if (item.cluster_start >= item.cluster_end) continue;
      // Clusters are in text order, right-to-left runs too.
      const uint64_t a = run.clusters[item.cluster_start].start;
      const uint64_t b = run.clusters[item.cluster_end - 1].end;
      if (a >= b) continue;
      // The shaped run's size is in pixels; the spacing is asked for in points.
      std::optional<Rc<TrackingCurve>> curve;
      if (run.face) curve = font_tracking_curve(ts, *run.face);
      const float x =
          tracking_letter_spacing(params, curve ? curve->get() : nullptr, run.font_size / scale);
      float planned = letter_spacing;
      // The run covering the first byte of the item decides, and of several such runs the last one
      // wins. Offsets are clamped to the text length because runs may reach past it.
      for (size_t i = 0; i < runs.size() && i < run_tracking.size(); ++i) {
        uint64_t rs = std::min<uint64_t>(runs[i].start, layout.text_length);
        uint64_t re = std::min<uint64_t>(runs[i].end, layout.text_length);
        if (run_tracking[i].differs && rs <= a && a < re) planned = run_tracking[i].value;
      }
      if (std::fabs(x - planned) > 1e-4f) needed = true;
      if (!ranges.empty() && ranges.back().end == a && ranges.back().value == x)
        ranges.back().end = b;
      else
        ranges.push_back({a, b, x});
    }
  }
  if (!needed) return std::nullopt;
  return ranges;
}

}  // namespace oskel
