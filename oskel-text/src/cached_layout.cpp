#include "oskel-text/cached_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/secret_string.h"
#include "oskel-text/graphemes.h"
#include "oskel-text/layout_build.h"
#include "oskel-text/layout_hasher.h"
#include "oskel-text/spare_prepared_run.h"
#include "oskel-text/style_settings.h"
#include "oskel-text/text_layout_time.h"
#include "oskel-text/text_pieces.h"

namespace oskel {

namespace {

const std::vector<StyleRun> kNoRuns;
const std::vector<uint16_t> kNoKinds;
const std::vector<PillSpan> kNoPills;

uint32_t f32_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

std::optional<float> optical_size_of(const TextStyle& style) {
  uint32_t bits = f32_bits(style.optical_size);
  if (style.optical_size_mode == OpticalSizeMode::Fixed && bits >= 1 && bits <= 0x7f7fffff &&
      style.font_size > 0)
    return style.optical_size;
  return std::nullopt;
}

// Measures one build or re-break when the commit wants text time.
class LayoutTimer {
 public:
  LayoutTimer() : m_account(thread_text_layout_time()), m_outer(s_depth++ == 0) {
    if (m_outer && (m_account.budget_active || m_account.recording_stats))
      clock_gettime(CLOCK_MONOTONIC, &m_start);
  }
  ~LayoutTimer() {
    --s_depth;
    // A build inside a build (the width of a space for tabs) is already
    // inside the outer one's time.
    if (!m_outer || (!m_account.budget_active && !m_account.recording_stats)) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    double seconds =
        double(now.tv_sec - m_start.tv_sec) + double(now.tv_nsec - m_start.tv_nsec) / 1e9;
    double ms = seconds > 0 ? seconds * 1000 : 0;
    if (m_account.budget_active) m_account.budget_ms += ms;
    if (m_account.recording_stats) m_account.stats_ms += ms;
  }

 private:
  static thread_local int s_depth;
  TextLayoutTime& m_account;
  bool m_outer;
  timespec m_start{};
};

thread_local int LayoutTimer::s_depth = 0;

// Keeps the private build's text out of the shared shaping buffers: the
// shared context steps aside for the call and comes back afterwards.
class PrivateContext {
 public:
  PrivateContext(TextSystem& ts, bool active) : m_ts(ts), m_active(active) {
    if (m_active) m_saved = std::exchange(ts.layout_context, LayoutContext());
  }
  ~PrivateContext() {
    if (m_active) m_ts.layout_context = std::move(*m_saved);
  }

 private:
  TextSystem& m_ts;
  bool m_active;
  std::optional<LayoutContext> m_saved;
};

TextLayout full_build(TextSystem& ts, const TextLayoutRequest& r, const std::vector<StyleRun>& runs,
                      const std::vector<uint16_t>& kinds, const std::vector<PillExtent>& pills,
                      const LineBreakParams& line_break) {
  const TextStyle& style = r.style;
  std::vector<TabStop> stops = find_tab_stops(r.text, style, runs);
  std::vector<SpacingRange> word_spacing = tab_spacing(ts, stops, style, runs, r.scale);
  std::string tab_free;
  std::string_view text = r.text;
  if (text.find('\t') != std::string_view::npos) {
    tab_free.assign(text);
    std::replace(tab_free.begin(), tab_free.end(), '\t', ' ');
    text = tab_free;
  }
  std::vector<FallbackSegment> segments;
  if (std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x80; })) {
    segments = detect_fallback_segments(text);
    register_script_fallbacks(ts, text);
  }
  ParsedFeatures features = parse_features(style.feature_text);
  std::optional<float> optical = optical_size_of(style);
  RunSpacing spacing =
      run_spacing_and_axes(ts, style, runs, r.scale, optical, features.tracking_on);
  auto [families, mono_families] = text_family_lists(ts, style);
  auto [fallback_ranges, fallback_stacks] =
      build_fallback_stacks(ts, segments, runs, families, mono_families);

