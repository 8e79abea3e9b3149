#pragma once
// Colour glyphs (emoji bitmaps and colour layers) onto the screen: a glyph
// quad that names a colour image is packed into the window's image atlas
// and drawn as an image record, where mask quads become glyph records.

#include <optional>

#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-text/glyph_cache.h"

namespace oskel {

// Image atlas ids of colour glyphs live apart from pixel buffers' ids.
inline constexpr std::uint64_t kColorGlyphAtlasIds = std::uint64_t{1} << 63;

// The image record for a colour-image quad at `opacity`, clipped by `clip`;
// nothing for a mask quad or one whose image is no longer cached.
std::optional<Instance> color_glyph_instance(ImageAtlas& atlas, const ColorGlyphCache& colors,
                                             const GlyphQuad& quad, float opacity,
                                             const ClipInput& clip);

}  // namespace oskel
