// Cache layers: bounds, fingerprints relative to the layer's origin, reuse of
// an unchanged picture, the size limit, empty scopes and elided subtrees.

#include "oskel-runtime/cache_layer.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

struct Layer {
  LayerCache cache;
  PaintList list;
  uint64_t counter = 0;

  // Opens a cached scope at (x, y), paints one box of w x h there, submits.
  void paint(float x, float y, float w, float h, float blur = 0, Vec4 fill = {1, 1, 1, 1}) {
    list.clear();
    list.instances.push_back(Instance::layer_composite({x, y, w, h}, 1, false, blur));
    Instance box = Instance::rounded_rect({x, y, w, h}, {}, fill);
    list.instances.push_back(box);
    counter = 1;
    submit(x, y);
  }
  void submit(float x, float y, bool elided = false, float scale = 1, uint64_t count = 0) {
    CacheLayerRequest r;
    r.key = 42;
    r.origin = {x, y};
    r.elided = elided;
    r.scale = scale;
    r.count = count;
    submit_cache_layer(cache, list, r, 0, 0, counter);
  }
  const Instance& open() const { return list.instances.front(); }
};

TEST(CacheLayer, UnchangedPictureIsReusedEvenWhenMoved) {
  Layer l;
  l.paint(10.5f, 20, 100, 50);
  ASSERT_EQ(l.list.instances.size(), 3u);  // first frame: drawn into the layer
  EXPECT_TRUE(l.open().is_cache_layer());
  EXPECT_EQ(l.open().cache_key(), 42u);
  // Box 10.5..110.5 grown by its 1 pixel margin, onto whole pixels.
  EXPECT_EQ(l.open().rect, (Vec4{9, 19, 103, 52}));
  const uint64_t first = l.open().fingerprint();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(l.list.instances.back().kind(), InstanceKind::scope_end);

  // Same picture moved with its origin: valid, contents dropped.
  l.paint(200.5f, 300, 100, 50);
  ASSERT_EQ(l.list.instances.size(), 2u);
  EXPECT_EQ(l.open().fingerprint(), first);
  EXPECT_EQ(l.open().rect, (Vec4{199, 299, 103, 52}));

  // A changed colour paints again.
  l.paint(200.5f, 300, 100, 50, 0, {1, 0, 0, 1});
  EXPECT_EQ(l.list.instances.size(), 3u);
  EXPECT_NE(l.open().fingerprint(), first);
}

// A vector shape's strokes and triangles hold their points in window pixels;
// moved with the layer they still draw the same picture.
TEST(CacheLayer, AShapeMovedWithItsLayerIsReused) {
  Layer l;
  const auto paint_shape = [&l](float x, float y, Vec4 fill) {
    l.list.clear();
    l.list.instances.push_back(Instance::layer_composite({x, y, 40, 40}, 1, false, 0));
    l.list.instances.push_back(
        Instance::stroke_segment({x, y, 40, 40}, x + 2, y + 3, x + 30, y + 35, fill, 1.5f, true));
    l.list.instances.push_back(
        Instance::triangle({x, y, 40, 40}, x + 1, y + 1, x + 39, y + 1, x + 20, y + 39, fill, 7));
    l.counter = 2;
    l.submit(x, y);
  };
  paint_shape(10, 20, {1, 1, 1, 1});
  ASSERT_EQ(l.list.instances.size(), 4u);
  const uint64_t first = l.open().fingerprint();

  paint_shape(110.25f, 57, {1, 1, 1, 1});
  ASSERT_EQ(l.list.instances.size(), 2u);
  EXPECT_EQ(l.open().fingerprint(), first);

  // The same points in another colour are another picture.
  paint_shape(110.25f, 57, {1, 0, 0, 1});
  EXPECT_EQ(l.list.instances.size(), 4u);
}

// The pages a layer's glyphs read stay with its entry while it is reused.
TEST(CacheLayer, AnEntryKnowsTheAtlasPagesOfItsGlyphs) {
  Layer l;
  auto paint_glyphs = [&l](std::initializer_list<uint32_t> pages) {
    l.list.clear();
    l.list.instances.push_back(Instance::layer_composite({0, 0, 40, 20}, 1, false, 0));
    for (uint32_t page : pages)
      l.list.instances.push_back(Instance::glyph({1, 1, 8, 8}, {1, 1, 1, 1}, page, 4, 4));
    l.submit(0, 0);
  };
  paint_glyphs({3, 3, 40});  // a page past 31 counts as 31
  EXPECT_EQ(retained_glyph_pages(l.cache), (1u << 3) | (1u << 31));
  l.paint(0, 0, 10, 10);  // the layer now shows no glyph
  EXPECT_EQ(retained_glyph_pages(l.cache), 0u);
}

