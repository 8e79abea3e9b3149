#pragma once
// Byte ranges of a text moved onto the text its layout shows after the
// bytes [a, b) were replaced by the 3-byte ellipsis.

#include <cstdint>
#include <utility>
#include <vector>

namespace oskel {

struct RetainedNode;

// [start, end) of the shown text; start >= end when nothing of it is shown.
std::pair<uint32_t, uint32_t> ellipsis_remap_range(uint32_t a, uint32_t b, uint32_t start,
                                                   uint32_t end);

// [start, end) of a node's text as its layout shows it: moved past a cut and
// kept within the laid-out text.
std::pair<uint32_t, uint32_t> shown_text_range(const RetainedNode& node, uint32_t start,
                                               uint32_t end);

// Copies of `list` with every range remapped; ranges left empty are dropped.
// T has `start` and `end` members.
template <class T>
std::vector<T> ellipsis_remap_list(uint32_t a, uint32_t b, const std::vector<T>& list) {
  std::vector<T> out;
  out.reserve(list.size());
  for (const T& item : list) {
    const auto [s, e] = ellipsis_remap_range(a, b, item.start, item.end);
    if (s >= e) continue;
    T copy = item;
    copy.start = s;
    copy.end = e;
    out.push_back(std::move(copy));
  }
  return out;
}

}  // namespace oskel
