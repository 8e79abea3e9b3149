#pragma once
// How far one follower still is from where it should be: a growth row's
// content, for one, slides back to its place on a spring instead of jumping
// with the row.

#include <cstdint>

namespace oskel {

struct FollowerOffset {
  bool reanchored = false;  // re-scaled in the last call
  float anchor = 0;         // range start at the last re-scaling
  uint64_t item = 0;        // the followed item, a row's NodeId for a row slide
  float offset = 0;         // distance from the goal (0)
  float velocity = 0;       // per second
};

}  // namespace oskel
