#pragma once
// The text measure the layout engine calls for a text leaf: the element's
// content size in logical pixels for the space the engine offers.

#include <cstdint>
#include <optional>

#include "oskel-text/cached_layout.h"
#include "oskel/element_records.h"

namespace oskel {

enum class AvailableKind : uint8_t { Definite, MinContent, MaxContent };

struct AvailableWidth {
  AvailableKind kind = AvailableKind::MaxContent;
  float value = 0;  // for Definite
};

struct MeasuredSize {
  float width = 0, height = 0;
};

// The layout cache key of an element's text and runs at `scale`: the one the
// commit stored, else from the bytes key its maker gave, else hashed.
uint64_t element_text_layout_key(const ElementText& text, float scale);

// The content size of a text element in logical pixels for the space the
// engine offers; a known width or height comes back as given. A segment of a
// shared source measures inside the whole source's line. A long text shown
// in part is measured with its unshaped pieces estimated (`focus`).
MeasuredSize measure_text_element(TextSystem& ts, const ElementText& text,
                                  std::optional<float> known_width,
                                  std::optional<float> known_height, AvailableWidth available,
                                  float scale, const PieceFocus* focus = nullptr);

}  // namespace oskel
