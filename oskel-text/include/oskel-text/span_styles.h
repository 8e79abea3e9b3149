#pragma once
// The span styles a layout was shaped from, and the equality by which a
// layout found under a 64-bit key is confirmed to be the one asked for before
// its shaped text is reused: a key that matched another text's inputs (or
// one kept after its text's runs changed) would show that text's glyphs.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "oskel/text_records.h"

namespace oskel {

struct SpanPoint {
  float x = 0, y = 0;
};

// What a span carries besides its size and weight: nothing (no style run
// covers it, the base style holds), four values, the two face flags of its
// style run, or a path of points.
struct SpanDecorationNone {};
struct SpanDecorationBox {
  float values[4] = {0, 0, 0, 0};
};
struct SpanRunFlags {
  uint8_t monospace = 0, italic = 0;
};
struct SpanDecorationPath {
  std::vector<SpanPoint> points;
};
using SpanDecoration =
    std::variant<SpanDecorationNone, SpanDecorationBox, SpanRunFlags, SpanDecorationPath>;

// One stretch of a text: it begins at byte `start` and ends where the next
// record begins.
struct SpanStyle {
  double start = 0;  // byte offset, exact for every 32-bit offset
  float size = 0;    // points
  float weight = 0;
  SpanDecoration face = SpanDecorationNone{};
};

// True when both lists are equally long and equal record by record; floats
// compare numerically, so a NaN never matches.
bool span_styles_eq(const std::vector<SpanStyle>& a, const std::vector<SpanStyle>& b);

// What shaping reads of a text's style runs, as span styles: in text order a
// record per stretch of the base style and per style run (its size and weight
// resolved against the base style, its face flags), then a closing record at
// the text's length. Equal inputs give equal lists; runs that overlap or are
// out of order are normalised first.
void layout_span_styles(size_t text_length, const std::vector<StyleRun>& runs,
                        const TextStyle& style, std::vector<SpanStyle>& out);

}  // namespace oskel
