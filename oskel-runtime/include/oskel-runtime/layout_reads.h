#pragma once
// What the layout stage keeps for views reading their rectangles back and
// for layout callbacks: the answers and the reads of the last build, the
// rectangles last reported and the window's screen origin.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/path_id_map.h"

namespace oskel {

struct LayoutReads {
  std::unordered_map<std::string, LayoutAnswer, PathHash, std::equal_to<>> read_answers;
  std::vector<KeyedEntry> read_requests;  // the reads of the last build
  // Layout callbacks: per kind (window, screen) the rectangle last reported
  // for each element and the window's screen origin.
  std::array<std::unordered_map<NodeId, std::array<float, 4>>, 2> layout_reports;
  std::array<float, 2> screen_origin{};
};

}  // namespace oskel
