/*
 * Turns laid-out text into glyph quads and keeps the work per layout so that later draws can reuse
 * it. prepare_run_glyphs finds or makes a cache entry keyed by layout, luminance levels and
 * options, then builds glyph memos for the lines in view and draws from them. A memo serves again
 * while the atlas generation and its subpixel position hold; otherwise the glyph goes through
 * emit_glyph. emit_layout_glyphs makes the same walk without memos, for draws whose parameters
 * clash with an entry in recent use. emit_line_glyphs draws from a ready table instead of a
 * Layout.
 */
#include "oskel-text/prepared_runs.h"

#include <algorithm>
#include <cmath>

#include "oskel-text/font_collection.h"
#include "oskel-text/text_system.h"

namespace oskel {

namespace {

constexpr float kSlantDegrees = 12;

// Returns a half-open range of the lines that touch top to bottom, edges included. Line bottoms
// must not decrease down the layout, because the first line is found by binary search. With lines
// at 0-20, 20-40 and 40-60, a top of 20 and a bottom of 40 give {0, 3}.
std::pair<size_t, size_t> visible_lines(const Layout& layout, float top, float bottom) {
  const auto& lines = layout.lines;
  size_t first = 0;
  if (top > 0) {
    first = size_t(std::partition_point(lines.begin(), lines.end(),
                                        [top](const Line& l) { return l.metrics.bottom < top; }) -
                   lines.begin());
  }
  // The scan starts at first, so end is never below it and a view past the last line gives an
  // empty range.
  size_t end = first;
  while (end < lines.size() && lines[end].metrics.top <= bottom) ++end;
  return {first, end};
}

// Calls fn(cluster) for the clusters of a line item in visual order.
template <class Fn>
void for_each_item_cluster(const GlyphRun& run, const LineItem& item, Fn&& fn) {
  // The comparison happens before the decrement, so the unsigned c can reach a cluster_start of 0
  // without wrapping: 2 to 5 visits 4, 3, 2.
  if (run.rtl())
    for (uint32_t c = item.cluster_end; c-- > item.cluster_start;) fn(run.clusters[c]);
  else
    for (uint32_t c = item.cluster_start; c < item.cluster_end; ++c) fn(run.clusters[c]);
}

// Shared by the offset pairs and the glyph walk. Both must widen the same clusters, or the offsets
// looked up by x would drift from the glyphs on justified lines.
float cluster_advance(const Line& line, const Cluster& cl) {
  return cl.advance + (cl.whitespace == Whitespace::Space ? line.justify_extra : 0);
}

// The (x, byte offset) pairs of a line's clusters. Each glyph item starts at
// its own x, so in-flow inline boxes before it are counted like the glyphs'
// pen positions count them.
void build_offset_pairs(const Layout& layout, const Line& line, std::vector<TextOffsetPair>& out) {
  out.clear();
  for (const LineItem& item : line.items) {
    if (item.is_box) continue;
    const GlyphRun& run = layout.runs[item.index];
    float x = item.x;
    for_each_item_cluster(run, item, [&](const Cluster& cl) {
      // The pair is stored before x moves on, so it holds the cluster's left edge in either
      // direction.
      out.push_back({x, cl.start});
      x += cluster_advance(line, cl);
    });
  }
}

// Takes the last pair at or left of x, so pairs must be ordered by x. The slack of 0.01 absorbs
// rounding: with pairs at 0, 10 and 20, an x of 9.995 still finds the one at 10. An x left of them
// all takes the first pair, and an empty list gives 0.
uint32_t offset_at(const std::vector<TextOffsetPair>& pairs, float x) {
  if (pairs.empty()) return 0;
  auto it = std::partition_point(pairs.begin(), pairs.end(),
                                 [x](const TextOffsetPair& p) { return p.x <= x + 0.01f; });
  if (it == pairs.begin()) return pairs.front().offset;
  return std::prev(it)->offset;
}

// Calls fn(glyph, pen x) for the glyphs of one line item in visual order.
template <class Fn>
void for_each_item_glyph(const Line& line, const GlyphRun& run, const LineItem& item, Fn&& fn) {
  float x = item.x;
  for_each_item_cluster(run, item, [&](const Cluster& cl) {
    // Glyphs inside a cluster step by their own advances, while the next cluster starts from the
    // cluster's advance plus any justification. Extra space therefore never spreads the glyphs of
    // one cluster.
    float gx = x;
    for (uint32_t g = 0; g < cl.glyph_count; ++g) {
      const Glyph& glyph = run.glyphs[cl.glyph_start + g];
      fn(glyph, gx);
      gx += glyph.advance;
    }
    x += cluster_advance(line, cl);
  });
}

// Float addition depends on grouping, so folding the two branches into one could change the last
// bits at scale 1 and with them the subpixel position. Both layout drawing paths call this, which
// keeps their results alike.
float glyph_device_x(float origin_x, float x, float x_offset, float scale) {
  if (scale == 1.0f) return (x + origin_x) + x_offset;
  return origin_x + (x + x_offset) * scale;
}

// Rounds to a whole row before any glyph offset is added: baseline 12.3 at scale 2 with origin 5
// is 29.6, so row 30. Glyph y offsets keep their fraction.
float baseline_row(const GlyphFont& font, float scale, float origin_y) {
  return std::round(font.baseline * scale + origin_y);
}

// Packs x into the low byte and y into the high byte, so 1 and 2 give 0x0201, and one comparison
// covers both.
uint16_t subpixel_word(uint8_t sub_x, uint8_t sub_y) {
  return uint16_t(sub_x | (sub_y << 8));
}

// Appends one line's memos to the entry's shared array and records their half-open range in
// line_slots. Lines are prepared as they come into view, so ranges follow drawing order, not line
// order. Positions are kept without origin or scale, which lets the memos outlive a move of the
// text.
void prepare_line(PreparedRun& entry, const Layout& layout, size_t index,
                  std::vector<TextOffsetPair>& pairs) {
  const Line& line = layout.lines[index];
  if (entry.flag) build_offset_pairs(layout, line, pairs);
  const auto first = uint32_t(entry.glyphs.size());
  for (const LineItem& item : line.items) {
    if (item.is_box) continue;
    const GlyphRun& run = layout.runs[item.index];
    // The run's coordinates are held as a start and end index into entry.coords, not as a pointer,
    // because later inserts may reallocate that vector.
    RunFont font{run_glyph_font(run, line), uint32_t(entry.coords.size()), 0};
    entry.coords.insert(entry.coords.end(), run.coords.begin(), run.coords.end());
    font.end = uint32_t(entry.coords.size());
    const auto run_index = uint16_t(entry.fonts.size());
    entry.fonts.push_back(std::move(font));
    for_each_item_glyph(line, run, item, [&](const Glyph& glyph, float x) {
      GlyphMemo memo;
      memo.glyph_id = glyph.id;
      memo.x = x;
      memo.x_offset = glyph.x_offset;
      // The sign is flipped here because draw_line adds this value to the row, where
      // emit_layout_glyphs subtracts the glyph's own offset.
      memo.y_offset = -glyph.y_offset;
      memo.text_offset = entry.flag ? offset_at(pairs, x) : 0;
      memo.run = run_index;
      entry.glyphs.push_back(memo);
    });
  }
  entry.line_slots[index] = {first, uint32_t(entry.glyphs.size())};
}

// A placement counts only for the atlas generation it was made in. When that changes, all memos
// become unknown and are emitted again at their next draw. The early return keeps this cheap
// enough to call after each emitted glyph.
void forget_placements_if_moved(PreparedRun& entry, const GlyphAtlas& atlas) {
  if (entry.generation == atlas.generation) return;
  for (GlyphMemo& memo : entry.glyphs) memo.state = GlyphMemoState::unknown;
  entry.generation = atlas.generation;
}

// The quad's corner is the stored whole-pixel position plus the bitmap's left and minus its top.
// Atlas pages are addressed as if stacked downwards, so y 5 on page 2 becomes 2 * kAtlasSide + 5.
void append_memo_quad(const GlyphMemo& memo, uint16_t style_index, std::vector<GlyphQuad>& quads) {
  const AtlasPlacement& p = memo.placement;
  quads.push_back(
      {float(memo.gx + p.left),
       float(memo.gy - p.top),
       {float(p.x), float(uint32_t(p.page) * kAtlasSide + p.y), float(p.width), float(p.height)},
       memo.text_offset,
       0,
       style_index});
}

// Each glyph takes the cheapest route that holds: same origin and paint offset reuse the stored
// position, the same subpixel word after a move reuses the placement, and anything else calls
// emit_glyph. The line must have been prepared, and scale must equal the entry's, since memos are
// not checked against it.
void draw_line(TextSystem& ts, PreparedRun& entry, size_t index, std::array<float, 2> origin,
               std::vector<GlyphQuad>& quads, float scale) {
  forget_placements_if_moved(entry, ts.glyph_atlas);
  const auto [first, end] = entry.line_slots[index];
  const LineOrigin now{origin, ts.paint_offset};
  // Drawn at the same place last time: the positions are known.
  const bool same_place = entry.line_origins[index] == now;
  entry.line_origins[index] = now;
  GlyphAtlas& atlas = ts.glyph_atlas;
  // No 16-bit run index equals -1, so the first glyph that needs placing sets up grid and row.
  int32_t current_run = -1;
  float row = 0;
  SubpixelGrid grid(0, ts.paint_offset);
  for (uint32_t i = first; i < end; ++i) {
    GlyphMemo& memo = entry.glyphs[i];
    const RunFont& font = entry.fonts[memo.run];
    if (same_place && memo.state != GlyphMemoState::unknown) {
      if (memo.state == GlyphMemoState::placed) {
        // A reused quad does not pass through emit_glyph, so the use of its page is reported here.
        atlas.mark_used(memo.placement.page, memo.placement.width, memo.placement.height);
        append_memo_quad(memo, font.font.style_index, quads);
      }
      continue;
    }
    if (memo.run != current_run) {
      current_run = memo.run;
      grid = SubpixelGrid(font.font.size * scale, ts.paint_offset);
      row = baseline_row(font.font, scale, origin[1]);
    }
    const float x = glyph_device_x(origin[0], memo.x, memo.x_offset, scale);
    const float y = row + memo.y_offset * scale;
    const std::optional<SubpixelPosition> at = grid.place(x, y);
    if (!at) continue;
    memo.gx = int32_t(at->gx);
    memo.gy = int32_t(at->gy);
    // After a move by whole pixels the bitmap still fits, and the gx and gy just stored are all
    // that changed.
    if (memo.state != GlyphMemoState::unknown &&
        memo.subpixel == subpixel_word(at->sub_x, at->sub_y)) {
      if (memo.state == GlyphMemoState::placed) {
        atlas.mark_used(memo.placement.page, memo.placement.width, memo.placement.height);
        append_memo_quad(memo, font.font.style_index, quads);
      }
      continue;
    }
    const std::span<const int16_t> coords(entry.coords.data() + font.first, font.end - font.first);
    const GlyphDrawResult r =
        emit_glyph(ts, font.font, coords, memo.glyph_id, scale, {x, y}, memo.text_offset, quads);
    // A status other than drawn or blank leaves the memo unknown, so the glyph is tried again at
    // the next draw.
    memo.state = r.status == GlyphStatus::drawn   ? GlyphMemoState::placed
                 : r.status == GlyphStatus::blank ? GlyphMemoState::blank
                                                  : GlyphMemoState::unknown;
    if (r.status == GlyphStatus::drawn) memo.placement = r.placement;
    memo.subpixel = subpixel_word(r.sub_x, r.sub_y);
    // Comes after the memo is stored, so that if emit_glyph changed the generation this memo is
    // reset along with the others.
    forget_placements_if_moved(entry, atlas);
  }
}

}  // namespace

// The baseline comes from the line and the rest from the run, so a run that spans two lines needs
// a GlyphFont for each. A run without a blob gets blob id 0.
GlyphFont run_glyph_font(const GlyphRun& run, const Line& line) {
  GlyphFont f;
  f.data = run.blob;
  f.blob_id = run.blob ? run.blob->id() : 0;
  f.font_index = run.font_index;
  f.variation_hash = variation_hash(run.coords);
  f.size = run.font_size;
  f.baseline = line.metrics.baseline;
  f.style_index = run.brush;
  f.slant = run.synthetic_slant ? uint8_t(kSlantDegrees) : 0;
  return f;
}

// The layout is hashed by address, not by content.
size_t PreparedRunKeyHash::operator()(const PreparedRunKey& k) const {
  uint64_t h = word_hash_step(0, reinterpret_cast<uintptr_t>(k.layout));
  h = word_hash_step(h, k.levels_hash);
  return word_hash_step(h, k.options);
}

// This is 64-bit FNV-1a, whose multiplication wraps by design. Different levels can share a hash,
// which is why prepare_run_glyphs also compares the levels themselves.
uint64_t levels_hash(std::span<const uint8_t> levels) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : levels) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Counts capacities rather than sizes, because cleared vectors keep their memory. Room for 100
// glyphs and nothing else comes to 528 + 5600 = 6128.
uint64_t prepared_run_estimate(const PreparedRun& run) {
  return 528 + run.levels.capacity() + 8 * run.line_slots.capacity() + 56 * run.glyphs.capacity() +
         64 * run.fonts.capacity() + 2 * run.coords.capacity();
}

