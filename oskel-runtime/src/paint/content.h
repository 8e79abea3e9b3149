#pragma once
// What a node shows inside its box: its vector shape, its image, and then
// either its icon or its text (with the field's placeholder, edit selection,
// text boxes, inline icons, the window selection, glyphs and the caret), in
// that drawing order. The paint build has painted the node's box and opened
// its scopes; everything appended here lies inside the scope that is open.

#include <cstdint>
#include <vector>

#include "oskel-runtime/paint_state.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/window_runtime.h"
#include "paint/icon_paint.h"

namespace oskel {

// Built by the paint build for one node; plain values.
struct ContentPaintContext {
  Vec4 box;         // x0, y0, x1, y1: the node's box after its motion, device pixels
  Vec4 content;     // the box inside its padding, same form
  Vec4 radii;       // device pixels: top-left, top-right, bottom-right, bottom-left
  float scale = 1;  // the node's visual scale from its and its ancestors' motion
  float opacity = 1;
  float shape_progress = 1;  // how much of a vector shape's strokes is drawn
  float tint_amount = 0;     // how far the icon's or text's colour goes to its tint
  float spin_angle = 0;      // radians a spinning loop turns the node's icon by
  // Rasterised at the resting size while the quad is scaled, as for a node
  // that enters or leaves.
  bool unit_scale = false;
  IconRasterScale scale_mode = IconRasterScale::exact;
  ClipInput clip;
};

// Appends node `index`'s content; `selected` is the frame's selected byte
// ranges; `glyphs` counts, over the build, every text glyph looked at
// (whether or not it became a record). Stops the program when `index` is
// not a node of the tree.
void paint_node_content(WindowRuntimeCore& runtime, uint32_t index,
                        const ContentPaintContext& context,
                        const std::vector<SelectedRange>& selected, uint64_t& glyphs);

}  // namespace oskel
