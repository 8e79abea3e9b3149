#pragma once
// The motion gate's change test for one node at one recorded frame, over any
// recorded track: the gate's own records and the visible-tracks filter's
// records share it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace oskel {

// What the test compares of one sample: x, y, width, height and opacity.
using GateChangeValues = std::array<float, 5>;

// The track when its node appeared, vanished, moved, resized or changed
// opacity at `frame` against the frame before, or when
// `look_changed(track, frame)` says its look changed; else none.
// `track->samples` is sorted by `frame`; `values(sample)` reads what is compared.
template <class Track, class Values, class LookChanged>
const Track* gate_track_changed_at(const Track* track, uint64_t frame, Values&& values,
                                   LookChanged&& look_changed) {
  if (!track) return nullptr;
  using Sample = typename std::remove_cvref_t<decltype(track->samples)>::value_type;
  const auto sample_at = [&](uint64_t f) -> const Sample* {
    const auto it = std::lower_bound(track->samples.begin(), track->samples.end(), f,
                                     [](const Sample& s, uint64_t g) { return s.frame < g; });
    return it != track->samples.end() && it->frame == f ? &*it : nullptr;
  };
  const Sample* previous = frame > 0 ? sample_at(frame - 1) : nullptr;
  const Sample* current = sample_at(frame);
  if ((previous == nullptr) != (current == nullptr)) return track;
  if (!previous) return nullptr;
  // f32 equality: NaN differs from everything, +0 equals −0.
  const GateChangeValues a = values(*previous), b = values(*current);
  for (size_t k = 0; k < a.size(); ++k)
    if (!(a[k] == b[k])) return track;
  return look_changed(*track, frame) ? track : nullptr;
}

}  // namespace oskel
