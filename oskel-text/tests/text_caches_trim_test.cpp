// The per-frame upkeep: pages to keep, retained pages, the prepared-run trim
// by age and size, and the colour-glyph trim by use.
#include <gtest/gtest.h>

#include <set>

#include "oskel-text/text_caches_trim.h"
#include "oskel-text/text_system.h"

namespace oskel {
namespace {

// Each test builds a state by hand in a fresh text system, runs text_caches_trim once or twice and
// checks what is left. The atlas tests fill whole pages through fill_pages and then vary the drawn
// area, the retained mask or the full flags. The run and colour-glyph tests write entries straight
// into the caches, so they must also keep the byte totals that the trim compares with its limits.
class TrimTest : public testing::Test {
 protected:
  void SetUp() override { ts = text_system_new({}, "Inter", "Inter"); }

  void fill_pages(uint32_t count) {
    std::vector<uint8_t> block(2046u * 2046u, 9);
    for (uint32_t i = 0; i < count; ++i)
      ASSERT_TRUE(atlas_allocate(ts->glyph_atlas, 2046, 2046, block.data(), 0, 0));
    for (uint32_t p = 0; p < ts->glyph_atlas.page_count(); ++p) {
      AtlasPage& page = ts->glyph_atlas.page(uint16_t(p));
      // Clearing these two leaves the pages neither full nor counted as drawn, so each test sets
      // only the state it is about.
      page.full = false;
      page.used_area = 0;
    }
  }

