#pragma once
// Pixel snapping of node rectangles in device pixels. Resting content lands on
// whole pixels; content away from its layout place is snapped the less the
// further away it is; a node that stopped moving fades into its snapped place
// over a tenth of a second; a child centred in its parent stays centred.
//
//   snap_frame_begin(state, {800, 600}, clock);           // once per frame
//   auto motion = snap_track_motion(state, id, now, layout, {0, 0}, false);
//   SnapEdges r = snap_node_rect(state, id, nullptr, now, layout, {0, 0}, 1, motion.index,
//                                parent, &record);

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oskel-motion/store.h"

namespace oskel {

// left, top, right, bottom in device pixels.
struct SnapEdges {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SnapEdges&) const = default;
};

// One axis rounded relative to `offset`: unchanged below half a pixel, else
// whole pixels and at least one pixel long.
std::pair<float, float> snap_axis(float lo, float hi, float offset);

// What a snapped node hands to its children (through their paint state).
// A node still blending towards its pixels is drawn `correction` away from
// its whole-pixel place: a child centred in it is then snapped relative to
// where it is drawn, so it keeps equal insets and moves with its parent
// instead of jumping when the parent lands.
struct SnapRecord {
  bool present = false;
  SnapEdges raw;         // relative to the node's offset
  SnapEdges snapped;     // relative to the rounded offset
  SnapEdges correction;  // drawn minus snapped; zero at rest
  bool blending() const { return correction != SnapEdges{}; }
  bool operator==(const SnapRecord&) const = default;
};

// A rectangle a node is snapped relative to, itself perhaps between pixels:
// where it is drawn (relative to the rounded offset) and how far that is
// from its own pixels. The node follows `factor` of that displacement.
struct SnapReference {
  SnapEdges rect;
  SnapEdges displacement;
  float factor = 1;
  bool operator==(const SnapReference&) const = default;
};

// The last relative snapping of a node: the same inputs give the same
// rectangle again without rounding anew.
struct SnapCacheEntry {
  SnapReference reference;
  SnapRecord parent;  // the parent's record, with the correction it carries
  SnapEdges rect;
  std::array<float, 2> offset{};
  SnapEdges result;
  SnapRecord record;
  uint32_t stamp = 0;
};

// Where a node was snapped when it started to move, fading as it moves on:
// the node's rounding is carried from there instead of jumping.
struct SnapAnchor {
  SnapEdges rect;
  float weight = 0;
};

struct SnapMotionEntry {
  SnapEdges last;
  double moved_at = 0;
  double settled_at = 0;
  std::array<SnapAnchor, 2> anchors;  // the stronger first
  uint32_t stamp = 0;
  bool moving = false;
};

// The map that takes this frame's rectangle onto an anchor, and its weight.
struct SnapAnchorMap {
  float scale_x = 1, shift_x = 0, scale_y = 1, shift_y = 0;
  float weight = 0;
};

// One tracked node's values for this frame.
struct SnapMotionRecord {
  std::array<SnapAnchorMap, 2> anchors;
  std::array<float, 2> offset{};
  float settle = 1;     // g: 0 while moving, ramps to 1 within 0.1 s of stopping
  float deviation = 1;  // h: 1 at the layout place, 0 from one pixel away
};

// What a node's snapping gave in the frame it was last painted, and when.
struct HeldSnap {
  SnapRecord record;
  uint32_t stamp = 0;
};

// The edges one axis keeps from the frame before, relative to the origin:
// `lo`, `hi` now and `plo`, `phi` then (raw), `slo`, `shi` as snapped then.
// A box that grew or shrank evenly about its centre (within 1/16 pixel)
// keeps its whole-pixel edges, each moved by the same whole number of
// pixels, so that its two edges never round apart while it resizes. None
// when the previous edges are not whole, the change is not even, or the
// box would fall under one pixel.
std::optional<std::pair<float, float>> snap_hold_axis(float lo, float hi, float plo, float phi,
                                                      float slo, float shi);

struct PixelSnapState {
  uint32_t generation = 0;
  double clock = 0;
  std::array<float, 2> viewport{};
  std::unordered_map<NodeId, SnapMotionEntry> motion;
  std::unordered_map<NodeId, SnapCacheEntry> relative;
  std::unordered_map<NodeId, HeldSnap> held;  // by the frame after's snapping
  std::vector<SnapMotionRecord> records;
  bool redraw = false;  // some node still blends towards its snapped place
};

void snap_frame_begin(PixelSnapState& state, std::array<float, 2> viewport, double clock);

struct SnapMotion {
  uint32_t index = 0;  // 1-based into the frame's records
  float deviation = 1;
};

// `current` is the node's animated rectangle, `layout` its resting one;
// `immediate` skips the settle fade (reduced motion, no animation).
SnapMotion snap_track_motion(PixelSnapState& state, NodeId id, const SnapEdges& current,
                             const SnapEdges& layout, std::array<float, 2> offset, bool immediate);

// The ramp after a node stops moving: 0 at once, 0.5 after 50 ms, 1 after 100 ms.
float snap_settle_ramp(double since_stop, bool immediate);

// Deviation strength from the largest edge difference between the two rects.
float snap_deviation(const SnapEdges& current, const SnapEdges& layout);

// Plain snapping of both axes, with the centred-child rule against
// `parent`. A child centred in a blending parent is snapped relative to
// where the parent is drawn (`snap_rect_relative`). With the node's record
// of the frame before (`previous`, one that was not blending), an axis
// that passes `snap_hold_axis` keeps the held edges instead.
SnapEdges snap_rect_plain(PixelSnapState& state, NodeId id, const SnapEdges& rect,
                          std::array<float, 2> offset, const SnapRecord* parent, SnapRecord* out,
                          const SnapRecord* previous = nullptr);

// Snapping that follows a reference drawn between pixels: an edge whose
// reference is displaced keeps a whole-pixel distance from where the
// reference is drawn (or, on a centred axis, equal insets in it); the other
// edges land on whole pixels. At rest this is plain snapping.
SnapEdges snap_rect_relative(PixelSnapState& state, NodeId id, const SnapReference& reference,
                             const SnapEdges& rect, std::array<float, 2> offset,
                             const SnapRecord* parent, SnapRecord* out);

// The node's snapped rectangle. `motion_index` 0: the node is not tracked.
// `follow` says how much of a change of `offset` since the node's motion
// was recorded the rounding follows. `previous`: the node's record of the
// frame before, which a node at rest holds to (`snap_rect_plain`).
SnapEdges snap_node_rect(PixelSnapState& state, NodeId id, const SnapReference* reference,
                         const SnapEdges& current, const SnapEdges& layout,
                         std::array<float, 2> offset, float follow, uint32_t motion_index,
                         const SnapRecord* parent, SnapRecord* out,
                         const SnapRecord* previous = nullptr);

}  // namespace oskel
