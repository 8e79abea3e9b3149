/*
 * Picks the tracks that can be seen at one frame, using opacity, clipped area, flags, phase and
 * full size. The cursor is consumed as it goes: next_visible_track drops each track it tests, and
 * visible_tracks_at_frame runs it until no tracks are left.
 */
#include "oskel/visible_tracks.h"

#include <algorithm>
#include <cmath>

namespace oskel::tracks {

namespace {

// max/min where a NaN operand yields the other value.
float max_of(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
float min_of(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}

}  // namespace

std::optional<VisibleTrack> visible_track(const GateTrack& track, uint64_t index, uint64_t frame,
                                          std::array<float, 2> viewport) {
  const auto& samples = track.samples;
  // The binary search needs samples in ascending frame order, and only an exact frame match
  // counts.
  auto it = std::lower_bound(samples.begin(), samples.end(), frame,
                             [](const GateSample& s, uint64_t f) { return s.frame < f; });
  if (it == samples.end() || it->frame != frame) return std::nullopt;
  const size_t i = size_t(it - samples.begin());
  // States are paired with samples by index, so a sample without a state is skipped.
  if (i >= track.states.size()) return std::nullopt;
  const GateSample& p = *it;
  const GateSampleState& s = track.states[i];
  if (s.phase == GatePhase::missing) return std::nullopt;
  // The negated comparison also rejects a NaN opacity.
  if (!(p.opacity >= 0.5f)) return std::nullopt;  // > 0.02, >= 0.25 and >= 0.5 together
  const auto [x, y, width, height] = p.rect;
  const float left = max_of(x, 0), top = max_of(y, 0);
  const float right = min_of(x + width, viewport[0]);
  const float bottom = min_of(y + height, viewport[1]);
  // Clamping each side to 0 stops two negative extents from multiplying into a positive area.
  if (!(max_of(right - left, 0) * max_of(bottom - top, 0) >= 1.0f)) return std::nullopt;
  if (p.has(GateSampleFlag::exiting) || p.has(GateSampleFlag::motion_mask) ||
      p.has(GateSampleFlag::motion_a_or_b))
    return std::nullopt;
  // Only the found phase needs a level above 0.6.
  if (!(s.first_level > 0.6f || s.phase != GatePhase::found || s.second_level > 0.6f))
    return std::nullopt;
  // This is the unclipped size, for example 8 by 8.
  if (!(max_of(width, 0) * max_of(height, 0) >= 64.0f)) return std::nullopt;
  return VisibleTrack{index, s.order, p.rect};
}

std::optional<VisibleTrack> next_visible_track(VisibleTrackCursor& cursor) {
  const uint64_t frame = *cursor.frame;
  while (!cursor.tracks.empty()) {
    const GateTrack& track = cursor.tracks.front();
    const uint64_t index = cursor.track_index;
    // Advance before testing, so a returned track is not seen again on the next call.
    cursor.tracks = cursor.tracks.subspan(1);
    ++cursor.track_index;
    if (auto v = visible_track(track, index, frame, *cursor.viewport)) return v;
  }
  return std::nullopt;
}

std::vector<VisibleTrack> visible_tracks_at_frame(VisibleTrackCursor& cursor) {
  std::vector<VisibleTrack> out;
  while (auto v = next_visible_track(cursor)) {
    if (out.empty()) out.reserve(4);
    out.push_back(*v);
  }
  return out;
}

}  // namespace oskel::tracks
