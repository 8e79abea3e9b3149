/*
 * Maps node properties to tracks in the motion store and reads them back. The ensure functions
 * turn a value into float lanes and pass them to ensure_prop_track, which leaves the track resting
 * at that value. Readers find a track by node and property, and a missing one gives an empty
 * result, false or the caller's fallback. Rectangles are stored as edges, so they have to pass
 * through the two converters on the way in and out.
 */
#include "oskel-motion/props.h"

#include <algorithm>

namespace oskel {

std::string_view prop_trace_name(PropId id) {
  static constexpr std::string_view kScene[] = {"opacity",  "frame",  "offset",   "scale",
                                                "rotation", "blur",   "radius",   "fill",
                                                "mask",     "scroll", "presence", "travel"};
  // The id is the index, so the table must keep the order of ids 0 to 11. Ids without a name, such
  // as 12 to 63, end as custom.
  if (id < 12) return kScene[id];
  if (id == 64) return "fill-color";
  if (id == 65) return "border-color";
  if (id == 66) return "text-color";
  if (id == 67) return "hover-color";
  if (id == 68) return "press-color";
  if (id >= 69 && id <= 72) return "shadow-color";
  if (id == 73) return "hover";
  if (id == 74) return "press";
  if (id == 75 || id == 76) return "gradient-color";
  if (id == 77) return "outline-color";
  if (id == 78) return "border-bottom-color";
  if (id == 79) return "press-scale";
  if (id >= 80 && id <= 87) return "radial-color";
  if (id == 88) return "icon-turn";
  if (id == 89) return "scale";
  if (id >= 90 && id <= 93) return "shadow";
  if (id == 94) return "group-rest";
  return "custom";
}

// Stores right and bottom in place of width and height: x 10 with width 30 gives edges 10 and 40.
// Each edge then animates as its own lane.
Edges rect_to_edges(const Rect& r) {
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// The span must hold at least four floats, in the order left, top, right, bottom.
Rect edges_to_rect(std::span<const float> l) {
  return {l[0], l[1], l[2] - l[0], l[3] - l[1]};
}

// Leaves the property resting at the given values. The returned flag is false only if the track
// already rested there; one that was moving or held other values is snapped and reported as true,
// just like a new one.
EnsuredTrack ensure_prop_track(MotionStore& store, NodeId node, PropId prop,
                               std::uint8_t value_kind, std::span<const float> values) {
  if (const auto slot = motion_find_track(store, node, prop)) {
    // The lane count is checked before the values are compared, because a property must keep the
    // number of lanes it was created with.
    motion_track_assert_lanes(store, *slot, values.size());
    if (motion_track_at_rest(store, *slot, values))
      return {motion_track_handle(store, *slot), false};
  }
  const std::uint32_t slot = motion_store_add_track(store, node, prop, value_kind, values);
  motion_track_snap(store, slot, values);
  return {motion_track_handle(store, slot), true};
}

EnsuredTrack ensure_rect_track(MotionStore& store, NodeId node, PropId prop, const Rect& rect) {
  const Edges e = rect_to_edges(rect);
  // The frame alone is tracked as a position; other rectangles count as shapes.
  return ensure_prop_track(store, node, prop,
                           prop == prop::kFrame ? value_kind::kPosition : value_kind::kShape, e);
}

EnsuredTrack ensure_offset_track(MotionStore& store, NodeId node, float x, float y) {
  const float v[] = {x, y};
  return ensure_prop_track(store, node, prop::kOffset, value_kind::kPosition, v);
}

EnsuredTrack ensure_radius_track(MotionStore& store, NodeId node,
                                 const std::array<float, 4>& radii) {
  return ensure_prop_track(store, node, prop::kRadius, value_kind::kShape, radii);
}

// Expects sRGB, whereas ensure_color_track expects linear color. Passing one kind to the other
// function would store the wrong lanes.
EnsuredTrack ensure_fill_track(MotionStore& store, NodeId node, const Rgba& srgb) {
  float lanes[4];
  color_to_lanes(srgb, lanes);
  return ensure_prop_track(store, node, prop::kFill, value_kind::kColor, lanes);
}

EnsuredTrack ensure_color_track(MotionStore& store, NodeId node, PropId prop, const Rgba& linear) {
  float lanes[4];
  color_to_lanes_linear(linear, lanes);
  return ensure_prop_track(store, node, prop, value_kind::kColor, lanes);
}

EnsuredTrack ensure_scalar_track(MotionStore& store, NodeId node, PropId prop,
                                 std::uint8_t value_kind, float value) {
  const float v[] = {value};
  return ensure_prop_track(store, node, prop, value_kind, v);
}

std::optional<float> prop_current_scalar(const MotionStore& store, NodeId node, PropId prop) {
  const auto slot = motion_find_track(store, node, prop);
  if (!slot) return std::nullopt;
  // The lanes of a track lie side by side in the store's flat arrays, starting at first_lane, so
  // this reads lane 0.
  return store.current[store.first_lane[*slot]];
}

namespace {

template <std::size_t N>
std::optional<std::array<float, N>> final_targets(const MotionStore& store, NodeId node,
                                                  PropId prop) {
  const auto slot = motion_find_track(store, node, prop);
  // A track with fewer than N lanes is treated as missing, so callers can read all N results.
  if (!slot || store.lane_count[*slot] < N) return std::nullopt;
  std::array<float, N> out{};
  motion_track_final_targets(store, *slot, store.tracks[*slot].generation, out);
  return out;
}

}  // namespace

std::optional<float> prop_target_scalar(const MotionStore& store, NodeId node, PropId prop) {
  // Reads where the property is heading, unlike prop_current_scalar, which reads where it is now.
  const auto t = final_targets<1>(store, node, prop);
  if (!t) return std::nullopt;
  return (*t)[0];
}

std::optional<std::array<float, 2>> prop_target_pair(const MotionStore& store, NodeId node) {
  return final_targets<2>(store, node, prop::kOffset);
}

std::optional<Rect> prop_target_rect(const MotionStore& store, NodeId node, PropId prop) {
  const auto t = final_targets<4>(store, node, prop);
  if (!t) return std::nullopt;
  return edges_to_rect(*t);
}

std::optional<std::array<float, 2>> offset_velocity(const MotionStore& store, NodeId node) {
  const auto slot = motion_find_track(store, node, prop::kOffset);
  if (!slot || store.lane_count[*slot] < 2) return std::nullopt;
  const std::uint32_t first = store.first_lane[*slot];
  // Lane 0 is x and lane 1 is y, the order in which ensure_offset_track stores them.
  return std::array<float, 2>{store.velocity[first], store.velocity[first + 1]};
}

bool prop_track_active(const MotionStore& store, NodeId node, PropId prop) {
  const auto slot = motion_find_track(store, node, prop);
  return slot && motion_track_active(store, *slot);
}

Shadow animated_shadow_or(const MotionStore& store, NodeId node, std::uint32_t index,
                          const Shadow& fallback) {
  // There are four shadow properties in a row, so a larger index would reach an unrelated one.
  if (index > 3) return fallback;
  const auto slot = motion_find_track(store, node, static_cast<PropId>(prop::kShadow0 + index));
  // Only a track in motion replaces the fallback; one at rest leaves the caller's shadow as it is.
  if (!slot || !motion_track_active(store, *slot) || store.lane_count[*slot] != 4) return fallback;
  const std::uint32_t first = store.first_lane[*slot];
  // Shadow lanes use the edge layout, with blur and spread in the place of width and height. Lanes
  // 2, 4, 10, 5 give offset 2, 4, blur 8 and spread 1.
  const Rect r = edges_to_rect(std::span<const float>(&store.current[first], 4));
  Shadow out = fallback;
  out.offset_x = r.x;
  out.offset_y = r.y;
  // The lanes move independently, so their difference can pass below zero. Spread may be negative,
  // blur may not.
  out.blur = std::max(r.width, 0.0f);
  out.spread = r.height;
  return out;
}

bool node_shape_motion_active(const MotionStore& store, NodeId node) {
  // By the trace names above, these are the icon turn, the four shadow colors and the four
  // shadows.
  static constexpr PropId kShapeProps[] = {88, 69, 70, 71, 72, 90, 91, 92, 93};
  for (const PropId p : kShapeProps)
    if (prop_track_active(store, node, p)) return true;
  return false;
}

// Returns one live entry per call and nothing at the end of the list. The listing holds an index
// into store.changed, so altering that list between calls can skip or repeat entries.
std::optional<TrackListingEntry> motion_track_listing_next(const MotionStore& store,
                                                           TrackListing& listing) {
  while (listing.position < store.changed.size()) {
    // The position advances before the handle is tested, so a dead handle is passed once and not
    // met again.
    const TrackHandle h = store.changed[listing.position++];
    if (!motion_handle_live(store, h)) continue;
    const TrackRecord& rec = store.tracks[h.slot];
    return TrackListingEntry{rec.node, prop_trace_name(rec.prop), rec.value_kind,
                             motion_track_active(store, h.slot)};
  }
  return std::nullopt;
}

}  // namespace oskel
