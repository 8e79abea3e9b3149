/*
 * Turns an element's text into the layout its node shows: a shared source's layout, the whole
 * text, one line cut to the width, or lines clamped to a maximum. Both kinds of cut run a binary
 * search over grapheme clusters, lay out a candidate with an ellipsis at each step and cache the
 * result under truncation_key. Secure text gets no such key, and its cut copy is wiped after
 * layout. Long editable texts also pass a focus, the selection and the visible band, to the
 * layout. The release functions at the end drop layouts that old nodes still hold once a new node
 * list exists.
 */
#include "commit/commit_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "base/secret_string.h"
#include "input/fields/caret.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/graphemes.h"
#include "oskel-text/layout_hasher.h"
#include "oskel-text/text_measure.h"
#include "oskel-text/text_pieces.h"
#include "oskel-text/unicode_scan.h"
#include "oskel-text/weighted_candidate.h"
#include "oskel/edit_model.h"

namespace oskel {

namespace {

// Three bytes in UTF-8, which is the 3 that remap_text_runs and shown_length add; another marker
// would have to change them too.
constexpr std::string_view kEllipsis = "\u2026";

// The code points with Unicode's White_Space property; the zero-width space U+200B is not among
// them.
bool is_white_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// True for an empty string.
bool all_white_space(std::string_view s) {
  bool all = true;
  for_each_codepoint(s, [&](uint32_t cp, uint32_t, uint32_t) { all = all && is_white_space(cp); });
  return all;
}

uint64_t shaping_key_of(const ElementText& t, float scale) {
  const uint64_t h = element_text_layout_key(t, scale);
  // Without pills and with the lowest mode bit clear, the plain layout key is enough. Otherwise
  // the mode and each pill's range go in, but of a pill's handle just whether it is set, so two
  // pills that differ in a non-zero handle alone share a key.
  if (t.pills.empty() && (t.layout_mode & 1) == 0) return h;
  LayoutHasher ext;
  ext.write_u64(h);
  ext.write_u64(t.layout_mode);
  for (const PillSpan& p : t.pills) {
    ext.write_u64(p.start);
    ext.write_u64(p.end);
    ext.write_flag(p.handle != 0);
  }
  return ext.finish();
}

// The text with [a, b) replaced by the ellipsis, laid out; secure bytes are
// wiped as soon as the layout is made.
TextLayout layout_cut(TextCx& cx, const ElementText& t, uint64_t a, uint64_t b,
                      std::optional<float> width, uint8_t alignment, float scale) {
  // Kept per thread so that the many candidates of one search reuse the same storage. Each call
  // overwrites both buffers.
  thread_local std::string shown;
  thread_local std::vector<StyleRun> runs;
  remap_text_runs(a, b, t.runs, runs);
  if (t.secure) {
    // A buffer the cut text outgrows is wiped as it is left, not just freed.
    kiv::assign_wiping(shown, t.text);
    kiv::splice_wiping(shown, a, b - a, kEllipsis);
  } else {
    shown.clear();
    shown.append(t.text, 0, a);
    shown += kEllipsis;
    shown.append(t.text, b, std::string::npos);
  }
  TextLayoutRequest req;
  req.text = shown;
  req.runs = &runs;
  req.line_kinds = &t.line_kinds;
  req.style = t.style;
  req.scale = scale;
  req.width = width;
  req.alignment = alignment;
  req.layout_mode = t.layout_mode;
  // Secure text is laid out without the cache, so that no entry is made for it there.
  req.use_cache = !t.secure;
  TextLayout layout = cached_text_layout(*cx.text, req);
  if (t.secure) kiv::wipe_string(shown);
  return layout;
}

// The width truncation's candidate: text[0, head_end) + "…" +
// text[tail_start, end) as one unwrapped line.
TextLayout layout_with_ellipsis(TextCx& cx, const ElementText& t, uint64_t head_end,
                                uint64_t tail_start, float scale) {
  return layout_cut(cx, t, head_end, tail_start, std::nullopt, 0, scale);
}

// The line clamp's candidate: text[0, cut) + "…", wrapped at the width.
TextLayout layout_with_tail_ellipsis(TextCx& cx, const ElementText& t, uint64_t cut, float width,
                                     uint8_t alignment, float scale) {
  return layout_cut(cx, t, cut, t.text.size(), width, alignment, scale);
}

// Whether the grapheme cluster [b[i], b[i + 1]) is white space alone.
bool cluster_is_whitespace(std::string_view text, std::span<const uint32_t> b, uint64_t i) {
  return all_white_space(text.substr(b[i], b[i + 1] - b[i]));
}

// Where the line clamp cuts for candidate `t` of the cluster boundaries
// `b` (which start at byte `s`), with the text's length: after the last
// cluster before `t` that is not white space alone, else after the last
// character before `s` that is not white space.
std::pair<uint64_t, uint64_t> clamp_cut(std::string_view text, std::span<const uint32_t> b,
                                        uint64_t s, uint64_t t) {
  // `t` counts clusters, so b[t] is the byte just after cluster t - 1. For "Hi  there" with s = 0
  // and t = 4, the two spaces are passed over and the cut falls at byte 2, which gives "Hi…".
  while (t > 0) {
    if (!cluster_is_whitespace(text, b, t - 1)) return {b[t], text.size()};
    --t;
  }
  // No visible cluster is left from `s` on, so the search goes back into the earlier lines one
  // code point at a time, stepping over UTF-8 continuation bytes.
  uint64_t end = s;
  while (end > 0) {
    uint64_t start = end - 1;
    while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(decode_codepoint_at(text, static_cast<uint32_t>(start))))
      return {end, text.size()};
    end = start;
  }
  // The text before the cut is all white space, so the ellipsis stands alone.
  return {0, text.size()};
}

// Needs at least one line; callers test for an empty layout first. White space at the line's end
// does not count towards its extent.
float last_line_extent(const Layout& layout) {
  const LineMetrics& m = layout.lines.back().metrics;
  return m.advance - m.trailing_whitespace;
}

// Checks the line count and the last line's extent, with half a pixel of tolerance. The widths of
// earlier lines are left to the wrapping.
bool clamp_fits(const Layout& layout, uint64_t max_lines, float w) {
  if (layout.lines.size() > max_lines) return false;
  if (layout.lines.empty()) return w + 0.5f >= 0;
  return w + 0.5f >= last_line_extent(layout);
}

// Byte length of the text with [a, b) replaced: 10 bytes cut at [4, 9) give 4 + 3 + 1 = 8.
uint64_t shown_length(uint64_t length, uint64_t a, uint64_t b) {
  return a + 3 + (length - b);
}

}  // namespace

