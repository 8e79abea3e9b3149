#pragma once
// An image file's pixel size read from its first bytes, without decoding
// it, so a size can be shown or used for layout before any decoding.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace kiv::image_header {

using PixelSize = std::pair<std::uint32_t, std::uint32_t>;  // width, height

// PNG, JPEG, GIF, BMP and WebP headers; none for anything else or a header
// cut short.
std::optional<PixelSize> image_header_size(std::span<const std::uint8_t> head);
// The same from the file's first 64 KiB; none when it cannot be read.
std::optional<PixelSize> image_file_header_size(const std::filesystem::path& path);

}  // namespace kiv::image_header
