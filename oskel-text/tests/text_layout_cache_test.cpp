// The commit's upkeep of the text layout caches.

#include "oskel-text/text_layout_cache.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

constexpr uint64_t kMiB = 1 << 20;
// A shown length whose entry costs `bytes`.
uint64_t length_costing(uint64_t bytes) {
  return (bytes - 2048) / 64;
}

TEST(TextLayoutCache, StaleEntriesBeyondThreeMiBGoOldestFirst) {
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayoutCache cache;
  ts->generation = 10;
  const uint64_t half = length_costing(3 * kMiB / 2);
  text_layout_cache_insert(cache, 5, 1, 0, half, {}, 0, 0);      // age 5
  text_layout_cache_insert(cache, 6, 2, 0, half, {}, 0, 0);      // age 4
  text_layout_cache_insert(cache, 7, 3, 0, half, {}, 0, 0);      // age 3
  text_layout_cache_insert(cache, 9, 4, 0, half * 4, {}, 0, 0);  // used last generation
  text_layout_caches_trim(*ts, cache);
  EXPECT_FALSE(cache.entries.contains(1));
  EXPECT_TRUE(cache.entries.contains(2) && cache.entries.contains(3) && cache.entries.contains(4));
  EXPECT_EQ(ts->generation, 11u);
}

// Many stale entries filed in no order of age: exactly the oldest go, as
// many as bring the stale ones back to 3 MiB, and the rest stay.
TEST(TextLayoutCache, OnlyTheOldestOfManyStaleEntriesGo) {
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayoutCache cache;
  ts->generation = 1000;
  const uint64_t quarter_mib = length_costing(kMiB / 4);
  // Ages 2 to 21 (5 MiB stale), filed in a scrambled order.
  for (uint32_t k = 0; k < 20; ++k) {
    const uint32_t age = 2 + (k * 7) % 20;
    text_layout_cache_insert(cache, ts->generation - age, age, 0, quarter_mib, {}, 0, 0);
  }
  text_layout_caches_trim(*ts, cache);
  // 5 MiB less 3 MiB: the eight oldest (ages 14 to 21) go.
  for (uint32_t age = 2; age <= 21; ++age)
    EXPECT_EQ(cache.entries.contains(age), age < 14) << "age " << age;
}

TEST(TextLayoutCache, EditedTextsLoseTheirOlderLayouts) {
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayoutCache cache;
  ts->generation = 3;
  text_layout_cache_insert(cache, 2, 1, 77, 10, {}, 0, 0);
  text_layout_cache_insert(cache, 3, 2, 77, 10, {}, 0, 0);  // found in this generation
  text_layout_cache_insert(cache, 2, 3, 88, 10, {}, 0, 0);
  cache.evicted.insert(77);
  text_layout_caches_trim(*ts, cache);
  EXPECT_FALSE(cache.entries.contains(1));
  EXPECT_TRUE(cache.entries.contains(2));
  EXPECT_TRUE(cache.entries.contains(3));
  EXPECT_TRUE(cache.evicted.empty());
  // A restamped entry counts as used.
  ASSERT_TRUE(text_layout_cache_find(cache, 4, 3));
  EXPECT_EQ(cache.entries.at(3).stamp, 4u);
}

TEST(TextLayoutCache, AliasesOfLayoutsThatWentGoWithThem) {
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayoutCache cache;
  ts->generation = 10;
  const auto layout = [&](uint64_t key, uint32_t stamp, uint64_t bytes) {
    LayoutCacheEntry entry;
    entry.shaping_key = 100 + key;  // its alias is filed under it
    entry.stamp = stamp;
    entry.cost = static_cast<uint32_t>(bytes);
    ts->layout_cache[key] = entry;
  };
  layout(1, 2, 2 * kMiB);  // the oldest: trimmed
  layout(2, 3, 2 * kMiB);
  layout(3, 10, 64);
  ts->layout_aliases = {{101, 1}, {102, 2}, {103, 3}};
  ts->last_joined = {{201, 1}, {203, 3}};
  text_layout_caches_trim(*ts, cache);
  EXPECT_FALSE(ts->layout_cache.contains(1));
  EXPECT_FALSE(ts->layout_aliases.contains(101));
  EXPECT_FALSE(ts->last_joined.contains(201));
  EXPECT_TRUE(ts->layout_aliases.contains(102) && ts->layout_aliases.contains(103));
  EXPECT_TRUE(ts->last_joined.contains(203));

  // Aliases that a replaced layout left behind are swept once they outnumber
  // the layouts; the live ones stay.
  for (uint64_t k = 0; k < 100; ++k) ts->layout_aliases[1000 + k] = 5000 + k;
  text_layout_caches_trim(*ts, cache);
  EXPECT_EQ(ts->layout_aliases.size(), 2u);
  EXPECT_TRUE(ts->layout_aliases.contains(102) && ts->layout_aliases.contains(103));
}

TEST(TextLayoutCache, ClearingForNewFontsForgetsEveryLayoutAndKeepsTheRoom) {
  TextLayoutCache cache;
  for (uint64_t key = 1; key <= 64; ++key)
    text_layout_cache_insert(cache, 1, key, key, 10, {}, 0, 0);
  cache.evicted.insert(7);
  const size_t buckets = cache.entries.bucket_count();
  clear_window_text_caches(cache);
  EXPECT_TRUE(cache.entries.empty());
  EXPECT_TRUE(cache.evicted.empty());
  EXPECT_EQ(cache.entries.bucket_count(), buckets);
  EXPECT_EQ(text_layout_cache_find(cache, 2, 5), nullptr);
}

}  // namespace
}  // namespace oskel
