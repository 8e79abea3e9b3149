#include "oskel-tooling/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace oskel {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors through longjmp; the text is kept for the caller.
void on_png_error(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

kiv::Result<void> write_png_file(const std::filesystem::path& path, std::uint32_t width,
                                 std::uint32_t height, std::span<const std::uint8_t> pixels) {
  if (pixels.size() != std::size_t{width} * height * 4)
    return kiv::fail(kiv::ErrorKind::invalid_input, "frame size does not match its pixels");
  if (width == 0 || height == 0)
    return kiv::fail(kiv::ErrorKind::invalid_input, "an empty image has no PNG form");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return kiv::fail(kiv::ErrorKind::io, std::strerror(errno));
  std::setvbuf(file.get(), nullptr, _IOFBF, 8192);

  std::string error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (!png) return kiv::fail(kiv::ErrorKind::io, "out of memory for the PNG encoder");
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return kiv::fail(kiv::ErrorKind::io, error.empty() ? "PNG encoder failed" : error);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y)
    png_write_row(png, pixels.data() + std::size_t{y} * width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
    return kiv::fail(kiv::ErrorKind::io, std::strerror(errno));
  if (std::fclose(file.release()) != 0) return kiv::fail(kiv::ErrorKind::io, std::strerror(errno));
  return {};
}

}  // namespace oskel
