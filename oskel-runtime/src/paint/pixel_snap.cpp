/*
 * Places rectangles on whole pixels while they rest and blends them smoothly between raw and
 * rounded places while they move. Each frame starts with snap_frame_begin; snap_track_motion then
 * compares a node with its last place and appends a motion record, whose index snap_node_rect
 * takes to decide how much rounding to apply. snap_node_rect rounds through snap_rect_plain or,
 * against a reference, snap_rect_relative, and fills a SnapRecord that is passed on as the parent
 * of the node's children, so parents must be placed first. PixelSnapState carries the motion
 * history and cached results from frame to frame.
 */
#include "oskel-runtime/pixel_snap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "oskel-render/instance.h"

namespace oskel {
namespace {

constexpr float kMoveThreshold = 1.0f / 256.0f;
// An entry stamped in generation 100 is kept through 219 and erased when 220 begins.
constexpr uint32_t kEntryLife = 119;
// A reference closer than this to its pixels counts as resting on them.
constexpr float kDisplaced = 1.0f / 64.0f;

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. Shifting a value by whole pixels therefore does not change which way it rounds.
float round_up(float v) {
  return std::floor(v + 0.5f);
}

float lerp(float a, float b, float t) {
  return a + t * (b - a);
}

SnapEdges lerp(const SnapEdges& a, const SnapEdges& b, float t) {
  return {lerp(a.left, b.left, t), lerp(a.top, b.top, t), lerp(a.right, b.right, t),
          lerp(a.bottom, b.bottom, t)};
}

SnapEdges minus(const SnapEdges& r, std::array<float, 2> o) {
  return {r.left - o[0], r.top - o[1], r.right - o[0], r.bottom - o[1]};
}

// The centred-child rule on one axis: parent snapped edges (ps0, ps1) whole,
// parent raw edges (pr0, pr1); returns nothing when it does not apply.
std::optional<std::pair<float, float>> centred_axis(float lo, float hi, float o, float pr0,
                                                    float pr1, float ps0, float ps1) {
  // The margins below are whole only if the parent's edges are.
  if (std::floor(ps0) != ps0 || std::floor(ps1) != ps1) return std::nullopt;
  const float before = (lo - o) - pr0;
  const float after = pr1 - (hi - o);
  // Gaps that differ by less than 1/16 count as equal. The negated comparison also turns away NaN.
  if (!(std::fabs(before - after) < 1.0f / 16.0f)) return std::nullopt;
  const float p = ps1 - ps0;
  // One rounded margin serves both sides. For a parent 0 to 21 and a child 5.5 to 15.5, the margin
  // 5.5 becomes 6 and the child 6 to 15. Rounding its edges separately would give 6 to 16, with
  // margins of 6 and 5.
  const float j = round_up((p - (hi - lo)) / 2.0f);
  if (!(p - 2.0f * j >= 1.0f)) return std::nullopt;
  const float shift = round_up(o);
  return std::pair{ps0 + j + shift, ps1 - j + shift};
}

struct CentredAxes {
  std::optional<std::pair<float, float>> x, y;
};

// Where the centred-child rule applies against `parent`, and what it gives.
CentredAxes centred_axes(const SnapEdges& rect, std::array<float, 2> offset,
                         const SnapRecord* parent) {
  CentredAxes c;
  if (!parent || !parent->present) return c;
  // Extents under half a pixel are left to snap_axis, which returns them unrounded.
  if (rect.right - rect.left >= 0.5f) {
    c.x = centred_axis(rect.left, rect.right, offset[0], parent->raw.left, parent->raw.right,
                       parent->snapped.left, parent->snapped.right);
  }
  if (rect.bottom - rect.top >= 0.5f) {
    c.y = centred_axis(rect.top, rect.bottom, offset[1], parent->raw.top, parent->raw.bottom,
                       parent->snapped.top, parent->snapped.bottom);
  }
  return c;
}

// Both axes rounded, the centred ones by the centred-child rule.
SnapEdges round_rect(const SnapEdges& rect, std::array<float, 2> offset, const CentredAxes& c) {
  const auto x = c.x ? *c.x : snap_axis(rect.left, rect.right, offset[0]);
  const auto y = c.y ? *c.y : snap_axis(rect.top, rect.bottom, offset[1]);
  return {x.first, y.first, x.second, y.second};
}

std::array<float, 2> rounded(std::array<float, 2> o) {
  return {round_up(o[0]), round_up(o[1])};
}

// One axis kept a whole number of pixels from the matching edges of a
// reference (relative to the rounded offset), at least one pixel long.
std::pair<float, float> axis_to_reference(float lo, float hi, float ref_lo, float ref_hi, float o) {
  if (hi - lo < 0.5f) return {lo, hi};
  const float i = round_up(o);
  // The result shares the fraction of the reference. With a reference of 10.25 to 50.25 and no
  // offset, 20 to 40 becomes 20.25 to 40.25.
  const float a = ref_lo + round_up(lo - o - ref_lo) + i;
  const float b = std::max(ref_hi + round_up(hi - o - ref_hi) + i, a + 1.0f);
  return {a, b};
}

SnapEdges to_reference(const SnapEdges& rect, const SnapEdges& ref, std::array<float, 2> o) {
  const auto x = axis_to_reference(rect.left, rect.right, ref.left, ref.right, o[0]);
  const auto y = axis_to_reference(rect.top, rect.bottom, ref.top, ref.bottom, o[1]);
  return {x.first, y.first, x.second, y.second};
}

SnapEdges scaled(const SnapEdges& e, float k) {
  return {e.left * k, e.top * k, e.right * k, e.bottom * k};
}

SnapEdges difference(const SnapEdges& a, const SnapEdges& b) {
  return {a.left - b.left, a.top - b.top, a.right - b.right, a.bottom - b.bottom};
}

float largest(const SnapEdges& e) {
  return std::max({std::fabs(e.left), std::fabs(e.top), std::fabs(e.right), std::fabs(e.bottom)});
}

// A node that starts to move keeps where it was (weighted by how settled
// it was) among its two strongest anchors.
void keep_start_as_anchor(SnapMotionEntry& entry, double now, bool immediate) {
  // Must run before entry.last is overwritten, as that is the place being kept. A node stopped
  // halfway through its settling gives s = 0.5, so its last place and an old anchor of weight 1
  // both enter with 0.5; the stable sort puts the newer one first.
  const float s = snap_settle_ramp(now - entry.settled_at, immediate);
  std::array<SnapAnchor, 3> candidates{
      SnapAnchor{entry.last, s},
      SnapAnchor{entry.anchors[0].rect, entry.anchors[0].weight * (1 - s)},
      SnapAnchor{entry.anchors[1].rect, entry.anchors[1].weight * (1 - s)}};
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const SnapAnchor& a, const SnapAnchor& b) { return a.weight > b.weight; });
  entry.anchors = {candidates[0], candidates[1]};
}

