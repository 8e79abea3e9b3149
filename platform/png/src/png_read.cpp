/*
 * Reads a PNG through libpng's simplified interface in two steps: open() takes in the header, and
 * read_rgba() later decodes the pixels, at most once per reader. The state between them lives in
 * an Image on the heap, whose destructor frees what libpng holds, also when opening fails.
 */
#include "png_file/png_read.h"

#include <png.h>

#include <new>
#include <string>

namespace kiv::png {

struct PngReader::Image {
  png_image png{};
  bool read = false;
  ~Image() { png_image_free(&png); }
};

kiv::Result<PngReader> PngReader::open(const std::filesystem::path& path) {
  auto image = std::make_unique<Image>();
  // libpng rejects a png_image whose version is not set.
  image->png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image->png, path.c_str()))
    return kiv::fail(kiv::ErrorKind::invalid_input, image->png.message);
  return PngReader(std::move(image));
}

PngReader::PngReader(std::unique_ptr<Image> image) : m_image(std::move(image)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Image to delete it.
PngReader::PngReader(PngReader&&) noexcept = default;
PngReader& PngReader::operator=(PngReader&&) noexcept = default;
PngReader::~PngReader() = default;

std::uint32_t PngReader::width() const {
  return m_image->png.width;
}
std::uint32_t PngReader::height() const {
  return m_image->png.height;
}

kiv::Result<std::vector<std::uint8_t>> PngReader::read_rgba() {
  if (m_image->read) return kiv::fail(kiv::ErrorKind::internal, "the image was already read");
  // Set before decoding, so a failed attempt also uses up the one read.
  m_image->read = true;
  png_image& png = m_image->png;
  // PNG_IMAGE_SIZE depends on the format, so this comes first: 2x1 pixels in RGBA take 8 bytes.
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels;
  try {
    pixels.resize(PNG_IMAGE_SIZE(png));
  } catch (const std::bad_alloc&) {
    return kiv::fail(kiv::ErrorKind::internal, "not enough memory to decode " +
                                                   std::to_string(png.width) + "x" +
                                                   std::to_string(png.height) + " pixels");
  }
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
    return kiv::fail(kiv::ErrorKind::invalid_input, png.message);
  return pixels;
}

}  // namespace kiv::png
