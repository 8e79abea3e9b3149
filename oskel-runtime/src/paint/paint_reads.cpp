/*
 * Reports where nodes were drawn by the last paint, through live values and through queued input
 * records. Both passes walk the retained nodes and read the paint's rects and painted flags, so
 * they need a finished paint whose indices still match the tree. The queued reads also wait until
 * a node has stopped moving, then compare its painted and layout rectangles with the pair stored
 * at its last resting place. That stored map is rebuilt on each call.
 */
#include "paint/paint_reads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "oskel-motion/store.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/live_signal.h"

namespace oskel {
namespace {

// Offset, scale, opacity and the runtime's geometry properties.
constexpr std::array<PropId, 8> kMovingProps{1, 11, 10, 2, 3, 79, 89, 4};
constexpr float kHalfPoint = 0.5f;

// A property without a track counts as at rest; the first active track ends the search.
bool track_running(const MotionStore& store, NodeId id) {
  for (const PropId prop : kMovingProps) {
    if (const auto slot = motion_find_track(store, id, prop);
        slot && motion_track_active(store, *slot))
      return true;
  }
  return false;
}

bool scroll_moving(const WindowRuntimeCore& runtime, NodeId id) {
  const auto it = runtime.scroll.viewports.find(id);
  if (it == runtime.scroll.viewports.end()) return false;
  const ViewportScroll& s = it->second;
  // Momentum is compared with exactly zero, so even a tiny remainder still counts as moving.
  return s.compensation() > 0 || s.frame_settling || s.goal_y || s.spring_y_running ||
         s.spring_x_running || s.momentum_y != 0 || s.momentum_x != 0;
}

bool in_flight(const WindowRuntimeCore& runtime, const RetainedNode& node) {
  // Both ends of a flight count, so neither the source nor the target reports while text travels
  // between them.
  for (const TextFlight& flight : runtime.moves.text_flights) {
    if (flight.source_path == node.path || flight.target_path == node.path) return true;
  }
  return false;
}

// A growth row whose follower has not reached its height yet.
bool follower_moving(const WindowRuntimeCore& runtime, NodeId id) {
  const auto& followers = runtime.scroll.growth.followers;
  const auto it = followers.find(id);
  if (it == followers.end()) return false;
  constexpr float kGoalSlack = 1.0f / 128;
  constexpr float kVelocitySlack = 0.5f;
  constexpr float kResidueSlack = 0.01f;
  // Any one of the three keeps the row moving: a follower that is passing through its goal at
  // speed is not at rest yet.
  return std::fabs(it->second.goal - it->second.value) > kGoalSlack ||
         std::fabs(it->second.velocity) > kVelocitySlack || it->second.residue > kResidueSlack;
}

// The node or an ancestor still animates what decides where it paints; an
// anchored node follows its target rather than its parent.
bool still_moving(const WindowRuntimeCore& runtime, uint32_t index) {
  const NodeList& nodes = runtime.tree.nodes;
  std::optional<uint32_t> at = index;
  // Anchors may point at each other: every node is looked at once at most.
  for (size_t steps = 0; at && *at < nodes.size() && steps <= nodes.size(); ++steps) {
    const RetainedNode& node = nodes[*at];
    if (track_running(runtime.motion.store, node.node_id) || scroll_moving(runtime, node.node_id) ||
        follower_moving(runtime, node.node_id))
      return true;
    const NodeRare& rare = node.rare_or_empty();
    // A target that cannot be found falls through to the parent.
    if (rare.anchor && rare.anchor->anchor_key) {
      if (const auto target = anchor_target(nodes, *at, *rare.anchor->anchor_key)) {
        at = target;
        continue;
      }
    }
    at = node.parent;
  }
  return false;
}

// The layout's rectangle with the scales of the node and its ancestors,
// moved by one shift that sums their offsets and their transform origins'
// distances from the centre: a change to any of them reads as a move.
Vec4 stable_rect(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  float s = 1;
  float shift = 0;
  constexpr float kCentre = 0.5f;
  for (std::optional<uint32_t> at = index; at && *at < runtime.tree.nodes.size();
       at = runtime.tree.nodes[*at].parent) {
    const RetainedNode& link = runtime.tree.nodes[*at];
    s *= link.scale;
    shift += link.appearance.offset[0] + link.appearance.offset[1];
    if (const auto& extras = link.appearance.extras; extras && extras->transform_origin)
      shift += (extras->transform_origin->x - kCentre) + (extras->transform_origin->y - kCentre);
  }
  // window_rect holds edges, while the result is origin and size. Edges (10, 20, 110, 70) with a
  // total scale of 0.5 and a shift of 4 give (9, 14, 50, 25). The shift mixes both axes, so the
  // origin is good for comparing with an earlier one, not for placing anything.
  const auto& r = node.window_rect;
  return {r[0] * s + shift, r[1] * s + shift, (r[2] - r[0]) * s, (r[3] - r[1]) * s};
}

bool near(float a, float b) {
  // A difference of exactly half a point still counts as near. NaN on either side compares false
  // and so reads as a change.
  return std::fabs(a - b) <= kHalfPoint;
}

bool near_all(const Vec4& a, const Vec4& b) {
  return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && near(a.w, b.w);
}

// The value a live rectangle carries for one component: none for NaN.
std::optional<float> finite_component(float v) {
  if (std::isnan(v)) return std::nullopt;
  constexpr float kMax = std::numeric_limits<float>::max();
  // Negative zero becomes plain zero, and infinities are clamped to the largest finite float.
  return v == 0 ? 0.0f : std::clamp(v, -kMax, kMax);
}

// Drawn by the last paint and not on its way out.
bool shown_in_last_paint(const WindowRuntimeCore& runtime, uint32_t i) {
  const auto& painted = runtime.paint.painted;
  // The size checks come first because the tree may hold more nodes than the last paint recorded.
  return i < runtime.paint.rects.size() && i < painted.size() && painted[i] == 1 &&
         !is_in_exiting_subtree(runtime, i);
}

}  // namespace

bool publish_live_rects(WindowRuntimeCore& runtime) {
  const auto& rects = runtime.paint.rects;
  bool changed = false;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!node.props || !node.props->live_rect || !shown_in_last_paint(runtime, i)) continue;
    const Vec4& r = rects[i];
    LiveValue value;
    bool usable = true;
    const std::array<float, 4> parts{r.x, r.y, r.z, r.w};
    for (size_t k = 0; k < 4; ++k) {
      const std::optional<float> v = finite_component(parts[k]);
      // One NaN component holds back the whole rectangle, so a live value is not set from a partly
      // filled one.
      if (!v) usable = false;
      if (v) value.v[k] = *v;
    }
    if (usable && live_set(*node.props->live_rect, value)) changed = true;
  }
  return changed;
}