SnapAnchorMap anchor_map(const SnapEdges& current, const SnapAnchor& anchor, float settle) {
  const auto axis = [](float lo, float hi, float alo, float ahi) {
    const float size = hi - lo;
    // Scale and shift carry the current extent onto the anchor's: 10 to 30 onto 12 to 52 gives
    // scale 2 and shift -8. An extent too small to divide by is only shifted.
    const float k = size > 0.001f ? (ahi - alo) / size : 1.0f;
    return std::pair{k, alo - lo * k};
  };
  const auto [sx, tx] = axis(current.left, current.right, anchor.rect.left, anchor.rect.right);
  const auto [sy, ty] = axis(current.top, current.bottom, anchor.rect.top, anchor.rect.bottom);
  return {sx, tx, sy, ty, (1 - settle) * anchor.weight};
}

}  // namespace

std::optional<std::pair<float, float>> snap_hold_axis(float lo, float hi, float plo, float phi,
                                                      float slo, float shi) {
  // An infinity fails this test too, since subtracting it from itself gives NaN.
  const auto whole = [](float v) { return v - std::trunc(v) == 0.0f; };
  if (!whole(slo) || !whole(shi)) return std::nullopt;
  // Equal and opposite edge movement means the node stayed centred on the same point, whether or
  // not it changed size.
  if (!(std::fabs((lo - plo) - (phi - hi)) < 1.0f / 16.0f)) return std::nullopt;
  const float held = shi - slo;
  // Insets the old pixels equally on both sides. A node that was 10.5 to 20.5, drawn at 11 to 21,
  // and now is 10 to 21 gets t = 0 and stays at 11 to 21; fresh rounding would move its left edge
  // to 10.
  const float t = std::floor((held - (hi - lo)) * 0.5f + 0.5f);
  if (!(held - 2.0f * t >= 1.0f)) return std::nullopt;
  return std::pair{slo + t, shi - t};
}

