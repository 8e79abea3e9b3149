/*
 * Decodes a PNG through PngReader into PngPixels; a failed open and a failed decode both come back
 * as nullopt.
 */
#include "testkit_png/png_pixels.h"

#include "png_file/png_read.h"

namespace kiv::testkit {

std::optional<PngPixels> read_png(const std::filesystem::path& path) {
  auto png = kiv::png::PngReader::open(path);
  if (!png) return std::nullopt;
  auto rgba = png->read_rgba();
  if (!rgba) return std::nullopt;
  return PngPixels{png->width(), png->height(), std::move(*rgba)};
}

}  // namespace kiv::testkit
