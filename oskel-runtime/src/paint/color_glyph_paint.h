#pragma once
// Colour glyphs (emoji bitmaps and colour layers) onto the screen: a glyph
// quad that names a colour image is drawn from the image's pixel buffer,
// placed in the window's image atlas, as an image record, where mask quads
// become glyph records.

#include <optional>

#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-runtime/color_glyph_pixels.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-text/glyph_cache.h"

namespace oskel {

// The image record for a colour-image quad at `opacity`, clipped by `clip`;
// nothing for a mask quad or one whose image is no longer cached. The image
// gets its buffer in `glyphs` the first time it is drawn.
std::optional<Instance> color_glyph_instance(ImageAtlas& atlas, ColorGlyphPixels& glyphs,
                                             const ColorGlyphCache& colors, const GlyphQuad& quad,
                                             float opacity, const ClipInput& clip);

}  // namespace oskel