  StyledLayoutInput in;
  in.text = text;
  in.scale = r.scale;
  in.families = std::move(families);
  in.style = style;
  in.letter_spacing = spacing.letter_spacing;
  in.run_tracking = spacing.run_tracking;
  in.monospace_base = style.family.is_monospace();
  in.monospace_features = monospace_features(features.features);
  in.features = features.features;
  in.use_feature_list = features.removed_trak;
  in.hidden_axes = std::move(spacing.hidden_axes);
  in.layout_mode = r.layout_mode;
  in.runs = runs;
  in.monospace_families = std::move(mono_families);
  in.run_hidden_axes = std::move(spacing.run_hidden_axes);
  in.fallback_ranges = std::move(fallback_ranges);
  in.fallback_stacks = std::move(fallback_stacks);
  in.pills = pills;
  in.line_break = line_break;
  (void)kinds;
  Layout layout = build_styled_layout(in, ts.layout_context, ts.font_context, {}, word_spacing);
  if (auto correction =
          tracking_correction(ts, layout, style, runs, spacing.run_tracking, spacing.letter_spacing,
                              r.scale, optical, features.tracking_on))
    layout = build_styled_layout(in, ts.layout_context, ts.font_context, *correction, word_spacing);
  align_layout(layout, r.alignment);
  if (!tab_free.empty()) kiv::wipe_string(tab_free);
  return make_rc<Layout>(std::move(layout));
}

}  // namespace

TextLayoutTime& thread_text_layout_time() {
  thread_local TextLayoutTime account;
  return account;
}

uint32_t layout_cost(size_t bytes) {
  uint64_t cost = 64ull * bytes + 2048;
  return cost > 4294967295ull ? 4294967295u : uint32_t(cost);
}

namespace {

void write_layout_inputs(LayoutHasher& h, const std::vector<StyleRun>& runs, const TextStyle& style,
                         float scale) {
  for (const StyleRun& r : runs) {
    h.write_u64(r.start);
    h.write_u64(r.end);
    h.write_u64(r.monospace ? 1 : 0);
    h.write_flag(r.weight.has_value());
    if (r.weight) h.write_f32(*r.weight);
    h.write_flag(r.size.has_value());
    if (r.size) h.write_f32(*r.size);
    h.write_u64(r.italic ? 1 : 0);
  }
  h.write_f32(style.font_size);
  h.write_f32(style.weight);
  h.write_u64(uint64_t(style.family.kind));
  if (style.family.kind == FamilyKind::Named) h.write_str(style.family.name);
  h.write_f32(style.line_height);
  h.write_f32(style.letter_spacing);
  h.write_f32(scale);
  h.write_u64(0);
  h.write_str(style.variation_text);
  h.write_str(style.feature_text);
  h.write_u64(uint64_t(style.optical_size_mode));
  if (style.optical_size_mode == OpticalSizeMode::Fixed)
    h.write_f32(style.optical_size);
  else
    h.write_u64(0);
  h.write_u64(style.italic);
}

}  // namespace

uint64_t text_layout_cache_key(std::string_view text, const std::vector<StyleRun>& runs,
                               const TextStyle& style, float scale) {
  LayoutHasher h;
  h.write_str(text);
  write_layout_inputs(h, runs, style, scale);
  return h.finish();
}

uint64_t keyed_text_layout_cache_key(uint64_t bytes_key, const std::vector<StyleRun>& runs,
                                     const TextStyle& style, float scale) {
  LayoutHasher h;
  h.write_str("keyed text");
  h.write_u64(bytes_key);
  write_layout_inputs(h, runs, style, scale);
  return h.finish();
}

