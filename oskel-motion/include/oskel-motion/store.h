#pragma once
// The per-window table of animated property values. A value is addressed by
// (NodeId, PropId) and held in a track of 1 to 16 f32 lanes; each lane rests
// at a target and may carry running curves whose offsets decay to nothing.
//
// Tracks and lanes are parallel column arrays with free lists for slots, lane
// ranges and pooled records, so that once the arrays have grown, creating,
// stepping and releasing tracks allocates nothing. UI thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "oskel-motion/curve.h"
#include "oskel-motion/detail/flat_map.h"

namespace oskel {

using NodeId = std::uint64_t;
using PropId = std::uint16_t;

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kMaxLanes = 16;

struct TrackHandle {
  std::uint32_t slot = kNone;
  std::uint32_t generation = 0;
  bool operator==(const TrackHandle&) const = default;
};

struct TrackRecord {
  NodeId node = 0;
  std::uint64_t token = 0;  // completion token of the motion in flight; 0 = none
  std::uint32_t generation = 0;
  std::uint32_t next_of_node = kNone;
  PropId prop = 0;
  std::uint8_t value_kind = 0;
  std::uint8_t alive = 0;
};

struct LayeredCurve {
  MotionCurve curve;
  std::uint32_t next = kNone;
};

// How a start treats a lane's velocity (StartSpec::velocity_mode).
enum class VelocityMode : std::int32_t { keep = 0, zero = 1, given = 2 };
// How a new target meets a running curve (retarget_mode); by_transition
// restarts springs and adds tweens.
enum class RetargetMode : std::uint8_t { by_transition = 0, restart = 1, additive = 2 };

struct QueuedSegment {
  Transition transition;
  double start = 0;
  float target = 0;
  float velocity = 0;  // NaN: not given
  std::uint32_t next = kNone;
  std::uint8_t retarget_mode = 0;  // a RetargetMode, never by_transition

  RetargetMode retarget() const { return static_cast<RetargetMode>(retarget_mode); }
};

struct TimeGroup {
  double clock = 0;
  float rate = 1;
  std::uint32_t users = 0;
};

enum class StoreEventKind : std::uint8_t { settled = 0, completion = 1 };

struct StoreEvent {
  StoreEventKind kind = StoreEventKind::settled;
  std::uint8_t completed = 0;
  PropId prop = 0;
  std::uint32_t slot = kNone;    // settled events
  std::uint32_t generation = 0;  // settled events
  std::uint64_t token = 0;       // completion events
  NodeId node = 0;
};

struct RetargetStats {
  std::uint64_t count = 0;
  float largest_jump = 0;
};

struct StartSpec {
  std::int32_t velocity_mode = 0;  // a VelocityMode; given: the velocity field
  float velocity = 0;
  Transition transition;
  std::uint64_t token = 0;
  float delay = 0;
  std::uint8_t retarget_mode = 0;  // a RetargetMode

  VelocityMode velocity_rule() const { return static_cast<VelocityMode>(velocity_mode); }
  RetargetMode retarget() const { return static_cast<RetargetMode>(retarget_mode); }
  void set_velocity_rule(VelocityMode mode) { velocity_mode = static_cast<std::int32_t>(mode); }
};

struct NodePropKey {
  NodeId node = 0;
  PropId prop = 0;
  bool operator==(const NodePropKey&) const = default;
};

struct MotionStore {
  // Per-track records and columns, indexed by slot.
  std::vector<TrackRecord> tracks;
  std::vector<std::uint32_t> first_lane;
  std::vector<std::uint8_t> lane_count;
  std::vector<double> latest_end;
  std::vector<double> earliest_queued;
  std::vector<std::uint32_t> active_position;
  std::vector<std::uint32_t> group;
  std::vector<std::uint8_t> idle_reported;
  std::vector<std::uint32_t> free_slots;

  // Per-lane columns, indexed by lane number.
  std::vector<float> target;
  std::vector<float> current;
  std::vector<float> velocity;
  std::vector<MotionCurve> running;
  std::vector<std::uint32_t> layered_head;
  std::vector<std::uint32_t> queued_head;
  std::vector<Transition> last_transition;
  std::array<std::vector<std::uint32_t>, kMaxLanes + 1> free_lanes;

