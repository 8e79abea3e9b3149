/*
 * Checks how an image URL becomes a local path and how a file's name and content choose its
 * decoder. The first test compares paths and error texts without touching the disk. The second
 * writes small files to a temporary directory, loads them by path and by URL, and removes the
 * directory at the end.
 */
#include "oskel-image/image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "image_fixtures.h"

namespace oskel {
namespace {

TEST(ImageUrl, ResolvesLocallyOnly) {
  // The cases below keep pointers into this string, so it must outlive them and stay unchanged.
  const std::string web =
      ": only web fetches URLs; on native fetch the bytes and call ImageCache::load";
  struct Case {
    const char* url;
    const char* path;   // the resolved path, or nullptr
    const char* error;  // the text after the URL
  };
  // The scheme is matched without regard to case, and localhost is the one host accepted here. A
  // query stays part of the file name. "C:picture.png" and "my file:1.png" count as plain paths
  // despite their colons. The last two cases have a cut-off escape and an escape for byte 0xFF,
  // which UTF-8 never contains.
  const Case cases[] = {
      {"file:///home/u/a%20b.png", "/home/u/a b.png", nullptr},
      {"file:/home/u/a.png", "/home/u/a.png", nullptr},
      {"file://localhost/home/u/a.png", "/home/u/a.png", nullptr},
      {"FILE:///x.png", "/x.png", nullptr},
      {"file:///tmp/a.png?v=2", "/tmp/a.png?v=2", nullptr},
      {"/tmp/a.png", "/tmp/a.png", nullptr},
      {"a.png", "a.png", nullptr},
      {"C:picture.png", "C:picture.png", nullptr},
      {"my file:1.png", "my file:1.png", nullptr},
      {"file://server/share/a.png", nullptr, web.c_str()},
      {"file:", nullptr, web.c_str()},
      {"https://example.invalid/a.png", nullptr, web.c_str()},
      {"data:image/png;base64,AAAA", nullptr, web.c_str()},
      {"file:///tmp/a%2", nullptr, ": not a valid file URL"},
      {"file:///tmp/%ff.png", nullptr, ": not a valid file URL"},
  };
  for (const Case& c : cases) {
    auto r = image_url_path(c.url);
    if (c.path) {
      ASSERT_TRUE(r) << c.url;
      EXPECT_EQ(*r, c.path);
    } else {
      ASSERT_FALSE(r) << c.url;
      EXPECT_EQ(r.error().message, std::string(c.url) + c.error);
    }
  }
}

TEST(ImageFile, ContentDecidesUnlessTheNameSaysSvg) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("oskel-img-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto png = test::encode_png(2, 2, std::vector<std::uint8_t>(16, 255));
  const auto svg = test::bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
  // Names and contents are crossed on purpose: PNG bytes named .svg must fail in the SVG parser,
  // while SVG bytes named .png must still be drawn.
  test::write_file(dir / "logo.svg", png);
  test::write_file(dir / "logo.png", svg);
  test::write_file(dir / "a b.png", png);
  auto wrong = load_image_file((dir / "logo.svg").string(), 0);
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().message.starts_with("SVG: ")) << wrong.error().message;
  auto drawn = load_image_file((dir / "logo.png").string(), 0);
  ASSERT_TRUE(drawn) << drawn.error().message;
  EXPECT_EQ((**drawn)[0].width, 8u);
  // The %20 has to be decoded to reach the file "a b.png". Its width stays 2, as the doubling for
  // SVG does not apply to PNG pixels.
  auto by_url = resolve_image_url("file://" + (dir / "a%20b.png").string(), 0);
  ASSERT_TRUE(by_url) << by_url.error().message;
  EXPECT_EQ((**by_url)[0].width, 2u);
  auto missing = load_image_file((dir / "none.png").string(), 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, (dir / "none.png").string() + ": No such file or directory");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace oskel