namespace {

struct LayoutKeys {
  uint64_t shaping = 0;  // what shaping depends on
  uint64_t layout = 0;   // and what breaking and alignment add
  bool has_line_kinds = false;
};

LayoutKeys layout_keys(const TextLayoutRequest& r, const std::vector<StyleRun>& runs,
                       const std::vector<uint16_t>& kinds, const std::vector<PillSpan>& pills) {
  LayoutKeys keys;
  keys.shaping = r.key ? *r.key
                 : r.bytes_key
                     ? keyed_text_layout_cache_key(r.bytes_key->key, runs, r.style, r.scale)
                     : text_layout_cache_key(r.text, runs, r.style, r.scale);
  if (!pills.empty() || (r.layout_mode & 1)) {
    LayoutHasher h;
    h.write_u64(keys.shaping);
    h.write_u64(r.layout_mode);
    for (const PillSpan& p : pills) {
      h.write_u64(p.start);
      h.write_u64(p.end);
      h.write_flag(p.handle != 0);
    }
    keys.shaping = h.finish();
  }
  keys.has_line_kinds =
      std::any_of(kinds.begin(), kinds.end(), [](uint16_t k) { return (k & 0xff) != 0; });
  keys.layout = keys.shaping;
  if (r.width || r.alignment != 0 || keys.has_line_kinds) {
    LayoutHasher h;
    h.write_u64(keys.shaping);
    h.write_flag(r.width.has_value());
    if (r.width) h.write_f32(*r.width);
    h.write_u64(r.alignment);
    h.write_flag(keys.has_line_kinds);
    if (keys.has_line_kinds) {
      h.write_u64(kinds.size());
      for (uint16_t k : kinds) {
        uint8_t kind = uint8_t(k & 0xff);
        h.write_u64(kind);
        if (kind == 1 || kind == 2) h.write_u64(uint8_t(k >> 8));
      }
    }
    keys.layout = h.finish();
  }
  return keys;
}

void store_layout(TextSystem& ts, const LayoutKeys& keys, TextLayout layout, size_t text_bytes,
                  std::vector<SpanStyle> span_styles, std::shared_ptr<const PieceJoin> join) {
  LayoutCacheEntry entry;
  entry.layout = std::move(layout);
  entry.shaping_key = keys.shaping;
  entry.stamp = ts.generation;
  entry.cost = layout_cost(text_bytes);
  entry.span_styles = std::move(span_styles);
  entry.join = std::move(join);
  ts.layout_cache[keys.layout] = std::move(entry);
  ts.layout_aliases[keys.shaping] = keys.layout;
}

// Line kinds count paragraphs by every explicit break; the pieces count line
// feeds only, so a text with other hard breaks keeps its kinds whole.
bool other_hard_breaks(std::string_view text) {
  for (std::string_view mark : {"\r", "\v", "\f", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"})
    if (text.find(mark) != std::string_view::npos) return true;
  return false;
}

// Each piece's style runs, cut to the piece and counted from its start, in
// the order the text's runs come.
std::vector<std::vector<StyleRun>> runs_by_piece(const std::vector<StyleRun>& runs,
                                                 const std::vector<TextPiece>& pieces) {
  std::vector<std::vector<StyleRun>> out(pieces.size());
  for (const StyleRun& run : runs) {
    auto it = std::upper_bound(pieces.begin(), pieces.end(), run.start,
                               [](uint32_t at, const TextPiece& p) { return at < p.end; });
    for (; it != pieces.end() && it->start < run.end; ++it) {
      const uint32_t a = std::max(run.start, it->start), b = std::min(run.end, it->end);
      if (a >= b) continue;
      StyleRun& moved = out[size_t(it - pieces.begin())].emplace_back(run);
      moved.start = a - it->start;
      moved.end = b - it->start;
    }
  }
  return out;
}

// What a layout by pieces depends on besides the text, its runs and kinds:
// the key under which the text last joined with these inputs is found.
uint64_t join_inputs_key(const TextLayoutRequest& r) {
  LayoutHasher h;
  h.write_str("joined text");
  h.write_u64(text_layout_cache_key({}, kNoRuns, r.style, r.scale));
  h.write_flag(r.width.has_value());
  if (r.width) h.write_f32(*r.width);
  h.write_u64(r.alignment);
  h.write_u64(r.layout_mode);
  return h.finish();
}

// Where a piece stands in estimated: its own key, so that a piece shaped
// later reads as changed and is joined afresh.
uint64_t estimated_key(uint64_t key, const PieceEstimate& e) {
  LayoutHasher h;
  h.write_str("estimated piece");
  h.write_u64(key);
  h.write_f32(e.advance_per_byte);
  h.write_f32(e.ascent);
  h.write_f32(e.descent);
  h.write_f32(e.line_height);
  h.write_f32(e.fill);
  return h.finish();
}

// The whole text's layout from its pieces, each through the cache; nothing
// when the text is laid out whole. An edit of a text joined before with the
// same inputs lays out only the pieces that changed and moves the rest.
// With a focus only the pieces it names (and those shaped before) are
// shaped; the others stand in estimated, measured by the first piece shaped.
std::optional<TextLayout> layout_by_pieces(TextSystem& ts, const TextLayoutRequest& r,
                                           const LayoutKeys& keys,
                                           const std::vector<StyleRun>& runs,
                                           const std::vector<uint16_t>& kinds,
                                           const std::vector<PillSpan>& pills,
                                           const std::vector<SpanStyle>& span_styles) {
  if (!r.use_cache || r.whole || !pills.empty() || r.text.size() < kPieceTextMin)
    return std::nullopt;
  if (keys.has_line_kinds && other_hard_breaks(r.text)) return std::nullopt;
  const uint64_t inputs = join_inputs_key(r);
  std::optional<uint64_t> before_key;
  std::shared_ptr<const PieceJoin> before_join;
  if (auto last = ts.last_joined.find(inputs); last != ts.last_joined.end()) {
    auto entry = ts.layout_cache.find(last->second);
    if (entry != ts.layout_cache.end() && entry->second.join) {
      before_key = last->second;
      before_join = entry->second.join;
    }
  }
  // A keyed text one change from the text joined before is cut from that
  // text's pieces.
  const TextBytesKey* bytes = r.bytes_key;
  const bool follows = bytes && bytes->before && before_join && before_join->bytes_key &&
                       *before_join->bytes_key == *bytes->before;
  auto join = std::make_shared<PieceJoin>();
  join->pieces = follows
                     ? split_text_pieces_after(r.text, before_join->pieces, bytes->start,
                                               bytes->removed, bytes->inserted, kPieceChunkBytes)
                     : split_text_pieces(r.text, kPieceChunkBytes);
  const std::vector<TextPiece>& pieces = join->pieces;
  if (pieces.size() < 2) return std::nullopt;
  LayoutTimer timer;
  const std::vector<std::vector<StyleRun>> sub_runs = runs_by_piece(runs, pieces);
  // A keyed text keys its pieces by their bytes' hashes, most of them kept
  // from the text one change before.
  std::vector<uint64_t> piece_keys;
  if (bytes) {
    join->bytes_key = bytes->key;
    join->piece_bytes = piece_bytes_hashes(r.text, pieces, before_join.get(), *bytes);
    piece_keys.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
      piece_keys.push_back(
          keyed_text_layout_cache_key(join->piece_bytes[i], sub_runs[i], r.style, r.scale));
  }

  std::vector<uint16_t> sub_kinds;
  auto piece_request = [&](size_t i) {
    const TextPiece& piece = pieces[i];
    sub_kinds.clear();
    if (piece.paragraph < kinds.size()) sub_kinds.push_back(kinds[piece.paragraph]);
    TextLayoutRequest sub;
    if (!piece_keys.empty()) sub.key = piece_keys[i];
    sub.text = r.text.substr(piece.start, piece.end - piece.start);
    sub.runs = &sub_runs[i];
    sub.line_kinds = &sub_kinds;
    sub.style = r.style;
    sub.scale = r.scale;
    sub.width = r.width;
    sub.alignment = r.alignment;
    sub.layout_mode = r.layout_mode;
    return sub;
  };
  std::vector<uint64_t> shaped_keys;
  shaped_keys.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i)
    shaped_keys.push_back(layout_keys(piece_request(i), sub_runs[i], sub_kinds, kNoPills).layout);

  // Which pieces are shaped: all without a focus; with one, those it names,
  // those shaped in the text joined before (where the text around them is
  // the same), and the first one, whose measure the estimates of the others
  // take (unless the text joined before left one). Pieces of the same text
  // share one cached layout, so being cached says nothing of being shown.
  std::vector<uint8_t> shaped(pieces.size(), 1);
  std::vector<TextLayout> layouts_of(pieces.size());
  std::optional<PieceEstimate> estimate = before_join ? before_join->estimate : std::nullopt;
  if (r.focus) {
    shaped = pieces_near_offsets(pieces, r.focus->offsets);
    if (before_join && before_join->text_keys.size() == before_join->shaped.size()) {
      const SharedPieces same = shared_pieces(before_join->text_keys, shaped_keys);
      const size_t old_count = before_join->shaped.size();
      for (size_t i = 0; i < same.front; ++i) shaped[i] |= before_join->shaped[i];
      for (size_t k = 1; k <= same.back; ++k)
        shaped[pieces.size() - k] |= before_join->shaped[old_count - k];
    }
    const bool band = r.focus->bottom > r.focus->top;
    float y = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const bool last = i + 1 == pieces.size();
      if (!shaped[i] && estimate) {
        const float height =
            piece_height(pieces[i], estimated_piece_layout(pieces[i], *estimate, r.width), last);
        if (!band || !(y < r.focus->bottom && y + height > r.focus->top)) {
          y += height;
          continue;
        }
      }
      layouts_of[i] = cached_text_layout(ts, piece_request(i));
      if (layouts_of[i]->base_rtl) return std::nullopt;
      shaped[i] = 1;
      if (!estimate) estimate = measure_piece(*layouts_of[i], pieces[i].end - pieces[i].start);
      y += piece_height(pieces[i], *layouts_of[i], last);
    }
  }
  join->keys.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i)
    join->keys.push_back(shaped[i] || !estimate ? shaped_keys[i]
                                                : estimated_key(shaped_keys[i], *estimate));
  join->shaped = std::move(shaped);
  join->text_keys = std::move(shaped_keys);
  join->estimate = estimate;

