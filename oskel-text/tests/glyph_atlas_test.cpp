// The glyph atlas: shelf packing at its edges, zero borders, dirty rows, page
// recycling and growth, and what a page reset forgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "oskel-text/glyph_atlas.h"

namespace oskel {
namespace {

std::vector<uint8_t> solid(uint32_t w, uint32_t h, uint8_t v = 255) {
  return std::vector<uint8_t>(size_t(w) * h, v);
}

std::optional<AtlasPlacement> place(GlyphAtlas& a, uint32_t w, uint32_t h) {
  const auto c = solid(w, h);
  return atlas_allocate(a, w, h, c.data(), 0, 0);
}

uint8_t at(const AtlasPage& p, uint32_t x, uint32_t y) {
  return p.pixels[y * kAtlasSide + x];
}

// Every page is all zero from the start, so an upload of the whole page
// before its first glyph reads what the page holds.
TEST(GlyphAtlas, PagesAreZeroFromTheStart) {
  GlyphAtlas a;
  ASSERT_EQ(a.main.pixels.size(), size_t(kAtlasSide) * kAtlasSide);
  EXPECT_EQ(std::count(a.main.pixels.begin(), a.main.pixels.end(), 0),
            ptrdiff_t(a.main.pixels.size()));
  auto p = place(a, 3, 3);
  ASSERT_TRUE(p);
  EXPECT_EQ(at(a.main, p->x, p->y), 255);
  EXPECT_EQ(at(a.main, kAtlasSide - 1, kAtlasSide - 1), 0);
}

TEST(GlyphAtlas, BlockSizeLimits) {
  GlyphAtlas a;
  auto p = place(a, 2046, 2046);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 1u);
  EXPECT_EQ(p->y, 1u);
  EXPECT_FALSE(place(a, 2047, 1));
  EXPECT_FALSE(place(a, 0, 5));
}

TEST(GlyphAtlas, ShelfOpensOnlyWhenTheBlockPassesColumn2047) {
  for (const auto& [width, new_shelf] :
       std::vector<std::pair<uint32_t, bool>>{{47, false}, {48, true}}) {
    GlyphAtlas a;
    a.main.cursor_x = 2000;
    a.main.shelf_height = 10;
    auto p = place(a, width, 5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->y, new_shelf ? 12u : 1u) << width;
    EXPECT_EQ(p->x, new_shelf ? 1u : 2000u) << width;
  }
}

TEST(GlyphAtlas, NeighboursShareOneBorderAndBordersAreZero) {
  GlyphAtlas a;
  // Old coverage where the borders will go must be cleared.
  std::fill(a.main.pixels.begin(), a.main.pixels.begin() + 20 * kAtlasSide, 77);
  auto first = place(a, 3, 4);
  auto second = place(a, 2, 2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->x, first->x + first->width + 1);
  EXPECT_EQ(at(a.main, 0, 0), 0);                        // (x-1, y-1)
  EXPECT_EQ(at(a.main, first->x + 3, first->y + 4), 0);  // (x+w, y+h)
  EXPECT_EQ(at(a.main, first->x, first->y), 255);
  EXPECT_EQ(at(a.main, second->x + 2, second->y), 0);
  EXPECT_EQ(at(a.main, 30, 2), 77);  // outside every bordered rectangle
  ASSERT_TRUE(a.main.dirty_rows);
  EXPECT_EQ(*a.main.dirty_rows, (std::pair<uint32_t, uint32_t>{0, 6}));
  EXPECT_EQ(a.allocations, 2u);
}

TEST(GlyphAtlas, GrowsToEightPagesThenRecyclesOnlyPagesUnusedForTwoFrames) {
  GlyphAtlas a;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(place(a, 2046, 2046)) << i;
  EXPECT_EQ(a.page_count(), 8u);
  EXPECT_EQ(a.generation, 8u);
  EXPECT_FALSE(place(a, 10, 10));  // every page full and used this frame

  auto next_frame = [&] {
    for (uint32_t p = 0; p < a.page_count(); ++p) {
      AtlasPage& page = a.page(uint16_t(p));
      page.used_last_frame = page.used_this_frame;
      page.used_this_frame = false;
    }
  };
  next_frame();
  a.page(3).used_this_frame = true;
  // Pages used last frame are taken only when nothing older exists: all were.
  auto p = place(a, 10, 10);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->page, 0);
  next_frame();
  next_frame();
  a.page(2).used_this_frame = true;
  p = place(a, 2046, 2046);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->page, 1);  // the oldest stamp among non-empty pages idle for two frames
  EXPECT_EQ(p->x, 1u);
}

TEST(GlyphAtlas, ResetForgetsThePagesPlacementsButNotBlanks) {
  GlyphAtlas a;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(place(a, 2046, 2046));
  const auto c = solid(4, 4);
  auto on_two = atlas_allocate(a, 4, 4, c.data(), 1, 2);
  ASSERT_TRUE(on_two);
  GlyphKey kept{.glyph_id = 1}, gone{.glyph_id = 2}, blank{.glyph_id = 3};
  a.glyph_map[gone] = on_two;
  a.glyph_map[kept] = AtlasPlacement{1, 1, 4, 4, 0, 0, 1};
  a.glyph_map[blank] = std::nullopt;
  a.icon_map[{&a, 16}] = {true, 1, 1, 18, 18, on_two->page};
  const uint64_t generation = a.generation;
  atlas_reset_page(a, on_two->page);
  EXPECT_FALSE(a.glyph_map.contains(gone));
  EXPECT_TRUE(a.glyph_map.contains(kept));
  EXPECT_TRUE(a.glyph_map.contains(blank));
  EXPECT_TRUE(a.icon_map.empty());
  EXPECT_GT(a.generation, generation);
  EXPECT_TRUE(a.page(on_two->page).empty());
  EXPECT_EQ(a.resets, 1u);
}

TEST(GlyphAtlas, UseAccountingSaturates) {
  GlyphAtlas a;
  a.main.used_area = UINT32_MAX - 5;
  a.mark_used(0, 3, 3);
  EXPECT_EQ(a.main.used_area, UINT32_MAX);
  a.mark_used(9, 3, 3);  // a page that no longer exists: nothing
}

}  // namespace
}  // namespace oskel
