/*
 * Adds the selection's shapes to a paint list, from byte ranges measured against a text layout. An
 * edit field takes its range from its own edit model, while other text looks its node up in the
 * selected ranges the caller passes in. Both hand the range to paint_highlight_range, but a
 * composing field gets an underline and no highlight. Positions are in device pixels, relative to
 * the layout until the origin is added, and each record made here carries the caller's clip and
 * fade.
 */
#include "selection/selection_paint.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "commit/ellipsis_remap.h"
#include "input/fields/caret.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-text/decorations.h"
#include "paint/highlight_quads.h"

namespace oskel {

void paint_range_rects(PaintList& list, const Layout& layout, uint32_t start, uint32_t end,
                       std::array<float, 2> origin, const Vec4& fill, float window_scale,
                       const ClipInput& clip) {
  // Written as a negation so that a NaN alpha is dropped along with a fully transparent fill.
  if (start >= end || !(fill.w > 0)) return;
  std::vector<RangeRect> pieces;
  layout_range_rects(layout, start, end, pieces);
  const float r = 2 * window_scale;
  for (const RangeRect& piece : pieces) {
    // A piece without width or height, or with a NaN edge, would give a rectangle with nothing to
    // show.
    if (!(piece.x1 > piece.x0) || !(piece.y1 > piece.y0)) continue;
    Instance record = Instance::rounded_rect(
        {piece.x0 + origin[0], piece.y0 + origin[1], piece.x1 - piece.x0, piece.y1 - piece.y0},
        {r, r, r, r}, fill);
    record.clip = clip.clip;
    record.fade = clip.words();
    list.instances.push_back(record);
  }
}

namespace {

void paint_composition_underline(PaintList& list, const RetainedNode& node,
                                 const SelectionPaint& p) {
  const EditModel model = edit_of(node);
  // A masked field shows bullets, not the bytes the composition replaces.
  if (!model.composition || model.secure) return;
  const uint64_t start = selection_byte_range(model).first;
  // The range is in the bytes the layout shows, where the composition takes the place of the
  // selection. With a selection of 4 to 7 and 6 composed bytes, the underline spans 4 to 10.
  const uint64_t end = start + model.composition->text.size();
  const Vec4 fill = premultiplied_fill(p.text_color, p.encode_srgb, p.opacity);
  if (!(fill.w > 0)) return;
  std::vector<RangeRect> pieces;
  layout_range_rects(*node.text_layout, static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                     pieces);
  // One point high however the text is zoomed: the zoom to come would
  // thicken a point-high bar, so it is made that much thinner first.
  const float high = p.scale / std::max(p.zoom, 0.0001f);
  for (const RangeRect& piece : pieces) {
    if (!(piece.x1 > piece.x0)) continue;
    Instance record = Instance::rounded_rect(
        {piece.x0 + p.origin[0], piece.y1 + p.origin[1] - high, piece.x1 - piece.x0, high}, Vec4{},
        fill);
    record.clip = p.clip.clip;
    record.fade = p.clip.words();
    list.instances.push_back(record);
  }
}

}  // namespace

void paint_edit_selection(PaintList& list, const WindowRuntimeCore& runtime, uint32_t index,
                          const SelectionPaint& p) {
  const RetainedNode& node = runtime.tree.nodes.at(index);
  if (!node.text || !node.text_layout || !shows_caret(runtime, node)) return;
  const ShownSelection shown = shown_selection(node);
  // Composing is tested before the range, so the underline is drawn even when the shown selection
  // is empty.
  if (shown.composing) {
    paint_composition_underline(list, node, p);
    return;
  }
  if (shown.start >= shown.end) return;
  const auto from = static_cast<uint32_t>(shown.start);
  const auto to = static_cast<uint32_t>(shown.end);
  // Edit colours are kept linear.
  const Vec4 fill = premultiplied_fill(node.text->edit_colors.selection, p.encode_srgb, p.opacity);
  paint_highlight_range(list, *node.text_layout, from, to, p.origin, fill, p.scale, p.clip);
}

void paint_selection_highlight(PaintList& list, const RetainedNode& node, uint32_t index,
                               const std::vector<SelectedRange>& selected,
                               const SelectionPaint& p) {
  if (selected.empty() || !node.text || !node.text_layout) return;
  // Only the first range for the node is painted. The index must come from the same tree that the
  // ranges were taken from, since nothing else ties them together.
  const auto it = std::find_if(selected.begin(), selected.end(),
                               [&](const SelectedRange& r) { return r.node == index; });
  if (it == selected.end() || it->start >= it->end) return;
  uint32_t start = it->start, end = it->end;
  // A cut text shows fewer bytes: the range follows the cut.
  if (node.text_truncated) {
    std::tie(start, end) =
        ellipsis_remap_range(static_cast<uint32_t>(node.text_cut.first),
                             static_cast<uint32_t>(node.text_cut.second), start, end);
  }
  const Vec4 fill = premultiplied_fill(node.text->edit_colors.selection, p.encode_srgb, p.opacity);
  paint_highlight_range(list, *node.text_layout, start, end, p.origin, fill, p.scale, p.clip);
}

}  // namespace oskel