std::pair<float, float> snap_axis(float lo, float hi, float offset) {
  if (hi - lo < 0.5f) return {lo, hi};
  // The offset is rounded apart from the edges, so a changing offset moves the node by whole
  // pixels without changing its size. 10.25 to 20.75 at offset 0.25 gives 10 to 21; at offset 0.75
  // the same node, now 10.75 to 21.25, gives 11 to 22.
  const float i = round_up(offset);
  const float a = round_up(lo - offset);
  const float b = std::max(round_up(hi - offset), a + 1.0f);
  return {a + i, b + i};
}

void snap_frame_begin(PixelSnapState& state, std::array<float, 2> viewport, double clock) {
  state.generation += 1;
  state.clock = clock;
  state.viewport = viewport;
  // Indices handed out by snap_track_motion end with their frame.
  state.records.clear();
  state.redraw = false;
  const auto stale = [&](const auto& entry) {
    return state.generation - entry.second.stamp > kEntryLife;
  };
  std::erase_if(state.motion, stale);
  std::erase_if(state.relative, stale);
  std::erase_if(state.held, stale);
}

float snap_settle_ramp(double since_stop, bool immediate) {
  // Eases from 0 to 1 over 0.1 of the clock: 0.025 gives 0.15625 and 0.05 gives 0.5. It reaches
  // exactly 1, which the tests for a settled node rely on.
  const float w = immediate ? 1.0f : std::clamp(static_cast<float>(since_stop / 0.1), 0.0f, 1.0f);
  return w * w * (3.0f - 2.0f * w);
}

float snap_deviation(const SnapEdges& current, const SnapEdges& layout) {
  const float d = std::max(
      {std::fabs(current.left - layout.left), std::fabs(current.top - layout.top),
       std::fabs(current.right - layout.right), std::fabs(current.bottom - layout.bottom)});
  // High means close to the layout place: 1 up to 1/16 of a pixel away, 0.5 at 0.53125, and 0 from
  // one pixel on.
  return std::clamp((1.0f - d) / 0.9375f, 0.0f, 1.0f);
}

