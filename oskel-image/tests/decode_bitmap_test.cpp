// BMP files and ICO icons built byte by byte: every bit depth, both row
// orders, channel masks, the icon mask, and damaged files that must fail
// with an error and never read outside the data.

#include <gtest/gtest.h>

#include <cstring>

#include "image_fixtures.h"
#include "oskel-image/decode.h"

namespace oskel {
namespace {

// Low byte first, as BMP and ICO store numbers; bits above the low 16 are dropped. 0x1234 becomes
// 34 12.
void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x)), v.push_back(std::uint8_t(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int s = 0; s < 32; s += 8) v.push_back(std::uint8_t(x >> s));
}

// A bitmap as stored: rows in file order, each padded to four bytes here.
struct Dib {
  // The sign of the height carries the row order: positive means the bottom row is stored first,
  // negative the top row.
  std::int32_t width = 0, height = 0;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t header = 40;
  // In the order red, green, blue and, for the larger header, alpha.
  std::vector<std::uint32_t> masks{};
  std::vector<std::uint8_t> palette{};  // B, G, R, 0 per colour
  // Zero stands for the full palette of the bit depth, such as two colours at 1 bit.
  std::uint32_t colours_used = 0;
  std::vector<std::vector<std::uint8_t>> rows{};
};

// Header, masks (after a 40-byte header), palette; the pixel rows apart.
std::vector<std::uint8_t> dib_head(const Dib& d) {
  // The fields are written strictly in file order, because their positions alone give them
  // meaning.
  std::vector<std::uint8_t> v;
  put32(v, d.header);
  put32(v, std::uint32_t(d.width));
  put32(v, std::uint32_t(d.height));
  // The plane count, which the format fixes at 1.
  put16(v, 1);
  put16(v, d.bits);
  put32(v, d.compression);
  // Image size and the two resolutions, all left at zero.
  for (int i = 0; i < 3; ++i) put32(v, 0);
  put32(v, d.colours_used);
  put32(v, 0);
  // After a 40-byte header the masks are extra data, so the head grows to 52 bytes with three of
  // them. In a larger header they are part of it, and zeros fill the rest: 40 + 16 bytes are
  // padded to 108. The header size must cover the masks, or resize would cut them off.
  if (d.header == 40) {
    for (std::uint32_t m : d.masks) put32(v, m);
  } else {
    for (std::uint32_t m : d.masks) put32(v, m);
    v.resize(d.header, 0);
  }
  v.insert(v.end(), d.palette.begin(), d.palette.end());
  return v;
}

