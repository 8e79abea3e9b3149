/*
 * Works out which window pixels must be redrawn when one list of paint records replaces another.
 * record_footprints gives each record a pixel rectangle, diff_paint_lists pairs up the records
 * that stayed the same, and add_paint_damage feeds the rectangles of changed or moved records into
 * a DamageRegion. The region keeps a short list of rectangles by merging them, trading some extra
 * redrawn pixels for fewer passes. Footprints and records share their indices, so the two must
 * come from the same list.
 */
#include "oskel-render/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace oskel {

DamageRect rect_union(const DamageRect& a, const DamageRect& b) {
  // An empty rectangle adds nothing; using its coordinates would stretch the result towards them.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

DamageRect rect_intersection(const DamageRect& a, const DamageRect& b) {
  const DamageRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                     std::min(a.y1, b.y1)};
  // Every empty result becomes the same default rectangle, so comparing two of them works.
  return r.empty() ? DamageRect{} : r;
}

bool rects_overlap(const DamageRect& a, const DamageRect& b) {
  return !rect_intersection(a, b).empty();
}

DamageRect pixel_rect_around(const Vec4& box) {
  // Far outside any window; keeps the conversion to integers defined.
  static constexpr float kLimit = 1 << 24;
  const auto edge = [](float v, bool up) {
    // Clamping lets NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(v)) return std::int32_t{0};
    const float r = std::clamp(up ? std::ceil(v) : std::floor(v), -kLimit, kLimit);
    return static_cast<std::int32_t>(r);
  };
  // Low edges round down and high edges round up, so partly covered pixels are included: 2.3 to
  // 5.1 becomes 2 to 6.
  const DamageRect r{edge(box.x, false), edge(box.y, false), edge(box.z, true), edge(box.w, true)};
  return r.empty() ? DamageRect{} : r;
}

// ---- DamageRegion ------------------------------------------------------------

namespace {

// Pixels a merge of a and b would redraw that neither holds.
std::int64_t merge_cost(const DamageRect& a, const DamageRect& b) {
  // The overlap is added back because both areas counted it. Two 10 by 10 squares with a gap of 10
  // between them cost 300 - 100 - 100 + 0 = 100.
  return rect_union(a, b).area() - a.area() - b.area() + rect_intersection(a, b).area();
}

}  // namespace

void DamageRegion::add(const DamageRect& rect) {
  if (rect.empty()) return;
  for (const DamageRect& r : m_rects) {
    // The intersection equals the new rectangle exactly when an existing one already covers it.
    if (rect_intersection(r, rect) == rect) return;
  }
  m_rects.push_back(rect);
  merge_overlapping();
  // Each round removes at least one rectangle. The merged one may now reach others, so overlaps
  // are resolved again before the count is tested.
  while (m_rects.size() > kMaxDamageRects) {
    merge_cheapest_pair();
    merge_overlapping();
  }
}

void DamageRegion::add(const DamageRegion& other) {
  for (const DamageRect& r : other.m_rects) add(r);
}

void DamageRegion::collapse() {
  DamageRect all;
  // Starts from an empty rectangle, which the union ignores; an empty region stays empty.
  for (const DamageRect& r : m_rects) all = rect_union(all, r);
  m_rects.clear();
  if (!all.empty()) m_rects.push_back(all);
}

std::int64_t DamageRegion::area() const {
  std::int64_t total = 0;
  // A plain sum is enough because add leaves no two rectangles overlapping, so no pixel is counted
  // twice.
  for (const DamageRect& r : m_rects) total += r.area();
  return total;
}

bool DamageRegion::intersects(const DamageRect& rect) const {
  return std::any_of(m_rects.begin(), m_rects.end(),
                     [&](const DamageRect& r) { return rects_overlap(r, rect); });
}

