/*
 * Follows image pixels from their owner through the atlas to the screen. Picking a level places it
 * in an atlas page, uploading copies the changed rows to the GPU, and an image record then samples
 * the page at the place that was picked. That order holds for new pixels too: they reach the
 * screen only after another pick and another upload. The atlas and pixel tests run on the CPU
 * alone, while the record tests draw a frame and read it back.
 */
#include "oskel-render/image_atlas.h"
#include "oskel-render/pixels.h"
#include "render_fixture.h"

namespace oskel {
namespace {

// Builds tightly packed RGBA rows with no padding, so the length is always a multiple of four and
// the loop never writes past the end.
std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g,
                                std::uint8_t b, std::uint8_t a) {
  std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    out[i] = r;
    out[i + 1] = g;
    out[i + 2] = b;
    out[i + 3] = a;
  }
  return out;
}

// Shows the packing rules through coordinates. Two 600-pixel squares do not fit on one page in
// either direction, so the second opens page 1.
TEST(ImageAtlas, ShelvesPagesAndOversizedImages) {
  ImageAtlas atlas;
  const auto big = solid(600, 600, 1, 1, 1, 1);
  EXPECT_EQ(atlas_place(atlas, 1, 0, 1, big, 600, 600).page, 0u);
  const AtlasEntry second = atlas_place(atlas, 2, 0, 1, big, 600, 600);
  EXPECT_EQ(second.page, 1u);
  EXPECT_EQ(second.x, 0u);
  const auto small = solid(100, 100, 1, 1, 1, 1);
  const AtlasEntry third = atlas_place(atlas, 3, 0, 1, small, 100, 100);
  // Earlier pages are tried before the newest one. The small image opens a new shelf at y 600,
  // although the 600-high shelf still has room beside the first image.
  EXPECT_EQ(third.page, 0u);
  EXPECT_EQ(third.y, 600u);

  ImageAtlas shelves;
  const auto r = solid(400, 300, 1, 1, 1, 1);
  EXPECT_EQ(atlas_place(shelves, 1, 0, 1, r, 400, 300).x, 0u);
  EXPECT_EQ(atlas_place(shelves, 2, 0, 1, r, 400, 300).x, 400u);
  const AtlasEntry wrapped = atlas_place(shelves, 3, 0, 1, r, 400, 300);
  // A third image would end at x 1200, past the page edge, so it starts a new shelf below the
  // 300-high one.
  EXPECT_EQ(wrapped.x, 0u);
  EXPECT_EQ(wrapped.y, 300u);

  ImageAtlas oversized;
  const auto wide = solid(2000, 500, 1, 1, 1, 1);
  const AtlasEntry own = atlas_place(oversized, 9, 0, 1, wide, 2000, 500);
  EXPECT_EQ(oversized.pages[own.page].width, 2000u);
  // This trim also clears the mark of having been drawn, which is why the next one releases the
  // page.
  atlas_trim(oversized);  // drawn this frame: kept
  EXPECT_FALSE(oversized.pages[own.page].pixels.empty());
  atlas_trim(oversized);  // not drawn: released
  // Either outcome is accepted, the page removed or just its pixels freed. The empty test must
  // come first, or the index could be out of range.
  EXPECT_TRUE(oversized.pages.empty() || oversized.pages[own.page].pixels.empty());
}

// Two trims would release an oversized page, but page 0 is exempt and its entry survives both.
TEST(ImageAtlas, PageZeroKeepsItsEntriesWhenNothingIsDrawn) {
  ImageAtlas atlas;
  const auto img = solid(10, 10, 1, 1, 1, 1);
  atlas_place(atlas, 1, 0, 1, img, 10, 10);
  atlas_trim(atlas);
  atlas_trim(atlas);
  EXPECT_EQ(atlas.entries.size(), 1u);
  // Another size of the same level is placed anew.
  const auto other = solid(20, 20, 1, 1, 1, 1);
  const AtlasEntry moved = atlas_place(atlas, 1, 0, 2, other, 20, 20);
  EXPECT_EQ(moved.width, 20u);
  // The new placement replaces the old entry for that image and level instead of adding a second
  // one.
  EXPECT_EQ(atlas.entries.size(), 1u);
}