SnapMotion snap_track_motion(PixelSnapState& state, NodeId id, const SnapEdges& current,
                             const SnapEdges& layout, std::array<float, 2> offset, bool immediate) {
  // Movement is judged relative to the offset, so a node that merely travels with its offset
  // counts as still.
  const SnapEdges w = minus(current, offset);
  const double now = state.clock;
  auto [it, fresh] = state.motion.try_emplace(id);
  SnapMotionEntry& entry = it->second;
  if (fresh) {
    entry.last = w;
    entry.moved_at = now;
    // Infinitely long ago, so a node seen for the first time counts as fully settled.
    entry.settled_at = -INFINITY;
    entry.anchors = {SnapAnchor{w, 0}, SnapAnchor{w, 0}};
  }
  // The frame-to-frame map and the largest displacement it gives any point
  // of the viewport.
  const auto amount = [&](float lo0, float hi0, float lo1, float hi1, float view) {
    const float s0 = hi0 - lo0;
    const float k = s0 > 0.001f ? (hi1 - lo1) / s0 : 1.0f;
    const float t = lo1 - lo0 * k;
    // The displacement is linear along the axis, so its extremes lie at the two ends of the
    // viewport. Growing from 0..100 to 0..101 in a viewport of 1000 counts as 10.
    return std::max(std::fabs(t), std::fabs(t + (k - 1.0f) * view));
  };
  const float moved =
      std::max(amount(entry.last.left, entry.last.right, w.left, w.right, state.viewport[0]),
               amount(entry.last.top, entry.last.bottom, w.top, w.bottom, state.viewport[1]));
  SnapMotionRecord record;
  record.offset = offset;
  if (!fresh && moved > kMoveThreshold) {
    if (!entry.moving) keep_start_as_anchor(entry, now, immediate);
    entry.moving = true;
    entry.last = w;
    entry.moved_at = now;
    record.settle = 0;
  } else {
    // entry.last is left alone in this branch, so a drift too slow to pass the threshold in one
    // frame adds up until it does.
    if (entry.moving) {
      entry.moving = false;
      // Settling counts from the last frame that moved, not from the first still one.
      entry.settled_at = entry.moved_at;
    }
    record.settle = snap_settle_ramp(now - entry.settled_at, immediate);
    if (record.settle == 1.0f) entry.anchors = {SnapAnchor{w, 0}, SnapAnchor{w, 0}};
  }
  for (size_t k = 0; k < 2; ++k) {
    const SnapAnchor& a = entry.anchors[k];
    if (a.weight > 0) record.anchors[k] = anchor_map(current, a, record.settle);
  }
  record.deviation = snap_deviation(current, layout);
  entry.stamp = state.generation;
  state.records.push_back(record);
  // The index is one-based, which leaves 0 to mean that there is no motion record.
  return {static_cast<uint32_t>(state.records.size()), record.deviation};
}

SnapEdges snap_rect_plain(PixelSnapState& state, NodeId id, const SnapEdges& rect,
                          std::array<float, 2> offset, const SnapRecord* parent, SnapRecord* out,
                          const SnapRecord* previous) {
  const CentredAxes centred = centred_axes(rect, offset, parent);
  if (parent && parent->present && parent->blending() && (centred.x || centred.y)) {
    // It follows where the parent is drawn only along the axes it is
    // centred on: elsewhere it keeps no edge of the parent's.
    const SnapEdges& c = parent->correction;
    const float cx = centred.x ? 1.0f : 0.0f, cy = centred.y ? 1.0f : 0.0f;
    const SnapEdges follows{c.left * cx, c.top * cy, c.right * cx, c.bottom * cy};
    const SnapReference reference{
        {parent->snapped.left + follows.left, parent->snapped.top + follows.top,
         parent->snapped.right + follows.right, parent->snapped.bottom + follows.bottom},
        follows,
        1};
    return snap_rect_relative(state, id, reference, rect, offset, parent, out);
  }
  // A node back on plain rounding drops its cached relative result.
  state.relative.erase(id);
  SnapEdges snapped = round_rect(rect, offset, centred);
  // A kept placement overrides both the centred rule and fresh rounding, but only if the previous
  // one was not itself between pixels.
  if (previous && previous->present && !previous->blending()) {
    const SnapEdges raw = minus(rect, offset);
    const std::array<float, 2> o = rounded(offset);
    const auto hold = [&](float SnapEdges::*lo, float SnapEdges::*hi, float origin) {
      if (rect.*hi - rect.*lo < 0.5f) return;
      if (const auto kept = snap_hold_axis(raw.*lo, raw.*hi, previous->raw.*lo, previous->raw.*hi,
                                           previous->snapped.*lo, previous->snapped.*hi)) {
        // + 0 turns a negative zero into zero.
        snapped.*lo = kept->first + origin + 0.0f;
        snapped.*hi = kept->second + origin + 0.0f;
      }
    };
    hold(&SnapEdges::left, &SnapEdges::right, o[0]);
    hold(&SnapEdges::top, &SnapEdges::bottom, o[1]);
  }
  if (out) {
    out->present = true;
    out->raw = minus(rect, offset);
    // raw is relative to the exact offset and snapped to the rounded one. centred_axis and the
    // hold above depend on this when they add the rounded offset back.
    out->snapped = minus(snapped, rounded(offset));
    out->correction = {};
  }
  return snapped;
}

