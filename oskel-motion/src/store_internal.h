#pragma once
// Helpers shared by the two halves of the store (tracks and stepping).

#include <cstdint>
#include <string>

#include "oskel-motion/store.h"

namespace oskel::detail {

inline std::uint64_t node_hash(NodeId node) {
  return node * kHashMultiplier;
}

inline std::uint64_t pair_hash(NodeId node, PropId prop) {
  const std::uint64_t rotated = (node << 5) | (node >> 59);
  return ((rotated * kHashMultiplier) ^ prop) * kHashMultiplier;
}

inline constexpr double kInfinity = __builtin_inf();

// Bounds-checked column access: a bad index is a programming error.
std::uint32_t checked_slot(const MotionStore& store, std::uint32_t slot);

void free_layered(MotionStore& store, std::uint32_t lane);
void free_queued(MotionStore& store, std::uint32_t lane);
void remove_active(MotionStore& store, std::uint32_t slot);
void push_completion(MotionStore& store, std::uint32_t slot, std::uint64_t token, bool completed);
inline double group_clock(const MotionStore& store, std::uint32_t group) {
  return group == 0 ? store.clock : store.groups[group].clock;
}

inline float group_rate(const MotionStore& store, std::uint32_t group) {
  return group == 0 ? 1.0f : store.groups[group].rate;
}
LaneSample lane_sample(const MotionStore& store, std::uint32_t lane, double t);

}  // namespace oskel::detail
