#pragma once
// Reading a PNG file: the header first, so a caller can refuse a size before
// any pixel is decoded, then the pixels as 8-bit RGBA rows top to bottom.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/result.h"

namespace kiv::png {

class PngReader {
 public:
  // Reads the header; the error is libpng's text (a missing file, not a PNG).
  static kiv::Result<PngReader> open(const std::filesystem::path& path);

  PngReader(PngReader&&) noexcept;
  PngReader& operator=(PngReader&&) noexcept;
  ~PngReader();

  std::uint32_t width() const;
  std::uint32_t height() const;

  // Decodes the whole image, once; straight alpha. Out of memory is an
  // error of its own kind (internal), a broken file the decoder's text.
  kiv::Result<std::vector<std::uint8_t>> read_rgba();

 private:
  struct Image;
  explicit PngReader(std::unique_ptr<Image> image);
  std::unique_ptr<Image> m_image;
};

}  // namespace kiv::png
