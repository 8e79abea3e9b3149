/*
 * Turns a time into the value of a repeating motion. A phase from 0 to 1 comes from the origin,
 * period and stored phase, and the variant in the spec decides how it is shaped. loop_start has to
 * come before sampling, because a new track has a NaN period. Oscillation and drift fade through
 * the intensity lane, while a sequence plays once and is ended by the finished flag.
 */
#include "oskel-motion/loop.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/stop.h"

namespace oskel {

namespace {

// Wraps negative input too, which clock keyframes produce when the phase offset is larger than the
// cycles elapsed: -0.25 leaves a remainder of -0.25 and becomes 0.75.
double frac(double x) {
  double r = std::fmod(x, 1.0);
  if (r < 0) r += 1.0;
  return r;
}

bool same_payload(const LoopVariant& a, const LoopVariant& b) {
  // The index test has to come first, because std::get throws when b holds another type.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        return x == std::get<T>(b);
      },
      a);
}

bool is_sequence(const LoopVariant& v) {
  return std::holds_alternative<Sequence>(v);
}

}  // namespace

LoopTrack loop_track_new() {
  LoopTrack track;
  track.intensity = lane_track_new(transition_instant(), 1.0f);
  // Any real spec differs from this one, so the first start restarts.
  track.spec.variant = Sequence{};
  track.spec.period = std::nan("");
  return track;
}

double loop_phase_at(const LoopTrack& track, double now) {
  // Before the origin the elapsed time counts as zero, so a delayed loop waits at its stored
  // phase. With origin 10, period 4 and phase 0.5, time 13 gives 0.75 + 0.5, which wraps to 0.25.
  return frac(std::max(now - track.origin, 0.0) / track.spec.period + track.phase);
}

void loop_start(LoopTrack& track, const LoopSpec& spec, double now) {
  if (!(std::isfinite(spec.period) && spec.period > 0.0))
    misuse_stop("assertion failed: spec.period.is_finite() && spec.period > 0.0");
  // An equal spec changes nothing, so repeating the call does not restart the motion.
  if (spec.period == track.spec.period && spec.delay == track.spec.delay &&
      same_payload(spec.variant, track.spec.variant))
    return;
  if (!is_sequence(track.spec.variant) && !is_sequence(spec.variant)) {
    // Keep running from the phase reached so far: no jump on a change.
    track.phase = loop_phase_at(track, now);
    // The phase now holds the progress made under the old period, so the origin moves to now, or
    // that time would count twice. An origin still in the future is kept, which preserves the rest
    // of a delay.
    track.origin = std::isnan(track.origin) ? now : std::max(now, track.origin);
    track.spec = spec;
    return;
  }
  if (!(std::isfinite(spec.delay) && spec.delay >= 0.0))
    misuse_stop("assertion failed: spec.delay.is_finite() && spec.delay >= 0.0");
  track.intensity = lane_track_new(transition_instant(), 1.0f);
  track.spec = spec;
  track.origin = now + spec.delay;
  track.phase = 0.0;
  track.finished = 0;
}

void loop_set_active(LoopTrack& track, bool active, double now) {
  // A sequence switched back on starts over with its delay applied again, and switching it off
  // makes sampling return its end. Activating one that is already active leaves its origin alone.
  if (is_sequence(track.spec.variant)) {
    if (active && track.intensity.target == 0.0f) {
      track.origin = track.spec.delay + now;
      track.finished = 0;
    } else if (!active) {
      track.finished = 1;
    }
  }
  const float desired = active ? 1.0f : 0.0f;
  // Leaving here keeps a fade already under way from being restarted.
  if (desired == track.intensity.target) return;
  track.intensity.default_transition = transition_spring(0.18f, 0.0f);
  lane_track_retarget(track.intensity, desired, now);
}

