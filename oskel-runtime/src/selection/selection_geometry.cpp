/*
 * Turns the selection's byte ranges into rectangles in window points and answers the views that
 * read them back. The ranges come from selected_ranges, range_rects measures each one against its
 * node's text layout, and selection_read_answer puts a bounding box around the results. Layouts
 * measure in device pixels and window rectangles in points, so layout measures are divided by the
 * device scale. The caret's byte offset is worked out separately, from the edit model alone.
 */
#include "selection/selection_geometry.h"

#include <algorithm>
#include <cmath>

#include "oskel-runtime/selected_text.h"
#include "oskel-text/decorations.h"

namespace oskel {

float aligned_text_shift(const RetainedNode& node, float device_scale) {
  if (!node.text || !node.text_layout || node.text->wrap) return 0;
  const TextAlign align = node.text->align;
  if (align == TextAlign::start) return 0;
  const std::array<float, 4>& rect = node.window_rect;  // left, top, right, bottom
  const float content = rect[2] - rect[0] - node.insets[0] - node.insets[2];
  // The layout's width is in device pixels and is rounded up to a whole one before it becomes
  // points. With 80 points of content, a width of 100.4 and a scale of 2, the text takes 101 / 2 =
  // 50.5 points and 29.5 are spare, so centred text shifts by 14.75.
  const float spare = content - std::ceil(node.text_layout->width) / device_scale;
  return align == TextAlign::center ? spare * 0.5f : spare;
}

void range_rects(const WindowRuntimeCore& runtime, uint32_t node, uint64_t start, uint64_t end,
                 std::vector<std::array<float, 4>>& out) {
  const RetainedNode& n = runtime.tree.nodes.at(node);
  if (!n.text || !n.text_layout) return;
  const uint64_t length = n.text->text.size();
  end = std::min(end, length);
  if (start >= end) return;
  if (n.text_truncated) {
    const auto [a, b] = n.text_cut;
    // The cut bytes [a, b) show as three bytes at a: an end inside the cut snaps to that mark, and
    // one past it moves back. With a cut of 10 to 30, the range 15 to 40 becomes 10 to 23.
    if (start > a) start = start < b ? a : start - (b - a) + 3;
    if (end > a) end = end < b ? a + 3 : end - (b - a) + 3;
  }
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const float left = n.window_rect[0] + n.insets[0] + aligned_text_shift(n, d);
  const float top = n.window_rect[1] + n.insets[1];
  std::vector<RangeRect> pieces;
  layout_range_rects(*n.text_layout, static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                     pieces);
  for (const RangeRect& p : pieces)
    out.push_back({p.x0 / d + left, p.y0 / d + top, (p.x1 - p.x0) / d, (p.y1 - p.y0) / d});
}

std::vector<std::array<float, 4>> selection_highlight_rects(const WindowRuntimeCore& runtime) {
  std::vector<std::array<float, 4>> out;
  for (const SelectedRange& r : selected_ranges(runtime))
    range_rects(runtime, r.node, r.start, r.end, out);
  return out;
}

LayoutAnswer selection_read_answer(const WindowRuntimeCore& runtime) {
  const auto rects = selection_highlight_rects(runtime);
  if (rects.empty()) return {};
  float left = rects[0][0], top = rects[0][1];
  float right = left + rects[0][2], bottom = top + rects[0][3];
  for (const auto& r : rects) {
    left = std::min(left, r[0]);
    top = std::min(top, r[1]);
    right = std::max(right, r[0] + r[2]);
    bottom = std::max(bottom, r[1] + r[3]);
  }
  LayoutAnswer answer;
  answer.known = true;
  answer.rect = {left, top, right - left, bottom - top};
  answer.rects = rects;
  return answer;
}

bool selection_read_changed(const LayoutAnswer& old, const LayoutAnswer& fresh) {
  if (old.known != fresh.known || old.rects.size() != fresh.rects.size()) return true;
  for (size_t i = 0; i < old.rects.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      // The negated <= makes a NaN difference count as a change.
      if (!(std::fabs(old.rects[i][c] - fresh.rects[i][c]) <= 0.5f)) return true;
    }
  }
  return false;
}

std::vector<KeyedRange> selected_key_ranges(const WindowRuntimeCore& runtime) {
  std::vector<KeyedRange> out;
  for (const SelectedRange& r : selected_ranges(runtime))
    out.push_back({runtime.tree.nodes[r.node].path, r.start, r.end});
  return out;
}

uint64_t caret_display_offset(const EditModel& model, uint64_t shown_length) {
  uint64_t at = 0;
  if (model.composition) {
    const uint64_t start = char_boundary_at_or_before(
        model.text, std::min<uint64_t>(std::min(model.anchor, model.caret), model.text.size()));
    const uint64_t composed = model.composition->text.size();
    // The composition stands at the lower end of the selection. With anchor 4, caret 7 and 6
    // composed bytes the caret shows at byte 10, or at 6 if the composition's cursor ends at 2.
    at = start + (model.composition->cursor ? std::min(model.composition->cursor->second, composed)
                                            : composed);
  } else {
    at = edit_offset_to_display(model, std::min<uint64_t>(model.caret, model.text.size()));
  }
  return std::min(at, shown_length);
}

}  // namespace oskel