std::optional<TruncationKey> truncation_key(const ElementText& t, uint8_t kind, uint64_t count,
                                            uint8_t mode, float scale, float width) {
  // Without a key the callers neither look up nor store a result, which keeps secure text out of
  // the truncation cache.
  if (t.secure) return std::nullopt;
  const uint64_t h = shaping_key_of(t, scale);
  LayoutHasher k;
  k.write_u64(h);
  // `kind` keeps the two users apart: 0 for the width cut, which passes its truncate mode as
  // `count`, and 1 for the line clamp, which passes its line limit there and the alignment as
  // `mode`.
  k.write_u64(kind);
  k.write_u64(count);
  // Hashed by bit pattern, so two widths share an entry only when they are exactly the same float.
  k.write_u64(std::bit_cast<uint32_t>(width));
  k.write_u64(mode);
  // A list of plain paragraphs hashes like an empty one. Once another kind appears, the count and
  // each line's kind go in, with the level for bullets and numbers alone.
  const bool kinds = std::any_of(t.line_kinds.begin(), t.line_kinds.end(), [](uint16_t e) {
    return line_entry_kind(e) != LineKind::paragraph;
  });
  k.write_flag(kinds);
  if (kinds) {
    k.write_u64(t.line_kinds.size());
    for (const uint16_t e : t.line_kinds) {
      const LineKind line_kind = line_entry_kind(e);
      k.write_u64(static_cast<uint8_t>(line_kind));
      if (line_kind == LineKind::bullet || line_kind == LineKind::numbered)
        k.write_u64(line_entry_level(e));
    }
  }
  return TruncationKey{h, k.finish()};
}

