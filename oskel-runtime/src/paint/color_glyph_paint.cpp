/*
 * Draws a glyph quad that has a colour image as an image record. The image is checked, given a
 * pixel buffer that later draws reuse, and placed in the atlas for the drawn size; the place found
 * becomes the record's texels. Buffers are keyed by the image's address and do not keep the image
 * alive, so the trim can drop those whose image is gone.
 */
#include "paint/color_glyph_paint.h"

#include <cstddef>

namespace oskel {

namespace {

// The buffer of a cached image, filled when the image is first seen.
const Pixels& glyph_buffer(ColorGlyphPixels& glyphs,
                           const std::shared_ptr<const GlyphImage>& image) {
  // A new entry counts as expired, and so does one whose image was freed and its address reused,
  // so both are filled again.
  ColorGlyphPixels::Buffer& buffer = glyphs.buffers[image.get()];
  if (buffer.image.expired()) {
    buffer.image = image;
    buffer.pixels = pixels_new();
    pixels_set_rgba(buffer.pixels, image->width, image->height, image->rgba);
  }
  return buffer.pixels;
}

}  // namespace

void color_glyph_pixels_trim(ColorGlyphPixels& glyphs) {
  std::erase_if(glyphs.buffers, [](const auto& entry) { return entry.second.image.expired(); });
}

std::optional<Instance> color_glyph_instance(ImageAtlas& atlas, ColorGlyphPixels& glyphs,
                                             const ColorGlyphCache& colors, const GlyphQuad& quad,
                                             float opacity, const ClipInput& clip) {
  if (quad.is_mask() || quad.image > colors.images.size()) return std::nullopt;
  // Image numbers start at 1: number 3 reads slot 2.
  const auto& image = colors.images[quad.image - 1];
  if (!image || image->width < 1 || image->height < 1 || image->width > kMaxImageSide ||
      image->height > kMaxImageSide ||
      image->rgba.size() != std::size_t{image->width} * image->height * 4)
    return std::nullopt;
  const float w = quad.rect[0], h = quad.rect[1];
  // Only the vertical extent is tested; a quad to the side of the clip still becomes a record.
  if (!(quad.y < clip.clip.w && quad.y + h > clip.clip.y)) return std::nullopt;
  const std::optional<LevelChoice> placed =
      pixels_pick_level(atlas, glyph_buffer(glyphs, image), w, h);
  if (!placed) return std::nullopt;
  const Vec4 texels{float(placed->x), float(placed->y), float(placed->width),
                    float(placed->height)};
  Instance record =
      Instance::image({quad.x, quad.y, w, h}, {0, 0, 0, 0}, opacity, placed->page, texels, false);
  record.clip = clip.clip;
  record.fade = clip.words();
  return record;
}

}  // namespace oskel
