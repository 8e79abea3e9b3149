// Colour glyphs through pixel buffers: the paint copies each cached emoji
// image into a buffer of its own once, places it in the window's image atlas
// like any picture, and lets the buffer go when the glyph cache does.

#include "oskel-runtime/color_glyph_pixels.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

constexpr const char* kWithEmoji = "ok \u2764\uFE0F";

void show(CommitFixture& f, const char* text) {
  f.commit([text](Cx&) { return Element().key("root").fill().child(text_element(text).key("t")); });
  build_paint(f.window);
}

size_t image_records(const PaintList& list) {
  size_t n = 0;
  for (const Instance& i : list.instances) n += i.kind() == InstanceKind::image ? 1 : 0;
  return n;
}

// Repainting the emoji draws it from the same buffer at the same version:
// the atlas keeps its copy (keyed by the buffer) and nothing is copied in
// again; the atlas holds the rasteriser's pixels unchanged.
TEST(ColorGlyphPixels, AGlyphDrawnAcrossFramesIsPlacedOnceThroughItsBuffer) {
  CommitFixture f;
  show(f, kWithEmoji);
  PaintFrame& paint = f.window.paint;
  ASSERT_EQ(image_records(paint.list), 1u);
  ASSERT_EQ(paint.color_glyph_pixels.buffers.size(), 1u);
  const auto& [address, buffer] = *paint.color_glyph_pixels.buffers.begin();
  const std::shared_ptr<const GlyphImage> image = buffer.image.lock();
  ASSERT_TRUE(image);
  EXPECT_EQ(image.get(), address);
  const auto [id, version] = pixels_identity(buffer.pixels);
  EXPECT_EQ(version, 1u);
  ASSERT_EQ(paint.images.entries.size(), 1u);
  const auto& [key, entry] = *paint.images.entries.begin();
  EXPECT_EQ(key, (AtlasKey{id, 0}));
  EXPECT_EQ(entry.version, 1u);
  const ImagePage& page = paint.images.pages.at(entry.page);
  for (uint32_t row = 0; row < image->height; ++row) {
    const auto* from = image->rgba.data() + size_t{row} * image->width * 4;
    const auto* at = page.pixels.data() + (size_t{entry.y + row} * page.width + entry.x) * 4;
    ASSERT_TRUE(std::equal(from, from + image->width * 4, at)) << "row " << row;
  }

  // The host uploaded the page; the next frames draw the emoji again.
  paint.images.pages[entry.page].dirty = false;
  for (const char* text : {"ok \u2764\uFE0F!", kWithEmoji}) {
    show(f, text);
    EXPECT_EQ(image_records(paint.list), 1u);
    ASSERT_EQ(paint.color_glyph_pixels.buffers.size(), 1u);
    EXPECT_EQ(pixels_identity(paint.color_glyph_pixels.buffers.begin()->second.pixels),
              std::pair(id, std::uint64_t{1}));
    ASSERT_EQ(paint.images.entries.size(), 1u);
    EXPECT_EQ(paint.images.entries.begin()->first, (AtlasKey{id, 0}));
    EXPECT_FALSE(paint.images.pages[entry.page].dirty);
  }
}

// The colour-glyph cache lets an unused emoji go once it holds too many
// bytes; its buffer goes with it, and an emoji drawn later gets a new one.
TEST(ColorGlyphPixels, ATrimmedGlyphsBufferGoes) {
  CommitFixture f;
  show(f, kWithEmoji);
  PaintFrame& paint = f.window.paint;
  ASSERT_EQ(paint.color_glyph_pixels.buffers.size(), 1u);
  const std::uint64_t first = paint.color_glyph_pixels.buffers.begin()->second.pixels.id;
  show(f, "ok");  // the emoji is not drawn: unused from here on
  EXPECT_EQ(paint.color_glyph_pixels.buffers.size(), 1u);
  f.window.text->color_glyphs.bytes = std::uint64_t{64} << 20;
  show(f, "ok!");
  EXPECT_TRUE(f.window.text->color_glyphs.images.empty());
  EXPECT_TRUE(paint.color_glyph_pixels.buffers.empty());

  show(f, kWithEmoji);
  EXPECT_EQ(image_records(paint.list), 1u);
  ASSERT_EQ(paint.color_glyph_pixels.buffers.size(), 1u);
  EXPECT_NE(paint.color_glyph_pixels.buffers.begin()->second.pixels.id, first);
}

}  // namespace
}  // namespace oskel
