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

// The alignment the text engine takes for a text's settings: start unless it
// wraps; then justified, or its start, centre or end.
TextAlignment text_alignment(const ElementText& text);

// What lays an element's text out at `scale`: wrapped at `width` points when
// the text wraps and a width is given, under the key its commit stored when
// that was made at this scale. The request points into `text`.
TextLayoutRequest element_text_layout_request(const ElementText& text, float scale,
                                              std::optional<float> width);

// The content size of a text element in logical pixels for the space the
// engine offers; a known width or height comes back as given. A segment of a
// shared source measures inside the whole source's line. A long text shown
// in part is measured with its unshaped pieces estimated (`focus`).
MeasuredSize measure_text_element(TextSystem& ts, const ElementText& text,
                                  std::optional<float> known_width,
                                  std::optional<float> known_height, AvailableWidth available,
                                  float scale, const PieceFocus* focus = nullptr);

}  // namespace oskel
