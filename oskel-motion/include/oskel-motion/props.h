#pragma once
// Typed motion properties: what the lanes of each PropId mean, how values are
// encoded into lanes (rectangles as edges, colours as premultiplied OKLab) and
// the operations the framework uses instead of touching lanes directly.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "oskel-motion/color.h"
#include "oskel-motion/lane_track.h"
#include "oskel-motion/store.h"

namespace oskel {

namespace prop {
// Ids 0 to 11 are the scene node's own properties (cached in its slots).
inline constexpr PropId kOpacity = 0;
inline constexpr PropId kFrame = 1;
inline constexpr PropId kOffset = 2;
inline constexpr PropId kScale = 3;
inline constexpr PropId kRotation = 4;
inline constexpr PropId kBlur = 5;
inline constexpr PropId kRadius = 6;
inline constexpr PropId kFill = 7;  // the scene node's own fill, not the element's colour
inline constexpr PropId kMask = 8;
inline constexpr PropId kScroll = 9;
inline constexpr PropId kPresence = 10;
inline constexpr PropId kTravel = 11;
// The element's colours and the rest: keyed in the store only.
inline constexpr PropId kFillColor = 64;
inline constexpr PropId kBorderColor = 65;
inline constexpr PropId kContentColor = 66;    // text colour or icon tint
inline constexpr PropId kHoverColor = 67;      // state colour a
inline constexpr PropId kPressColor = 68;      // state colour b
inline constexpr PropId kShadowColor0 = 69;    // to 72
inline constexpr PropId kHoverLevel = 73;      // 0 .. 1: how far a hover fill shows
inline constexpr PropId kPressLevel = 74;      // 0 .. 1: how far a press fill shows
inline constexpr PropId kGradientColor0 = 75;  // and 76: a two-colour gradient's ends
inline constexpr PropId kOutlineColor = 77;
inline constexpr PropId kBorderBottomColor = 78;
inline constexpr PropId kPressScale = 79;    // the element's scale while pressed, rest 1
inline constexpr PropId kRadialColor0 = 80;  // to 87: a many-stop gradient's stops
inline constexpr PropId kIconTurn = 88;      // the amount that goes with an icon's tint
inline constexpr PropId kElementScale = 89;
inline constexpr PropId kShadow0 = 90;    // to 93
inline constexpr PropId kGroupRest = 94;  // the element's extra opacity
inline constexpr std::size_t kEdgeTracks = 4;
inline constexpr std::size_t kColorListTracks = 8;
}  // namespace prop

namespace value_kind {
inline constexpr std::uint8_t kPosition = 0;
inline constexpr std::uint8_t kScale = 1;
inline constexpr std::uint8_t kAngle = 2;
inline constexpr std::uint8_t kOpacity = 3;
inline constexpr std::uint8_t kBlur = 4;
inline constexpr std::uint8_t kColor = 5;
inline constexpr std::uint8_t kShape = 6;
inline constexpr std::uint8_t kPresence = 7;
}  // namespace value_kind

// The name the track listing prints ("custom" for ids without a fixed meaning).
std::string_view prop_trace_name(PropId id);

struct EnsuredTrack {
  TrackHandle handle;
  bool created = false;
};

using Edges = std::array<float, 4>;  // left, top, right, bottom
Edges rect_to_edges(const Rect& r);
Rect edges_to_rect(std::span<const float> lanes);

// Get or create the (node, prop) track resting at `values`; a track already at
// rest there is left alone (created = false), anything else is snapped.
EnsuredTrack ensure_prop_track(MotionStore& store, NodeId node, PropId prop,
                               std::uint8_t value_kind, std::span<const float> values);
EnsuredTrack ensure_rect_track(MotionStore& store, NodeId node, PropId prop, const Rect& rect);
EnsuredTrack ensure_offset_track(MotionStore& store, NodeId node, float x, float y);
EnsuredTrack ensure_radius_track(MotionStore& store, NodeId node,
                                 const std::array<float, 4>& radii);
EnsuredTrack ensure_fill_track(MotionStore& store, NodeId node, const Rgba& srgb);
EnsuredTrack ensure_color_track(MotionStore& store, NodeId node, PropId prop, const Rgba& linear);
EnsuredTrack ensure_scalar_track(MotionStore& store, NodeId node, PropId prop,
                                 std::uint8_t value_kind, float value);

std::optional<float> prop_current_scalar(const MotionStore& store, NodeId node, PropId prop);
std::optional<float> prop_target_scalar(const MotionStore& store, NodeId node, PropId prop);
std::optional<std::array<float, 2>> prop_target_pair(const MotionStore& store, NodeId node);
std::optional<Rect> prop_target_rect(const MotionStore& store, NodeId node, PropId prop);
std::optional<std::array<float, 2>> offset_velocity(const MotionStore& store, NodeId node);

struct Shadow {
  float offset_x = 0, offset_y = 0, blur = 0, spread = 0;
  Rgba color{};
  std::uint8_t flags = 0;
};

// The shadow geometry of an active track over the default; the default otherwise.
Shadow animated_shadow_or(const MotionStore& store, NodeId node, std::uint32_t index,
                          const Shadow& fallback);
bool node_shape_motion_active(const MotionStore& store, NodeId node);
bool prop_track_active(const MotionStore& store, NodeId node, PropId prop);

// Walks the tracks the last step reported as changed, for the developer
// tools' track listing (which turns the NodeId into an element path).
struct TrackListing {
  std::size_t position = 0;
};
struct TrackListingEntry {
  NodeId node = 0;
  std::string_view prop_name;
  std::uint8_t value_kind = 0;
  bool active = false;
};
std::optional<TrackListingEntry> motion_track_listing_next(const MotionStore& store,
                                                           TrackListing& listing);

}  // namespace oskel
