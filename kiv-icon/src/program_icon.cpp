#include "kiv-icon/program_icon.h"

#include <optional>

#include "oskel-image/decode.h"
#include "oskel-runtime/pixels_content.h"

namespace kiv::icon {

oskel::Pixels program_icon_pixels() {
  oskel::Pixels pixels = oskel::pixels_new();
  if (auto image = oskel::decode_raster(program_icon_png()))
    oskel::pixels_set_rgba(pixels, image->width, image->height, std::move(image->bytes));
  return pixels;
}

oskel::Element program_icon(float size, float radius) {
  // Pixels belong to the thread whose windows draw them.
  thread_local std::optional<oskel::Pixels> pixels;
  if (!pixels) pixels = program_icon_pixels();
  return oskel::Element()
      .key("program-icon")
      .size(size, size)
      .radius(radius)
      .image(oskel::pixels_content(*pixels));
}

}  // namespace kiv::icon
