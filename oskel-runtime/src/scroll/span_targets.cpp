/*
 * Looks for a text whose link span carries a key and gives the span's box in window points. The
 * height comes from the text's laid out lines and the width from the span's range rectangles, and
 * a candidate that is leaving or has no matching line passes the search on to the next node.
 */
#include "scroll/span_targets.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "oskel-runtime/exit_mask.h"
#include "oskel-text/decorations.h"

namespace oskel {

std::optional<SpanTarget> find_keyed_span(const WindowRuntimeCore& runtime, std::string_view key) {
  // Without a slash rfind gives npos, which wraps to 0 and keeps the whole key.
  const std::string_view last = key.substr(key.rfind('/') + 1);
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || !node.text || node.text->secure || !node.text_layout) continue;
    const TextSpan* span = nullptr;
    for (const TextSpan& s : node.text->links) {
      if (s.key && (*s.key == key || *s.key == last)) {
        span = &s;
        break;
      }
    }
    if (!span || is_in_exiting_subtree(runtime, i)) continue;
    // The lines the span's bytes lie on (an empty span: the line of its start).
    float top = std::numeric_limits<float>::infinity();
    float bottom = -top;
    for (const Line& line : node.text_layout->lines) {
      const bool holds = span->end > span->start
                             ? line.text_start < span->end && line.text_end > span->start
                             : line.text_start <= span->start && span->start <= line.text_end;
      if (!holds) continue;
      top = std::min(top, line.metrics.top);
      bottom = std::max(bottom, line.metrics.bottom);
    }
    // Still infinite the wrong way round when no line matched.
    if (!(top <= bottom)) continue;
    const float y = node.window_rect[1] + node.insets[1] + top / d;
    SpanTarget target{i, y, std::max(bottom - top, 0.0f) / d, node.window_rect[0] + node.insets[0],
                      0};
    std::vector<RangeRect> pieces;
    if (span->end > span->start)
      layout_range_rects(*node.text_layout, span->start, span->end, pieces);
    float x0 = std::numeric_limits<float>::infinity();
    float x1 = -x0;
    for (const RangeRect& piece : pieces) {
      x0 = std::min(x0, piece.x0);
      x1 = std::max(x1, piece.x1);
    }
    // With no pieces the target stays at the text's left with zero width.
    if (x0 <= x1) {
      target.left += x0 / d;
      target.width = (x1 - x0) / d;
    }
    return target;
  }
  return std::nullopt;
}

}  // namespace oskel
