/*
 * Writes tiny RGBA images and reads one back through libpng's simplified API to compare size,
 * colour tag and pixels, then makes two writes fail, one for its path and one for its pixel count.
 */
#include "oskel-tooling/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>

#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(PngFile, WritesRgbaThatReadsBackTaggedSrgb) {
  kiv::testkit::TempFolder folder;
  const auto path = folder.path() / "two.png";
  // The second pixel is half transparent, so premultiplied colours would not compare equal.
  const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 10, 20, 30, 128};
  ASSERT_TRUE(write_png_file(path, 2, 1, pixels));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  // This flag also stays clear for a file with no colour tag, which is why the chunk name is
  // searched for in the bytes below.
  EXPECT_TRUE(image.flags & PNG_IMAGE_FLAG_COLORSPACE_NOT_sRGB ? false : true);
  // Set between the two read calls: the buffer size and the conversion in png_image_finish_read
  // both follow this format.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  EXPECT_EQ(read, pixels);

  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(bytes.find("sRGB"), std::string::npos);
}

TEST(PngFile, ErrorsNameTheCause) {
  kiv::testkit::TempFolder folder;
  const std::vector<std::uint8_t> pixels(16);
  auto missing = write_png_file(folder.path() / "no" / "such.png", 2, 2, pixels);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory");
  // Three by two pixels need 24 bytes and 16 are given. The two by two image above needs exactly
  // 16, so there only the folder is at fault.
  EXPECT_FALSE(write_png_file(folder.path() / "short.png", 3, 2, pixels));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "short.png"));
}

}  // namespace
}  // namespace oskel