  SharedPieces shared;
  if (before_join) shared = shared_pieces(before_join->keys, join->keys);
  const size_t first = before_key ? shared.front : 0;
  const size_t end = pieces.size() - (before_key ? shared.back : 0);
  std::vector<TextLayout> built;
  built.reserve(end - first);
  std::vector<Layout> estimated;
  estimated.reserve(end - first);
  std::vector<const Layout*> layouts;
  layouts.reserve(end - first);
  for (size_t i = first; i < end; ++i) {
    if (!join->shaped[i]) {
      layouts.push_back(
          &estimated.emplace_back(estimated_piece_layout(pieces[i], *estimate, r.width)));
      continue;
    }
    built.push_back(layouts_of[i] ? layouts_of[i] : cached_text_layout(ts, piece_request(i)));
    // A paragraph that sets its own direction needs the whole text's.
    if (built.back()->base_rtl) return std::nullopt;
    layouts.push_back(&*built.back());
  }

  TextLayout joined;
  // The pieces' own layouts may have grown the cache: look again.
  auto before = before_key ? ts.layout_cache.find(*before_key) : ts.layout_cache.end();
  if (before != ts.layout_cache.end() && before->second.join) {
    joined = before->second.layout;
    // Held here: the entry may be erased below.
    const std::shared_ptr<const PieceJoin> kept_join = before->second.join;
    // Only a layout nobody in this commit can hold is changed in place;
    // one still held elsewhere is copied first.
    if (before->second.stamp != ts.generation && joined.strong_count() == 2)
      ts.layout_cache.erase(before);
    rejoin_piece_layouts(make_mut(joined), *kept_join, *join, shared, layouts,
                         uint32_t(r.text.size()), r.width, r.alignment);
  } else {
    joined = make_rc<Layout>(join_piece_layouts(pieces, layouts, uint32_t(r.text.size()), r.width,
                                                r.alignment, &join->bounds));
  }
  store_layout(ts, keys, joined, r.text.size(), span_styles, std::move(join));
  ts.last_joined[inputs] = keys.layout;
  return joined;
}

}  // namespace

