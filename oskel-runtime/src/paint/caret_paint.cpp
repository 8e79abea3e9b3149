/*
 * Turns a text node's caret into one filled bar in the paint list. The paint function first tests
 * the blink and whether the caret record belongs to this node, then asks the geometry function for
 * the bar and appends it. The geometry function only reads the runtime, so it can also be called
 * on its own to learn where the caret is.
 */
#include "paint/caret_paint.h"

#include <algorithm>
#include <cmath>

#include "input/fields/caret.h"
#include "input/fields/field_layout.h"
#include "oskel-runtime/paint_color.h"
#include "oskel/edit_binding.h"
#include "selection/selection_geometry.h"

namespace oskel {

std::optional<Vec4> caret_geometry(const WindowRuntimeCore& runtime, uint32_t index,
                                   std::array<float, 2> origin, float scale, float zoom) {
  const RetainedNode& node = runtime.tree.nodes.at(index);
  if (!node.text || !shows_caret(runtime, node)) return std::nullopt;
  const ElementText& text = *node.text;
  float x = 0, top = 0, h = 0;
  // With no laid-out lines h stays 0, which leads to the fallback height from the text style.
  if (node.text_layout && !node.text_layout->lines.empty()) {
    const FieldLayout field(*node.text_layout, text.text);
    const FieldLayout::CaretSpot spot = field.caret_at(shown_selection(node).caret);
    x = spot.x * zoom;
    top = spot.top * zoom;
    h = (spot.bottom - spot.top) * zoom;
  }
  const float pixels = scale * zoom;
  if (!(h > 0)) {
    // With font size 16, no line height, scale 2 and zoom 1, the line is 20 points and h becomes
    // 40 device pixels.
    const float line =
        text.style.line_height > 0 ? text.style.line_height : 1.25f * text.style.font_size;
    h = line * pixels;
  }
  x += origin[0];
  // On whole device pixels a caret that lands a hair off a pixel edge is
  // put on it, so it stays one crisp column.
  if (std::abs(pixels - 1.0f) < 0.00001f && std::abs(x - std::round(x)) < 1.0f / 64)
    x = std::round(x);
  const float width = std::max(1.5f * pixels, 1.0f);
  // A tenth of the height is left free above and below: for h 40 the bar starts 4 pixels down and
  // is 32 tall.
  return Vec4{x, origin[1] + top + 0.1f * h, width, 0.8f * h};
}

void paint_caret(WindowRuntimeCore& runtime, uint32_t index, const CaretPaint& p) {
  if (!runtime.caret.blink.shown) return;
  const RetainedNode& node = runtime.tree.nodes.at(index);
  if (!runtime.caret.record || runtime.caret.record->caret_path != node.path) return;
  const auto bar = caret_geometry(runtime, index, p.origin, p.scale, p.zoom);
  if (!bar) return;
  Color colour = node.text->color;
  if (node.edit_binding && node.edit_binding->caret_color) colour = *node.edit_binding->caret_color;
  const Vec4 fill = premultiplied_fill(linear_color(colour), runtime.paint.encode_srgb, p.opacity);
  if (!(fill.w > 0)) return;
  Instance record = Instance::rounded_rect(*bar, {0, 0, 0, 0}, fill);
  record.clip = p.clip.clip;
  record.fade = p.clip.words();
  runtime.paint.list.instances.push_back(record);
}

}  // namespace oskel