std::optional<SequenceKey> sequence_sample(const LoopTrack& track, bool reduced_motion,
                                           double now) {
  const auto* seq = std::get_if<Sequence>(&track.spec.variant);
  if (!seq) return std::nullopt;
  if (seq->keys.empty()) misuse_stop("a loop sequence needs at least one key");
  const auto& keys = seq->keys;
  const double length = keys.back().time;
  // Key times are stretched so that the last one falls at the end of a period: with keys ending at
  // 4 and a period of 8, a time 2 after the origin gives 0.25 * 4 = 1.
  const double g = (reduced_motion || track.finished)
                       ? length
                       : std::clamp((now - track.origin) / track.spec.period, 0.0, 1.0) * length;
  if (g <= 0.0) return keys.front();
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    // The strict test passes over later keys that share the time g, so from the second pair on the
    // divisor below is above zero.
    if (!(keys[i + 1].time > g)) continue;
    const auto p = static_cast<float>((g - keys[i].time) / (keys[i + 1].time - keys[i].time));
    const float e = easing_eval(keys[i + 1].arrival, p).value;
    SequenceKey out;
    out.arrival = keys[i + 1].arrival;
    out.time = g;
    out.value = keys[i].value + e * (keys[i + 1].value - keys[i].value);
    // An easing that overshoots could push the weight below zero, so it is clamped; the value is
    // free to overshoot.
    out.weight = std::max(0.0f, keys[i].weight + e * (keys[i + 1].weight - keys[i].weight));
    return out;
  }
  return keys.back();
}

float loop_sample(const LoopTrack& track, bool reduced_motion, double now, double clock) {
  const LoopVariant& v = track.spec.variant;
  if (reduced_motion) {
    if (const auto* o = std::get_if<Oscillate>(&v)) return o->from;
    if (const auto* k = std::get_if<ClockKeyframes>(&v)) return k->rest;
    if (is_sequence(v)) return sequence_sample(track, true, now)->value;
    if (std::holds_alternative<Spin>(v)) return 0.0f;
    return 1.0f;
  }
  const double h = loop_phase_at(track, now);
  if (const auto* o = std::get_if<Oscillate>(&v)) {
    // Folds the phase into a there-and-back ramp: 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 0.5
    // again. Intensity scales only the distance from the start value, so a faded loop rests at
    // from.
    const auto w = static_cast<float>(h < 0.5 ? 2.0 * h : 2.0 * (1.0 - h));
    const float e = cubic_bezier_ease(0.42f, 0.0f, 0.58f, 1.0f, w).value;
    return e * (o->to - o->from) * lane_value_at(track.intensity, now) + o->from;
  }
  if (const auto* k = std::get_if<ClockKeyframes>(&v)) {
    if (k->points.empty()) return 1.0f;
    // Position comes from the clock argument and not from the track's origin, so restarting the
    // track does not shift these keyframes.
    const auto o = static_cast<float>(frac(clock / k->period - k->phase_offset));
    for (std::size_t i = 0; i < k->points.size(); ++i) {
      if (!(o <= k->points[i][0])) continue;
      if (i == 0) return k->points[0][1];
      const EasePoint& a = k->points[i - 1];
      const EasePoint& b = k->points[i];
      // The floor on the divisor covers two points at the same position.
      return (o - a[0]) * (b[1] - a[1]) / std::max(b[0] - a[0], 0.000001f) + a[1];
    }
    return k->points.back()[1];
  }
  if (is_sequence(v)) return sequence_sample(track, false, now)->value;
  if (std::holds_alternative<Spin>(v)) return static_cast<float>(h * 6.2831855f);
  return 1.0f;
}

Easing loop_default_easing() {
  return easing_ease_in_out();
}

std::optional<EasePoint> loop_pair_sample(const LoopTrack& track, bool hold, double now) {
  const EasePoint* from = nullptr;
  const EasePoint* to = nullptr;
  Easing easing = loop_default_easing();
  if (const auto* d = std::get_if<Drift>(&track.spec.variant)) {
    from = &d->from;
    to = &d->to;
  } else if (const auto* d = std::get_if<EasedDrift>(&track.spec.variant)) {
    from = &d->from;
    to = &d->to;
    easing = d->easing;
  } else {
    return std::nullopt;
  }
  const float e =
      hold ? 0.5f : easing_eval(easing, static_cast<float>(loop_phase_at(track, now))).value;
  const float intensity = lane_value_at(track.intensity, now);
  // Intensity scales the whole point, so a faded drift rests at zero and not at from.
  return EasePoint{(((*to)[0] - (*from)[0]) * e + (*from)[0]) * intensity,
                   (((*to)[1] - (*from)[1]) * e + (*from)[1]) * intensity};
}

// Moves the origin and the curve times together, so phase and intensity at now + dt are what they
// were at now.
void loop_track_shift(LoopTrack& track, double dt) {
  track.origin += dt;
  for (MotionCurve& c : track.intensity.curves) {
    c.start += dt;
    c.end += dt;
  }
}

}  // namespace oskel
