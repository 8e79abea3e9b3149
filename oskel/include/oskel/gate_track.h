#pragma once
// The motion gate's change test for one node at one recorded frame, on the
// records the visible-tracks filter reads. The gate's own recording runs the
// same test (gate_change.h) with its look comparison.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "oskel/gate_change.h"

// Nested: the gate's own recording has records of the same names.
namespace oskel::tracks {

// Bits of `GateSample::flags` that the recorder sets.
enum class GateSampleFlag : uint8_t {
  exiting = 1 << 0,
  motion_a_or_b = 1 << 2,
  motion_mask = 1 << 3,
};

struct GateSample {
  uint64_t frame = 0;
  std::array<float, 4> rect{};  // x, y, width, height, in the viewport's units
  float opacity = 0;
  uint8_t flags = 0;  // GateSampleFlag bits

  bool has(GateSampleFlag f) const { return flags & uint8_t(f); }
};

// Whether the recorder found the node among the frame's motion records.
enum class GatePhase : uint8_t { found = 0, found_with_values = 1, missing = 2 };

// The node's motion record as the recorder copied it for one sample.
struct GateSampleState {
  GatePhase phase = GatePhase::missing;
  float first_level = 0;
  float second_level = 0;
  uint32_t order = 0;
};

struct GateTrack {
  std::vector<GateSample> samples;      // ascending by frame
  std::vector<GateSampleState> states;  // parallel to samples; may be shorter
};

// Whether the node's look changed between frames a − 1 and a (the gate's own test).
using GateLookChanged = std::function<bool(const GateTrack&, uint64_t frame)>;

// The track when the node appeared, vanished, moved, resized, changed
// opacity or changed its look at frame a; else none.
const GateTrack* gate_track_changed_at(const GateTrack* track, uint64_t frame,
                                       const GateLookChanged& look_changed);

}  // namespace oskel::tracks
