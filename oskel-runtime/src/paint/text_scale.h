#pragma once
// A text drawn at its node's visual scale. The layout stays at the resting
// size; what is painted from it is drawn `zoom` times as big about the
// text's origin, and its glyphs are rasterised at `raster` (the drawn scale,
// a few steps of it while the scale animates, or 1 for a node rasterised at
// its resting size) and stretched the rest of the way.

#include <array>
#include <cstddef>
#include <vector>

#include "oskel-render/instance.h"
#include "paint/icon_paint.h"

namespace oskel {

struct TextScale {
  float zoom = 1;
  float raster = 1;
};

// `quantised` is set when the raster scale was rounded to quarter octaves.
TextScale text_scale(float zoom, IconRasterScale mode, bool unit_scale, bool* quantised);

// Records [from, to) painted at the resting size about `origin`, drawn
// `factor` times as big: their corners and rings too. A glyph fetching its
// texels one to one keeps its atlas footprint, so the shader filters it.
void scale_text_records(std::vector<Instance>& records, size_t from, size_t to,
                        std::array<float, 2> origin, float factor);

}  // namespace oskel
