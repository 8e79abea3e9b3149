/*
 * Writes small images into a temporary folder and decodes them again with libpng, so write_png is
 * checked against an independent reader. The error test covers a missing folder, a wrong pixel
 * count and an empty image, and checks that the refused ones leave no file.
 */
#include "png_file/png_write.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::png {
namespace {

struct ReadBack {
  std::uint32_t width = 0, height = 0;
  bool srgb_chunk = false;
  std::vector<std::uint8_t> rgba;
};

// Failures show in the result: a bad header leaves the size 0, and a failed decode leaves no
// pixels.
ReadBack read_back(const std::filesystem::path& path) {
  ReadBack out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  out.width = image.width;
  out.height = image.height;
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) out.rgba.clear();
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  // A chunk's type is stored as plain ASCII, so a search of the raw bytes finds it.
  out.srgb_chunk = bytes.find("sRGB") != std::string::npos;
  return out;
}

TEST(PngWrite, PixelsReadBackAsTheyWereWritten) {
  kiv::testkit::TempFolder folder;
  // The second pixel is half transparent, so premultiplied alpha would change its colour bytes.
  const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 10, 20, 30, 128};
  ASSERT_TRUE(write_png(folder.path() / "rgba.png", {2, 1, PngChannels::rgba, rgba, true}));
  const ReadBack tagged = read_back(folder.path() / "rgba.png");
  EXPECT_EQ(tagged.width, 2u);
  EXPECT_EQ(tagged.height, 1u);
  EXPECT_EQ(tagged.rgba, rgba);
  EXPECT_TRUE(tagged.srgb_chunk);

  const std::vector<std::uint8_t> rgb{1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(write_png(folder.path() / "rgb.png", {1, 2, PngChannels::rgb, rgb, false}));
  const ReadBack plain = read_back(folder.path() / "rgb.png");
  // The file has no alpha channel, and reading it as RGBA fills in 255.
  EXPECT_EQ(plain.rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_FALSE(plain.srgb_chunk);
}

TEST(PngWrite, ErrorsNameTheCauseAndLeaveNoFile) {
  kiv::testkit::TempFolder folder;
  const std::vector<std::uint8_t> pixels(16);
  // 2x2 RGBA matches the 16 bytes, so the size check passes and opening the file is what fails.
  auto missing = write_png(folder.path() / "no" / "such.png", {2, 2, PngChannels::rgba, pixels});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory");
  // 3x2 RGBA needs 24 bytes and only 16 are given.
  const auto short_pixels =
      write_png(folder.path() / "short.png", {3, 2, PngChannels::rgba, pixels});
  ASSERT_FALSE(short_pixels);
  EXPECT_EQ(short_pixels.error().kind, kiv::ErrorKind::invalid_input);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "short.png"));
  // Zero pixels would match a size of zero, so it is the check for an empty image that refuses
  // this one.
  EXPECT_FALSE(write_png(folder.path() / "empty.png", {0, 0, PngChannels::rgb, {}}));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "empty.png"));
}

}  // namespace
}  // namespace kiv::png