// These must be emptied together: line slots index glyphs, glyphs index fonts, and fonts index
// coords. Clearing keeps the capacity for the next fill.
void reset_prepared_glyphs(PreparedRun& run, size_t line_count) {
  run.line_slots.assign(line_count, kLineNotPrepared);
  run.line_origins.assign(line_count, LineOrigin{});
  run.glyphs.clear();
  run.fonts.clear();
  run.coords.clear();
}

void prepare_run_glyphs(TextSystem& ts, const Rc<Layout>& layout, std::array<float, 2> origin,
                        bool flag, std::vector<GlyphQuad>& quads, float scale, float top,
                        float bottom) {
  PreparedRunCache& cache = ts.prepared_runs;
  const std::span<const uint8_t> levels = ts.luminance_levels;
  const PreparedRunKey key{layout.get(), levels_hash(levels), glyph_options(ts)};
  auto it = cache.entries.find(key);
  const bool fresh = it == cache.entries.end();
  if (fresh) {
    PreparedRun run = cache.spare ? std::move(*cache.spare) : PreparedRun{};
    // Moving out of the optional leaves it engaged with an emptied value, so it has to be reset.
    cache.spare.reset();
    run.layout = Weak<Layout>(layout);
    run.levels.assign(levels.begin(), levels.end());
    run.scale = scale;
    run.flag = flag;
    run.generation = ts.glyph_atlas.generation;
    run.last_used = 0;
    reset_prepared_glyphs(run, layout->lines.size());
    it = cache.entries.emplace(key, std::move(run)).first;
  }
  PreparedRun& entry = it->second;
  // Measured before the entry changes, so that its old share can be taken off the total at the
  // end. A fresh entry had no share yet.
  const uint64_t before = fresh ? 0 : prepared_run_estimate(entry);
  // Scale and flag are not part of the key, so draws of one layout at two scales meet in the same
  // entry.
  const bool same =
      entry.scale == scale && entry.flag == flag &&
      std::equal(entry.levels.begin(), entry.levels.end(), levels.begin(), levels.end());
  if (!same) {
    // Drawn in this or the last frame with other parameters: leave it alone
    // rather than resetting it back and forth.
    if (entry.last_used + 1 >= cache.frame) {
      emit_layout_glyphs(ts, *layout, origin, flag, quads, scale, top, bottom);
      return;
    }
    entry.levels.assign(levels.begin(), levels.end());
    entry.scale = scale;
    entry.flag = flag;
    reset_prepared_glyphs(entry, layout->lines.size());
  } else if (entry.glyphs.size() > kPreparedGlyphLimit) {
    // Memos pile up as new lines scroll into view. Past the limit the entry starts again with just
    // the lines now visible.
    reset_prepared_glyphs(entry, layout->lines.size());
  }
  // The fallback above returns before this, so draws with other parameters do not prolong the
  // entry's hold.
  entry.last_used = cache.frame;

  const auto [first, end] = visible_lines(*layout, top, bottom);
  for (size_t i = first; i < end; ++i) {
    if (entry.line_slots[i] == kLineNotPrepared) prepare_line(entry, *layout, i, ts.glyph_offsets);
    draw_line(ts, entry, i, origin, quads, scale);
  }
  // The min keeps the unsigned subtraction from wrapping when the running total is below the
  // entry's old share.
  cache.estimated_bytes = cache.estimated_bytes - std::min(cache.estimated_bytes, before) +
                          prepared_run_estimate(entry);
}

