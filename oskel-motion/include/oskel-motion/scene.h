#pragma once
// The per-window motion scene: a tree of motion nodes keyed by NodeId, each
// with its laid-out frame, presence (entering, shown, exiting), travel and
// trailing state and the handles of the store tracks that animate it. Once a
// frame it composes every changed node into a ComposedNode for the paint build.
// UI thread only; lives beside the MotionStore in one MotionWorld.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "oskel-motion/color.h"
#include "oskel-motion/lane_track.h"
#include "oskel-motion/presence_spec.h"
#include "oskel-motion/props.h"
#include "oskel-motion/recorder.h"
#include "oskel-motion/store.h"

namespace oskel {

struct PropSlot {
  std::uint32_t present = 0;
  std::uint32_t track = kNone;
  std::uint32_t generation = 0;
};

// How a node looks at one end of its presence; look B is the identity.
struct PresenceLook {
  float opacity = 1;
  float scale = 1;
  float point_x = 0, point_y = 0;
  float fraction_x = 0, fraction_y = 0;
  float blur = 0;
  float reveal = 0;
  float level = 1;
};

struct TravelState {
  Rect from;         // world left, top, width, height
  Rect destination;  // as the frame: relative to the parent
  float ancestors_x = 0, ancestors_y = 0;
};

inline constexpr std::uint32_t kFlagSelf = 1;
inline constexpr std::uint32_t kFlagMasked = 8;
inline constexpr std::uint32_t kFlagBlurred = 16;

struct ComposedNode {
  std::uint64_t has_parent = 0;
  NodeId parent = 0;
  std::int32_t phase = 1;
  std::uint32_t exit_epoch = 0;
  NodeId node = 0;
  std::array<float, 4> rect{};  // left, top, width, height, snapped to 1/64 physical pixel
  std::array<float, 2> pivot{};
  std::array<float, 4> radius{};
  Rgba fill{};
  std::array<float, 4> mask{};
  std::array<float, 4> reveal_feather{};
  float opacity = 1;
  std::array<float, 2> scale{1, 1};
  float rotation = 0;
  float blur = 0;
  std::uint32_t flags = 0;
  float level = 1;
  std::uint8_t shown_while_exiting = 1;
};

enum PresencePhase : std::int32_t { kEntering = 0, kShown = 1, kExiting = 2 };

struct SceneNode {
  std::optional<ComposedNode> composed;
  std::array<PropSlot, 12> slots{};
  std::int32_t phase = kShown;
  std::uint32_t exit_epoch = 0;
  float reveal_extent = 0;
  std::uint8_t reveal_edge = 255;
  NodeId id = 0;
  Rect frame;
  std::array<float, 4> radius{};
  Rgba fill{};  // sRGB-encoded, straight alpha
  std::array<float, 2> pivot{0.5f, 0.5f};
  Rect layout_world;
  std::array<float, 2> offset_position{};
  // How far below their frames the node's children show: a list whose rows
  // moved in its content by what its scroll took up keeps their frames
  // where they were.
  float child_shift = 0;
  std::uint32_t travelling = 0;
  TravelState travel;
  PresenceSpec spec;
  std::uint32_t parent = kNone, first_child = kNone, last_child = kNone;
  std::uint32_t next_sibling = kNone, previous_sibling = kNone;
  float opacity = 1;
  std::uint32_t epoch = 0;
  PresenceLook look_a;
  PresenceLook look_b;
  std::uint8_t alive = 0;
  std::uint8_t trailing = 0;
  std::uint8_t dirty = 0;
};

struct VisualRecord {
  Rect rect;
  std::array<float, 2> origin{};
  std::uint8_t differs = 0;
};

struct SceneTraceRecord {
  NodeId node = 0;
  std::uint32_t change_bits = 0;
  float value = 0;
};

struct SceneNodeInput {
  std::uint8_t has_parent = 0;
  NodeId parent = 0;
  Rect frame;
  std::array<float, 4> radius{};
  Rgba fill{};
  PresenceSpec spec;
  float opacity = 1;
};

struct MotionScene {
  std::vector<SceneNode> nodes;
  std::vector<std::uint32_t> free_nodes;
  detail::FlatMap<NodeId> index;
  std::uint32_t first_root = kNone;
  std::uint32_t last_root = kNone;
  std::vector<std::uint32_t> order;
  bool order_dirty = false;
  std::vector<VisualRecord> visuals;
  std::vector<ComposedNode> composed;
  std::vector<ComposedNode> kept;
  std::vector<NodeId> removed;
  std::size_t removed_reported = 0;
  std::vector<std::uint32_t> finished_exits;
  std::vector<std::uint32_t> travelling;
  std::vector<SceneTraceRecord> trace;
  bool reduced_motion = false;
  float scale_factor = 1;
  // Set by an instant commit for that commit only: nodes already moving
  // keep their motion where it shows them at their new place.
  std::uint8_t scene_instant = 0;
  bool recording = false;  // the motion recorder is installed
};

struct MotionWorld {
  MotionStore store;
  MotionScene scene;
  std::optional<MotionRecorder> recorder;  // installed by the tooling
};

// Installs the recorder; from then on the scene keeps trace records for it.
void motion_install_recorder(MotionWorld& world, MotionRecorder recorder);
// Stores a node's recorder label; a changed label makes the node compose again.
void scene_set_trace_label(MotionWorld& world, NodeId id, std::string_view label);
// The same for a node's class and host texts; none clears them, and the
// recorder writes its default texts for the node.
void scene_set_trace_names(MotionWorld& world, NodeId id, std::optional<RecorderNames> names);
// The window's scale factor reaches the store as max(scale, 1): positions
// settle within a fraction of a physical pixel. Every alive node composes
// again at the new scale. False when the store already had that scale.
bool motion_world_set_scale(MotionWorld& world, float scale_factor);

struct SceneFrameReport {
  std::span<const ComposedNode> composed;
  std::span<const NodeId> removed;
  std::span<const StoreEvent> events;
  bool busy = false;
};

std::uint32_t prop_change_bits(PropId prop);

// Nodes and the tree.
std::optional<std::uint32_t> scene_node_index(const MotionWorld& world, NodeId id);
// Starts loading what `scene_node_index` of `id` reads first.
void scene_node_prefetch(const MotionWorld& world, NodeId id);
void scene_insert(MotionWorld& world, NodeId id, const SceneNodeInput& input, bool animate,
                  float delay);
void scene_remove_subtree(MotionWorld& world, std::uint32_t index);
void scene_rebuild_order(MotionScene& scene);
SceneFrameReport scene_step(MotionWorld& world);
std::optional<std::span<const float>> scene_prop_lanes(const MotionWorld& world,
                                                       std::uint32_t index, PropId prop);
// The live store slot of a node's property, through its PropSlot cache.
std::optional<std::uint32_t> scene_live_slot(const MotionWorld& world, std::uint32_t index,
                                             PropId prop);
// A property's current first lane, found through the scene node's slot cache
// (so no key lookup for the scene's own properties); none without a track.
// The per-node walks that already hold a scene index read through this.
std::optional<float> prop_current_scalar(const MotionWorld& world, std::uint32_t index,
                                         PropId prop);
void scene_record_slot(MotionWorld& world, std::uint32_t index, PropId prop, TrackHandle handle);
void scene_trace(MotionWorld& world, NodeId node, std::uint32_t bits, const Transition& transition);

// Presence.
Transition presence_transition(float duration, float bounce);
PresenceLook presence_make_look(const LookDescription& description, bool exit);
PresenceLook presence_blend(const PresenceLook& a, const PresenceLook& b, float p);
void scene_set_presence_spec(MotionWorld& world, NodeId id, const PresenceSpec& spec);
void scene_begin_exit(MotionWorld& world, NodeId id);
void scene_enter_now(MotionWorld& world, std::uint32_t index);
void scene_enter_after_hold(MotionWorld& world, NodeId id);
void scene_enter_on_first_paint(MotionWorld& world, NodeId id);
void scene_replay_enter(MotionWorld& world, NodeId id);
void scene_reenter(MotionWorld& world, std::uint32_t index);
struct PresenceState {
  std::int32_t phase = -1;
  std::uint32_t exit_epoch = 0;
};
PresenceState scene_presence_state(const MotionWorld& world, NodeId id);
// Current presence from the track's curves; 1 without a live track.
float scene_presence_value(const MotionWorld& world, std::uint32_t index, bool* live = nullptr);

// Travel and trailing.
struct VisualEdges {
  float left = 0, left_velocity = 0;
  float top = 0, top_velocity = 0;
  float right = 0, right_velocity = 0;
  float bottom = 0, bottom_velocity = 0;
};
struct VisualOrigin {
  float x = 0, x_velocity = 0;
  float y = 0, y_velocity = 0;
};
struct FrameTransition {
  StartSpec horizontal;
  StartSpec vertical;
  std::optional<StartSpec> leading;
  std::optional<StartSpec> trailing;
  bool travel = false;
};
struct ExtraOffset {
  float dx = 0, dy = 0, dvx = 0, dvy = 0;
};
bool start_spec_is_instant(const StartSpec& spec);
FrameTransition frame_transition_instant();
FrameTransition frame_transition_spring(float duration, float bounce, bool travel = false);
void scene_set_node_frame(MotionWorld& world, NodeId id, const Rect& frame,
                          const FrameTransition& transition, const ExtraOffset& extra = {});
void scene_set_trailing(MotionWorld& world, std::uint32_t index, bool trailing);
// Shows the node's children `shift` below their frames; travels under the
// node head for their places as they now show.
void scene_set_child_shift(MotionWorld& world, std::uint32_t index, float shift);
void scene_start_travel(MotionWorld& world, std::uint32_t index, const Edges& from,
                        const Edges& from_velocity, const FrameTransition& transition);
void scene_stop_travel(MotionWorld& world, std::uint32_t index);
void scene_end_travel(MotionWorld& world, NodeId id);
std::optional<ExtraOffset> scene_travel_of(const MotionWorld& world, NodeId id);
VisualEdges scene_travel_interpolate(const MotionWorld& world, std::uint32_t index,
                                     const TravelState& travel, float ancestors_x,
                                     float ancestors_y);
VisualEdges scene_trailing_frame(const MotionWorld& world, std::uint32_t index);
VisualEdges scene_node_travel_frame(const MotionWorld& world, std::uint32_t index);
VisualOrigin scene_node_visual_frame(const MotionWorld& world, std::uint32_t index);
std::array<float, 2> scene_ancestors_offset(const MotionWorld& world, std::uint32_t index,
                                            bool live);

// Scene properties.
std::optional<std::array<float, 4>> scene_static_value(const MotionWorld& world,
                                                       std::uint32_t index, PropId prop);
bool scene_has_track(const MotionWorld& world, std::uint32_t index, PropId prop);
// True when the property has no track and `values` equal its static value exactly.
bool scene_static_equals(const MotionWorld& world, std::uint32_t index, PropId prop,
                         std::span<const float> values);
bool scene_quad_is_static(const MotionWorld& world, std::uint32_t index,
                          const std::array<float, 4>& values);
// A colour (linear, straight alpha) against the static colour as a track at
// it would show it, through OKLab and back.
bool scene_color_is_static(const MotionWorld& world, std::uint32_t index, PropId prop,
                           const Rgba& linear);
bool scene_offset_is_static_zero(const MotionWorld& world, std::uint32_t index, float x, float y);
void scene_ensure_scalar_track(MotionWorld& world, std::uint32_t index, PropId prop,
                               std::uint8_t kind);
void scene_ensure_offset_track(MotionWorld& world, std::uint32_t index);
void scene_start_scalar_curve(MotionWorld& world, std::uint32_t index, PropId prop,
                              std::uint8_t kind, const Transition& transition, float target);
void scene_set_scalar_now(MotionWorld& world, NodeId id, PropId prop, std::uint8_t kind,
                          float value);
void scene_set_offset_now(MotionWorld& world, NodeId id, float x, float y);
void scene_set_frame_target(MotionWorld& world, NodeId id, PropId prop, const Rect& rect);
void scene_set_quad_now(MotionWorld& world, NodeId id, const std::array<float, 4>& values);
void scene_set_color_now(MotionWorld& world, NodeId id, PropId prop, const Rgba& linear);
void scene_animate_scalar(MotionWorld& world, NodeId id, PropId prop, float value, float duration,
                          float bounce, std::uint8_t kind);
void scene_animate_scalar_with(MotionWorld& world, NodeId id, PropId prop, float value,
                               const Transition& transition, std::uint8_t kind);
// A spring transition animates the offset; any other transition puts it at (x, y) at once.
void scene_animate_offset(MotionWorld& world, NodeId id, const Transition& transition, float x,
                          float y);
// Starts the presence track toward `value`, or creates it resting there.
void scene_start_presence(MotionWorld& world, std::uint32_t index, const Transition& transition,
                          float value);
void scene_animate_rect(MotionWorld& world, NodeId id, PropId prop, const Rect& rect,
                        float duration, float bounce);
void scene_animate_quad(MotionWorld& world, NodeId id, const std::array<float, 4>& values,
                        float duration, float bounce);
void scene_animate_color(MotionWorld& world, NodeId id, PropId prop, const Rgba& linear,
                         float duration, float bounce);
void scene_travel_from_rect(MotionWorld& world, NodeId id, const Rect& from,
                            const FrameTransition& transition);
// Shared-element hand-off: the destination takes over the source's place,
// radius and fill and moves on to its own; the source leaves the scene.
void scene_apply_props(MotionWorld& world, NodeId source, NodeId destination,
                       const FrameTransition& transition, float dx, float dy);

// Typed readers and setters that need both the store and the scene.
std::optional<std::array<float, 2>> scene_offset_value(const MotionWorld& world, NodeId id);
// Four floats in rectangle form: a track's lanes, else the node's static value.
std::optional<std::array<float, 4>> scene_prop_current(const MotionWorld& world, NodeId id,
                                                       PropId prop);
std::optional<Rgba> sample_color_track(const MotionWorld& world, NodeId id, PropId prop);
Rgba animated_color_or(const MotionWorld& world, NodeId id, PropId prop, const Rgba& fallback);
bool scene_node_resting_at(const MotionWorld& world, NodeId id, const Rect& rect);

// What a window keeps of a node it flew in on request: its content offset
// and, for a flight that scales about a pivot, the pivot, the node's
// position and the velocity that position had.
struct TravelRecord {
  NodeId node = 0;
  std::array<float, 2> content_offset{};
  bool has_pivot = false;
  std::array<float, 2> pivot{};
  std::array<float, 2> position{};
  std::array<float, 2> velocity{};
};

// How far a flight's travel scale moves the record's position off its place
// and the rate of that move: (shift x, shift y, rate x, rate y). Zero
// without a pivot; the rates are the record's velocity without a travel
// track.
std::array<float, 4> travel_shift(const MotionWorld& world, const TravelRecord& record);

void set_scalar_prop(MotionWorld& world, NodeId id, PropId prop, std::uint8_t kind, bool now,
                     const std::optional<Transition>& transition, float target, float start,
                     float duration, float bounce);

// Composition.
void scene_compose(MotionWorld& world);
void scene_compose_now(MotionWorld& world);
float scene_snap(float edge, float scale_factor);
std::optional<std::array<float, 4>> scene_visual_rect_snapped(const MotionWorld& world, NodeId id);
std::optional<std::array<float, 4>> scene_layout_rect_snapped(const MotionWorld& world, NodeId id);

}  // namespace oskel
