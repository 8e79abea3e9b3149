#pragma once
// Damage: the part of a window that changed between two frames, found from
// the records of their paint lists, so that a frame redraws only that part
// of an image kept from the frame before.
//
// A pixel outside the damage is covered, in both frames, by the same records
// in the same order: the records that differ (added, removed or changed)
// damage where they draw, and the records both frames share are matched in
// order, so their relative order is the same on both sides. Where a record
// draws is its footprint: its rectangle grown by what its kind draws beyond
// it (a shadow's blur, an edge's softness), cut by its clip, and for records
// inside a turned or blurred layer the whole layer.

#include <cstdint>
#include <span>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel-render/layers.h"

namespace oskel {

// Whole window pixels: [x0, x1) x [y0, y1).
struct DamageRect {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x0 >= x1 || y0 >= y1; }
  std::int64_t area() const { return empty() ? 0 : std::int64_t{x1 - x0} * std::int64_t{y1 - y0}; }
  bool operator==(const DamageRect&) const = default;
};

DamageRect rect_union(const DamageRect& a, const DamageRect& b);
DamageRect rect_intersection(const DamageRect& a, const DamageRect& b);
bool rects_overlap(const DamageRect& a, const DamageRect& b);
// Rounded outward (x0, y0, x1, y1 in pixels); empty when the box is.
DamageRect pixel_rect_around(const Vec4& box);

// A region as a few rectangles that do not overlap one another: nearby
// changes merge into one, distant ones stay apart, and there are never more
// than kMaxDamageRects.
class DamageRegion {
 public:
  static constexpr std::size_t kMaxDamageRects = 4;
  // Two rectangles merge when their bounding box adds at most this many
  // pixels: a redraw pass over the whole list costs about that much.
  static constexpr std::int64_t kMergeSlack = 64 * 64;

  void add(const DamageRect& rect);
  void add(const DamageRegion& other);
  // One rectangle around everything.
  void collapse();
  void clear() { m_rects.clear(); }

  bool empty() const { return m_rects.empty(); }
  std::span<const DamageRect> rects() const { return m_rects; }
  std::int64_t area() const;
  bool intersects(const DamageRect& rect) const;

 private:
  void merge_overlapping();
  void merge_cheapest_pair();
  std::vector<DamageRect> m_rects;
};

// The footprint of every record of one frame in window pixels, within the
// window, from the frame's layer records (the scope walk's, in open order).
// A layer's opening and closing records stand for the layer's whole
// composite.
std::vector<DamageRect> record_footprints(std::span<const Instance> instances,
                                          std::span<const LayerRecord> layers, std::uint32_t width,
                                          std::uint32_t height);

// What a paint list diff found.
struct PaintDiff {
  std::vector<std::uint32_t> removed;  // indices into the earlier list
  std::vector<std::uint32_t> added;    // indices into the later list
  // Matched pairs (earlier index, later index), in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
};

// An in-order matching of the records both lists share, bit for bit; the
// rest are removed or added. Not always the longest: past a bounded amount of
// work the differing middle is paired by position (same lengths) or taken as
// removed and added whole, which damages more but is never wrong.
PaintDiff diff_paint_lists(std::span<const Instance> before, std::span<const Instance> after);

// Adds to `damage` where the frame `after` differs from `before`: the
// footprints of removed and added records, and of kept records whose
// footprint moved (their layer changed around them).
void add_paint_damage(std::span<const Instance> before,
                      std::span<const DamageRect> before_footprints,
                      std::span<const Instance> after, std::span<const DamageRect> after_footprints,
                      DamageRegion& damage);

// What the last frame drawn into the renderer's kept image redrew.
struct FrameDamage {
  bool full = true;
  std::vector<DamageRect> rects;  // what was redrawn; the whole image when full
  std::int64_t area = 0;          // pixels rasterised by the frame pass
};

}  // namespace oskel