TextLayout cached_text_layout(TextSystem& ts, const TextLayoutRequest& r) {
  const std::vector<StyleRun>& runs = r.runs ? *r.runs : kNoRuns;
  const std::vector<uint16_t>& kinds = r.line_kinds ? *r.line_kinds : kNoKinds;
  const std::vector<PillSpan>& pills = r.pills ? *r.pills : kNoPills;
  PrivateContext private_context(ts, !r.use_cache);

  const LayoutKeys keys = layout_keys(r, runs, kinds, pills);
  // A key is a hash: the entry it finds is reused only when it was shaped
  // from the same span styles. They are listed into the text system's
  // scratch, so that a hit allocates nothing; a miss keeps its own copy, as
  // the layouts of its pieces list theirs into the same scratch.
  std::vector<SpanStyle> span_styles;
  if (r.use_cache) {
    layout_span_styles(r.text.size(), runs, r.style, ts.span_styles_scratch);
    auto hit = ts.layout_cache.find(keys.layout);
    // A joined layout that has not shaped what is asked for is joined
    // again, from itself.
    if (hit != ts.layout_cache.end() &&
        span_styles_eq(hit->second.span_styles, ts.span_styles_scratch) &&
        (!hit->second.join || join_covers(*hit->second.join, r.focus))) {
      hit->second.stamp = ts.generation;
      ts.layout_aliases.try_emplace(keys.shaping, keys.layout);
      return hit->second.layout;
    }
    span_styles = ts.span_styles_scratch;
  }

  std::vector<PillExtent> extents =
      pill_extents(pills, r.text, pill_metrics(r.style.font_size), r.scale);
  LineBreakParams line_break{keys.has_line_kinds, extents, kinds,
                             r.style.font_size,   r.scale, r.width};

  if (r.use_cache) {
    auto alias = ts.layout_aliases.find(keys.shaping);
    auto entry = alias == ts.layout_aliases.end() ? ts.layout_cache.end()
                                                  : ts.layout_cache.find(alias->second);
    // A layout joined from pieces re-lays-out its pieces instead: they are
    // cached at their own widths.
    if (entry != ts.layout_cache.end() && !entry->second.join &&
        span_styles_eq(entry->second.span_styles, span_styles)) {
      ts.layout_rebreaks += 1;
      LayoutTimer timer;
      TextLayout layout = entry->second.layout;
      // Only a layout nobody in this commit can hold is changed in place.
      if (entry->second.stamp != ts.generation && layout.strong_count() == 2) {
        ts.layout_cache.erase(entry);
        // Glyphs prepared for the old lines would be replayed on the new.
        if (layout.weak_count() > 0) drop_prepared_runs_of(ts.prepared_runs, layout.get());
      }
      Layout& unique = make_mut(layout);
      break_layout_lines(line_break, unique);
      align_layout(unique, r.alignment);
      store_layout(ts, keys, layout, r.text.size(), std::move(span_styles), nullptr);
      return layout;
    }
  }

  if (auto joined = layout_by_pieces(ts, r, keys, runs, kinds, pills, span_styles)) return *joined;

  ts.layout_builds += 1;
  LayoutTimer timer;
  TextLayout layout = full_build(ts, r, runs, kinds, extents, line_break);
  if (r.use_cache) store_layout(ts, keys, layout, r.text.size(), std::move(span_styles), nullptr);
  return layout;
}

