#pragma once
// The tracks whose node is clearly on screen in one recorded frame: present,
// opaque enough, not leaving or hidden, at least one unit of area inside the
// viewport and not tiny. A lazy sequence over the tracks in order; the motion
// gate drains it once per frame it compares.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "oskel/gate_track.h"

namespace oskel::tracks {

struct VisibleTrack {
  uint64_t track_index = 0;
  uint32_t order = 0;
  std::array<float, 4> rect{};  // the sample's x, y, width, height
};

struct VisibleTrackCursor {
  std::span<const GateTrack> tracks;  // the rest, from the cursor on
  uint64_t track_index = 0;
  const uint64_t* frame = nullptr;                 // read at each step
  const std::array<float, 2>* viewport = nullptr;  // width, height
};

// Whether the track's sample at `frame` passes every test.
std::optional<VisibleTrack> visible_track(const GateTrack& track, uint64_t index, uint64_t frame,
                                          std::array<float, 2> viewport);
std::optional<VisibleTrack> next_visible_track(VisibleTrackCursor& cursor);
std::vector<VisibleTrack> visible_tracks_at_frame(VisibleTrackCursor& cursor);

}  // namespace oskel::tracks
