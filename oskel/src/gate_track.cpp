/*
 * Forwards to the oskel function of the same name, reducing each sample to its rect and opacity;
 * an empty look_changed counts as no change.
 */
#include "oskel/gate_track.h"

namespace oskel::tracks {

const GateTrack* gate_track_changed_at(const GateTrack* track, uint64_t frame,
                                       const GateLookChanged& look_changed) {
  return oskel::gate_track_changed_at(
      track, frame,
      [](const GateSample& s) {
        return GateChangeValues{s.rect[0], s.rect[1], s.rect[2], s.rect[3], s.opacity};
      },
      [&](const GateTrack& t, uint64_t f) { return look_changed && look_changed(t, f); });
}

}  // namespace oskel::tracks
