#pragma once
// The two ends of a select-all over an element that holds a virtual list:
// the first and last selectable texts of its selection root, looked for in
// the rows that are not realised too (those rows are kept).

#include <cstdint>
#include <optional>
#include <utility>

#include "selection/virtual_selection.h"

namespace oskel {

std::optional<std::pair<SelectionPoint, SelectionPoint>> virtual_selection_collect(
    WindowRuntimeCore& runtime, uint32_t node);

}  // namespace oskel
