#pragma once
// The focused text field's caret as the paint build draws it: a thin bar at
// the caret's byte, over the field's glyphs, in the binding's caret colour
// (the text's colour when it names none), while the blink shows it.

#include <array>
#include <cstdint>

#include "oskel-render/instance.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

struct CaretPaint {
  std::array<float, 2> origin{};  // the text layout's origin, device pixels
  float scale = 1;                // device pixels per point
  float opacity = 1;
  ClipInput clip;
  float zoom = 1;  // the text's visual scale: its layout is drawn this much bigger
};

// The caret bar (x, y, width, height; device pixels) of node `index` drawn
// from `origin` at `zoom` times its layout: none when the node shows no caret.
std::optional<Vec4> caret_geometry(const WindowRuntimeCore& runtime, uint32_t index,
                                   std::array<float, 2> origin, float scale, float zoom = 1);

// Appends the caret of node `index` when it is the focused field and the
// blink shows it.
void paint_caret(WindowRuntimeCore& runtime, uint32_t index, const CaretPaint& p);

}  // namespace oskel
