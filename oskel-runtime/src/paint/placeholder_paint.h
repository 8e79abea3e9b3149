#pragma once
// The hint an empty text box shows in its hint colour, until the first
// character (or an input-method composition) arrives.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-text/cached_layout.h"
#include "paint/text_scale.h"

namespace oskel {

// The cached layout of the plain string `text` in `style` at `scale`
// (device pixels per point), wrapped in `width` device pixels when given.
TextLayout layout_text_for_paint(TextSystem& ts, std::string_view text, const TextStyle& style,
                                 float scale, std::optional<float> width);

// A text box whose text is empty, with a hint and no composition.
bool shows_placeholder(const RetainedNode& node);

struct PlaceholderPaint {
  std::array<float, 2> origin{};  // where the hint starts, device pixels
  std::optional<float> width;     // to wrap in, device pixels; none: one line
  float scale = 1;                // device pixels per point of the text
  // The hint is laid out at `scale` and drawn `zoom` times that, its glyphs
  // rasterised at `raster_scale`.
  float zoom = 1;
  float raster_scale = 1;
  float opacity = 1;
  bool encode_srgb = false;
  ClipInput clip;
};

// Appends the hint's glyphs, colour glyphs (an emoji) as images from
// `images`; nothing unless `shows_placeholder`.
void paint_placeholder(PaintList& list, TextSystem& ts, ImageAtlas& images,
                       ColorGlyphPixels& glyphs, std::vector<GlyphQuad>& quads,
                       const RetainedNode& node, const PlaceholderPaint& p);

}  // namespace oskel