// Merges until no pair overlaps or lies close enough to join cheaply. After each merge the search
// starts over, since the grown rectangle may now reach one that was already passed. Every merge
// shortens the list, so this ends.
void DamageRegion::merge_overlapping() {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < m_rects.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < m_rects.size(); ++j) {
        // Overlapping pairs merge at any cost, separate ones when the wasted pixels stay within
        // kMergeSlack.
        if (!rects_overlap(m_rects[i], m_rects[j]) &&
            merge_cost(m_rects[i], m_rects[j]) > kMergeSlack) {
          continue;
        }
        m_rects[i] = rect_union(m_rects[i], m_rects[j]);
        m_rects.erase(m_rects.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
}

// Needs at least two rectangles. Among equal costs the first pair found wins.
void DamageRegion::merge_cheapest_pair() {
  std::size_t best_i = 0, best_j = 1;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < m_rects.size(); ++i) {
    for (std::size_t j = i + 1; j < m_rects.size(); ++j) {
      const std::int64_t cost = merge_cost(m_rects[i], m_rects[j]);
      if (cost < best) {
        best = cost;
        best_i = i;
        best_j = j;
      }
    }
  }
  m_rects[best_i] = rect_union(m_rects[best_i], m_rects[best_j]);
  // best_j is the larger index, so erasing it leaves best_i in place.
  m_rects.erase(m_rects.begin() + static_cast<std::ptrdiff_t>(best_j));
}

// ---- Footprints --------------------------------------------------------------

namespace {

Vec4 box_union(const Vec4& a, const Vec4& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

// Where a layer's composite lands in its target: its final rectangle and
// everything it shows (turned when the layer is), cut by its clip, with a
// pixel for the edge's antialiasing.
DamageRect layer_footprint(const LayerRecord& l) {
  Vec4 box{l.lo[0], l.lo[1], l.lo[0] + l.size[0], l.lo[1] + l.size[1]};
  box = box_union(box, {l.visible_lo[0], l.visible_lo[1], l.visible_hi[0], l.visible_hi[1]});
  // The turn comes before the clip, which cuts the already turned box.
  if (l.turned) box = turned_bounds(box, l.angle, l.pivot);
  // The clip is widened by a pixel as well: a box from 10 to 20 under a clip from 0 to 15 gives 9
  // to 16.
  box = {std::max(box.x - 1, l.clip.x - 1), std::max(box.y - 1, l.clip.y - 1),
         std::min(box.z + 1, l.clip.z + 1), std::min(box.w + 1, l.clip.w + 1)};
  return pixel_rect_around(box);
}

// Turning or blurring puts pixels outside the bounds of the records inside, so their own bounds
// cannot be used.
bool moves_its_content(const LayerRecord& l) {
  return l.turned || l.sigma > 0;
}

}  // namespace

// Returns one rectangle per record, cut to the window. Layers are matched to composite records by
// order of appearance, so both spans must describe the same frame.
std::vector<DamageRect> record_footprints(std::span<const Instance> instances,
                                          std::span<const LayerRecord> layers, std::uint32_t width,
                                          std::uint32_t height) {
  const DamageRect window{0, 0, static_cast<std::int32_t>(width),
                          static_cast<std::int32_t>(height)};
  std::vector<DamageRect> out(instances.size(), window);
  // Per open layer: its index and the outermost layer around (or at) it that
  // turns or blurs its content, whose whole footprint then stands for
  // anything inside.
  struct Open {
    std::size_t layer;
    std::optional<std::size_t> coarse;
  };
  std::vector<Open> stack;
  // Layer footprints are kept here before being cut to the window, for the records inside and the
  // closing record to reuse.
  std::vector<DamageRect> screen(layers.size());
  std::size_t next_layer = 0;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const Instance& r = instances[i];
    const std::optional<InstanceKind> kind = r.kind();
    const std::optional<std::size_t> around = stack.empty() ? std::nullopt : stack.back().coarse;
    if (kind == InstanceKind::layer_composite) {
      // Records that do not match the walk's layers: nothing finer is known.
      if (next_layer >= layers.size()) return std::vector<DamageRect>(instances.size(), window);
      const std::size_t l = next_layer++;
      screen[l] = around ? screen[*around] : layer_footprint(layers[l]);
      // An inner layer inherits the outer coarse one: a record in a plain layer 1 inside a blurred
      // layer 0 gets the footprint of layer 0.
      stack.push_back(
          {l, around ? around : (moves_its_content(layers[l]) ? std::optional(l) : std::nullopt)});
      out[i] = rect_intersection(screen[l], window);
    } else if (kind == InstanceKind::scope_end) {
      if (stack.empty()) return std::vector<DamageRect>(instances.size(), window);
      // The closing record stands for its whole layer, so a change to it damages everything the
      // layer shows.
      out[i] = rect_intersection(screen[stack.back().layer], window);
      stack.pop_back();
    } else {
      const DamageRect own = around ? screen[*around] : pixel_rect_around(record_bounds(r));
      out[i] = rect_intersection(own, window);
    }
  }
  return out;
}

