/*
 * Fades an offset out as a node's scale track approaches 1. A record's span is the distance from 1
 * at the last rebase, and the share of that distance still left decides how much of the offset is
 * added to the base. rebase_scale_offset starts a new span from the track's current scale; the
 * other two functions only read. A node without a record gets a zero offset.
 */
#include "oskel-runtime/scale_offsets.h"

#include <algorithm>
#include <optional>

#include "oskel-motion/props.h"

namespace oskel {

namespace {

// The scale pair of the node's scale track, one factor for both axes; none
// without a track.
std::optional<std::array<float, 2>> scale_of(const MotionStore& store, NodeId node) {
  const auto scale = prop_current_scalar(store, node, prop::kScale);
  if (!scale) return std::nullopt;
  return std::array<float, 2>{*scale, *scale};
}

std::array<float, 2> sampled_base(const ScaleOffsetRecord& record) {
  return record.active ? record.base : std::array<float, 2>{};
}

std::array<float, 2> compensated(const ScaleOffsetRecord& record, const MotionStore& store) {
  const auto scale = scale_of(store, record.node);
  std::array<float, 2> out = sampled_base(record);
  for (int axis = 0; axis < 2; ++axis) {
    // A span near zero or below it, as after a rebase at scale 1 or above, adds nothing and is
    // never divided by.
    if (!(record.span[axis] > 0.0001f)) continue;
    const float deficit = scale ? 1.0f - (*scale)[axis] : 0.0f;
    // With span 0.2 and offset 10, scale 0.8 adds 10, 0.9 adds 5 and 1 adds 0. The clamp keeps a
    // scale past either end from adding more or reversing the offset.
    out[axis] += std::clamp(deficit / record.span[axis], 0.0f, 1.0f) * record.offset[axis];
  }
  return out;
}

auto find_record(auto& records, NodeId node) {
  return std::find_if(records.begin(), records.end(),
                      [node](const ScaleOffsetRecord& r) { return r.node == node; });
}

}  // namespace

std::array<float, 2> scale_compensated_offset(const std::vector<ScaleOffsetRecord>& records,
                                              const MotionStore& store, NodeId node) {
  const auto record = find_record(records, node);
  return record == records.end() ? std::array<float, 2>{} : compensated(*record, store);
}

std::array<float, 2> rebase_scale_offset(std::vector<ScaleOffsetRecord>& records,
                                         const MotionStore& store, NodeId node) {
  const auto record = find_record(records, node);
  if (record == records.end()) return {};
  const std::array<float, 2> before = sampled_base(*record);
  if (!record->active) return before;
  // Computed first, because it reads the span and base that the next lines replace.
  record->offset = compensated(*record, store);
  const auto scale = scale_of(store, node);
  record->span =
      scale ? std::array<float, 2>{1.0f - (*scale)[0], 1.0f - (*scale)[1]} : std::array<float, 2>{};
  record->base = record->next_base;
  return before;
}

std::array<float, 2> scale_offset_shift(const std::vector<ScaleOffsetRecord>& records,
                                        const MotionStore& store, NodeId node) {
  const auto record = find_record(records, node);
  if (record == records.end()) return {};
  std::array<float, 2> shift = compensated(*record, store);
  if (const auto scale = scale_of(store, node)) {
    // An offset of 5 at scale 0.9 shifts by 4.5.
    shift[0] *= (*scale)[0];
    shift[1] *= (*scale)[1];
  }
  return shift;
}

}  // namespace oskel
