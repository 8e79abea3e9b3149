#pragma once
// Where a text line starts by its line kind and list level: the paint build
// starts an empty text box's hint text there.

#include <cstdint>
#include <optional>

namespace oskel {

// entry: a line table entry (kind in the low byte, list level in the high).
float line_inset(std::optional<uint16_t> entry, float font_size, float scale_factor, float factor);

}  // namespace oskel
