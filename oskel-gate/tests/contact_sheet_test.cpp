#include <gtest/gtest.h>

#include "gate_fixture.h"
#include "oskel-gate/contact_sheet.h"

namespace oskel {
namespace {

using namespace oskel::testing;

std::array<std::uint8_t, 3> pixel(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 3;
  return {p[0], p[1], p[2]};
}

GateRecording painted_cards() {
  GateRecording rec = recording(3);
  const std::uint64_t n = resting_node(rec, "root/card", 0, 3, {40, 40, 200, 100});
  for (GatePaint& p : rec.nodes[n].paints) {
    p.image_tag = ImageTag::none;
    p.fill = {1, 0, 0, 1};
    p.text_color = {0, 0, 0, 0.5f};
  }
  return rec;
}

TEST(ContactSheet, SizesFollowTheWindowFramesAndSwatchRows) {
  const GateRecording rec = painted_cards();
  const RgbImage sheet = gate_contact_sheet(rec, 1, "card");
  EXPECT_EQ(sheet.width, 618u);
  EXPECT_EQ(sheet.height, 178u);
  EXPECT_EQ(sheet.pixels.size(), 618u * 178u * 3u);
  const RgbImage plain = gate_contact_sheet(rec, 1, "");
  EXPECT_EQ(plain.height, 154u);
  EXPECT_EQ(gate_contact_sheet(rec, 10, "").width, 0u);
}

TEST(ContactSheet, MarksTheFrameAndOutlinesElements) {
  const RgbImage sheet = gate_contact_sheet(painted_cards(), 1, "card");
  // The marker runs along the top of the second thumbnail only.
  EXPECT_EQ(pixel(sheet, 206 + 100, 0), (std::array<std::uint8_t, 3>{0xff, 0xd2, 0x50}));
  EXPECT_EQ(pixel(sheet, 100, 0), (std::array<std::uint8_t, 3>{0x10, 0x12, 0x16}));
  // An opaque matching element is outlined in full red; its inside is untouched.
  EXPECT_EQ(pixel(sheet, 10, 10), (std::array<std::uint8_t, 3>{255, 70, 70}));
  EXPECT_EQ(pixel(sheet, 30, 20), (std::array<std::uint8_t, 3>{0x10, 0x12, 0x16}));
  // Swatches: the opaque fill is flat red, the half-transparent text colour
  // shows the checkerboard through it.
  EXPECT_EQ(pixel(sheet, 2, 154), (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_NE(pixel(sheet, 2, 166), pixel(sheet, 7, 166));
  EXPECT_EQ(pixel(sheet, 100, 154), (std::array<std::uint8_t, 3>{0x10, 0x12, 0x16}));
}

TEST(ContactSheet, OutlinesFollowOpacitySizeAndTheWindowsEdge) {
  constexpr std::array<std::uint8_t, 3> background{0x10, 0x12, 0x16};
  constexpr std::array<std::uint8_t, 3> half_grey{108, 111, 118};  // grey at alpha ½ over it
  GateRecording rec = recording(1);
  resting_node(rec, "root/card", 0, 1, {40, 40, 200, 100}, 0);
  resting_node(rec, "root/thin", 0, 1, {400, 40, 3, 100});
  resting_node(rec, "root/left", 0, 1, {-40, 200, 120, 40});
  const RgbImage sheet = gate_contact_sheet(rec, 0, "card");
  EXPECT_EQ(pixel(sheet, 10, 10), background);   // a matching element at opacity 0
  EXPECT_EQ(pixel(sheet, 100, 10), background);  // three points wide: under one pixel
  EXPECT_EQ(pixel(sheet, 100, 30), background);
  EXPECT_EQ(pixel(sheet, 0, 51), half_grey);  // cut off on the left: drawn from column 0
  EXPECT_EQ(pixel(sheet, 19, 51), half_grey);

  // Without a filter nothing matches: an opaque element is outlined in grey.
  EXPECT_EQ(pixel(gate_contact_sheet(painted_cards(), 1, ""), 20, 10), half_grey);
}

TEST(ContactSheet, ATransparentSwatchShowsTheBareCheckerboard) {
  GateRecording rec = painted_cards();
  rec.nodes[0].paints[2].fill = {1, 0, 0, 0};
  const RgbImage sheet = gate_contact_sheet(rec, 1, "card");
  const std::uint32_t third = 2 * 206;
  EXPECT_EQ(pixel(sheet, 2, 154), (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(pixel(sheet, third + 2, 154), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(pixel(sheet, third + 7, 154), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(pixel(sheet, third + 7, 159), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(ContactSheet, ThumbnailsComeFromTheRasters) {
  GateRecording rec = recording(1);
  const Instance white = Instance::rounded_rect({0, 0, 1600, 1200}, {}, {1, 1, 1, 1});
  rec.rasters.push_back(
      std::make_shared<FrameRaster>(rasterize_frame(std::span(&white, 1), {}, 800, 600, 2)));
  const RgbImage sheet = gate_contact_sheet(rec, 0, "");
  EXPECT_EQ(pixel(sheet, 50, 50), (std::array<std::uint8_t, 3>{255, 255, 255}));
}

TEST(ContactSheet, AnEmptySheetIsNeverEncoded) {
  const auto written = write_rgb_png("/nonexistent-folder/sheet.png", RgbImage{});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, kiv::ErrorKind::invalid_input);
}

}  // namespace
}  // namespace oskel