// Moves style runs to their places in the cut text, with the order and number of runs unchanged.
// `out` is cleared first, so it must not be the same vector as `runs`.
void remap_text_runs(uint64_t a, uint64_t b, const std::vector<StyleRun>& runs,
                     std::vector<StyleRun>& out) {
  out.clear();
  // `g` is the byte after the ellipsis and `d` the shift of everything behind the cut, which can
  // be negative, hence the signed types. For a = 4 and b = 9, g is 7 and d is -2, so a run [9, 12)
  // becomes [7, 10).
  const int64_t g = static_cast<int64_t>(a) + 3;
  const int64_t d = g - static_cast<int64_t>(b);
  for (StyleRun run : runs) {
    const int64_t s = run.start, e = run.end;
    if (e <= static_cast<int64_t>(a)) {
      // before the cut: unchanged
    } else if (s >= static_cast<int64_t>(b)) {
      run.start = static_cast<uint32_t>(s + d);
      run.end = static_cast<uint32_t>(e + d);
    } else if (e > static_cast<int64_t>(b)) {
      // A run across the whole cut covers the ellipsis if it starts at or before `a`, else it
      // begins after it. With the same cut, [2, 11) becomes [2, 9) and [6, 11) becomes [7, 9).
      run.start = static_cast<uint32_t>(s <= static_cast<int64_t>(a) ? s : g);
      run.end = static_cast<uint32_t>(e + d);
    } else if (s < static_cast<int64_t>(a)) {
      // A run that ends inside the cut stretches over the ellipsis: [2, 6) becomes [2, 7).
      run.end = static_cast<uint32_t>(g);
    } else {
      // A run wholly inside the cut stays in the list, but empty.
      run.start = run.end = static_cast<uint32_t>(g);
    }
    out.push_back(run);
  }
}

