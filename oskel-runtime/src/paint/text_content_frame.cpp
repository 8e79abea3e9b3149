/*
 * Works out, in points, where a text node's lines sit in its box and how far they reach. The
 * layout comes in device pixels and is divided by the scale, while the box and the insets are in
 * points already.
 */
#include "paint/text_content_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oskel {

TextContentFrame text_content_frame(const RetainedNode& node, const ElementText& text,
                                    const Layout& layout, const std::array<float, 4>& rect,
                                    float scale) {
  const float s = scale > 0 ? scale : 1.0f;
  float e = std::numeric_limits<float>::max(), d = 0;
  for (const Line& line : layout.lines) {
    const float x = line.metrics.offset + line.metrics.align_offset;
    e = std::min(e, x);
    d = std::max(d, x + line.metrics.advance - line.metrics.trailing_whitespace);
  }
  float left = rect[0] + node.insets[0];
  const float right = rect[0] + rect[2] - node.insets[2];
  if (!text.wrap) {
    if (text.align == TextAlign::center) {
      // A box 100 wide with insets of 10 and a layout of 40 pixels at scale 2 moves left by (80 -
      // 20) / 2 = 30.
      left += (right - left - layout.width / s) * 0.5f;
    } else if (text.align == TextAlign::end) {
      left = right - layout.width / s;
    }
  }
  const TextStyle& style = text.style;
  const float m = (style.line_height > 0 ? style.line_height : style.font_size * 1.25f) * s;
  // Even an empty text is one line high.
  const float h0 = std::ceil(std::max(layout.height, m));
  const bool no_lines = layout.lines.empty();
  // Without lines, e still holds its huge starting value and must not be used.
  const float w0 = no_lines ? 0 : e;
  TextContentFrame frame;
  frame.x = w0 / s + left;
  frame.width = std::max(std::min(((no_lines ? layout.width : d) - w0) / s, right - frame.x), 0.0f);
  frame.height = std::min(rect[3] - node.insets[1] - node.insets[3], h0 / s);
  frame.y = rect[1] + node.insets[1];
  frame.left = left;
  frame.top = frame.y;
  return frame;
}

}  // namespace oskel
