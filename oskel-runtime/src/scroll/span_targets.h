#pragma once
// Keyed spans of a text (a link given a key) as places to scroll to: a key
// that names no element may name such a span, and the lines the span covers
// are then what must show.

#include <cstdint>
#include <optional>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

struct SpanTarget {
  uint32_t node = 0;  // the text holding the span
  float top = 0;      // window points
  float height = 0;
  // Across: from the left of the span's first piece to the right of its
  // furthest one, laid out (an empty span: none wide, at the text's left).
  float left = 0;
  float width = 0;
};

// The first shown, non-secret text with a span keyed `key` (or keyed with
// the last segment of `key`), in tree order.
std::optional<SpanTarget> find_keyed_span(const WindowRuntimeCore& runtime, std::string_view key);

}  // namespace oskel