std::vector<std::uint8_t> dib_rows(const Dib& d) {
  std::vector<std::uint8_t> v;
  // Each row is copied, so padding it leaves the Dib unchanged.
  for (auto row : d.rows) {
    // Rounds up to a multiple of four: 9 bytes become 12, 6 become 8, and 4 stay 4.
    row.resize((row.size() + 3) / 4 * 4, 0);
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

std::vector<std::uint8_t> bmp_file(const Dib& d) {
  const auto head = dib_head(d);
  std::vector<std::uint8_t> v = {'B', 'M'};
  const auto rows = dib_rows(d);
  // The file header takes 14 bytes, and its last field is the offset of the pixels. With a plain
  // 40-byte header and no palette that is 54.
  put32(v, std::uint32_t(14 + head.size() + rows.size()));
  put32(v, 0);
  put32(v, std::uint32_t(14 + head.size()));
  v.insert(v.end(), head.begin(), head.end());
  v.insert(v.end(), rows.begin(), rows.end());
  return v;
}

using Rgba = std::vector<std::uint8_t>;

struct BitmapCase {
  const char* name;
  Dib dib;
  std::uint32_t width, height;
  Rgba pixels;  // top row first
};

// Wide pixels are stored low byte first: the row 00 F8 is 0xF800, full red under the 5-6-5 masks,
// and 1F 7C is 0x7C1F, full red and blue in 5-5-5. A full 5-bit or 6-bit channel must widen to
// 255. The V4 case puts red in the lowest byte, so its bytes come out in stored order, which a
// reader that ignored the masks would swap.
std::vector<BitmapCase> bitmap_cases() {
  // Index 0 is grey, 1 red and 2 blue, stored blue first. The 8-bit row 2, 1, 0 therefore decodes
  // to blue, red, grey.
  const std::vector<std::uint8_t> grey_red_blue = {128, 128, 128, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  // Small indices are packed from the high bits down. The 4-bit row 0x12 0x00 gives indices 1, 2,
  // 0 and one unused nibble; the 1-bit row of nine pixels takes its last one from the top bit of
  // the second byte.
  return {
      // 3 × 2, bottom-up: the stored first row is the lower one; rows pad
      // from 9 to 12 bytes.
      {"24-bit bottom-up",
       {.width = 3,
        .height = 2,
        .rows = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
       3,
       2,
       {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}},
      {"24-bit top-down",
       {.width = 1, .height = -2, .rows = {{10, 20, 30}, {40, 50, 60}}},
       1,
       2,
       {30, 20, 10, 255, 60, 50, 40, 255}},
      {"8-bit palette of three",
       {.width = 3,
        .height = 1,
        .bits = 8,
        .palette = grey_red_blue,
        .colours_used = 3,
        .rows = {{2, 1, 0}}},
       3,
       1,
       {0, 0, 255, 255, 255, 0, 0, 255, 128, 128, 128, 255}},
      {"4-bit, odd width",
       {.width = 3,
        .height = 1,
        .bits = 4,
        .palette = grey_red_blue,
        .colours_used = 3,
        .rows = {{0x12, 0x00}}},
       3,
       1,
       {255, 0, 0, 255, 0, 0, 255, 255, 128, 128, 128, 255}},
      {"1-bit across a byte",
       {.width = 9,
        .height = 1,
        .bits = 1,
        .palette = {0, 0, 0, 0, 255, 255, 255, 0},
        .rows = {{0b10000001, 0b10000000}}},
       9,
       1,
       {255, 255, 255, 255, 0, 0,   0, 255, 0, 0,   0,   255, 0,   0,   0,   255, 0,   0,
        0,   255, 0,   0,   0, 255, 0, 0,   0, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      // The fourth byte of a plain 32-bit pixel is not alpha.
      {"32-bit plain",
       {.width = 1, .height = 1, .bits = 32, .rows = {{1, 2, 3, 0}}},
       1,
       1,
       {3, 2, 1, 255}},
      {"32-bit masks with alpha in a V4 header",
       {.width = 2,
        .height = 1,
        .bits = 32,
        .compression = 3,
        .header = 108,
        .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
        .rows = {{10, 20, 30, 128, 40, 50, 60, 0}}},
       2,
       1,
       {10, 20, 30, 128, 40, 50, 60, 0}},
      {"16-bit 5-6-5 masks",
       {.width = 2,
        .height = 1,
        .bits = 16,
        .compression = 3,
        .masks = {0xF800, 0x07E0, 0x001F},
        .rows = {{0x00, 0xF8, 0xE0, 0x07}}},
       2,
       1,
       {255, 0, 0, 255, 0, 255, 0, 255}},
      {"16-bit plain 5-5-5",
       {.width = 1, .height = 1, .bits = 16, .rows = {{0x1F, 0x7C}}},
       1,
       1,
       {255, 0, 255, 255}},
  };
}

TEST(DecodeBitmap, EveryDepthAndRowOrderReadsItsPixels) {
  for (const BitmapCase& c : bitmap_cases()) {
    auto image = decode_raster(bmp_file(c.dib));
    // A failed decode ends the test here, since the checks below need an image; those let the
    // remaining cases run.
    ASSERT_TRUE(image) << c.name << ": " << image.error().message;
    EXPECT_EQ(image->width, c.width) << c.name;
    EXPECT_EQ(image->height, c.height) << c.name;
    EXPECT_EQ(image->bytes, c.pixels) << c.name;
  }
}

TEST(DecodeBitmap, DamagedFilesFailWithTheirReason) {
  // The valid starting point that several cases below copy and then spoil in one respect.
  const Dib ok{.width = 2, .height = 2, .rows = {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}};
  auto cut = bmp_file(ok);
  // The rows are 6 bytes padded to 8, so the byte removed is padding. Even so the file must count
  // as truncated.
  cut.resize(cut.size() - 1);
  // The palette holds a single colour while the pixel asks for index 5.
  Dib bad_index{.width = 1,
                .height = 1,
                .bits = 8,
                .palette = {0, 0, 0, 0},
                .colours_used = 1,
                .rows = {{5}}};
  Dib wide = ok;
  // The rows stay short, so the expected message also shows that the size limit is tested before
  // the data length.
  wide.width = 9000;
  Dib rle = ok;
  // Compression 1 is the 8-bit run-length form.
  rle.compression = 1;
  // The first mask, 0xF00F, has set bits at both ends and a gap between them, so no single shift
  // and width describes it.
  Dib holes{.width = 1,
            .height = 1,
            .bits = 16,
            .compression = 3,
            .masks = {0xF00F, 0x0F0, 0},
            .rows = {{0, 0}}};
  Dib lowest = ok;
  // This value has no positive counterpart in 32 bits, so simply negating it to get the row count
  // would overflow.
  lowest.height = std::numeric_limits<std::int32_t>::min();
  Dib empty = ok;
  empty.width = 0;
  Dib deep = ok;
  deep.bits = 8;
  // Eight bits can address 256 colours, so 300 is too many. No palette bytes are stored, so the
  // count itself has to be refused before the data runs out.
  deep.colours_used = 300;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // A fragment that the error message must contain, so the rest of the wording may change
    // freely.
    const char* says;
  } cases[] = {
      {"one byte short", cut, "truncated"},
      {"index past the palette", bmp_file(bad_index), "past the palette"},
      {"too wide", bmp_file(wide), "too large"},
      {"run-length", bmp_file(rle), "not supported"},
      {"split mask", bmp_file(holes), "not contiguous"},
      {"most negative height", bmp_file(lowest), "too large"},
      {"no width", bmp_file(empty), "empty"},
      {"palette over the depth", bmp_file(deep), "larger than the bit depth"},
      {"header only", {'B', 'M', 0, 0}, "truncated"},
  };
  for (const auto& c : cases) {
    auto image = decode_raster(c.bytes);
    ASSERT_FALSE(image) << c.name;
    EXPECT_NE(image.error().message.find(c.says), std::string::npos)
        << c.name << ": " << image.error().message;
  }
}

// An icon file of the given entries, each (directory width, height, bits,
// payload); the payloads follow the directory in order.
std::vector<std::uint8_t> ico_file(
    const std::vector<std::tuple<int, int, int, std::vector<std::uint8_t>>>& entries) {
  std::vector<std::uint8_t> v;
  // Reserved zero, type 1 for icons, then the number of entries.
  put16(v, 0), put16(v, 1), put16(v, std::uint32_t(entries.size()));
  // Payloads start after the 6-byte header and 16 bytes per entry, so at 38 with two entries.
  std::uint32_t at = std::uint32_t(6 + 16 * entries.size());
  for (const auto& [w, h, bits, payload] : entries) {
    // The cast turns a side of 256 into 0, the directory's way of writing 256. The two zeros are
    // the colour count and a reserved byte.
    v.push_back(std::uint8_t(w)), v.push_back(std::uint8_t(h)), v.push_back(0), v.push_back(0);
    put16(v, 1), put16(v, std::uint32_t(bits));
    put32(v, std::uint32_t(payload.size())), put32(v, at);
    // Offsets assume payloads lie back to back, so the loop below must append them in this same
    // order.
    at += std::uint32_t(payload.size());
  }
  for (const auto& entry : entries) {
    const auto& payload = std::get<3>(entry);
    v.insert(v.end(), payload.begin(), payload.end());
  }
  return v;
}

// An icon bitmap: rows, then the mask rows (1 = transparent).
std::vector<std::uint8_t> icon_dib(Dib d, const std::vector<std::vector<std::uint8_t>>& mask) {
  // An icon's bitmap header counts the colour rows and the mask rows together, so its height is
  // twice the picture's. The Dib is taken by value, which leaves the caller's copy as it was.
  d.height *= 2;
  auto v = dib_head(d);
  const auto rows = dib_rows(d);
  v.insert(v.end(), rows.begin(), rows.end());
  for (auto row : mask) {
    row.resize((row.size() + 3) / 4 * 4, 0);
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

TEST(DecodeIcon, TheLargestEntryIsReadWithItsTransparency) {
  // 2 × 1 at 24 bits, its right pixel masked out; a 3 × 3 PNG beside it.
  const auto small = icon_dib({.width = 2, .height = 1, .rows = {{1, 2, 3, 4, 5, 6}}}, {{0x40}});
  const Rgba png_pixels(3 * 3 * 4, 200);
  const auto large = test::encode_png(3, 3, png_pixels);
  // The larger picture comes second, so taking the first entry would fail. It is also a PNG, which
  // shows that both payload kinds are read.
  auto picked = decode_raster(ico_file({{2, 1, 24, small}, {3, 3, 32, large}}));
  ASSERT_TRUE(picked) << picked.error().message;
  EXPECT_EQ(picked->width, 3u);
  EXPECT_EQ(picked->bytes, png_pixels);

  auto masked = decode_raster(ico_file({{2, 1, 24, small}}));
  ASSERT_TRUE(masked) << masked.error().message;
  // Mask bits run from the top down, so 0x40 hides the second pixel. Its colour is kept and its
  // alpha alone becomes 0.
  EXPECT_EQ(masked->bytes, (Rgba{3, 2, 1, 255, 6, 5, 4, 0}));

  // 32-bit entries carry alpha; all-zero alpha falls back to the mask.
  const auto alpha = icon_dib(
      {.width = 2, .height = 1, .bits = 32, .rows = {{1, 2, 3, 77, 4, 5, 6, 255}}}, {{0xC0}});
  // The mask 0xC0 hides both pixels, yet the stored alphas 77 and 255 are expected: one nonzero
  // alpha is enough to set the mask aside.
  EXPECT_EQ(decode_raster(ico_file({{2, 1, 32, alpha}}))->bytes, (Rgba{3, 2, 1, 77, 6, 5, 4, 255}));
  const auto no_alpha =
      icon_dib({.width = 2, .height = 1, .bits = 32, .rows = {{1, 2, 3, 0, 4, 5, 6, 0}}}, {{0x80}});
  // With both alphas zero the mask 0x80 takes over, hiding the left pixel and making the right one
  // opaque.
  EXPECT_EQ(decode_raster(ico_file({{2, 1, 32, no_alpha}}))->bytes,
            (Rgba{3, 2, 1, 0, 6, 5, 4, 255}));
  // Equal sizes: the deeper colour wins; 0 in the directory is 256.
  auto deeper = decode_raster(ico_file({{2, 1, 24, small}, {2, 1, 32, alpha}}));
  ASSERT_TRUE(deeper);
  // Alpha 77 exists in the 32-bit entry alone; the 24-bit one would give 255 here.
  EXPECT_EQ(deeper->bytes[3], 77);
}

TEST(DecodeIcon, DamagedIconsFailWithTheirReason) {
  const auto small = icon_dib({.width = 2, .height = 1, .rows = {{1, 2, 3, 4, 5, 6}}}, {{0x40}});
  auto past_end = ico_file({{2, 1, 24, small}});
  // The directory still states the full payload size, which now ends one byte beyond the file.
  past_end.resize(past_end.size() - 1);
  const auto no_mask =
      ico_file({{2, 1, 24, icon_dib({.width = 2, .height = 1, .rows = {{1, 2, 3, 4, 5, 6}}}, {})}});
  auto short_directory = ico_file({{2, 1, 24, small}});
  // One entry needs 6 + 16 = 22 bytes, so 20 cuts into the directory itself.
  short_directory.resize(20);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"payload past the end", past_end, "past the end"},
      {"mask missing", no_mask, "mask is truncated"},
      {"directory cut", short_directory, "directory is truncated"},
  };
  for (const auto& c : cases) {
    auto image = decode_raster(c.bytes);
    ASSERT_FALSE(image) << c.name;
    EXPECT_NE(image.error().message.find(c.says), std::string::npos)
        << c.name << ": " << image.error().message;
  }
}

// Every cut and a sweep of byte changes over each fixture either decodes or
// fails; the sanitizers see any read outside the data.
TEST(DecodeBitmap, DamageAnywhereNeverReadsOutsideTheData) {
  std::vector<std::vector<std::uint8_t>> fixtures;
  for (const BitmapCase& c : bitmap_cases()) fixtures.push_back(bmp_file(c.dib));
  fixtures.push_back(ico_file(
      {{2, 1, 24, icon_dib({.width = 2, .height = 1, .rows = {{1, 2, 3, 4, 5, 6}}}, {{0x40}})}}));
  for (const auto& fixture : fixtures) {
    // Tries each shorter prefix, from no bytes at all to one byte missing. Success or failure does
    // not matter here, so the result is dropped.
    for (std::size_t n = 0; n < fixture.size(); ++n) {
      // Each piece on a heap block of its own size, so a read past it is caught.
      const std::vector<std::uint8_t> cut(fixture.begin(), fixture.begin() + std::ptrdiff_t(n));
      (void)decode_raster(cut);
    }
    for (std::size_t i = 0; i < fixture.size(); ++i) {
      // Zero, the largest signed byte and all bits set push sizes, offsets and counts to their
      // extremes, one byte at a time.
      for (std::uint8_t value : {std::uint8_t(0), std::uint8_t(0x7F), std::uint8_t(0xFF)}) {
        auto changed = fixture;
        changed[i] = value;
        auto image = decode_raster(changed);
        // A changed file may still decode, for instance when the byte was a colour. Its buffer
        // must then match the size it reports.
        if (image) {
          EXPECT_EQ(image->bytes.size(), std::size_t(image->width) * image->height * 4);
        }
      }
    }
  }
}

}  // namespace
}  // namespace oskel
