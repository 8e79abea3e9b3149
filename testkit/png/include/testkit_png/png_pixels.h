#pragma once
// A PNG file read back as RGBA pixels (see README.md).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kiv::testkit {

struct PngPixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // row by row, four bytes a pixel

  std::array<int, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

// None when the file is missing or not a PNG libpng can read.
std::optional<PngPixels> read_png(const std::filesystem::path& path);

}  // namespace kiv::testkit