SnapEdges snap_rect_relative(PixelSnapState& state, NodeId id, const SnapReference& reference,
                             const SnapEdges& rect, std::array<float, 2> offset,
                             const SnapRecord* parent, SnapRecord* out) {
  // Having no parent and having one that is not present compare alike in the cache.
  const SnapRecord carried = parent && parent->present ? *parent : SnapRecord{};
  auto [it, fresh] = state.relative.try_emplace(id);
  SnapCacheEntry& entry = it->second;
  // Stamped before the cache test, so an entry that is merely reused does not expire.
  entry.stamp = state.generation;
  if (!fresh && entry.reference == reference && entry.parent == carried && entry.rect == rect &&
      entry.offset == offset) {
    if (out) *out = entry.record;
    return entry.result;
  }
  const CentredAxes centred = centred_axes(rect, offset, parent);
  const SnapEdges whole = round_rect(rect, offset, centred);
  // Where the reference is drawn, following `factor` of its displacement.
  const SnapEdges followed =
      difference(reference.rect, scaled(reference.displacement, 1.0f - reference.factor));
  const SnapEdges kept = to_reference(rect, followed, offset);
  const SnapEdges shift = scaled(reference.displacement, reference.factor);
  const auto edge = [&](float SnapEdges::*e, bool on_centred_axis) {
    // Each edge is decided alone. With a displacement of 0.25, a factor of 1 and a whole edge at
    // 20, a centred axis gives 20.25; a displacement of 0.01 leaves the edge at 20.
    if (!(std::fabs(reference.displacement.*e) > kDisplaced)) return whole.*e;
    return on_centred_axis ? whole.*e + shift.*e : kept.*e;
  };
  SnapEdges result{edge(&SnapEdges::left, centred.x.has_value()),
                   edge(&SnapEdges::top, centred.y.has_value()),
                   edge(&SnapEdges::right, centred.x.has_value()),
                   edge(&SnapEdges::bottom, centred.y.has_value())};
  // A snapped axis stays at least one pixel long.
  if (rect.right - rect.left >= 0.5f) result.right = std::max(result.right, result.left + 1.0f);
  if (rect.bottom - rect.top >= 0.5f) result.bottom = std::max(result.bottom, result.top + 1.0f);
  SnapRecord record;
  record.present = true;
  record.raw = minus(rect, offset);
  record.snapped = minus(whole, rounded(offset));
  record.correction = difference(result, whole);
  entry.reference = reference;
  entry.parent = carried;
  entry.rect = rect;
  entry.offset = offset;
  entry.result = result;
  entry.record = record;
  if (out) *out = record;
  return result;
}

