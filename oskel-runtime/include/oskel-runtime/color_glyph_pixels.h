#pragma once
// The pixel buffers of a window's colour glyphs: the text system rasterises
// an emoji into an image of its colour-glyph cache, and the paint copies it
// once into a buffer of its own, which the image atlas then places like any
// other picture. A buffer lives while the cache holds its image.

#include <memory>
#include <unordered_map>

#include "oskel-render/pixels.h"
#include "oskel-text/glyph_scaler.h"

namespace oskel {

struct ColorGlyphPixels {
  struct Buffer {
    // Expired once the cache drops the image, so an address the allocator
    // hands to a later image is not taken for the old one.
    std::weak_ptr<const GlyphImage> image;
    Pixels pixels;
  };
  std::unordered_map<const GlyphImage*, Buffer> buffers;
};

// After the colour-glyph cache is trimmed: the buffers of the images it let
// go are dropped.
void color_glyph_pixels_trim(ColorGlyphPixels& glyphs);

}  // namespace oskel