// Covers the version count, the wake-up flag and the choice of a level. A listener is woken once
// and then left alone until it clears its changed flag, so several updates in a row cost one wake.
TEST(Pixels, VersionsLevelsAndListeners) {
  Pixels p = pixels_new();
  int wakes = 0;
  auto listener = std::make_shared<PixelsListener>();
  listener->wake = [&] { ++wakes; };
  auto registration = pixels_listen(p, listener);
  pixels_set_rgba(p, 2, 2, std::vector<std::uint8_t>(16));
  EXPECT_EQ(pixels_identity(p).second, 1u);
  pixels_set_rgba(p, 2, 2, std::vector<std::uint8_t>(16));
  EXPECT_EQ(wakes, 1);  // not woken again until the flag is cleared
  listener->changed = false;
  pixels_set_rgba(p, 2, 2, std::vector<std::uint8_t>(16));
  EXPECT_EQ(wakes, 2);
  // 2 x 2 pixels need 16 bytes, so 15 must end the process. The call runs in a child process and
  // leaves p as it was here.
  EXPECT_DEATH(pixels_set_rgba(p, 2, 2, std::vector<std::uint8_t>(15)),
               "rgba must hold width \\* height pixels");

  auto levels = std::make_shared<std::vector<PixelLevel>>();
  for (std::uint32_t side : {1024u, 512u, 256u, 128u}) {
    levels->push_back({std::vector<std::uint8_t>(std::size_t{side} * side * 4), side, side});
  }
  pixels_set_levels(p, levels);
  ImageAtlas atlas;
  // The smallest level that covers both sides is wanted. 300 takes 512, and 600 x 200 needs 1024
  // because its longer side exceeds 512. 5000 is larger than every level and gets the largest.
  const struct {
    float w, h;
    std::uint32_t side;
  } cases[] = {{300, 300, 512}, {100, 100, 128}, {600, 200, 1024}, {5000, 5000, 1024}};
  for (const auto& c : cases) {
    const auto choice = pixels_pick_level(atlas, p, c.w, c.h);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->width, c.side) << c.w;
    EXPECT_TRUE(choice->decoded);
  }
  Pixels empty = pixels_new();
  EXPECT_FALSE(pixels_pick_level(atlas, empty, 10, 10));
  Pixels too_wide = pixels_new();
  // One row is little data, but a width of 8193 alone is enough for the image to be refused.
  pixels_set_rgba(too_wide, 8193, 1, std::vector<std::uint8_t>(8193 * 4));
  EXPECT_FALSE(pixels_pick_level(atlas, too_wide, 10, 10));
}

TEST(ImageRecords, AtlasUploadsReachTheShaderWithTheTexelRule) {
  test::Frame frame;
  ImageAtlas atlas;
  Pixels p = pixels_new();
  // Straight alpha: half-transparent white, sRGB 255 decodes to 1.
  pixels_set_rgba(p, 4, 4, solid(4, 4, 255, 255, 255, 128));
  // Picking also places the pixels in the atlas, so it must come before the upload.
  const auto choice = *pixels_pick_level(atlas, p, 8, 8);
  frame.renderer->upload_images(atlas);
  // The 4 x 4 texels are stretched over a square from 2 to 10, which puts the sampled pixel (6, 6)
  // in its middle and (0, 0) outside.
  const Instance img =
      Instance::image({2, 2, 8, 8}, {}, 1, static_cast<std::uint32_t>(choice.page),
                      {static_cast<float>(choice.x), static_cast<float>(choice.y), 4, 4}, false);
  const auto image = frame.draw(std::span(&img, 1), 12, 12);
  EXPECT_EQ(image.at(6, 6).a, 128);
  EXPECT_EQ(image.at(6, 6).r, 128);  // multiplied by its alpha
  EXPECT_EQ(image.at(0, 0).a, 0);

  // A new version of the pixels uploads only that image's rows again.
  pixels_set_rgba(p, 4, 4, solid(4, 4, 0, 255, 0, 255));
  // Without a new pick the atlas would still hold the white version. The record is not rebuilt, so
  // the green pixels must land in the same place.
  pixels_pick_level(atlas, p, 8, 8);
  frame.renderer->upload_images(atlas);
  const auto green = frame.draw(std::span(&img, 1), 12, 12);
  EXPECT_EQ(green.at(6, 6).g, 255);
  EXPECT_EQ(green.at(6, 6).r, 0);
}

