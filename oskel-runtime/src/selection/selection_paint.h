#pragma once
// The selection as the paint build draws it: rounded rectangles under the
// selected bytes of a text, for the window's text selection (the selected
// ranges the selection code leaves in PaintFrame::selected before the build)
// and for the own selection of a focused edit field.

#include <array>
#include <cstdint>

#include "oskel-render/instance.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// One rounded rectangle of `fill` (premultiplied) per line piece of the
// layout's bytes [start, end), at `origin` in device pixels; corners of two
// points.
void paint_range_rects(PaintList& list, const Layout& layout, uint32_t start, uint32_t end,
                       std::array<float, 2> origin, const Vec4& fill, float window_scale,
                       const ClipInput& clip);

struct SelectionPaint {
  std::array<float, 2> origin{};  // the layout's origin, device pixels
  float scale = 1;                // window scale
  float opacity = 1;
  bool encode_srgb = false;
  ClipInput clip;
  Color text_color{};  // linear: the composition's underline
  // The text's records are drawn this many times as big about `origin`
  // after they are made.
  float zoom = 1;
};

// The focused edit field's selection (node `index`), in the bytes its text
// shows (a masked field shows bullets), with the highlight's merged rounded
// quads. While the input method composes, its text is underlined instead:
// one point at the bottom of each line box it spans, in the text colour.
void paint_edit_selection(PaintList& list, const WindowRuntimeCore& runtime, uint32_t index,
                          const SelectionPaint& p);

// The window selection's part of node `index`, when `selected` holds it.
void paint_selection_highlight(PaintList& list, const RetainedNode& node, uint32_t index,
                               const std::vector<SelectedRange>& selected, const SelectionPaint& p);

}  // namespace oskel
