#pragma once
// An icon element's content: its icon rasterised at the drawn pixel size into
// the glyph atlas and painted as one tinted coverage quad, centred in the
// node's box. Whole-pixel placements at the atlas size fetch texels one to
// one; anything else (a turn, a scale, a fractional place) samples them
// filtered with a texel of margin.

#include <array>
#include <optional>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel-runtime/text_paint.h"
#include "oskel/geometry.h"
#include "oskel/icon_record.h"

namespace oskel {

struct TextSystem;

// How an icon's raster size follows its node's visual scale.
enum class IconRasterScale : uint8_t {
  exact = 0,
  quarter_octaves = 1,  // a scale animation rasterises a few sizes, not every frame's
  fixed = 2,            // not at all
};

struct IconPaint {
  Vec4 box;         // x0, y0, x1, y1 in device pixels
  Vec4 content;     // the box inside its padding, same form
  float scale = 1;  // the node's visual scale (1 = none)
  Color color;      // linear, straight alpha
  float opacity = 1;
  bool encode_srgb = false;
  float turn = 0;  // radians, about the square's centre
  // `unit_scale` rasterises at the node's resting size and lets the quad
  // stretch it, as for a node that travels.
  IconRasterScale scale_mode = IconRasterScale::exact;
  bool unit_scale = false;
  bool* quantised = nullptr;  // set when quarter octaves rounded the raster scale
  ClipInput clip;
  // Where filtered quads sample the atlas (x, row, page of their first
  // texel), when the window keeps that log.
  std::vector<std::array<float, 3>>* atlas_samples = nullptr;
};

// The scale a node's icon or text is rasterised at when it is drawn at
// `scale`: 1 for a node rasterised at its resting size; in quarter octaves
// while a scale animates (setting `*quantised`); one far outside what is
// drawn rasterises at 1 and stretches.
float content_raster_scale(float scale, IconRasterScale mode, bool unit_scale, bool* quantised);

// The icon's quad, or none when it has no room, draws nothing at that size or
// the atlas is full this frame.
std::optional<Instance> icon_instance(TextSystem& ts, const Icon& icon, const IconPaint& p);

}  // namespace oskel
