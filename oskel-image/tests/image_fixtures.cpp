/*
 * Builds the inputs for the image tests: PNG and JPEG data encoded in memory from raw pixels, plus
 * helpers that turn text into bytes and write bytes to a file. The encoders expect tightly packed
 * rows, w * h * 4 bytes for PNG and w * h * 3 for JPEG, and do not check the length.
 */
#include "image_fixtures.h"

#include <png.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>

namespace oskel::test {

std::vector<std::uint8_t> encode_png(std::uint32_t w, std::uint32_t h,
                                     const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no output buffer, libpng just reports the size needed; the second call then writes into a
  // buffer of that size.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> encode_jpeg(std::uint32_t w, std::uint32_t h,
                                      const std::vector<std::uint8_t>& rgb, int orientation) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error handler must be in place before the compressor is created, since creation can
  // already report errors through it.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates the output itself and leaves it to the caller
  // to free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality follows
  // because the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (orientation) {
    // "Exif\0\0", big-endian TIFF header, IFD0 with one SHORT entry 0x0112.
    const std::uint8_t exif[] = {
        'E', 'x', 'i', 'f',  0,    0, 'M', 'M', 0, 42, 0, 0, 0,
        8,   0,   1,   0x01, 0x12, 0, 3,   0,   0, 0,  1, 0, std::uint8_t(orientation),
        0,   0,   0,   0,    0,    0};
    // A marker has to come after the start of compression and before the first row of pixels.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  }
  // Each write advances next_scanline, which ends the loop. With w = 2, row 1 starts at byte 6.
  while (info.next_scanline < h) {
    JSAMPROW row = const_cast<std::uint8_t*>(&rgb[std::size_t(info.next_scanline) * w * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer pointer and size are final once compression has finished, and the bytes are copied
  // before the buffer is freed.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// No terminating zero is added. A literal argument ends at its first zero byte, because it becomes
// a std::string on the way in.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file when this
// returns.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace oskel::test