// ---- Diff ----------------------------------------------------------------------

namespace {

bool same_record(const Instance& a, const Instance& b) {
  // Compares bytes, not values: 0.0 and -0.0 count as different, which at worst redraws too much.
  return std::memcmp(&a, &b, sizeof(Instance)) == 0;
}

// Past this many edits the middle is not matched record by record: the work
// grows with edits times length, and that many changes damage most of what
// they touch anyway.
constexpr std::int64_t kMaxEdits = 256;

// Myers' greedy shortest edit script over a[0, n) and b[0, m), with the
// matched pairs, removals and additions written into `diff` (indices offset
// by `base`). False when more than kMaxEdits edits would be needed.
bool myers_diff(std::span<const Instance> a, std::span<const Instance> b, std::uint32_t base,
                PaintDiff& diff) {
  const auto n = static_cast<std::int64_t>(a.size());
  const auto m = static_cast<std::int64_t>(b.size());
  const std::int64_t most = std::min(n + m, kMaxEdits);
  // Diagonals k - 1 and k + 1 are read at the extremes, so the row has one spare place on either
  // side: with most = 2, k from -3 to 3 maps to 0 to 6.
  const std::int64_t offset = most + 1;
  std::vector<std::int64_t> v(static_cast<std::size_t>(2 * most + 3), 0);
  std::vector<std::vector<std::int64_t>> trace;
  const auto at = [&](std::vector<std::int64_t>& row, std::int64_t k) -> std::int64_t& {
    return row[static_cast<std::size_t>(k + offset)];
  };
  std::optional<std::int64_t> found;
  for (std::int64_t d = 0; d <= most && !found; ++d) {
    // Holds the row as it was before round d, which is what the walk back needs to repeat the same
    // choice.
    trace.push_back(v);
    for (std::int64_t k = -d; k <= d; k += 2) {
      // Row entry k is the furthest x reached on diagonal x - y = k. A down step takes a record
      // from b, an addition; the other step skips one in a, a removal.
      const bool down = k == -d || (k != d && at(v, k - 1) < at(v, k + 1));
      std::int64_t x = down ? at(v, k + 1) : at(v, k - 1) + 1;
      std::int64_t y = x - k;
      while (x < n && y < m &&
             same_record(a[static_cast<std::size_t>(x)], b[static_cast<std::size_t>(y)])) {
        ++x;
        ++y;
      }
      at(v, k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  // Nothing has been written to diff yet, so the caller can fall back cleanly.
  if (!found) return false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
  const auto keep = [&](std::int64_t x, std::int64_t y) {
    kept.emplace_back(base + static_cast<std::uint32_t>(x), base + static_cast<std::uint32_t>(y));
  };
  // Walks back from the end, undoing one edit per round. For [A, B] to [B, C] it finds C added at
  // 1, then the pair (1, 0), then A removed at 0.
  std::int64_t x = n, y = m;
  for (std::int64_t d = *found; d > 0; --d) {
    std::vector<std::int64_t>& before = trace[static_cast<std::size_t>(d)];
    const std::int64_t k = x - y;
    const bool down = k == -d || (k != d && at(before, k - 1) < at(before, k + 1));
    const std::int64_t previous_k = down ? k + 1 : k - 1;
    const std::int64_t previous_x = at(before, previous_k);
    const std::int64_t previous_y = previous_x - previous_k;
    const std::int64_t snake_x = down ? previous_x : previous_x + 1;
    // The matches that followed the edit are undone before the edit itself.
    while (x > snake_x) {
      --x;
      --y;
      keep(x, y);
    }
    if (down) {
      diff.added.push_back(base + static_cast<std::uint32_t>(previous_y));
    } else {
      diff.removed.push_back(base + static_cast<std::uint32_t>(previous_x));
    }
    x = previous_x;
    y = previous_y;
  }
  while (x > 0) {
    --x;
    --y;
    keep(x, y);
  }
  // Pairs were gathered last to first. The removed and added indices stay in that backward order.
  std::reverse(kept.begin(), kept.end());
  diff.kept.insert(diff.kept.end(), kept.begin(), kept.end());
  return true;
}

}  // namespace

PaintDiff diff_paint_lists(std::span<const Instance> before, std::span<const Instance> after) {
  PaintDiff diff;
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() &&
         same_record(before[prefix], after[prefix])) {
    ++prefix;
  }
  std::size_t suffix = 0;
  // The suffix may not reach into the prefix, or a record would be matched twice: [A] against [A,
  // A] must give one addition.
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         same_record(before[before.size() - 1 - suffix], after[after.size() - 1 - suffix])) {
    ++suffix;
  }
  for (std::size_t i = 0; i < prefix; ++i) {
    diff.kept.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
  }
  const auto a = before.subspan(prefix, before.size() - prefix - suffix);
  const auto b = after.subspan(prefix, after.size() - prefix - suffix);
  const auto base = static_cast<std::uint32_t>(prefix);
  if (!myers_diff(a, b, base, diff)) {
    // With too many edits, equal lengths are compared place by place; otherwise the whole middle
    // counts as replaced.
    if (a.size() == b.size()) {
      for (std::uint32_t i = 0; i < a.size(); ++i) {
        if (same_record(a[i], b[i])) {
          diff.kept.emplace_back(base + i, base + i);
        } else {
          diff.removed.push_back(base + i);
          diff.added.push_back(base + i);
        }
      }
    } else {
      for (std::uint32_t i = 0; i < a.size(); ++i) diff.removed.push_back(base + i);
      for (std::uint32_t i = 0; i < b.size(); ++i) diff.added.push_back(base + i);
    }
  }
  for (std::size_t i = 0; i < suffix; ++i) {
    // Pairs keep their own index in each list: with 10 and 12 records and a suffix of 3, record 7
    // pairs with 9.
    diff.kept.emplace_back(static_cast<std::uint32_t>(before.size() - suffix + i),
                           static_cast<std::uint32_t>(after.size() - suffix + i));
  }
  return diff;
}

void add_paint_damage(std::span<const Instance> before,
                      std::span<const DamageRect> before_footprints,
                      std::span<const Instance> after, std::span<const DamageRect> after_footprints,
                      DamageRegion& damage) {
  const PaintDiff diff = diff_paint_lists(before, after);
  // A removed record's old area must be repainted with whatever now shows there.
  for (const std::uint32_t i : diff.removed) damage.add(before_footprints[i]);
  for (const std::uint32_t i : diff.added) damage.add(after_footprints[i]);
  for (const auto& [i, j] : diff.kept) {
    // An identical record can still land elsewhere when the layer around it changed, so both its
    // old and new places are damaged.
    if (before_footprints[i] == after_footprints[j]) continue;
    damage.add(before_footprints[i]);
    damage.add(after_footprints[j]);
  }
}

}  // namespace oskel