void emit_layout_glyphs(TextSystem& ts, const Layout& layout, std::array<float, 2> origin,
                        bool flag, std::vector<GlyphQuad>& quads, float scale, float top,
                        float bottom) {
  // The scratch vectors are moved out of ts while emit_glyph works on ts, then handed back at the
  // end so their capacity is reused.
  std::vector<TextOffsetPair> pairs = std::move(ts.glyph_offsets);
  std::vector<int16_t> coords = std::move(ts.glyph_coords);
  const auto [first, end] = visible_lines(layout, top, bottom);
  for (size_t i = first; i < end; ++i) {
    const Line& line = layout.lines[i];
    if (flag) build_offset_pairs(layout, line, pairs);
    for (const LineItem& item : line.items) {
      if (item.is_box) continue;
      const GlyphRun& run = layout.runs[item.index];
      coords.assign(run.coords.begin(), run.coords.end());
      const GlyphFont font = run_glyph_font(run, line);
      const float row = baseline_row(font, scale, origin[1]);
      for_each_item_glyph(line, run, item, [&](const Glyph& glyph, float x) {
        const uint32_t tag = flag ? offset_at(pairs, x) : 0;
        const float dx = glyph_device_x(origin[0], x, glyph.x_offset, scale);
        const float dy = row - glyph.y_offset * scale;
        emit_glyph(ts, font, coords, glyph.id, scale, {dx, dy}, tag, quads);
      });
    }
  }
  ts.glyph_offsets = std::move(pairs);
  ts.glyph_coords = std::move(coords);
}

void emit_line_glyphs(TextSystem& ts, const LineGlyphTable& table, uint32_t line,
                      std::array<float, 2> origin, std::vector<GlyphQuad>& quads) {
  const auto& lines = table.lines;
  auto it =
      std::partition_point(lines.begin(), lines.end(),
                           [line](const LineGlyphTable::LineEntry& e) { return e.line <= line; });
  if (it == lines.begin()) return;
  const auto entry = std::prev(it);
  if (entry->line != line || it == lines.end()) return;
  const uint32_t end = std::min<uint32_t>(it->first_glyph, uint32_t(table.glyphs.size()));
  for (uint32_t g = entry->first_glyph; g < end; ++g) {
    const LineGlyphTable::Glyph& glyph = table.glyphs[g];
    if (glyph.run >= table.runs.size()) continue;
    const LineGlyphTable::Run& run = table.runs[glyph.run];
    const float y = std::round(run.font.baseline + origin[1]) + glyph.y;
    // The line number goes where the layout paths pass a text offset.
    emit_glyph(ts, run.font, run.coords, glyph.id, 1.0f, {glyph.x + origin[0], y}, line, quads);
  }
}

}  // namespace oskel
