#include "paint/color_glyph_paint.h"

#include <cstdint>

namespace oskel {

namespace {

// FNV-1a over the size and the pixels; colour glyphs are small images.
std::uint64_t pixel_hash(const GlyphImage& image) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto step = [&h](std::uint8_t b) { h = (h ^ b) * 0x100000001b3ull; };
  for (std::uint32_t v : {image.width, image.height})
    for (int shift = 0; shift < 32; shift += 8) step(std::uint8_t(v >> shift));
  for (std::uint8_t b : image.rgba) step(b);
  return h | 1;  // never 0, the version of an entry not yet filled
}

}  // namespace

std::optional<Instance> color_glyph_instance(ImageAtlas& atlas, const ColorGlyphCache& colors,
                                             const GlyphQuad& quad, float opacity,
                                             const ClipInput& clip) {
  if (quad.is_mask() || quad.image > colors.images.size()) return std::nullopt;
  const auto& image = colors.images[quad.image - 1];
  if (!image || image->width < 1 || image->height < 1 || image->width > kMaxImageSide ||
      image->height > kMaxImageSide ||
      image->rgba.size() != std::size_t{image->width} * image->height * 4)
    return std::nullopt;
  const float w = quad.rect[0], h = quad.rect[1];
  if (!(quad.y < clip.clip.w && quad.y + h > clip.clip.y)) return std::nullopt;
  // Keyed by the image's address; the version is a hash of its pixels, so an
  // address the trimmed cache hands to another glyph repacks instead of
  // showing the old one.
  const auto address = reinterpret_cast<std::uintptr_t>(image.get());
  const AtlasEntry e = atlas_place(atlas, kColorGlyphAtlasIds | address, 0, pixel_hash(*image),
                                   image->rgba, image->width, image->height);
  const Vec4 texels{float(e.x), float(e.y), float(e.width), float(e.height)};
  Instance record =
      Instance::image({quad.x, quad.y, w, h}, {0, 0, 0, 0}, opacity, e.page, texels, false);
  record.clip = clip.clip;
  record.fade = clip.words();
  return record;
}

}  // namespace oskel
