#include "oskel-runtime/pixel_snap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "oskel-render/instance.h"

namespace oskel {
namespace {

constexpr float kMoveThreshold = 1.0f / 256.0f;
constexpr uint32_t kEntryLife = 119;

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
                                                    float pr1, float ps0, float ps1,
                                                    bool relative) {
  if (!relative && (std::floor(ps0) != ps0 || std::floor(ps1) != ps1)) return std::nullopt;
  const float before = (lo - o) - pr0;
  const float after = pr1 - (hi - o);
  if (!(std::fabs(before - after) < 1.0f / 16.0f)) return std::nullopt;
  const float p = ps1 - ps0;
  const float j = round_up((p - (hi - lo)) / 2.0f);
  if (!(p - 2.0f * j >= 1.0f)) return std::nullopt;
  const float shift = round_up(o);
  return std::pair{ps0 + j + shift, ps1 - j + shift};
}

// A node that starts to move keeps where it was (weighted by how settled
// it was) among its two strongest anchors.
void keep_start_as_anchor(SnapMotionEntry& entry, double now, bool immediate) {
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
    const float k = size > 0.001f ? (ahi - alo) / size : 1.0f;
    return std::pair{k, alo - lo * k};
  };
  const auto [sx, tx] = axis(current.left, current.right, anchor.rect.left, anchor.rect.right);
  const auto [sy, ty] = axis(current.top, current.bottom, anchor.rect.top, anchor.rect.bottom);
  return {sx, tx, sy, ty, (1 - settle) * anchor.weight};
}

}  // namespace

std::pair<float, float> snap_axis(float lo, float hi, float offset) {
  if (hi - lo < 0.5f) return {lo, hi};
  const float i = round_up(offset);
  const float a = round_up(lo - offset);
  const float b = std::max(round_up(hi - offset), a + 1.0f);
  return {a + i, b + i};
}

void snap_frame_begin(PixelSnapState& state, std::array<float, 2> viewport, double clock) {
  state.generation += 1;
  state.clock = clock;
  state.viewport = viewport;
  state.records.clear();
  state.redraw = false;
  std::erase_if(state.motion, [&](const auto& entry) {
    return state.generation - entry.second.stamp > kEntryLife;
  });
}

float snap_settle_ramp(double since_stop, bool immediate) {
  const float w = immediate ? 1.0f : std::clamp(static_cast<float>(since_stop / 0.1), 0.0f, 1.0f);
  return w * w * (3.0f - 2.0f * w);
}

float snap_deviation(const SnapEdges& current, const SnapEdges& layout) {
  const float d = std::max(
      {std::fabs(current.left - layout.left), std::fabs(current.top - layout.top),
       std::fabs(current.right - layout.right), std::fabs(current.bottom - layout.bottom)});
  return std::clamp((1.0f - d) / 0.9375f, 0.0f, 1.0f);
}

