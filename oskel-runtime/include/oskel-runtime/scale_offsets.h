#pragma once
// Scale-compensated offsets: a node may carry an extra offset that grows
// as its scale track moves away from 1, so that a shrinking element can
// drift towards a point instead of its own centre. Position queries take
// this offset back out; a commit that keeps the node rebases its record.

#include <array>
#include <cstdint>
#include <vector>

#include "oskel-motion/store.h"

namespace oskel {

struct ScaleOffsetRecord {
  NodeId node = 0;
  // The resting offset (x, y) the record starts from, counted only while
  // the record is active; a rebase takes over the next one.
  std::array<float, 2> base{};
  // The full extra offset, reached when the scale deficit (1 − scale) on
  // that axis reaches the span; a span of 0.0001 or less turns an axis off.
  std::array<float, 2> offset{};
  std::array<float, 2> span{};
  bool active = false;
  std::array<float, 2> next_base{};
};

// The node's offset now: its base (when active) plus the span-scaled part
// of its offset; (0, 0) for a node without a record.
std::array<float, 2> scale_compensated_offset(const std::vector<ScaleOffsetRecord>& records,
                                              const MotionStore& store, NodeId node);

// On a commit that keeps the node: returns the base offset as it was, and
// for an active record makes the present offset the full one at the
// present scale deficit and takes over the next base.
std::array<float, 2> rebase_scale_offset(std::vector<ScaleOffsetRecord>& records,
                                         const MotionStore& store, NodeId node);

// What a position query takes off the node's laid-out place: the offset
// above at the node's present scale; (0, 0) without a record.
std::array<float, 2> scale_offset_shift(const std::vector<ScaleOffsetRecord>& records,
                                        const MotionStore& store, NodeId node);

}  // namespace oskel
