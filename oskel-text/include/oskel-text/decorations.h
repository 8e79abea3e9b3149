#pragma once
// Boxes drawn under text from a finished layout: decoration records
// (highlighted ranges with a fill and/or a border, one box per line they
// touch, sized to the glyphs in the range), run backgrounds (joined where the
// engine split one style run into touching glyph runs) and underline bars.
// The paint build turns every box into a rounded-rectangle instance.

#include <array>
#include <cstdint>
#include <vector>

#include "oskel-text/text_layout.h"
#include "oskel/geometry.h"
#include "oskel/text_records.h"

namespace oskel {

struct DecorationBox {
  bool has_border = false;
  Color border_color;
  float border_width = 0;                     // pixels
  float x = 0, y = 0, width = 0, height = 0;  // pixels
  Color fill;
  float corner_radius = 0;  // pixels
  uint32_t last_byte = 0;
  uint32_t first_byte = 0;  // where the span it draws starts: a word reveal fades it from there
};

// One piece of a byte range on one line, layout pixels.
struct RangeRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint32_t line = 0;
};

// The range [start, end) as one rectangle per visually contiguous piece per
// line, in line order.
void layout_range_rects(const Layout& layout, uint32_t start, uint32_t end,
                        std::vector<RangeRect>& out);

// Boxes of decoration records over byte ranges up to `limit`.
void paint_text_decorations(const Layout& layout, const std::vector<TextDecoration>& records,
                            uint32_t limit, std::array<float, 2> origin, float scale,
                            std::vector<DecorationBox>& out);

// Background boxes and underline bars of the style runs the layout was built
// from (brush k names run k - 1), bordered by the border spans.
void paint_run_backgrounds_and_underlines(const Layout& layout, const std::vector<StyleRun>& runs,
                                          const std::vector<BorderSpan>& border_spans, float scale,
                                          std::array<float, 2> origin,
                                          std::vector<DecorationBox>& out);

}  // namespace oskel
