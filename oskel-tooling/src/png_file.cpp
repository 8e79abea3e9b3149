/*
 * Hands an RGBA pixel buffer to the PNG writer and returns its result, error included.
 */
#include "oskel-tooling/png_file.h"

#include "png_file/png_write.h"

namespace oskel {

kiv::Result<void> write_png_file(const std::filesystem::path& path, std::uint32_t width,
                                 std::uint32_t height, std::span<const std::uint8_t> pixels) {
  return kiv::png::write_png(path, {width, height, kiv::png::PngChannels::rgba, pixels, true});
}

}  // namespace oskel
