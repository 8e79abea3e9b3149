/*
 * Encodes RGB or RGBA rows into a PNG file with libpng. write_png checks the dimensions before it
 * opens the file, so a refused image neither creates nor truncates one. An encoder error travels
 * from on_png_error by longjmp back to the setjmp in write_png, with its text left in a string
 * there.
 */
#include "png_file/png_write.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace kiv::png {

namespace {

// Closes the file on the early returns, where the result of fclose no longer matters.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors through longjmp; the text is kept for the caller.
void on_png_error(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  // libpng requires that an error handler does not return.
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

kiv::Result<void> write_png(const std::filesystem::path& path, const PngImage& image) {
  const std::size_t channels = static_cast<std::size_t>(image.channels);
  if (image.width == 0 || image.height == 0)
    return kiv::fail(kiv::ErrorKind::invalid_input, "an empty image has no PNG form");
  const std::size_t row = std::size_t{image.width} * channels;
  // A 3x2 RGBA image needs 12 * 2 = 24 bytes; any other count is refused, so the row loop stays
  // inside the span.
  if (image.pixels.size() != row * image.height)
    return kiv::fail(kiv::ErrorKind::invalid_input, "image size does not match its pixels");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return kiv::fail(kiv::ErrorKind::io, std::strerror(errno));
  std::setvbuf(file.get(), nullptr, _IOFBF, 8192);

  std::string error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (!png) return kiv::fail(kiv::ErrorKind::io, "out of memory for the PNG encoder");
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first; an error in the libpng calls below comes back here with 1 and takes
  // the cleanup branch.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return kiv::fail(kiv::ErrorKind::io, error.empty() ? "PNG encoder failed" : error);
  }
  png_init_io(png, file.get());
  const int colour = image.channels == PngChannels::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, image.width, image.height, 8, colour, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + std::size_t{y} * row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
    return kiv::fail(kiv::ErrorKind::io, std::strerror(errno));
  // Closing can still report a failed write, so it is checked. release() keeps FileCloser from
  // closing the file a second time.
  if (std::fclose(file.release()) != 0) return kiv::fail(kiv::ErrorKind::io, std::strerror(errno));
  return {};
}

}  // namespace kiv::png
