#include "oskel-runtime/pixels_content.h"

namespace oskel {

ContentBinding pixels_content(const Pixels& pixels) {
  ContentBinding binding;
  binding.cell = std::make_shared<PixelsCell>(pixels);
  // The word tells two bindings of the same buffer apart from others in
  // element comparisons.
  binding.word = pixels.id;
  return binding;
}

std::optional<Instance> pixels_instance(ImageAtlas& atlas, const ContentBinding& content,
                                        const Vec4& rect, const Vec4& radii, float opacity) {
  const auto* cell = dynamic_cast<const PixelsCell*>(content.cell.get());
  if (!cell || !cell->pixels.content || !(rect.z > 0) || !(rect.w > 0)) return std::nullopt;
  const auto choice = pixels_pick_level(atlas, cell->pixels, rect.z, rect.w);
  if (!choice) return std::nullopt;
  const Vec4 texels{static_cast<float>(choice->x), static_cast<float>(choice->y),
                    static_cast<float>(choice->width), static_cast<float>(choice->height)};
  return Instance::image(rect, radii, opacity, choice->page, texels, choice->decoded);
}

}  // namespace oskel