  std::vector<LayeredCurve> layered_pool;
  std::uint32_t layered_free = kNone;
  std::vector<QueuedSegment> queued_pool;
  std::uint32_t queued_free = kNone;

  std::vector<std::uint32_t> active;
  std::vector<TrackHandle> changed;
  std::vector<TrackHandle> pending_changed;
  std::vector<StoreEvent> events;
  std::uint64_t event_watermark = 0;

  detail::FlatMap<NodePropKey> pair_map;
  detail::FlatMap<NodeId> chain_map;
  detail::FlatMap<NodeId> group_map;
  std::vector<TimeGroup> groups;
  std::vector<std::uint32_t> free_groups;

  double clock = 0;
  float scale = 2.0f;
  bool reduced_motion = false;
  // Present while a trace takes them; the trace switches them off when it
  // ends, so starts outside a trace measure nothing.
  std::optional<RetargetStats> retarget_stats;
};

// Tracks, chains and groups.
std::uint32_t motion_store_add_track(MotionStore& store, NodeId node, PropId prop,
                                     std::uint8_t value_kind, std::span<const float> values);
void motion_track_assert_lanes(const MotionStore& store, std::uint32_t slot, std::size_t n);
bool motion_track_at_rest(const MotionStore& store, std::uint32_t slot,
                          std::span<const float> values);
void motion_track_snap(MotionStore& store, std::uint32_t slot, std::span<const float> values);
bool motion_track_final_targets(const MotionStore& store, std::uint32_t slot,
                                std::uint32_t generation, std::span<float> out);
void motion_release_track(MotionStore& store, std::uint32_t slot);
void motion_unlink_track(MotionStore& store, NodeId node, std::uint32_t slot);
void motion_remove_node(MotionStore& store, NodeId node);
bool node_has_live_tracks(const MotionStore& store, NodeId node);
// A running spring of the node that is still away from its goal or moving.
bool node_has_unsettled_spring(const MotionStore& store, NodeId node);
void motion_set_node_rate(MotionStore& store, NodeId node, float rate);
float motion_group_rate(const MotionStore& store, NodeId node);
double motion_node_clock(const MotionStore& store, NodeId node);

// Moves the store clock to `now` and every running group clock with it.
void motion_store_advance_clock(MotionStore& store, double now);

std::optional<std::uint32_t> motion_find_track(const MotionStore& store, NodeId node, PropId prop);
bool motion_handle_live(const MotionStore& store, TrackHandle handle);
TrackHandle motion_track_handle(const MotionStore& store, std::uint32_t slot);
bool motion_track_active(const MotionStore& store, std::uint32_t slot);
// The clock the track runs on: its group's, or the store's.
double motion_track_clock(const MotionStore& store, std::uint32_t slot);

// Starting, stepping and the next deadline. Lanes outside `lane_mask` are
// never chosen, so one track's lanes can follow different specs (the axes of
// a rectangle or of a travel).
bool motion_start_track(MotionStore& store, std::uint32_t slot, std::span<const float> targets,
                        const StartSpec& spec,
                        std::optional<std::span<const float>> velocities = std::nullopt,
                        std::uint32_t lane_mask = 0xFFFFu);
void motion_store_step(MotionStore& store);
std::optional<double> motion_next_deadline(const MotionStore& store);

struct LaneSample {
  float value = 0;
  float velocity = 0;
};

// Value and velocity of one lane of a track at the track's clock, from its
// curves (not the last step's values).
LaneSample motion_lane_sample(const MotionStore& store, std::uint32_t slot, std::uint32_t lane);

// Values and velocities of every lane at the track's clock; false for a stale handle.
bool motion_sample_track(const MotionStore& store, TrackHandle handle, std::span<float> values,
                         std::span<float> velocities);

float motion_value_tolerance(const MotionStore& store, std::uint8_t value_kind);

}  // namespace oskel
