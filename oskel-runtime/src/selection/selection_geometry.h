#pragma once
// Where the selection and the caret are in the window: the rectangles of the
// selected ranges (in window points, for views that read them back), the
// selected ranges by key path, and the caret's byte offset in what a field
// shows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/window_runtime.h"
#include "oskel/edit_model.h"

namespace oskel {

// How far a text that does not wrap sits right of its padded left edge
// when centred or end-aligned: half or all of the width its box has to spare
// (points; `device_scale` device pixels a point).
float aligned_text_shift(const RetainedNode& node, float device_scale);

// The selection rectangles (x, y, w, h, window points) of the node's bytes
// [start, end); a cut text maps the range onto what it shows.
void range_rects(const WindowRuntimeCore& runtime, uint32_t node, uint64_t start, uint64_t end,
                 std::vector<std::array<float, 4>>& out);

// The rectangles of the whole selection, in order.
std::vector<std::array<float, 4>> selection_highlight_rects(const WindowRuntimeCore& runtime);

// The layout read key through which views read where the selection is.
inline constexpr std::string_view kSelectionReadKey = "\x01selection";

// What a layout read of the selection answers: its rectangles and the box
// around them (x, y, w, h), unknown while nothing is selected.
LayoutAnswer selection_read_answer(const WindowRuntimeCore& runtime);
// Whether a view reading the selection would see it elsewhere: another
// number of rectangles, or one moved or resized by more than half a point.
bool selection_read_changed(const LayoutAnswer& old, const LayoutAnswer& fresh);

struct KeyedRange {
  std::string path;
  uint64_t start = 0, end = 0;
  bool operator==(const KeyedRange&) const = default;
};
std::vector<KeyedRange> selected_key_ranges(const WindowRuntimeCore& runtime);

// The caret's byte in the field's shown text of `shown_length` bytes: after
// the composition while composing, masked fields counted in bullets.
uint64_t caret_display_offset(const EditModel& model, uint64_t shown_length);

}  // namespace oskel
