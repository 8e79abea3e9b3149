#include "oskel/gate_track.h"

#include <algorithm>

namespace oskel {

namespace {

const GateSample* sample_at(const GateTrack& track, uint64_t frame) {
  auto it = std::lower_bound(track.samples.begin(), track.samples.end(), frame,
                             [](const GateSample& s, uint64_t f) { return s.frame < f; });
  return it != track.samples.end() && it->frame == frame ? &*it : nullptr;
}

}  // namespace

const GateTrack* gate_track_changed_at(const GateTrack* track, uint64_t frame,
                                       const GateLookChanged& look_changed) {
  if (!track) return nullptr;
  const GateSample* previous = frame > 0 ? sample_at(*track, frame - 1) : nullptr;
  const GateSample* current = sample_at(*track, frame);
  if ((previous == nullptr) != (current == nullptr)) return track;
  if (!previous) return nullptr;
  // f32 equality: NaN differs from everything, +0 equals −0.
  const bool same = previous->x == current->x && previous->y == current->y &&
                    previous->width == current->width && previous->height == current->height &&
                    previous->opacity == current->opacity;
  if (!same) return track;
  return look_changed && look_changed(*track, frame) ? track : nullptr;
}

}  // namespace oskel