TextLayout transient_text_layout(TextSystem& ts, std::string_view text, const TextStyle& style,
                                 float scale) {
  uint64_t k = text_layout_cache_key(text, kNoRuns, style, scale);
  bool cached = ts.layout_cache.contains(k);
  auto alias = ts.layout_aliases.find(k);
  std::optional<uint64_t> old_alias;
  if (alias != ts.layout_aliases.end()) old_alias = alias->second;
  TextLayoutRequest req;
  req.text = text;
  req.style = style;
  req.scale = scale;
  req.whole = true;
  TextLayout layout = cached_text_layout(ts, req);
  if (!cached) {
    ts.layout_cache.erase(k);
    if (old_alias)
      ts.layout_aliases[k] = *old_alias;
    else
      ts.layout_aliases.erase(k);
  }
  return layout;
}

Rc<SharedSourceLayout> shared_source_layout(TextSystem& ts, std::string_view source,
                                            uint64_t source_hash, const TextStyle& style,
                                            float scale) {
  LayoutHasher h;
  h.write_u64(source_hash);
  h.write_u64(text_layout_cache_key({}, kNoRuns, style, scale));
  uint64_t key = h.finish();
  if (auto it = ts.shared_source_cache.find(key); it != ts.shared_source_cache.end()) {
    it->second.stamp = ts.generation;
    return it->second.layout;
  }
  TextLayoutRequest req;
  req.text = source;
  req.style = style;
  req.scale = scale;
  req.whole = true;
  TextLayout layout = cached_text_layout(ts, req);

  SharedSourceLayout out;
  out.layout = layout;
  std::vector<uint32_t> bounds = grapheme_boundaries(source);
  if (bounds.back() == source.size() && bounds.size() > 1)
    bounds.pop_back();  // the closing entry is separate
  std::vector<float> slot(bounds.size(), INFINITY);
  struct Pending {
    uint32_t boundary;
    SharedSourceLayout::GlyphRecord glyph;
  };
  std::vector<Pending> pending;
  for (const GlyphRun& run : layout->runs) {
    SharedSourceLayout::Run rec;
    rec.coords = run.coords;
    for (int16_t c : run.coords) rec.coords_hash = rec.coords_hash * 31 + uint64_t(int64_t(c));
    rec.blob = run.blob;
    rec.face = run.face;
    rec.font_index = run.font_index;
    rec.font_size = run.font_size;
    rec.brush = run.brush;
    rec.slant = run.synthetic_slant ? 12 : 0;
    out.glyph_runs.push_back(std::move(rec));
  }
  for (const Line& line : layout->lines) {
    for (const LineItem& item : line.items) {
      if (item.is_box) continue;
      const GlyphRun& run = layout->runs[item.index];
      float pen = item.x;
      auto visit = [&](uint32_t c) {
        const Cluster& cl = run.clusters[c];
        size_t k =
            size_t(std::upper_bound(bounds.begin(), bounds.end(), cl.start) - bounds.begin());
        k = k == 0 ? 0 : k - 1;
        slot[k] = std::min(slot[k], pen);
        float gx = pen;
        for (uint32_t g = 0; g < cl.glyph_count; ++g) {
          const Glyph& glyph = run.glyphs[cl.glyph_start + g];
          pending.push_back(
              {uint32_t(k), {glyph.id, gx + glyph.x_offset, glyph.y_offset, item.index}});
          gx += glyph.advance;
        }
        pen += cl.advance;
      };
      if (run.rtl())
        for (uint32_t c = item.cluster_end; c-- > item.cluster_start;) visit(c);
      else
        for (uint32_t c = item.cluster_start; c < item.cluster_end; ++c) visit(c);
    }
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.boundary < b.boundary; });
  for (const Pending& p : pending) out.glyphs.push_back(p.glyph);
  auto snap = [](float x) { return std::round(x * 64.0f) / 64.0f; };
  float previous = 0;
  size_t glyph_index = 0;
  for (size_t k = 0; k < bounds.size() && !source.empty(); ++k) {
    float x = std::isfinite(slot[k]) ? slot[k] : previous;
    previous = x;
    while (glyph_index < pending.size() && pending[glyph_index].boundary < k) ++glyph_index;
    out.segments.push_back({bounds[k], snap(x), uint32_t(glyph_index)});
  }
  out.segments.push_back(
      {uint32_t(source.size()), std::ceil(layout->width - 0.001f), uint32_t(out.glyphs.size())});
  LineGlyphTable& table = out.line_glyphs;
  if (!layout->lines.empty()) {
    for (const GlyphRun& run : layout->runs)
      table.runs.push_back({run.coords, run_glyph_font(run, layout->lines.front())});
  }
  for (const SharedSourceLayout::GlyphRecord& g : out.glyphs)
    table.glyphs.push_back({g.id, g.x, -g.y, uint16_t(g.run)});
  for (const SharedSourceLayout::Segment& s : out.segments)
    table.lines.push_back({s.start, s.start, s.first_glyph});
  Rc<SharedSourceLayout> shared = make_rc<SharedSourceLayout>(std::move(out));
  ts.shared_source_cache[key] = {shared, ts.generation, layout_cost(source.size())};
  return shared;
}

void emit_segment_glyphs(TextSystem& ts, const SharedSourceLayout& source, uint32_t segment,
                         std::array<float, 2> origin, std::vector<GlyphQuad>& quads) {
  const auto& segs = source.segments;
  const auto it =
      std::partition_point(segs.begin(), segs.end(),
                           [&](const SharedSourceLayout::Segment& s) { return s.start < segment; });
  if (it == segs.end() || it->start != segment || it + 1 == segs.end()) return;
  emit_line_glyphs(ts, source.line_glyphs, segment, {origin[0] - it->x, origin[1]}, quads);
}

}  // namespace oskel