  std::unique_ptr<TextSystem> ts;
};

TEST_F(TrimTest, KeepsTwoPagesWhenNothingIsUsed) {
  fill_pages(4);
  text_caches_trim(*ts, 0);
  EXPECT_EQ(ts->glyph_atlas.page_count(), 2u);
  EXPECT_EQ(ts->glyph_atlas.resets, 2u);
}

TEST_F(TrimTest, KeepGrowsWithTheAreaDrawnUpToEightPages) {
  // The cases fit 2 + area / 2'097'152, capped at 8: one unit below the step still gives 2, and
  // 12'582'912 gives 2 + 6 = 8.
  const std::vector<std::pair<uint32_t, uint32_t>> cases{
      {0, 2}, {2'097'151, 2}, {2'097'152, 3}, {12'582'912, 8}, {UINT32_MAX, 8}};
  for (const auto& [area, keep] : cases) {
    // A new system for each case, because the trim before it has already removed pages.
    SetUp();
    fill_pages(8);
    ts->glyph_atlas.main.used_area = area;
    text_caches_trim(*ts, 0);
    EXPECT_EQ(ts->glyph_atlas.page_count(), keep) << area;
  }
}

TEST_F(TrimTest, RetainedPagesSurviveAndStartTheFrameUsed) {
  fill_pages(4);
  // The second argument is a bit mask by page number: bit 3 retains page 3.
  text_caches_trim(*ts, 1u << 3);
  // Page 2 is reset but cannot be removed past the retained page 3.
  EXPECT_EQ(ts->glyph_atlas.page_count(), 4u);
  EXPECT_TRUE(ts->glyph_atlas.page(2).empty());
  EXPECT_FALSE(ts->glyph_atlas.page(3).empty());
  EXPECT_TRUE(ts->glyph_atlas.page(3).used_this_frame);
  EXPECT_FALSE(ts->glyph_atlas.page(1).used_this_frame);
}

TEST_F(TrimTest, OldestFullPageWithinKeepIsRecycled) {
  fill_pages(2);
  ts->glyph_atlas.page(0).full = true;
  ts->glyph_atlas.page(1).full = true;
  text_caches_trim(*ts, 0);
  EXPECT_TRUE(ts->glyph_atlas.page(0).empty());  // the smaller stamp
  EXPECT_FALSE(ts->glyph_atlas.page(1).empty());
  EXPECT_TRUE(ts->glyph_atlas.page(1).used_last_frame);
}

TEST_F(TrimTest, PreparedRunsAreCutToTheMostRecentlyUsed) {
  std::vector<TextLayout> layouts;
  PreparedRunCache& cache = ts->prepared_runs;
  for (uint64_t i = 0; i < 5000; ++i) {
    layouts.push_back(make_rc<Layout>());
    PreparedRun run;
    // The cache holds layouts weakly, so the vector alone keeps them alive. That also keeps the
    // addresses used as keys distinct.
    run.layout = Weak<Layout>(layouts.back());
    run.last_used = i;
    // Must come before the move below, which takes the run's contents.
    cache.estimated_bytes += prepared_run_estimate(run);
    cache.entries.emplace(PreparedRunKey{layouts.back().get(), 0, 0}, std::move(run));
  }
  layouts.erase(layouts.begin(), layouts.begin() + 10);  // ten layouts are gone
  cache.spare.emplace();
  text_caches_trim(*ts, 0);
  EXPECT_EQ(cache.entries.size(), 3072u);
  ASSERT_TRUE(cache.spare);  // a removed entry, emptied
  EXPECT_TRUE(cache.spare->layout.expired());
  // Of the stamps 0 to 4999 the newest 3072 stay, so the smallest left is 1928.
  for (const auto& [key, run] : cache.entries) EXPECT_GE(run.last_used, 5000u - 3072u);
  EXPECT_EQ(cache.frame, 1u);
}

TEST_F(TrimTest, PreparedRunsAreCutBySize) {
  std::vector<TextLayout> layouts;
  PreparedRunCache& cache = ts->prepared_runs;
  for (uint64_t i = 0; i < 100; ++i) {
    layouts.push_back(make_rc<Layout>());
    PreparedRun run;
    run.layout = Weak<Layout>(layouts.back());
    // Reserved room counts towards the estimate even with no glyphs in it.
    run.glyphs.reserve(1700);  // about 95 kB each
    run.last_used = i;
    cache.estimated_bytes += prepared_run_estimate(run);
    cache.entries.emplace(PreparedRunKey{layouts.back().get(), 0, 0}, std::move(run));
  }
  ASSERT_GT(cache.estimated_bytes, 9'000'000u);
  text_caches_trim(*ts, 0);
  EXPECT_LE(cache.estimated_bytes, 6'291'456u);
  // The allowance is a little more than one run, so this fails if the trim goes on after the total
  // fits.
  EXPECT_GT(cache.estimated_bytes, 6'291'456u - 100'000);
}

TEST_F(TrimTest, ColourGlyphsAreTrimmedOnlyAbove16MiB) {
  ColorGlyphCache& colors = ts->color_glyphs;
  auto add = [&](uint32_t glyph, bool used) {
    colors.images.push_back(std::make_shared<const GlyphImage>());
    // Image numbers start at 1: the size is read after the push.
    colors.entries[GlyphKey{.glyph_id = glyph}] = {
        uint32_t(colors.images.size()), 0, 0, 1024, 1024, used};
  };
  for (uint32_t g = 0; g < 4; ++g) add(g, g % 2 == 1);
  colors.bytes = 16'777'216;
  text_caches_trim(*ts, 0);
  EXPECT_EQ(colors.entries.size(), 4u);
  for (const auto& [key, entry] : colors.entries) EXPECT_FALSE(entry.used);

  // The first trim cleared the flags, so they are set again for glyphs 1 and 3.
  for (auto& [key, entry] : colors.entries) entry.used = key.glyph_id % 2 == 1;
  colors.bytes = 16'777'217;
  text_caches_trim(*ts, 0);
  ASSERT_EQ(colors.entries.size(), 2u);
  EXPECT_EQ(colors.images.size(), 2u);
  std::set<uint32_t> numbers;
  for (const auto& [key, entry] : colors.entries) numbers.insert(entry.image);
  // The survivors held images 2 and 4 and are renumbered to match the compacted list.
  EXPECT_EQ(numbers, (std::set<uint32_t>{1, 2}));
  // Subtracting two 4 MiB images from 16'777'217 would leave one byte more, so the total has to
  // come from the survivors' sizes.
  EXPECT_EQ(colors.bytes, 2u * 1024 * 1024 * 4);
}

}  // namespace
}  // namespace oskel
