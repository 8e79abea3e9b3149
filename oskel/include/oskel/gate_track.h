#pragma once
// The motion gate's change test for one node at one recorded frame.
//
// The gate owns GateTrack, GateSample and the look comparison; the test needs
// only the samples and the look test, so the records here carry just those.

#include <cstdint>
#include <functional>
#include <vector>

namespace oskel {

struct GateSample {
  uint64_t frame = 0;
  float x = 0, y = 0, width = 0, height = 0;
  float opacity = 0;
};

struct GateTrack {
  std::vector<GateSample> samples;  // ascending by frame
};

// Whether the node's look changed between frames a − 1 and a (the gate's own test).
using GateLookChanged = std::function<bool(const GateTrack&, uint64_t frame)>;

// The track when the node appeared, vanished, moved, resized, changed
// opacity or changed its look at frame a; else none.
const GateTrack* gate_track_changed_at(const GateTrack* track, uint64_t frame,
                                       const GateLookChanged& look_changed);

}  // namespace oskel
