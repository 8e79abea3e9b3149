#pragma once
// Follower offsets: elements that follow a scrolled range with a springy lag
// keep, per followed item, an offset from where they should be that decays
// to zero on a spring, stepped in whole steps of 1/240 s.

#include <cstdint>
#include <vector>

#include "oskel-runtime/follower_offset.h"

namespace oskel {

inline constexpr float kFollowerStep = 1.0f / 240;

// Advances the entries of `item` by `steps` steps; an offset the range moved
// against is first scaled down instead. Settled entries are dropped. True
// while an entry of `item` remains.
bool step_follower_offsets(std::vector<FollowerOffset>& entries, uint64_t item, float range_start,
                           float range_end, uint32_t steps, float duration, float bounce);

}  // namespace oskel