bool queue_paint_reads(WindowRuntimeCore& runtime, bool settled) {
  auto& stored = runtime.paint.paint_reads;
  const auto& rects = runtime.paint.rects;
  // Nodes that are skipped as not shown are not carried over, so one that reappears later counts
  // as first seen.
  std::unordered_map<NodeId, PaintReadPair> next;
  next.reserve(stored.size());
  bool queued = false;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!node.props || !node.props->on_paint_read || !shown_in_last_paint(runtime, i)) continue;
    const auto old = stored.find(node.node_id);
    if (in_flight(runtime, node) || still_moving(runtime, i)) {
      // The old resting pair survives the movement, so the final place is compared with where the
      // node last rested and not with a point on the way.
      if (old != stored.end()) next.emplace(old->first, old->second);
      continue;
    }
    const PaintReadPair now{rects[i], stable_rect(runtime, i)};
    const bool first_seen = old == stored.end();
    if (!first_seen && near_all(now.painted, old->second.painted)) {
      // The old pair is kept instead of the new one, so slow drift adds up: steps of 0.3 pass
      // once, but the second makes 0.6 and counts as a move.
      next.emplace(old->first, old->second);
      continue;
    }
    // The flag is true when the painted place changed but the stable rectangle did not, for
    // example painted y going from 100 to 140 with the same layout; this is sent whether or not
    // settled is set. A changed stable rectangle sends false, and only while settled is false.
    std::optional<bool> report;
    if (first_seen || !near(now.stable.x, old->second.stable.x) ||
        !near(now.stable.y, old->second.stable.y) || !near(now.stable.z, old->second.stable.z)) {
      if (!settled) report = false;
    } else {
      const bool height_kept = near(now.stable.w, old->second.stable.w);
      if (!settled || height_kept) report = height_kept;
    }
    // Stored even when nothing is reported, so a change passed over under settled becomes the new
    // baseline and is not reported by a later call.
    next.emplace(node.node_id, now);
    if (!report) continue;
    const Vec4& p = now.painted;
    const Vec4& s = now.stable;
    push_input_record(
        runtime.pending_input,
        input::PaintRead{node.path, {p.x, p.y, p.z, p.w}, uint8_t{*report}, {s.x, s.y, s.z, s.w}});
    queued = true;
  }
  // Replaced only after the loop, since old points into this map throughout it.
  stored = std::move(next);
  return queued;
}

}  // namespace oskel
