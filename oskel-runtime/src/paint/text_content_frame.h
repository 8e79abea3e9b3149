#pragma once
// The frame of a text node's laid-out lines: where its glyphs sit inside
// the node's padding, and how far they reach.

#include <array>

#include "oskel-runtime/retained_node.h"

namespace oskel {

// Points; `left` is where the text box starts after alignment, `top` the
// top of the content inside the padding.
struct TextContentFrame {
  float x = 0, y = 0, width = 0, height = 0;
  float left = 0, top = 0;
};

// For `node` with its text and layout (device pixels at `scale`), whose box
// is `rect` (x, y, w, h, points). A text laid out to its box's width has its
// lines aligned already; any other moves its box by its alignment.
TextContentFrame text_content_frame(const RetainedNode& node, const ElementText& text,
                                    const Layout& layout, const std::array<float, 4>& rect,
                                    float scale);

}  // namespace oskel