SnapEdges snap_node_rect(PixelSnapState& state, NodeId id, const SnapReference* reference,
                         const SnapEdges& current, const SnapEdges& layout,
                         std::array<float, 2> offset, float follow, uint32_t motion_index,
                         const SnapRecord* parent, SnapRecord* out, const SnapRecord* previous) {
  // Cleared first, so the early returns below leave a record that is not present and children do
  // not centre themselves on an unrounded parent.
  if (out) *out = {};
  if (motion_index == 0) {
    const float h = snap_deviation(current, layout);
    if (h <= 0.0f) return current;
    // Partly blended nodes ignore the parent, whose pixels they do not fully rest on yet.
    const SnapRecord* p = h >= 1.0f ? parent : nullptr;
    SnapRecord record;
    const SnapEdges s = reference
                            ? snap_rect_relative(state, id, *reference, layout, offset, p, &record)
                            : snap_rect_plain(state, id, layout, offset, p, &record, previous);
    if (h < 1.0f) return lerp(current, s, h);
    if (out) *out = record;
    return s;
  }
  if (motion_index > state.records.size()) render_stop("snap motion record out of range");
  const SnapMotionRecord& m = state.records[motion_index - 1];
  const float g = m.settle, h = m.deviation;
  SnapEdges r = current;
  if (h > 0.0f && g < 1.0f) {
    SnapEdges s;
    if (!reference) {
      s = snap_rect_plain(state, id, layout, offset, nullptr, nullptr);
    } else if (g == 0.0f) {
      s = snap_rect_relative(state, id, *reference, layout, offset, nullptr, nullptr);
    } else {
      // Computed without the cache, because the call further down uses this node's single cache
      // entry for the current rectangle and the two would replace each other's result.
      s = to_reference(layout, reference->rect, offset);
    }
    r = lerp(current, s, (1.0f - g) * h);
  }
  // The offset the rounding follows.
  const std::array<float, 2> o{m.offset[0] + (offset[0] - m.offset[0]) * follow,
                               m.offset[1] + (offset[1] - m.offset[1]) * follow};
  // The rounding the node had where it started to move, fading with the
  // anchors' weights and towards the layout place.
  float carried = 0;
  if (h < 1.0f) {
    for (const SnapAnchorMap& a : m.anchors) {
      if (!(a.weight > 0)) continue;
      const SnapEdges image{
          current.left * a.scale_x + a.shift_x, current.top * a.scale_y + a.shift_y,
          current.right * a.scale_x + a.shift_x, current.bottom * a.scale_y + a.shift_y};
      const SnapEdges snapped = round_rect(image, o, {});
      // An anchor loses its say once the node is a pixel away from it. An image edge at 10.25
      // rounds to 10, a correction of -0.25; with weight 1, h = 0 and close = 0.5, -0.125 of it is
      // applied.
      const float close = std::clamp(1.0f - largest(difference(image, current)), 0.0f, 1.0f);
      const SnapEdges c = scaled(difference(snapped, image), a.weight * (1.0f - h) * close);
      r = {r.left + c.left, r.top + c.top, r.right + c.right, r.bottom + c.bottom};
      carried = std::max(carried, largest(c));
    }
  }
  // Something is still fading, so another frame is needed even if nothing else changes.
  if (g < 1.0f && carried > 1.0f / 128.0f) state.redraw = true;
  // The raw rectangle snapped where it is; blended in by the settle ramp.
  SnapRecord record;
  SnapEdges u;
  if (g > 0.0f && reference) {
    SnapReference followed = *reference;
    followed.factor *= follow;
    u = snap_rect_relative(state, id, followed, current, o, parent, &record);
  } else if (g > 0.0f) {
    u = snap_rect_plain(state, id, current, o, parent, &record, g >= 1.0f ? previous : nullptr);
  } else {
    // At g = 0 this does not affect the drawn place; it supplies the whole edges for the
    // children's record.
    u = round_rect(current, o, {});
  }
  // Returned without blending, so a settled node carries no remainder from the arithmetic below.
  if (g >= 1.0f) {
    if (out) *out = record;
    return u;
  }
  if (largest(difference(u, current)) * (1.0f - g) > 1.0f / 128.0f) state.redraw = true;
  // As g rises, r returns to current and the rounding of u takes over. For an edge with r and
  // current at 10.5, u at 11 and g = 0.5, the result is 10.75.
  const SnapEdges drawn{r.left + g * (u.left - current.left), r.top + g * (u.top - current.top),
                        r.right + g * (u.right - current.right),
                        r.bottom + g * (u.bottom - current.bottom)};
  // Between pixels: children follow where it is drawn.
  if (out) {
    out->present = true;
    out->raw = minus(current, offset);
    out->snapped = minus(u, rounded(o));
    out->correction = difference(drawn, u);
  }
  return drawn;
}

}  // namespace oskel
