/*
 * Starts motion on tracks and advances it step by step. A lane's value is its target plus the
 * offsets of one running curve and a list of layered curves, while delayed segments wait in a list
 * sorted by start time. motion_start_track edits the lanes and puts the slot on the active list;
 * motion_store_step evaluates active slots, writes `current` and `velocity`, and retires finished
 * slots with events. `latest_end` and `earliest_queued` summarise a slot's lanes and steer both
 * the step and the deadline, so track_update_bounds has to follow changes to curves or segments.
 * Curve times are in the clock of the track's group.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "oskel-motion/props.h"
#include "oskel-motion/stop.h"
#include "store_internal.h"

namespace oskel {

using detail::kInfinity;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kMaxCurvesPerLane = 8;

struct Tolerances {
  float value;
  float velocity;
};

Tolerances tolerances_of(const MotionStore& store, std::uint8_t kind) {
  const float v = motion_value_tolerance(store, kind);
  return {v, v * 10.0f};
}

// The replacement brings its own length: a two-second spring on kind 3 becomes a 0.18 s tween, and
// on kind 0 a jump. Decay, instant and unlisted kinds pass through unchanged.
Transition reduced_motion_transition(std::uint8_t kind, const Transition& t) {
  if (t.kind == TransitionKind::decay || t.kind == TransitionKind::instant) return t;
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
      return transition_instant();
    case 3:
    case 5:
    case 7:
      return transition_tween(0.18f, easing_ease_in_out());
    default:
      return t;
  }
}

// Reuses a freed entry before growing the pool. A reused entry still holds its old curve and link,
// so the caller must set both. Growth can move the pool, so do not hold a reference into it across
// this call.
std::uint32_t take_layered(MotionStore& store) {
  if (store.layered_free != kNone) {
    const std::uint32_t i = store.layered_free;
    store.layered_free = store.layered_pool[i].next;
    return i;
  }
  store.layered_pool.push_back({});
  return static_cast<std::uint32_t>(store.layered_pool.size() - 1);
}

std::uint32_t take_queued(MotionStore& store) {
  if (store.queued_free != kNone) {
    const std::uint32_t i = store.queued_free;
    store.queued_free = store.queued_pool[i].next;
    return i;
  }
  store.queued_pool.push_back({});
  return static_cast<std::uint32_t>(store.queued_pool.size() - 1);
}

// The queue is sorted by start, so its last entry is where the lane ends up; with an empty queue
// that is the current target.
float lane_final_target(const MotionStore& store, std::uint32_t lane) {
  float value = store.target[lane];
  for (std::uint32_t i = store.queued_head[lane]; i != kNone; i = store.queued_pool[i].next)
    value = store.queued_pool[i].target;
  return value;
}

struct CurveRequest {
  double t;
  float target;
  Transition transition;
  RetargetMode retarget;
  std::optional<float> velocity;
  Tolerances tolerances;
};

// Redirects one lane at time r.t. Unless the transition is instant, the new curve's starting
// offset is chosen so that the visible value does not jump when the target does.
void lane_start_curve(MotionStore& store, std::uint32_t lane, const CurveRequest& r) {
  // Sampled first, because the branches below overwrite the target and free the curves this
  // reading depends on.
  const LaneSample now = detail::lane_sample(store, lane, r.t);
  store.last_transition[lane] = r.transition;

  switch (r.transition.kind) {
    case TransitionKind::instant:
      detail::free_layered(store, lane);
      store.running[lane] = curve_settled();
      // `current` is not written here; the next step copies the new target into it.
      store.target[lane] = r.target;
      return;
    case TransitionKind::decay: {
      const float w = r.velocity.value_or(now.velocity);
      // The floor keeps the divisions by k finite when the transition asks for almost no friction.
      const float k = std::max(r.transition.p0, 0.001f);
      detail::free_layered(store, lane);
      // The requested target is ignored, since speed and friction decide where a decay stops.
      // Value 10, velocity 200 and k = 4 give a target of 60, and the curve starts at offset -50,
      // so the lane still reads 10.
      store.target[lane] = now.value + w / k;
      if (w == 0.0f) {
        store.running[lane] = curve_settled();
        return;
      }
      MotionCurve c;
      c.kind = CurveKind::decay;
      c.p = {-w / k, k, 0.0f, 0.0f, 0.0f, 0.0f};
      c.start = r.t;
      // Offset and speed both shrink as exp(-k*t), and the later of the two to reach its tolerance
      // sets the end. With an offset of 50 and a tolerance of 1/128, ln(6400) / 4 is about 2.2 s.
      const double lx = std::log(std::fabs(static_cast<double>(w / k)) / r.tolerances.value);
      const double lv = std::log(std::fabs(static_cast<double>(w)) / r.tolerances.velocity);
      double l = lx;
      if (std::isnan(l) || (!std::isnan(lv) && lv > l)) l = lv;
      const double span = l / k;
      c.end = r.t + std::min(120.0, std::isnan(span) ? 0.0 : std::max(0.0, span));
      store.running[lane] = c;
      return;
    }
    default:
      break;
  }

  if (r.retarget != RetargetMode::additive) {
    detail::free_layered(store, lane);
    store.target[lane] = r.target;
    // One curve replaces the old ones, starting from the sampled value and from the given or
    // sampled velocity.
    store.running[lane] =
        curve_start(r.transition, r.t, now.value - r.target, r.velocity.value_or(now.velocity),
                    r.tolerances.value, r.tolerances.velocity);
    return;
  }

  // Additive: the old motion keeps running and a new curve carries the jump
  // of the target, so several quick retargets blend instead of restarting.
  const float d = store.target[lane] - r.target;
  // Take a lane reading 40 on its way to 100, now sent to 160. The old offset is -60 and the new
  // curve also starts at -60, so 160 - 60 - 60 still reads 40.
  store.target[lane] = r.target;
  // The old curves go on adding their own speed, so the new one carries just the difference from a
  // requested velocity.
  const float w = r.velocity ? *r.velocity - now.velocity : 0.0f;
  const MotionCurve c =
      curve_start(r.transition, r.t, d, w, r.tolerances.value, r.tolerances.velocity);
  if (c.kind == CurveKind::settled) return;
  MotionCurve& running = store.running[lane];
  // A finished running curve no longer contributes, so its place is reused before a layer is
  // taken.
  if (running.kind == CurveKind::settled || r.t >= running.end) {
    running = c;
    return;
  }
  // Counting starts at one for the running curve, so a lane holds at most seven layers besides it.
  std::uint32_t count = 1;
  for (std::uint32_t i = store.layered_head[lane]; i != kNone; i = store.layered_pool[i].next)
    ++count;
  if (count < kMaxCurvesPerLane) {
    const std::uint32_t i = take_layered(store);
    store.layered_pool[i].curve = c;
    store.layered_pool[i].next = store.layered_head[lane];
    store.layered_head[lane] = i;
    return;
  }
  // At the limit, old and new curves are folded into one. The target has already moved, so
  // `blended.value - r.target` is the sum of the old offsets, to which the new curve's is added.
  // Both samples must be read before the layers are freed.
  const LaneSample blended = detail::lane_sample(store, lane, r.t);
  const CurveSample added = curve_sample(c, r.t);
  detail::free_layered(store, lane);
  store.running[lane] =
      curve_start(store.last_transition[lane], r.t, added.offset + blended.value - r.target,
                  blended.velocity + added.velocity, 1e-4f, 1e-3f);
}

void lane_queue_segment(MotionStore& store, std::uint32_t lane, const QueuedSegment& segment) {
  // Taken before `link` is formed, because growing the pool could move the entry that `link`
  // points into.
  const std::uint32_t i = take_queued(store);
  store.queued_pool[i] = segment;
  std::uint32_t* link = &store.queued_head[lane];
  // Passing over equal start times keeps segments with the same start in the order they were
  // queued.
  while (*link != kNone && store.queued_pool[*link].start <= segment.start)
    link = &store.queued_pool[*link].next;
  // Set after the copy above, which overwrote the entry's link.
  store.queued_pool[i].next = *link;
  *link = i;
}

// With no curves the latest end is minus infinity, and with no segments the earliest start is plus
// infinity, so callers can compare times without special cases. Looking at the queue head is
// enough because the queue is sorted.
void track_update_bounds(MotionStore& store, std::uint32_t slot) {
  double latest = -kInfinity;
  double earliest = kInfinity;
  const std::uint32_t first = store.first_lane[slot];
  for (std::uint32_t lane = first; lane < first + store.lane_count[slot]; ++lane) {
    if (store.running[lane].kind != CurveKind::settled)
      latest = std::max(latest, store.running[lane].end);
    for (std::uint32_t i = store.layered_head[lane]; i != kNone; i = store.layered_pool[i].next)
      latest = std::max(latest, store.layered_pool[i].curve.end);
    if (store.queued_head[lane] != kNone)
      earliest = std::min(earliest, store.queued_pool[store.queued_head[lane]].start);
  }
  store.latest_end[slot] = latest;
  store.earliest_queued[slot] = earliest;
}

// Starts each due segment at its own start time and not at t, so a late step does not delay the
// motion: a segment due at 1.00 and run at 1.02 is already 0.02 s in. Several overdue segments run
// in order, each taking over from the state at its own start.
void track_run_due_segments(MotionStore& store, std::uint32_t slot, double t) {
  const Tolerances tol = tolerances_of(store, store.tracks[slot].value_kind);
  const std::uint32_t first = store.first_lane[slot];
  for (std::uint32_t lane = first; lane < first + store.lane_count[slot]; ++lane) {
    while (store.queued_head[lane] != kNone &&
           store.queued_pool[store.queued_head[lane]].start <= t) {
      const std::uint32_t i = store.queued_head[lane];
      // Copied out, since the entry goes back to the free list before the segment is used.
      const QueuedSegment seg = store.queued_pool[i];
      store.queued_head[lane] = seg.next;
      store.queued_pool[i].next = store.queued_free;
      store.queued_free = i;
      std::optional<float> v;
      // NaN marks a segment queued without a velocity, which then picks up the lane's speed at its
      // start.
      if (!std::isnan(seg.velocity)) v = seg.velocity;
      lane_start_curve(store, lane,
                       {seg.start, seg.target, seg.transition, seg.retarget(), v, tol});
    }
  }
  track_update_bounds(store, slot);
}

// A track carries one token, so the one being replaced is reported as not completed. Clearing
// `idle_reported` makes the next step look at the slot again.
void track_begin_motion(MotionStore& store, std::uint32_t slot, std::uint64_t token) {
  TrackRecord& rec = store.tracks[slot];
  if (rec.token != 0) detail::push_completion(store, slot, rec.token, false);
  rec.token = token;
  store.idle_reported[slot] = 0;
  track_update_bounds(store, slot);
  if (store.active_position[slot] == kNone) {
    store.active_position[slot] = static_cast<std::uint32_t>(store.active.size());
    store.active.push_back(slot);
  }
}

}  // namespace

float motion_value_tolerance(const MotionStore& store, std::uint8_t value_kind) {
  switch (value_kind) {
    case 1:
    case 2:
    case 7:
      return 1e-5f;
    case 3:
    case 5:
      return 1.0f / 1024.0f;
    case 9:
      return 1e-4f;
    default:
      // Finer on denser displays: scale 1 gives 1/128 and scale 2 gives 1/256. A scale below 1
      // counts as 1.
      return 1.0f / (128.0f * std::max(store.scale, 1.0f));
  }
}

// Returns whether at least one lane received a curve or a queued segment. Lanes are judged one by
// one, so some can be redirected while others keep running, but the token covers the whole track.
bool motion_start_track(MotionStore& store, std::uint32_t slot, std::span<const float> targets,
                        const StartSpec& spec, std::optional<std::span<const float>> velocities,
                        std::uint32_t lane_mask) {
  detail::checked_slot(store, slot);
  if (targets.size() > store.lane_count[slot])
    misuse_stop("index out of range: more targets than lanes");
  const double t = detail::group_clock(store, store.group[slot]);
  // Overdue segments must land first, because the lanes chosen below drop their queues and sample
  // their state at t.
  if (t >= store.earliest_queued[slot]) track_run_due_segments(store, slot, t);

  const std::uint8_t kind = store.tracks[slot].value_kind;
  const Tolerances tol = tolerances_of(store, kind);
  const Transition transition =
      store.reduced_motion ? reduced_motion_transition(kind, spec.transition) : spec.transition;
  RetargetMode mode = spec.retarget();
  if (mode == RetargetMode::by_transition)
    mode =
        transition.kind == TransitionKind::tween ? RetargetMode::additive : RetargetMode::restart;

  const std::uint32_t first = store.first_lane[slot];
  bool chosen_any = false;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const std::uint32_t lane = first + static_cast<std::uint32_t>(j);
    // Bit j stands for lane j, so a mask of 5 touches lanes 0 and 2.
    if (!(lane_mask & (1u << j))) continue;
    std::optional<float> given;
    bool chosen = false;
    if (velocities) {
      if (j >= velocities->size()) misuse_stop("index out of range: start velocities");
      chosen = true;
      given = (*velocities)[j];
    } else if (transition.kind == TransitionKind::decay) {
      // A decay does not aim at the target, so comparing targets would say nothing; each selected
      // lane is started. With no velocity given it continues at the lane's present speed.
      chosen = true;
      if (spec.velocity_rule() == VelocityMode::given)
        given = spec.velocity;
      else if (spec.velocity_rule() == VelocityMode::zero)
        given = 0.0f;
    } else if (spec.velocity_rule() == VelocityMode::given) {
      chosen = true;
      given = spec.velocity;
    } else if (spec.velocity_rule() == VelocityMode::zero) {
      chosen = true;
      given = 0.0f;
    } else if (spec.velocity_rule() == VelocityMode::keep) {
      // Compares with the end of the queue, so asking again for a target that is already scheduled
      // changes nothing.
      chosen = !(lane_final_target(store, lane) == targets[j]);
    }
    if (!chosen) continue;
    chosen_any = true;
    // A new order replaces the waiting segments, even when it is itself delayed.
    detail::free_queued(store, lane);
    if (spec.delay > 0.0f) {
      QueuedSegment seg;
      seg.transition = transition;
      // The delay runs on the group's clock: at rate 0.5, a delay of 1 s takes 2 s of store time.
      // The present motion carries on meanwhile.
      seg.start = t + static_cast<double>(spec.delay);
      seg.target = targets[j];
      seg.velocity = given.value_or(kNaN);
      seg.retarget_mode = static_cast<std::uint8_t>(mode);
      lane_queue_segment(store, lane, seg);
      continue;
    }
    const bool record = store.retarget_stats && !given && kind == value_kind::kPosition &&
                        transition.kind == TransitionKind::spring && t < store.running[lane].end;
    const float before = record ? detail::lane_sample(store, lane, t).velocity : 0.0f;
    lane_start_curve(store, lane, {t, targets[j], transition, mode, given, tol});
    if (record) {
      const float after = detail::lane_sample(store, lane, t).velocity;
      const float jump = std::fabs(after - before);
      store.retarget_stats->count += 1;
      if (jump > store.retarget_stats->largest_jump) store.retarget_stats->largest_jump = jump;
    }
  }

  if (chosen_any) {
    track_begin_motion(store, slot, spec.token);
    return true;
  }
  // No lane needed to change. An inactive track completes the token at once; an active one adopts
  // it and reports the earlier token as not completed.
  if (spec.token != 0) {
    TrackRecord& rec = store.tracks[slot];
    if (store.active_position[slot] == kNone) {
      detail::push_completion(store, slot, spec.token, true);
    } else {
      if (rec.token != 0) detail::push_completion(store, slot, rec.token, false);
      rec.token = spec.token;
    }
  }
  return false;
}

void motion_store_step(MotionStore& store) {
  // Drops the events that existed when the previous step ended, while those pushed between steps
  // stay for one more round. The minimum guards against a list that has become shorter since.
  const auto seen = static_cast<std::ptrdiff_t>(
      std::min<std::uint64_t>(store.event_watermark, store.events.size()));
  store.events.erase(store.events.begin(), store.events.begin() + seen);

  store.changed.clear();
  // A track released after its snap is filtered out here by its handle.
  for (const TrackHandle& h : store.pending_changed)
    if (motion_handle_live(store, h)) store.changed.push_back(h);
  store.pending_changed.clear();

  std::size_t i = 0;
  while (i < store.active.size()) {
    const std::uint32_t slot = store.active[i];
    const std::uint32_t group = store.group[slot];
    const double t = detail::group_clock(store, group);
    // A track is idle when its group is paused or its curves have ended before the next segment is
    // due.
    const bool idle = detail::group_rate(store, group) == 0.0f ||
                      (t >= store.latest_end[slot] && store.earliest_queued[slot] > t);
    // An idle track is evaluated once, so that its held value reaches `current`, and is then
    // skipped until the flag is cleared.
    if (idle && store.idle_reported[slot]) {
      ++i;
      continue;
    }
    store.idle_reported[slot] = idle ? 1 : 0;
    store.changed.push_back({slot, store.tracks[slot].generation});
    // This also refreshes the bounds, which the settling test further down relies on.
    if (t >= store.earliest_queued[slot]) track_run_due_segments(store, slot, t);

    const std::uint32_t first = store.first_lane[slot];
    const std::uint32_t end = first + store.lane_count[slot];
    for (std::uint32_t lane = first; lane < end; ++lane) {
      const CurveSample run = curve_sample(store.running[lane], t);
      float value = store.target[lane] + run.offset;
      float velocity = run.velocity;
      // Following a pointer to the link lets a finished layer be removed in the same way at the
      // head and in the middle of the list.
      std::uint32_t* link = &store.layered_head[lane];
      while (*link != kNone) {
        LayeredCurve& layer = store.layered_pool[*link];
        if (layer.curve.end <= t) {
          const std::uint32_t done = *link;
          *link = layer.next;
          layer.next = store.layered_free;
          store.layered_free = done;
          continue;
        }
        const CurveSample s = curve_sample(layer.curve, t);
        value += s.offset;
        velocity += s.velocity;
        link = &layer.next;
      }
      store.current[lane] = value;
      store.velocity[lane] = velocity;
    }

    if (t >= store.latest_end[slot] && store.earliest_queued[slot] == kInfinity) {
      for (std::uint32_t lane = first; lane < end; ++lane) {
        detail::free_layered(store, lane);
        store.running[lane] = curve_settled();
        // Writes the exact target, removing whatever small offset the curves had left at their
        // end.
        store.current[lane] = store.target[lane];
        store.velocity[lane] = 0.0f;
      }
      TrackRecord& rec = store.tracks[slot];
      StoreEvent settled;
      settled.kind = StoreEventKind::settled;
      settled.prop = rec.prop;
      settled.slot = slot;
      settled.generation = rec.generation;
      settled.node = rec.node;
      store.events.push_back(settled);
      // The settled event is already in the list, so readers see it before the completion of the
      // same track.
      if (rec.token != 0) {
        const std::uint64_t token = rec.token;
        rec.token = 0;
        detail::push_completion(store, slot, token, true);
      }
      detail::remove_active(store, slot);
      continue;  // the last entry moved into place i
    }
    ++i;
  }
  store.event_watermark = store.events.size();
}

// An empty answer has two meanings: an unpaused active track needs stepping now, or no unpaused
// track is waiting for a segment.
std::optional<double> motion_next_deadline(const MotionStore& store) {
  double best = kInfinity;
  for (const std::uint32_t slot : store.active) {
    const std::uint32_t group = store.group[slot];
    const float rate = detail::group_rate(store, group);
    if (rate == 0.0f) continue;
    const double clock = detail::group_clock(store, group);
    const double queued = store.earliest_queued[slot];
    if (!std::isfinite(queued) || clock < store.latest_end[slot]) return std::nullopt;
    // Converts group time to store time. A segment at 5 in a group at clock 4 with rate 0.5 is 2 s
    // away, so with the store at 10 it wakes at 12.
    const double wake = std::max(queued - clock, 0.0) / rate + store.clock;
    best = std::min(best, wake);
  }
  if (!std::isfinite(best)) return std::nullopt;
  return best;
}

}  // namespace oskel
