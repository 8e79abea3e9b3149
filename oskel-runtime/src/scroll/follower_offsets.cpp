/*
 * Lets the offsets of one followed item decay to zero, either in proportion to the range's own
 * movement or on a spring, then drops the entries that have settled.
 */
#include "scroll/follower_offsets.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/spring.h"

namespace oskel {

bool step_follower_offsets(std::vector<FollowerOffset>& entries, uint64_t item, float range_start,
                           float range_end, uint32_t steps, float duration, float bounce) {
  for (FollowerOffset& e : entries) {
    if (e.item != item) continue;
    if (e.reanchored) {
      const float d = range_end - e.anchor;
      // The offset points against the way still to go, so it shrinks with that way. Offset -10,
      // anchor 0 and a range from 5 to 20 give a factor of 15/20: the offset becomes -7.5 and the
      // anchor 5.
      if (std::fabs(d) > 1.0f / 64 && e.offset * d < 0) {
        const float scaled = e.offset * std::clamp((range_end - range_start) / d, 0.0f, 1.0f);
        // The speed of this change is kept for the spring to start from later; zero steps would
        // divide by zero.
        if (steps > 0)
          e.velocity = (scaled - e.offset) / (static_cast<float>(steps) * kFollowerStep);
        e.offset = scaled;
        e.anchor = range_start;
        continue;
      }
      e.reanchored = false;
    }
    for (uint32_t i = 0; i < steps; ++i) {
      const SpringState next =
          solve_spring(duration, bounce, e.offset, e.velocity, 0, kFollowerStep);
      e.offset = next.value;
      e.velocity = next.velocity;
    }
  }
  // Runs over the entries of all items, not just `item`. A reanchored entry is judged by its
  // offset alone, whatever its velocity.
  std::erase_if(entries, [](const FollowerOffset& e) {
    return std::fabs(e.offset) <= 1.0f / 128 && (e.reanchored || std::fabs(e.velocity) <= 0.5f);
  });
  return std::any_of(entries.begin(), entries.end(),
                     [&](const FollowerOffset& e) { return e.item == item; });
}

}  // namespace oskel
