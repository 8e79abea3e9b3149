#pragma once
// Real encoded images for the decoders, made with libpng and libjpeg.

#include <cstdint>
#include <string>
#include <vector>

namespace oskel::test {

std::vector<std::uint8_t> encode_png(std::uint32_t w, std::uint32_t h,
                                     const std::vector<std::uint8_t>& rgba);
// An RGB JPEG, with an Exif orientation block when orientation is not 0.
std::vector<std::uint8_t> encode_jpeg(std::uint32_t w, std::uint32_t h,
                                      const std::vector<std::uint8_t>& rgb, int orientation);
std::vector<std::uint8_t> bytes_of(const std::string& text);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace oskel::test
