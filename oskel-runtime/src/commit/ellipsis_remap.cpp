#include "commit/ellipsis_remap.h"

#include <algorithm>

#include "oskel-runtime/retained_node.h"

namespace oskel {

std::pair<uint32_t, uint32_t> ellipsis_remap_range(uint32_t a, uint32_t b, uint32_t start,
                                                   uint32_t end) {
  // Offsets after the cut move by the ellipsis end minus the cut end, which
  // may be negative: compute in 64 bits.
  const int64_t f = int64_t{a} + 3;
  const int64_t d = f - int64_t{b};
  const auto shifted = [d](uint32_t v) { return static_cast<uint32_t>(int64_t{v} + d); };
  if (end <= a) return {start, end};
  if (start >= b) return {shifted(start), shifted(end)};
  if (start <= a && end > b) return {start, shifted(end)};
  if (start < a && end <= b) return {start, static_cast<uint32_t>(f)};
  if (start > a && end > b) return {static_cast<uint32_t>(f), shifted(end)};
  return {0, 0};  // inside the removed bytes
}

std::pair<uint32_t, uint32_t> shown_text_range(const RetainedNode& node, uint32_t start,
                                               uint32_t end) {
  if (node.text_truncated) {
    std::tie(start, end) =
        ellipsis_remap_range(static_cast<uint32_t>(node.text_cut.first),
                             static_cast<uint32_t>(node.text_cut.second), start, end);
  }
  const uint32_t length = node.text_layout ? node.text_layout->text_length : 0;
  return {std::min(start, length), std::min(end, length)};
}

}  // namespace oskel