TruncatedLayout truncate_text_to_width(TextCx& cx, const ElementText& t, float scale, float w) {
  const auto key = truncation_key(t, 0, t.truncate_mode, 0, scale, w);
  if (key) {
    if (const auto* hit = text_layout_cache_find(*cx.cache, cx.text->generation, key->key)) {
      return {hit->layout, hit->cut_start, hit->cut_end};
    }
  }
  const std::vector<uint32_t> b = grapheme_boundaries(t.text);
  const uint64_t m = b.size() - 1;
  // Turns a number of kept clusters into the byte range to remove, for the end, middle or start.
  // White space next to the ellipsis is dropped. Keeping 5 clusters of "ab cdef" in the middle
  // mode gives a head of 3 and a tail of 2; the head loses its space, the range is [2, 5) and the
  // result "ab…ef".
  const auto cut_for = [&](uint64_t h) {
    uint64_t head = h, tail = 0;
    if (t.truncate_at() == TruncateAt::middle) {
      tail = h / 2;
      head = h - tail;
    } else if (t.truncate_at() == TruncateAt::start) {
      head = 0;
      tail = h;
    }
    while (head > 0 && cluster_is_whitespace(t.text, b, head - 1)) --head;
    while (tail > 0 && cluster_is_whitespace(t.text, b, m - tail)) --tail;
    return std::pair<uint64_t, uint64_t>{b[head], b[m - tail]};
  };
  uint64_t lo = 0, hi = m;
  TextLayout kept;
  uint64_t kept_for = UINT64_MAX;
  while (lo < hi) {
    // Rounded up so that `lo = mid` makes progress: with lo = 3 and hi = 4, rounding down would
    // try 3 forever. The search takes it that keeping more clusters never makes a line that failed
    // fit again.
    const uint64_t mid = (lo + hi + 1) / 2;
    const auto [a, z] = cut_for(mid);
    TextLayout candidate = layout_with_ellipsis(cx, t, a, z, scale);
    if (w + 0.5f >= candidate->width) {
      kept = std::move(candidate);
      kept_for = mid;
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  const auto [a, z] = cut_for(lo);
  // Differs only when no candidate fitted and lo is still 0. The ellipsis alone is then laid out,
  // even if it is wider than the box.
  if (kept_for != lo) kept = layout_with_ellipsis(cx, t, a, z, scale);
  if (key) {
    text_layout_cache_insert(*cx.cache, cx.text->generation, key->key, key->shaping_key,
                             shown_length(t.text.size(), a, z), kept, a, z);
  }
  return {kept, a, z};
}

namespace {

// Cuts a text with too many lines, or too wide a last line, and writes the result to the node.
// `whole` is the uncut layout, used to narrow the search. The caller has made sure that max_lines
// is not 0.
void clamp_lines(TextCx& cx, RetainedNode& node, const ElementText& t, const Layout& whole, float w,
                 float scale) {
  const uint64_t m = t.max_lines;
  const uint64_t n = whole.lines.size();
  const auto alignment = static_cast<uint8_t>(text_alignment(t));
  const auto key = truncation_key(t, 1, m, alignment, scale, w);
  if (key) {
    if (const auto* hit = text_layout_cache_find(*cx.cache, cx.text->generation, key->key)) {
      node.text_layout = hit->layout;
      node.text_truncated = true;
      node.text_cut = {hit->cut_start, hit->cut_end};
      return;
    }
  }
  const uint64_t length = t.text.size();
  const uint64_t k = std::min(m, n);
  // The search runs from the start of the last line that may stay to the end of the line after it.
  // With a limit of 3 on 10 lines, that is from the start of line index 2 to the end of line index
  // 3, so a long text does not have every cluster considered.
  const uint64_t last_kept = k < 2 ? 0 : k - 1;
  const uint64_t s =
      n == 0 ? 0 : std::min<uint64_t>(whole.lines[std::min(last_kept, n - 1)].text_start, length);
  const uint64_t e = m < n ? std::min<uint64_t>(whole.lines[m].text_end, length) : length;
  std::vector<uint32_t> boundaries = grapheme_boundaries(std::string_view(t.text).substr(s, e - s));
  // The boundaries were found in a slice, so they are shifted to offsets in the whole text.
  for (uint32_t& x : boundaries) x += static_cast<uint32_t>(s);
  // grapheme_boundaries ends with the slice's end, which is e.
  const float width_px = w;
  uint64_t lo = 0, hi = boundaries.size() - 1;
  TextLayout kept;
  uint64_t kept_for = UINT64_MAX;
  while (lo < hi) {
    const uint64_t mid = (lo + hi + 1) / 2;
    const uint64_t c = clamp_cut(t.text, boundaries, s, mid).first;
    TextLayout candidate = layout_with_tail_ellipsis(cx, t, c, width_px, alignment, scale);
    if (clamp_fits(*candidate, m, w)) {
      kept = std::move(candidate);
      kept_for = mid;
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // If nothing fitted, lo is 0 and clamp_cut goes back to the last visible character before this
  // line.
  const uint64_t c = clamp_cut(t.text, boundaries, s, lo).first;
  if (kept_for != lo) kept = layout_with_tail_ellipsis(cx, t, c, width_px, alignment, scale);
  if (key) {
    // The cache is given the layout before it is moved into the node. The cut runs to the end of
    // the text, so a later hit restores the same text_cut.
    text_layout_cache_insert(*cx.cache, cx.text->generation, key->key, key->shaping_key,
                             shown_length(length, c, length), kept, c, length);
  }
  node.text_layout = std::move(kept);
  node.text_truncated = true;
  node.text_cut = {c, length};
}

}  // namespace

std::optional<ShownBand> text_shown_band(
    const NodeList& nodes, uint32_t node,
    const std::unordered_map<NodeId, ViewportScroll>& viewports, float scale) {
  const RetainedNode& text = nodes[node];
  // The nearest ancestor with a scroll entry decides; without one there is no band.
  for (std::optional<uint32_t> at = text.parent; at; at = nodes[*at].parent) {
    const auto scroll = viewports.find(nodes[*at].node_id);
    if (scroll == viewports.end()) continue;
    const std::array<float, 4>& shown = nodes[*at].window_rect;
    const float height = shown[3] - shown[1];
    const float top = shown[1] + float(scroll->second.y) - (text.window_rect[1] + text.insets[1]);
    // The band adds one viewport height above and below the visible part, in scaled pixels from
    // the top of the text's content. With a viewport from 100 to 500 scrolled by 200, a text at
    // 100 without insets and scale 2, top is 200 and the band runs from -400 to 2000.
    return ShownBand{(top - height) * scale, (top + 2 * height) * scale};
  }
  return std::nullopt;
}

std::optional<PieceFocus> text_piece_focus(const RetainedNode& node,
                                           std::optional<ShownBand> band) {
  // Only long, editable and non-secure text gets a focus; for anything else the layout request
  // carries none.
  if (!node.text || node.text->secure || node.text->text.size() < kPieceLazyMin)
    return std::nullopt;
  if (!node.edit && !node.edit_binding) return std::nullopt;
  const ShownSelection shown = shown_selection(node);
  PieceFocus focus;
  focus.offsets = {uint32_t(shown.start), uint32_t(shown.end), uint32_t(shown.caret)};
  if (band) {
    focus.top = band->top;
    focus.bottom = band->bottom;
  }
  return focus;
}

// Stops at the first long editable text whose present layout does not cover its selection, caret
// and visible band.
bool long_texts_need_pieces(const NodeList& nodes, uint32_t count,
                            const std::unordered_map<NodeId, ViewportScroll>& viewports,
                            float scale) {
  for (uint32_t i = 0; i < count && i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (!node.text_layout || !node.text || node.text->text.size() < kPieceLazyMin) continue;
    const std::optional<PieceFocus> focus =
        text_piece_focus(node, text_shown_band(nodes, i, viewports, scale));
    if (focus && !layout_shapes_focus(*node.text_layout, *focus)) return true;
  }
  return false;
}

void layout_element_text(TextCx& cx, RetainedNode& node, float width, float scale) {
  layout_element_text(cx, node, width, scale, std::nullopt);
}

void layout_element_text(TextCx& cx, RetainedNode& node, float width, float scale,
                         std::optional<ShownBand> band) {
  if (!node.text) return;
  // The result of an earlier shared layout is let go first, as this pass may end in a private one.
  release_shared_source_result(node);
  node.text_overflows = false;
  const ElementText& t = *node.text;
  if (t.shared_source && t.shared_source->text) {
    const SharedTextSource& src = *t.shared_source;
    Rc<SharedSourceLayout> shared =
        shared_source_layout(*cx.text, *src.text, src.hash, t.style, scale);
    const auto& segs = shared->segments;
    // Finds the last segment that starts at or before the key, then accepts it only if it starts
    // exactly there and another follows. With starts 0, 40 and 90, key 40 takes the shared layout,
    // while 50 and 90 go on to a layout of their own.
    auto it = std::upper_bound(
        segs.begin(), segs.end(), t.segment_key,
        [](uint32_t k, const SharedSourceLayout::Segment& seg) { return k < seg.start; });
    if (it != segs.begin()) {
      --it;
      if (it->start == t.segment_key && it + 1 != segs.end()) {
        // The layout is read before `shared` is moved from on the next line; in the other order
        // the pointer would already be empty.
        node.text_layout = shared->layout;
        node.text_source = std::move(shared);
        return;
      }
    }
  }
  // `w` is in scaled pixels, like the layout's widths, while the request takes the unscaled width
  // and the scale.
  const float w = width * scale;
  TextLayoutRequest req = element_text_layout_request(t, scale, width);
  const std::optional<PieceFocus> focus = text_piece_focus(node, band);
  // Points into the local `focus`, which has to outlive the layout call.
  req.focus = focus ? &*focus : nullptr;
  TextLayout whole = cached_text_layout(*cx.text, req);
  // One decision for the ellipsis and for a tooltip told on overflow: the
  // whole text runs more than half a pixel past its box.
  node.text_overflows =
      keep_if_weight_above_half({.weight = whole->width - w, .value = 0, .text = {}}).has_value();
  // Cutting to the width comes before the line limit, so a text that is cut here never reaches the
  // clamp.
  if (t.truncate && node.text_overflows) {
    TruncatedLayout cut = truncate_text_to_width(cx, t, scale, w);
    node.text_layout = std::move(cut.layout);
    node.text_truncated = true;
    node.text_cut = {cut.cut_start, cut.cut_end};
    return;
  }
  const uint64_t n = whole->lines.size();
  const uint64_t m = t.max_lines;
  // A limit of 0 means none. Otherwise the clamp is needed for too many lines or for a last line
  // more than half a pixel too wide.
  const bool clamp = m != 0 && (m < n || (n == 0 && w + 0.5f < 0) ||
                                (n > 0 && w + 0.5f < last_line_extent(*whole)));
  if (!clamp) {
    node.text_layout = std::move(whole);
    node.text_truncated = false;
    return;
  }
  clamp_lines(cx, node, t, *whole, w, scale);
}

void set_element_display_text(ElementText& text, std::string shown) {
  kiv::wipe_string(text.text);
  text.text = std::move(shown);
  // The precomputed key described the replaced text; left valid, it could find the old text's
  // layout.
  text.precomputed_key_valid = false;
}

// rect[2] is used as a width, unlike window_rect, whose entries 1 and 3 text_shown_band subtracts
// as edges. A width of 100 with side insets of 8 leaves 84.
float text_box_width(const RetainedNode& node) {
  const float width = node.rect[2] - node.insets[0] - node.insets[2];
  return width > 0 ? width : 0.0f;  // a NaN box lays its text out at 0 too
}

// Empties the node's layout before it builds the new one, so a node without text ends up with
// none.
void relayout_text_in_box(TextCx& cx, RetainedNode& node, float scale) {
  node.text_layout = {};
  node.text_truncated = false;
  node.text_fit.reset();
  const float width = text_box_width(node);
  layout_element_text(cx, node, width, scale);
  node.text_layout_width = width;
}

// Lays out the whole text without cutting or clamping it, even where the element asks for that.
void relayout_live_text(TextSystem& text, RetainedNode& node, float scale) {
  if (!node.text) return;
  release_shared_source_result(node);
  node.text_truncated = false;
  node.text_fit.reset();
  const float width = text_box_width(node);
  TextLayoutRequest req = element_text_layout_request(*node.text, scale, width);
  const ElementText& t = *node.text;
  // A plain value (no runs, pills, line kinds or wrapping, not secret) is a
  // transient layout: one the caches already hold is taken, a new one is not
  // kept. Any other value is a private build, kept nowhere either.
  const bool plain = req.use_cache && !req.width && req.alignment == 0 && req.layout_mode == 0 &&
                     t.runs.empty() && t.pills.empty() &&
                     std::ranges::all_of(t.line_kinds, [](uint16_t k) { return (k & 0xff) == 0; });
  if (plain) {
    node.text_layout = transient_text_layout(text, t.text, t.style, scale);
  } else {
    req.use_cache = false;
    node.text_layout = cached_text_layout(text, req);
  }
  node.text_layout_width = width;
}

namespace {

// Whether `b` is a small edit of `a`: what the two share at their ends covers
// at least half of the longer one.
bool small_edit(std::string_view a, std::string_view b) {
  const size_t shorter = std::min(a.size(), b.size());
  size_t p = 0;
  while (p < shorter && a[p] == b[p]) ++p;
  // The suffix may not reach into the prefix already counted. "aaaa" against "aaa" shares 3 at the
  // front and 0 at the back, and 2 * 3 >= 4 makes it a small edit.
  size_t q = 0;
  while (q < shorter - p && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
  return 2 * (p + q) >= std::max(a.size(), b.size());
}

}  // namespace

void release_replaced_long_text_layouts(NodeList& old_nodes, const NodeList& new_nodes,
                                        const NodeIdMap& old_index,
                                        std::span<const ReusedRange> memo_ranges) {
  // The ranges come in list order.
  auto range = memo_ranges.begin();
  for (size_t i = 0; i < new_nodes.size(); ++i) {
    while (range != memo_ranges.end() && uint64_t{range->new_start} + range->count <= i) ++range;
    if (range != memo_ranges.end() && range->same_path && range->new_start <= i) {
      // Jumps to the last record of the reused range, and the loop's increment then steps past it.
      i = range->new_start + range->count - 1;
      continue;
    }
    const RetainedNode& now = new_nodes[i];
    if (!now.text || now.text->text.size() < kPieceTextMin) continue;
    const auto at = old_index.find(now.node_id);
    if (!at || *at >= old_nodes.size()) continue;
    RetainedNode& old = old_nodes[*at];
    // The id is compared again, as the index may lead to a record that is no longer this node.
    if (old.node_id != now.node_id || !old.text || !old.text_layout) continue;
    // A layout that both nodes share, or one for unchanged text, is kept.
    if (old.text_layout.same_as(now.text_layout) || old.text->text == now.text->text) continue;
    old.text_layout = {};
  }
}

void release_edited_text_layouts(NodeList& old_nodes, const NodeList& new_nodes,
                                 const NodeIdMap& new_index, TextLayoutCache& cache,
                                 std::span<const ReusedRange> memo_ranges) {
  for (size_t i = 0; i < old_nodes.size(); ++i) {
    RetainedNode& old = old_nodes[i];
    // Tests positions in the old list against every range, so unlike the function above it needs
    // no order. The 64-bit sum cannot wrap.
    const bool in_range = std::any_of(memo_ranges.begin(), memo_ranges.end(), [&](const auto& r) {
      return r.previous_start <= i && i < uint64_t{r.previous_start} + r.count;
    });
    if (in_range) {
      old.text_layout = {};
      continue;
    }
    if (!old.text) continue;
    const auto at = new_index.find(old.node_id);
    if (!at || *at >= new_nodes.size()) continue;
    // Dropped for each old node whose id the new index knows; a node that is gone keeps its
    // layout. The text itself stays, since it is compared below.
    old.text_layout = {};
    const RetainedNode& now = new_nodes[*at];
    if (now.node_id != old.node_id || !now.text || !old.text->precomputed_key_valid) continue;
    const ElementText& was = *old.text;
    const ElementText& is = *now.text;
    const bool same_key = is.precomputed_key_valid &&
                          std::bit_cast<uint32_t>(is.precomputed_key_scale) ==
                              std::bit_cast<uint32_t>(was.precomputed_key_scale) &&
                          is.precomputed_key == was.precomputed_key;
    // A key can change through the scale or style alone. Such a change, with the text the same,
    // marks nothing as evicted.
    if (same_key || was.text == is.text) continue;
    // Only a small edit marks the old key; after a larger replacement it stays out of the set.
    if (small_edit(was.text, is.text)) cache.evicted.insert(was.precomputed_key);
  }
}

}  // namespace oskel
