#pragma once
// Repeating motions: a pulse, keyframes on a shared clock, a one-shot keyframe
// sequence, a spinner angle and drifting offsets. Each looping element owns a
// LoopTrack whose intensity lane fades the loop in and out when it is switched.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "oskel-motion/curve.h"
#include "oskel-motion/lane_track.h"

namespace oskel {

struct SequenceKey {
  Easing arrival;  // eases the segment that ends at this key
  double time = 0;
  float value = 0;
  float weight = 0;
  bool operator==(const SequenceKey&) const = default;
};

struct Oscillate {
  float from = 0, to = 1;
  bool operator==(const Oscillate&) const = default;
};
struct ClockKeyframes {
  std::vector<EasePoint> points;
  float period = 1;
  float phase_offset = 0;
  float rest = 0;
  float extra = 0;
  bool operator==(const ClockKeyframes&) const = default;
};
// Equal key by key (an unchanged sequence keeps playing where it is); a NaN
// never equals.
struct Sequence {
  std::vector<SequenceKey> keys;
  double number = 0;
  bool operator==(const Sequence&) const = default;
};
struct Spin {
  bool operator==(const Spin&) const = default;
};
struct Drift {
  EasePoint from{}, to{};
  bool operator==(const Drift&) const = default;
};
struct EasedDrift {
  Easing easing;
  EasePoint from{}, to{};
  bool operator==(const EasedDrift&) const = default;
};

using LoopVariant = std::variant<Oscillate, ClockKeyframes, Sequence, Spin, Drift, EasedDrift>;

struct LoopSpec {
  LoopVariant variant;
  double period = 1;  // finite, above 0
  double delay = 0;   // finite, not negative
};

struct LoopTrack {
  LaneTrack intensity;
  LoopSpec spec;
  double origin = 0;
  double phase = 0;
  std::uint8_t finished = 0;
};

// A fresh track that `loop_start` will restart on its first call.
LoopTrack loop_track_new();
void loop_start(LoopTrack& track, const LoopSpec& spec, double now);
float loop_sample(const LoopTrack& track, bool reduced_motion, double now, double clock);
std::optional<SequenceKey> sequence_sample(const LoopTrack& track, bool reduced_motion, double now);
// Switches the loop on or off: its intensity springs (0.18 s, no bounce)
// toward 1 or 0. A sequence switched off holds its last key; switched on
// from off it plays again from the start.
void loop_set_active(LoopTrack& track, bool active, double now);
void loop_track_shift(LoopTrack& track, double dt);
double loop_phase_at(const LoopTrack& track, double now);

// The easing of a Drift loop: the CSS ease-in-out curve (0.42, 0, 0.58, 1).
Easing loop_default_easing();

// The pair of a Drift or EasedDrift loop at `now`, scaled by its intensity;
// held at half way while `hold` is set. None for the other loop kinds.
std::optional<EasePoint> loop_pair_sample(const LoopTrack& track, bool hold, double now);

}  // namespace oskel
