#pragma once
// Grey PNGs of coverage for the golden tests: written next to the build so a
// person can look at them, compared with the committed goldens byte by byte
// within a tolerance. KIV_UPDATE_GOLDEN=1 rewrites the goldens.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace oskel::test {

struct GreyImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

inline bool write_grey_png(const std::string& path, const GreyImage& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<uint8_t*>(image.bytes.data() + size_t(y) * image.width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

inline std::optional<GreyImage> read_grey_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_GRAY;
  GreyImage out{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) return std::nullopt;
  return out;
}

// The largest byte difference from the golden `name` (255 when sizes differ
// or it is missing); the image is written to the build folder either way.
inline int golden_difference(const std::string& name, const GreyImage& image) {
  write_grey_png(std::string(KIV_BUILD_DIR) + "/" + name, image);
  // An enlarged copy for people to look at.
  constexpr uint32_t kZoom = 6;
  GreyImage big{image.width * kZoom, image.height * kZoom, {}};
  big.bytes.resize(size_t(big.width) * big.height);
  for (uint32_t y = 0; y < big.height; ++y)
    for (uint32_t x = 0; x < big.width; ++x)
      big.bytes[size_t(y) * big.width + x] =
          image.bytes[size_t(y / kZoom) * image.width + x / kZoom];
  write_grey_png(std::string(KIV_BUILD_DIR) + "/zoomed-" + name, big);
  const std::string golden = std::string(KIV_TEST_DATA) + "/golden/" + name;
  if (const char* update = std::getenv("KIV_UPDATE_GOLDEN"); update && *update == '1')
    write_grey_png(golden, image);
  auto expected = read_grey_png(golden);
  if (!expected || expected->width != image.width || expected->height != image.height) return 255;
  int worst = 0;
  for (size_t i = 0; i < image.bytes.size(); ++i)
    worst = std::max(worst, std::abs(int(image.bytes[i]) - int(expected->bytes[i])));
  return worst;
}

}  // namespace oskel::test
