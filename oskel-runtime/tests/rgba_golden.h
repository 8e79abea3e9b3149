#pragma once
// RGBA PNGs for the end-to-end paint tests: written next to the build so a
// person can look at them, compared with the committed goldens within a
// tolerance. KIV_UPDATE_GOLDEN=1 rewrites the goldens.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit_png/png_pixels.h"

namespace oskel::test {

struct RgbaImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;  // straight RGBA rows
};

inline bool write_rgba_png(const std::string& path, const RgbaImage& image) {
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = image.width;
  out.height = image.height;
  out.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&out, path.c_str(), 0, image.bytes.data(), 0, nullptr) != 0;
}

// How many channel values differ from the golden `name` by more than
// `tolerance` (every value when sizes differ or it is missing); the image is
// written to the build folder either way.
inline size_t golden_mismatches(const std::string& name, const RgbaImage& image, int tolerance) {
  write_rgba_png(std::string(KIV_BUILD_DIR) + "/" + name, image);
  const std::string golden = std::string(KIV_TEST_DATA) + "/golden/" + name;
  if (const char* update = std::getenv("KIV_UPDATE_GOLDEN"); update && *update == '1') {
    write_rgba_png(golden, image);
  }
  const auto expected = kiv::testkit::read_png(golden);
  if (!expected || expected->width != image.width || expected->height != image.height) {
    return image.bytes.size();
  }
  size_t bad = 0;
  for (size_t i = 0; i < image.bytes.size(); ++i) {
    if (std::abs(int(image.bytes[i]) - int(expected->rgba[i])) > tolerance) ++bad;
  }
  return bad;
}

}  // namespace oskel::test