TEST(CacheLayer, LayersUpTo4096PixelsAreCachedLargerOnesClosedAsScopes) {
  // The box's 1 pixel margin on each side: 4094 + 2 = 4096.
  Layer fits;
  fits.paint(1, 1, 4094, 10);
  EXPECT_TRUE(fits.open().is_cache_layer());
  EXPECT_EQ(fits.open().rect.z, 4096);
  EXPECT_EQ(fits.cache.entries.count(42), 1u);

  Layer big;
  big.paint(1, 1, 4094, 10);
  big.paint(1, 1, 4095, 10);
  EXPECT_FALSE(big.open().is_cache_layer());
  EXPECT_EQ(big.cache.entries.count(42), 0u);
  EXPECT_EQ(big.cache.fingerprints.count(42), 0u);
}

TEST(CacheLayer, BlurMarginIsLimitedTo64) {
  Layer l;
  l.paint(1000, 1000, 10, 10, 100);
  // Margin ceil(3 x 64) = 192 around the box and its own 1 pixel.
  EXPECT_EQ(l.open().rect, (Vec4{1000 - 193, 1000 - 193, 10 + 2 * 193, 10 + 2 * 193}));
}

TEST(CacheLayer, EmptyScopeLeavesNothing) {
  Layer l;
  l.paint(0, 0, 10, 10);
  l.list.clear();
  l.list.instances.push_back(Instance::layer_composite({0, 0, 10, 10}, 1));
  l.submit(0, 0);
  EXPECT_TRUE(l.list.instances.empty());
  EXPECT_EQ(l.cache.entries.count(42), 0u);
}

// The records a cached scope adds or drops take or lose their spring ids with
// them: the scope end and an elided layer's end follow the opening record.
TEST(CacheLayer, SpringIdsStayInStepWithTheRecords) {
  Layer l;
  l.list.instances = {Instance::layer_composite({0, 0, 10, 10}, 1),
                      Instance::rounded_rect({0, 0, 10, 10}, {}, {1, 1, 1, 1})};
  l.list.spring_ids = {3, 4};
  l.counter = 1;
  l.submit(0, 0);
  EXPECT_EQ(l.list.spring_ids, (std::vector<uint32_t>{3, 4, 3}));

  l.list.clear();
  l.list.instances = {Instance::layer_composite({}, 1)};
  l.list.spring_ids = {5};
  l.counter = 0;
  l.submit(0, 0, true, 1, 1);
  EXPECT_EQ(l.list.spring_ids, (std::vector<uint32_t>{5, 5}));

  l.list.clear();
  l.list.instances = {Instance::layer_composite({0, 0, 10, 10}, 1)};
  l.list.spring_ids = {6};
  l.submit(0, 0);
  EXPECT_TRUE(l.list.instances.empty());
  EXPECT_TRUE(l.list.spring_ids.empty());
}

TEST(CacheLayer, ElidedLayerIsPlacedFromItsEntryAtTheNewScale) {
  Layer l;
  l.paint(10, 10, 20.5f, 10);  // stored relative rect (-1, -1, 22, 11)
  l.list.clear();
  l.list.instances.push_back(Instance::layer_composite({}, 1));
  l.counter = 0;
  l.submit(100.25f, 50, true, 2, 7);
  ASSERT_EQ(l.list.instances.size(), 2u);
  EXPECT_EQ(l.open().rect, (Vec4{98, 48, 47, 24}));  // floor(98.25), ceil(144.25)
  EXPECT_EQ(l.counter, 7u);
  EXPECT_EQ(l.open().fingerprint(), l.cache.entries.at(42).fingerprint);
}

TEST(CacheLayerDeath, ElidedWithoutAnEntryStops) {
  Layer l;
  l.list.instances.push_back(Instance::layer_composite({}, 1));
  EXPECT_DEATH(l.submit(0, 0, true), "elided cache entry");
}

}  // namespace
}  // namespace oskel