// A window whose target has no sRGB encoding writes encoded colours; its
// images must be encoded too, or they come out darker than their pixels.
TEST(ImageRecords, AWindowThatBlendsInSrgbGetsItsImagesEncoded) {
  test::Frame frame;  // Rgba8Unorm: nothing encodes on write
  ImageAtlas atlas;
  Pixels p = pixels_new();
  pixels_set_rgba(p, 4, 4, solid(4, 4, 128, 128, 128, 255));
  const auto choice = *pixels_pick_level(atlas, p, 8, 8);
  frame.renderer->upload_images(atlas);
  const Instance img =
      Instance::image({2, 2, 8, 8}, {}, 1, static_cast<std::uint32_t>(choice.page),
                      {static_cast<float>(choice.x), static_cast<float>(choice.y), 4, 4}, false);
  // 128 / 255 is about 0.502, which decodes to 0.216 in linear light, and 0.216 x 255 is 55.
  EXPECT_NEAR(frame.draw(std::span(&img, 1), 12, 12).at(6, 6).r, 55, 1);  // linear light
  // Clears the counts of the first draw, so that what follows measures only the switch.
  frame.renderer->reset_upload_stats();
  frame.renderer->set_srgb_blend(true);
  // The atlas is not uploaded again, so the same texels must now come out as the 128 they were
  // given as.
  EXPECT_NEAR(frame.draw(std::span(&img, 1), 12, 12).at(6, 6).r, 128, 1);
  EXPECT_EQ(frame.renderer->upload_stats().globals_writes, 1u) << "the flags alone";
}

// Rows staged for a frame that was never submitted never reached the
// texture: the next upload sends every page whole again.
TEST(ImageRecords, PagesWhoseUploadWasLostAreUploadedWhole) {
  test::Frame frame;
  ImageAtlas atlas;
  Pixels p = pixels_new();
  pixels_set_rgba(p, 4, 4, solid(4, 4, 0, 0, 255, 255));
  const auto choice = *pixels_pick_level(atlas, p, 8, 8);
  const Instance img =
      Instance::image({2, 2, 8, 8}, {}, 1, static_cast<std::uint32_t>(choice.page),
                      {static_cast<float>(choice.x), static_cast<float>(choice.y), 4, 4}, false);
  frame.renderer->upload_images(atlas);
  frame.renderer->render_layers(frame.atlas.uploads(), std::span(&img, 1), 12, 12);
  {
    // This encoder goes out of scope without being finished or submitted, and the rows staged for
    // it are lost with it.
    auto dropped = frame.gpu.device->create_command_encoder("dropped");
    auto target =
        frame.gpu.device->create_texture({"dropped", 12, 12, 1, kiv::gpu::TextureFormat::Rgba8Unorm,
                                          kiv::gpu::TextureUsage::RenderAttachment});
    frame.renderer->render_frame(*dropped, target->create_view(), {0, 0, 0, 0});
  }
  // The pixels have not changed since the first upload, so sending only changed rows would send
  // nothing and blue would never appear.
  frame.renderer->upload_images(atlas);
  EXPECT_EQ(frame.draw(std::span(&img, 1), 12, 12).at(6, 6).b, 255);
}

}  // namespace
}  // namespace oskel
