/*
 * Allocates tracks and keeps their bookkeeping: columns indexed by slot, columns indexed by lane,
 * linked lists in shared pools, and time groups that let a node run at its own rate. The pair map
 * finds a track by node and property, and the chain map holds the head of a node's tracks, linked
 * through `next_of_node`. Slots and lane blocks are recycled, with a generation number to tell an
 * old handle from a new owner. Releasing a track leaves it in its node's chain, so removing a
 * single one also takes motion_unlink_track. Sampling uses group clocks, which
 * motion_store_advance_clock moves separately from stepping.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "oskel-motion/stop.h"
#include "store_internal.h"

namespace oskel {

using detail::kInfinity;

namespace detail {

// Checks the range only: a released slot passes, so callers that care must look at `alive` or the
// generation.
std::uint32_t checked_slot(const MotionStore& store, std::uint32_t slot) {
  if (slot >= store.tracks.size())
    misuse_stop("index out of range: track slot " + std::to_string(slot) + " but the store has " +
                std::to_string(store.tracks.size()));
  return slot;
}

void free_layered(MotionStore& store, std::uint32_t lane) {
  std::uint32_t i = store.layered_head[lane];
  while (i != kNone) {
    // Read before the entry's link is redirected to the free list, or the rest of the lane's list
    // would be lost.
    const std::uint32_t next = store.layered_pool[i].next;
    store.layered_pool[i].next = store.layered_free;
    store.layered_free = i;
    i = next;
  }
  store.layered_head[lane] = kNone;
}

// Leaves the slot's `earliest_queued` as it was, so the caller has to refresh or reset the bounds.
void free_queued(MotionStore& store, std::uint32_t lane) {
  std::uint32_t i = store.queued_head[lane];
  while (i != kNone) {
    const std::uint32_t next = store.queued_pool[i].next;
    store.queued_pool[i].next = store.queued_free;
    store.queued_free = i;
    i = next;
  }
  store.queued_head[lane] = kNone;
}

// Fills the gap with the last entry: removing slot 4 from {4, 7, 9} leaves {9, 7}. The order of
// the active list therefore changes, and a loop over it must look at the same position again.
void remove_active(MotionStore& store, std::uint32_t slot) {
  const std::uint32_t pos = store.active_position[slot];
  if (pos == kNone) return;
  const std::uint32_t last = store.active.back();
  store.active[pos] = last;
  store.active_position[last] = pos;
  store.active.pop_back();
  // Has to come after the write for `last`: when the slot is itself the last entry, both lines
  // touch the same element and this one must win.
  store.active_position[slot] = kNone;
}

// Takes the node and property from the track record, so call it before the slot is given to
// another track.
void push_completion(MotionStore& store, std::uint32_t slot, std::uint64_t token, bool completed) {
  StoreEvent e;
  e.kind = StoreEventKind::completion;
  e.completed = completed ? 1 : 0;
  e.prop = store.tracks[slot].prop;
  e.token = token;
  e.node = store.tracks[slot].node;
  store.events.push_back(e);
}

// Sums the target and the curve offsets at any time t without changing the store. Finished layers
// are left in place for the step to remove.
LaneSample lane_sample(const MotionStore& store, std::uint32_t lane, double t) {
  const CurveSample run = curve_sample(store.running[lane], t);
  float value = store.target[lane] + run.offset;
  float velocity = run.velocity;
  for (std::uint32_t i = store.layered_head[lane]; i != kNone; i = store.layered_pool[i].next) {
    const CurveSample s = curve_sample(store.layered_pool[i].curve, t);
    value += s.offset;
    velocity += s.velocity;
  }
  return {value, velocity};
}

}  // namespace detail

namespace {

[[noreturn]] void stop_lane_mismatch(PropId prop, NodeId node, std::size_t stored, std::size_t n) {
  misuse_stop("property PropId(" + std::to_string(prop) + ") of NodeId(" + std::to_string(node) +
              ") was created with " + std::to_string(stored) + " lanes, used with " +
              std::to_string(n));
}

// The lane columns grow together, so one lane index is valid in each of them.
void append_lanes(MotionStore& store, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    store.target.push_back(0.0f);
    store.current.push_back(0.0f);
    store.velocity.push_back(0.0f);
    store.running.push_back(curve_settled());
    store.layered_head.push_back(kNone);
    store.queued_head.push_back(kNone);
    store.last_transition.push_back(transition_instant());
  }
}

// A node without an entry belongs to group 0, which follows the store's own clock at rate 1.
std::uint32_t group_of(const MotionStore& store, NodeId node) {
  return store.group_map.find(node, detail::node_hash(node)).value_or(0);
}

// Handles the lane only; the slot's time bounds and its place in the active list are left to the
// caller.
void rest_lane(MotionStore& store, std::uint32_t lane, float value) {
  detail::free_queued(store, lane);
  detail::free_layered(store, lane);
  store.running[lane] = curve_settled();
  store.target[lane] = value;
  store.current[lane] = value;
  store.velocity[lane] = 0.0f;
  store.last_transition[lane] = transition_instant();
}

// Moves every stored time by h, so that a clock change of h leaves the elapsed time of each curve
// the same.
void shift_track_times(MotionStore& store, std::uint32_t slot, double h) {
  const std::uint32_t first = store.first_lane[slot];
  for (std::uint32_t lane = first; lane < first + store.lane_count[slot]; ++lane) {
    store.running[lane].start += h;
    store.running[lane].end += h;
    for (std::uint32_t i = store.layered_head[lane]; i != kNone; i = store.layered_pool[i].next) {
      store.layered_pool[i].curve.start += h;
      store.layered_pool[i].curve.end += h;
    }
    for (std::uint32_t i = store.queued_head[lane]; i != kNone; i = store.queued_pool[i].next)
      store.queued_pool[i].start += h;
  }
  // Infinite bounds stay infinite, so an empty track needs no special case.
  store.latest_end[slot] += h;
  store.earliest_queued[slot] += h;
}

}  // namespace

// An existing pair returns its slot untouched, ignoring `values` and `value_kind`; a different
// lane count stops the program. A new track starts at rest on the given values.
std::uint32_t motion_store_add_track(MotionStore& store, NodeId node, PropId prop,
                                     std::uint8_t value_kind, std::span<const float> values) {
  const std::size_t n = values.size();
  const NodePropKey key{node, prop};
  const std::uint64_t hash = detail::pair_hash(node, prop);
  if (auto found = store.pair_map.find(key, hash)) {
    if (store.lane_count[*found] != n) stop_lane_mismatch(prop, node, store.lane_count[*found], n);
    return *found;
  }
  if (!(n > 0 && n <= kMaxLanes)) misuse_stop("assertion failed: n > 0 && n <= MAX_LANES");

  std::uint32_t first = 0;
  // Lane blocks are recycled by size, so a freed block of four serves the next four-lane track
  // whole.
  auto& lane_list = store.free_lanes[n];
  if (!lane_list.empty()) {
    first = lane_list.back();
    lane_list.pop_back();
  } else {
    first = static_cast<std::uint32_t>(store.target.size());
    append_lanes(store, n);
  }
  // Needed for new and recycled blocks alike, since a recycled one still holds the values of its
  // last owner.
  for (std::size_t j = 0; j < n; ++j)
    rest_lane(store, first + static_cast<std::uint32_t>(j), values[j]);

  const std::uint32_t chain_head =
      store.chain_map.find(node, detail::node_hash(node)).value_or(kNone);
  std::uint32_t slot = 0;
  if (!store.free_slots.empty()) {
    slot = store.free_slots.back();
    store.free_slots.pop_back();
    // Handles taken from the slot's previous owner stop matching from here on. Until a released
    // slot is reused, `alive` is what rejects them.
    store.tracks[slot].generation += 1;
  } else {
    slot = static_cast<std::uint32_t>(store.tracks.size());
    store.tracks.push_back(TrackRecord{});
    store.first_lane.push_back(0);
    store.lane_count.push_back(0);
    store.latest_end.push_back(-kInfinity);
    store.earliest_queued.push_back(kInfinity);
    store.active_position.push_back(kNone);
    store.group.push_back(0);
    store.idle_reported.push_back(0);
  }
  TrackRecord& rec = store.tracks[slot];
  rec.node = node;
  rec.token = 0;
  rec.next_of_node = chain_head;
  rec.prop = prop;
  rec.value_kind = value_kind;
  rec.alive = 1;
  store.first_lane[slot] = first;
  store.lane_count[slot] = static_cast<std::uint8_t>(n);
  store.latest_end[slot] = -kInfinity;
  store.earliest_queued[slot] = kInfinity;
  store.active_position[slot] = kNone;
  // The node's rate may have been set before this track existed, so the track joins the node's
  // present group.
  store.group[slot] = group_of(store, node);
  store.idle_reported[slot] = 0;

  store.pair_map.insert_or_assign(key, hash, slot);
  // The new track becomes the head of the chain, with the former head as its `next_of_node`.
  store.chain_map.insert_or_assign(node, detail::node_hash(node), slot);
  return slot;
}

void motion_track_assert_lanes(const MotionStore& store, std::uint32_t slot, std::size_t n) {
  detail::checked_slot(store, slot);
  if (store.lane_count[slot] != n)
    stop_lane_mismatch(store.tracks[slot].prop, store.tracks[slot].node, store.lane_count[slot], n);
}

// True when snapping to these values would change nothing in the compared lanes. A pending token
// counts as not at rest, and the comparisons are exact.
bool motion_track_at_rest(const MotionStore& store, std::uint32_t slot,
                          std::span<const float> values) {
  detail::checked_slot(store, slot);
  if (store.active_position[slot] != kNone || store.tracks[slot].token != 0) return false;
  const std::uint32_t first = store.first_lane[slot];
  const std::size_t n = std::min<std::size_t>(values.size(), store.lane_count[slot]);
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint32_t lane = first + static_cast<std::uint32_t>(j);
    const bool rest = values[j] == store.target[lane] && values[j] == store.current[lane] &&
                      store.velocity[lane] == 0.0f &&
                      store.running[lane].kind == CurveKind::settled &&
                      store.layered_head[lane] == kNone && store.queued_head[lane] == kNone;
    if (!rest) return false;
  }
  return true;
}

// Puts the given lanes at rest on the values at once and ends the track's activity. A token that
// was waiting is reported as not completed.
void motion_track_snap(MotionStore& store, std::uint32_t slot, std::span<const float> values) {
  detail::checked_slot(store, slot);
  const std::uint32_t first = store.first_lane[slot];
  const std::size_t n = std::min<std::size_t>(values.size(), store.lane_count[slot]);
  for (std::size_t j = 0; j < n; ++j)
    rest_lane(store, first + static_cast<std::uint32_t>(j), values[j]);
  store.earliest_queued[slot] = kInfinity;
  store.latest_end[slot] = -kInfinity;
  TrackRecord& rec = store.tracks[slot];
  if (rec.token != 0) {
    const std::uint64_t old = rec.token;
    rec.token = 0;
    detail::push_completion(store, slot, old, false);
  }
  detail::remove_active(store, slot);
  // Off the active list, the track would not be seen by the next step, so the change is handed
  // over through this list.
  store.pending_changed.push_back({slot, rec.generation});
}

// Reports where each lane will end, counting queued segments. A stale handle returns false instead
// of stopping, and at most five lanes are written.
bool motion_track_final_targets(const MotionStore& store, std::uint32_t slot,
                                std::uint32_t generation, std::span<float> out) {
  if (slot >= store.tracks.size() || !store.tracks[slot].alive ||
      store.tracks[slot].generation != generation)
    return false;
  const std::uint32_t first = store.first_lane[slot];
  const std::size_t n = std::min<std::size_t>({store.lane_count[slot], out.size(), 5});
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint32_t lane = first + static_cast<std::uint32_t>(j);
    float value = store.target[lane];
    for (std::uint32_t i = store.queued_head[lane]; i != kNone; i = store.queued_pool[i].next)
      value = store.queued_pool[i].target;
    out[j] = value;
  }
  return true;
}

// Returns the lanes and the slot for reuse; a second call on the same slot does nothing.
// `next_of_node` is kept, so the chain can still be walked or unlinked afterwards.
void motion_release_track(MotionStore& store, std::uint32_t slot) {
  detail::checked_slot(store, slot);
  TrackRecord& rec = store.tracks[slot];
  if (!rec.alive) return;
  const std::uint32_t first = store.first_lane[slot];
  for (std::uint32_t lane = first; lane < first + store.lane_count[slot]; ++lane) {
    detail::free_queued(store, lane);
    detail::free_layered(store, lane);
  }
  detail::remove_active(store, slot);
  store.pair_map.erase({rec.node, rec.prop}, detail::pair_hash(rec.node, rec.prop));
  store.free_lanes[store.lane_count[slot]].push_back(first);
  if (rec.token != 0) {
    const std::uint64_t old = rec.token;
    rec.token = 0;
    // Pushed while the record still names its node and property, before the slot becomes available
    // again.
    detail::push_completion(store, slot, old, false);
  }
  rec.alive = 0;
  store.free_slots.push_back(slot);
}

// Chains are linked one way, so a track that is not the head is found by walking to the one before
// it. Do this before the slot is reused, because adding a track overwrites `next_of_node`. An
// unknown node or slot changes nothing.
void motion_unlink_track(MotionStore& store, NodeId node, std::uint32_t slot) {
  const std::uint64_t hash = detail::node_hash(node);
  const auto head = store.chain_map.find(node, hash);
  if (!head) return;
  if (*head == slot) {
    const std::uint32_t next = store.tracks[slot].next_of_node;
    if (next == kNone)
      store.chain_map.erase(node, hash);
    else
      store.chain_map.insert_or_assign(node, hash, next);
    return;
  }
  for (std::uint32_t i = *head; i != kNone; i = store.tracks[i].next_of_node) {
    if (store.tracks[i].next_of_node == slot) {
      store.tracks[i].next_of_node = store.tracks[slot].next_of_node;
      return;
    }
  }
}

void motion_remove_node(MotionStore& store, NodeId node) {
  const std::uint64_t hash = detail::node_hash(node);
  if (const auto g = store.group_map.find(node, hash)) {
    store.group_map.erase(node, hash);
    // A group without users becomes available for another rate.
    if (--store.groups[*g].users == 0) store.free_groups.push_back(*g);
  }
  const auto head = store.chain_map.find(node, hash);
  if (!head) return;
  // The chain entry goes as a whole, so the tracks below need no unlinking one by one.
  store.chain_map.erase(node, hash);
  for (std::uint32_t i = *head; i != kNone;) {
    const std::uint32_t next = store.tracks[i].next_of_node;
    motion_release_track(store, i);
    i = next;
  }
}

// Live means on the active list, which includes tracks waiting for a delayed segment or held by a
// paused group.
bool node_has_live_tracks(const MotionStore& store, NodeId node) {
  const auto head = store.chain_map.find(node, detail::node_hash(node));
  if (!head) return false;
  for (std::uint32_t i = *head; i != kNone; i = store.tracks[i].next_of_node)
    if (store.active_position[i] != kNone) return true;
  return false;
}

// Judges by the running curve's kind and by the last stored values, not by a new sample. Spring
// curves that exist only as layers over another kind do not count.
bool node_has_unsettled_spring(const MotionStore& store, NodeId node) {
  const auto head = store.chain_map.find(node, detail::node_hash(node));
  if (!head) return false;
  for (std::uint32_t i = *head; i != kNone; i = store.tracks[i].next_of_node) {
    if (store.active_position[i] == kNone) continue;
    for (std::uint32_t lane = store.first_lane[i]; lane < store.first_lane[i] + store.lane_count[i];
         ++lane) {
      const CurveKind kind = store.running[lane].kind;
      if (kind != CurveKind::underdamped && kind != CurveKind::critical &&
          kind != CurveKind::overdamped)
        continue;
      // A lane 0.01 from its target still counts as moving, because the limit is 1/128, about
      // 0.0078. A lane crossing its target is caught by the speed test.
      if (std::abs(store.current[lane] - store.target[lane]) > 1.0f / 128.0f ||
          std::abs(store.velocity[lane]) > 0.5f)
        return true;
    }
  }
  return false;
}

void motion_set_node_rate(MotionStore& store, NodeId node, float rate) {
  // NaN and infinities fall back to normal speed, while negative rates and minus zero become a
  // plain zero, which means paused.
  if (!std::isfinite(rate)) rate = 1.0f;
  if (rate < 0.0f || (rate == 0.0f && std::signbit(rate))) rate = 0.0f;

  const std::uint64_t hash = detail::node_hash(node);
  const std::uint32_t old_group = store.group_map.find(node, hash).value_or(0);
  if (old_group != 0 && store.groups[old_group].rate == rate) return;
  if (old_group == 0 && rate == 1.0f) return;

  std::uint32_t new_group = 0;
  if (rate != 1.0f) {
    new_group = kNone;
    for (std::uint32_t g = 1; g < store.groups.size(); ++g) {
      // Nodes with the same rate share a group and so the same clock. Free groups have no users
      // and are passed over.
      if (store.groups[g].users > 0 && store.groups[g].rate == rate) {
        new_group = g;
        break;
      }
    }
    if (new_group == kNone) {
      // Index 0 is filled with a placeholder, because group 0 stands for the store's own clock and
      // real groups start at 1.
      if (store.groups.empty()) store.groups.push_back(TimeGroup{0.0, 1.0f, 0});
      if (!store.free_groups.empty()) {
        new_group = store.free_groups.back();
        store.free_groups.pop_back();
      } else {
        new_group = static_cast<std::uint32_t>(store.groups.size());
        store.groups.push_back({});
      }
      store.groups[new_group] = TimeGroup{store.clock, rate, 0};
    }
  }

  // Carries running motion over to the new clock. Moving from a group at 10 to one at 7 gives h =
  // -3, so a curve started at 9 now starts at 6 and is still 1 s in.
  const double h = detail::group_clock(store, new_group) - detail::group_clock(store, old_group);
  if (new_group == 0) {
    store.group_map.erase(node, hash);
  } else {
    store.groups[new_group].users += 1;
    store.group_map.insert_or_assign(node, hash, new_group);
  }

  const auto head = store.chain_map.find(node, hash);
  for (std::uint32_t i = head.value_or(kNone); i != kNone; i = store.tracks[i].next_of_node) {
    if (h != 0.0) shift_track_times(store, i, h);
    store.group[i] = new_group;
    // A track reported idle while paused would otherwise be skipped after its rate returns.
    store.idle_reported[i] = 0;
  }

  // Done last: had the old group been freed earlier, the search above could have reused it and
  // reset its clock before h was taken.
  if (old_group != 0 && --store.groups[old_group].users == 0)
    store.free_groups.push_back(old_group);
}

float motion_group_rate(const MotionStore& store, NodeId node) {
  return detail::group_rate(store, store.group_map.find(node, detail::node_hash(node)).value_or(0));
}

double motion_node_clock(const MotionStore& store, NodeId node) {
  return detail::group_clock(store,
                             store.group_map.find(node, detail::node_hash(node)).value_or(0));
}

// Group clocks advance by their share: at rate 0.5, a 16 ms step adds 8 ms. Paused groups stand
// still, and unused ones are skipped because their clock is set anew when they are taken.
void motion_store_advance_clock(MotionStore& store, double now) {
  const double delta = now - store.clock;
  store.clock = now;
  for (std::size_t g = 1; g < store.groups.size(); ++g) {
    TimeGroup& group = store.groups[g];
    if (group.users > 0 && group.rate != 0.0f)
      group.clock += static_cast<double>(group.rate) * delta;
  }
}

std::optional<std::uint32_t> motion_find_track(const MotionStore& store, NodeId node, PropId prop) {
  return store.pair_map.find({node, prop}, detail::pair_hash(node, prop));
}

// Both checks matter: `alive` rejects a released slot, and the generation rejects one that has
// since gone to another track.
bool motion_handle_live(const MotionStore& store, TrackHandle handle) {
  return handle.slot < store.tracks.size() && store.tracks[handle.slot].alive &&
         store.tracks[handle.slot].generation == handle.generation;
}

TrackHandle motion_track_handle(const MotionStore& store, std::uint32_t slot) {
  detail::checked_slot(store, slot);
  return {slot, store.tracks[slot].generation};
}

// An out-of-range slot is simply not active here, unlike in the accessors that stop.
bool motion_track_active(const MotionStore& store, std::uint32_t slot) {
  return slot < store.tracks.size() && store.active_position[slot] != kNone;
}

double motion_track_clock(const MotionStore& store, std::uint32_t slot) {
  detail::checked_slot(store, slot);
  return detail::group_clock(store, store.group[slot]);
}

// `lane` counts from the track's own first lane, not from the start of the store's columns.
LaneSample motion_lane_sample(const MotionStore& store, std::uint32_t slot, std::uint32_t lane) {
  detail::checked_slot(store, slot);
  if (lane >= store.lane_count[slot]) misuse_stop("index out of range: lane of a track");
  return detail::lane_sample(store, store.first_lane[slot] + lane, motion_track_clock(store, slot));
}

// Evaluates the curves at the group's present clock, so the result can be newer than the `current`
// column. The spans may differ in length or be empty; entries past the track's lanes stay as they
// were, and a stale handle returns false without writing.
bool motion_sample_track(const MotionStore& store, TrackHandle handle, std::span<float> values,
                         std::span<float> velocities) {
  if (!motion_handle_live(store, handle)) return false;
  const std::uint32_t n = store.lane_count[handle.slot];
  for (std::uint32_t j = 0; j < n && (j < values.size() || j < velocities.size()); ++j) {
    const LaneSample s = motion_lane_sample(store, handle.slot, j);
    if (j < values.size()) values[j] = s.value;
    if (j < velocities.size()) velocities[j] = s.velocity;
  }
  return true;
}

}  // namespace oskel
