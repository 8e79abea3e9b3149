/*
 * Feeds hand-built headers to image_header_size and a written file to image_file_header_size. Most
 * samples encode 300 by 200, with 300 as 0x012C, so swapped bytes or swapped sides would show.
 */
#include "image_header/image_header_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::image_header {
namespace {

TEST(ImageHeaderSize, ReadsEachKindWithoutDecoding) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                  'I',  'H', 'D', 'R', 0,    0,    1,    0x2C, 0, 0, 0, 200};
  // The 0xE0 segment of length 4 has to be skipped to reach the frame header at offset 8.
  const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 17, 8, 0, 200, 1, 0x2C, 3};
  const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0x2C, 1, 200, 0};
  Bytes bmp(26, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = 0x2C;
  bmp[19] = 1;
  bmp[22] = 0x38;  // -200: rows stored top-down
  bmp[23] = bmp[24] = bmp[25] = 0xFF;
  // Twenty bytes hold the PNG width but not the height, so no size may be returned.
  const Bytes cut(png.begin(), png.begin() + 20);
  const Bytes text{'h', 'e', 'l', 'l', 'o'};
  const std::pair<const Bytes*, std::optional<PixelSize>> cases[] = {
      {&png, PixelSize{300, 200}}, {&jpeg, PixelSize{300, 200}}, {&gif, PixelSize{300, 200}},
      {&bmp, PixelSize{300, 200}}, {&cut, std::nullopt},         {&text, std::nullopt}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(image_header_size(*cases[i].first), cases[i].second) << i;
}

TEST(ImageHeaderSize, ReadsAFileByItsFirstBytesAndNothingFromAMissingOne) {
  testkit::TempFolder folder;
  // A large metadata block before the frame header, as cameras write.
  std::string bytes = "\xFF\xD8\xFF\xE1\xEA\x62";
  // The length 0xEA62 includes its own two bytes, leaving 0xEA60 to fill. The frame header then
  // starts at 60,006, still within the first 64 KiB.
  bytes.append(0xEA60, '\0');
  // The explicit count of 10 keeps the zero byte from ending the string early.
  bytes += std::string("\xFF\xC2\0\x11\x08\x03\xE8\x07\xD0\x03", 10);
  const std::filesystem::path path = folder.write("wide.jpg", bytes);
  EXPECT_EQ(image_file_header_size(path), (PixelSize{2000, 1000}));
  EXPECT_EQ(image_file_header_size(folder.path() / "gone.png"), std::nullopt);
}

}  // namespace
}  // namespace kiv::image_header