SnapMotion snap_track_motion(PixelSnapState& state, NodeId id, const SnapEdges& current,
                             const SnapEdges& layout, std::array<float, 2> offset, bool immediate) {
  const SnapEdges w = minus(current, offset);
  const double now = state.clock;
  auto [it, fresh] = state.motion.try_emplace(id);
  SnapMotionEntry& entry = it->second;
  if (fresh) {
    entry.last = w;
    entry.moved_at = now;
    entry.settled_at = -INFINITY;
    entry.anchors = {SnapAnchor{w, 0}, SnapAnchor{w, 0}};
  }
  // The frame-to-frame map and the largest displacement it gives any point
  // of the viewport.
  const auto amount = [&](float lo0, float hi0, float lo1, float hi1, float view) {
    const float s0 = hi0 - lo0;
    const float k = s0 > 0.001f ? (hi1 - lo1) / s0 : 1.0f;
    const float t = lo1 - lo0 * k;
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
    if (entry.moving) {
      entry.moving = false;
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
  return {static_cast<uint32_t>(state.records.size()), record.deviation};
}

SnapEdges snap_rect_plain(const SnapEdges& rect, std::array<float, 2> offset,
                          const SnapRecord* parent, SnapRecord* out) {
  std::pair<float, float> x, y;
  std::optional<std::pair<float, float>> cx, cy;
  const bool relative = parent && parent->present && parent->blending;
  if (parent && parent->present) {
    if (rect.right - rect.left >= 0.5f) {
      cx = centred_axis(rect.left, rect.right, offset[0], parent->raw.left, parent->raw.right,
                        parent->snapped.left, parent->snapped.right, relative);
    }
    if (rect.bottom - rect.top >= 0.5f) {
      cy = centred_axis(rect.top, rect.bottom, offset[1], parent->raw.top, parent->raw.bottom,
                        parent->snapped.top, parent->snapped.bottom, relative);
    }
  }
  x = cx ? *cx : snap_axis(rect.left, rect.right, offset[0]);
  y = cy ? *cy : snap_axis(rect.top, rect.bottom, offset[1]);
  const SnapEdges snapped{x.first, y.first, x.second, y.second};
  if (out) {
    const std::array<float, 2> rounded{round_up(offset[0]), round_up(offset[1])};
    out->present = true;
    out->raw = minus(rect, offset);
    out->snapped = minus(snapped, rounded);
    // Following a blending parent leaves this node between pixels too.
    out->blending = relative && (cx || cy);
  }
  return snapped;
}

SnapEdges snap_node_rect(PixelSnapState& state, const SnapEdges& current, const SnapEdges& layout,
                         std::array<float, 2> offset, uint32_t motion_index,
                         const SnapRecord* parent, SnapRecord* out) {
  if (out) *out = {};
  // Where a node between pixels is drawn, for its children to follow.
  const auto blended = [&](const SnapEdges& drawn) {
    if (out) {
      out->present = true;
      out->raw = minus(current, offset);
      out->snapped = minus(drawn, {round_up(offset[0]), round_up(offset[1])});
      out->blending = true;
    }
    return drawn;
  };
  if (motion_index == 0) {
    const float h = snap_deviation(current, layout);
    if (h <= 0.0f) return current;
    SnapRecord record;
    const SnapEdges s = snap_rect_plain(layout, offset, h >= 1.0f ? parent : nullptr, &record);
    if (h >= 1.0f) {
      if (out) *out = record;
      return s;
    }
    return blended(lerp(current, s, h));
  }
  if (motion_index > state.records.size()) render_stop("snap motion record out of range");
  const SnapMotionRecord& m = state.records[motion_index - 1];
  const float g = m.settle, h = m.deviation;
  SnapEdges r = current;
  if (h > 0.0f && g < 1.0f) {
    const SnapEdges s = snap_rect_plain(layout, offset, nullptr, nullptr);
    r = lerp(current, s, (1.0f - g) * h);
  }
  // The rounding the node had where it started to move, fading with the
  // anchors' weights and towards the layout place.
  float carried = 0;
  if (h < 1.0f) {
    for (const SnapAnchorMap& a : m.anchors) {
      if (!(a.weight > 0)) continue;
      const SnapEdges image{
          current.left * a.scale_x + a.shift_x, current.top * a.scale_y + a.shift_y,
          current.right * a.scale_x + a.shift_x, current.bottom * a.scale_y + a.shift_y};
      const auto x = snap_axis(image.left, image.right, offset[0]);
      const auto y = snap_axis(image.top, image.bottom, offset[1]);
      const float apart = std::max(
          {std::fabs(image.left - current.left), std::fabs(image.top - current.top),
           std::fabs(image.right - current.right), std::fabs(image.bottom - current.bottom)});
      const float close = std::clamp(1.0f - apart, 0.0f, 1.0f);
      const float k = a.weight * (1.0f - h) * close;
      const SnapEdges c{k * (x.first - image.left), k * (y.first - image.top),
                        k * (x.second - image.right), k * (y.second - image.bottom)};
      r = {r.left + c.left, r.top + c.top, r.right + c.right, r.bottom + c.bottom};
      carried = std::max(
          {carried, std::fabs(c.left), std::fabs(c.top), std::fabs(c.right), std::fabs(c.bottom)});
    }
  }
  if (g < 1.0f && carried > 1.0f / 128.0f) state.redraw = true;
  // The raw rectangle snapped where it is; blended in by the settle ramp.
  SnapRecord record;
  const SnapEdges u = snap_rect_plain(current, offset, parent, &record);
  if (g >= 1.0f) {
    if (out) *out = record;
    return u;
  }
  const float left =
      std::max({std::fabs(u.left - current.left), std::fabs(u.top - current.top),
                std::fabs(u.right - current.right), std::fabs(u.bottom - current.bottom)}) *
      (1.0f - g);
  if (left > 1.0f / 128.0f) state.redraw = true;
  return blended({r.left + g * (u.left - current.left), r.top + g * (u.top - current.top),
                  r.right + g * (u.right - current.right),
                  r.bottom + g * (u.bottom - current.bottom)});
}

}  // namespace oskel
