// The node cache: key folding, hits by axis and parent width, the clock,
// mode stamps and clearing.

#include "oskel-layout/node_cache.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

using kiv::flex::AvailableSpace;
using kiv::flex::LayoutInput;
using kiv::flex::LayoutOutput;
using kiv::flex::RequestedAxis;
using kiv::flex::RunMode;

// Checks the node cache by storing layout results under varied inputs, then looking them up or
// reading the bits of its state word. The inputs come from one builder that makes a size
// measurement with a definite width and max-content height, so a test changes just the field it is
// about. The tests that use a cache build their own, and within one the order of calls matters:
// stores move the clock hand, and a lookup that hits marks its slot as used.
LayoutInput measure(float avail_w, RequestedAxis axis = RequestedAxis::both,
                    std::optional<float> parent_h = std::nullopt) {
  LayoutInput in;
  in.run_mode = RunMode::compute_size;
  in.axis = axis;
  in.available_space = {AvailableSpace::definite(avail_w), AvailableSpace::max_content()};
  // The key test spells out the bits of this 500 (0x43FA0000), so the two must change together.
  in.parent_size = {500.0f, parent_h};
  return in;
}

LayoutOutput sized(float w, float h) {
  return LayoutOutput::from_size({w, h});
}

TEST(NodeCache, KeysFoldKnownSizesAndAvailableSpace) {
  LayoutInput avail0 = measure(0);
  LayoutInput known0 = measure(0);
  known0.known_dimensions.width = 0.0f;
  // An available width is kept with its sign bit set, so available 0 becomes the bits of -0 and
  // cannot collide with a known width of 0, whose bits are all zero.
  EXPECT_EQ(cache_keys(avail0).size_key >> 32, 0x80000000u);
  EXPECT_EQ(cache_keys(known0).size_key >> 32, 0u);
  EXPECT_EQ(cache_keys(avail0).size_key & 0xFFFFFFFF, 0x7F800000u);  // max-content height
  LayoutInput minc = avail0;
  minc.available_space.width = AvailableSpace::min_content();
  // Min-content folds to minus infinity and max-content to plus infinity, values no finite width
  // can take.
  EXPECT_EQ(cache_keys(minc).size_key >> 32, 0xFF800000u);
  // The parent width fills the high half and the absent height folds to plus infinity. Bit 63, the
  // sign of the width, is set for this horizontal request.
  EXPECT_EQ(cache_keys(measure(0, RequestedAxis::horizontal)).parent_key,
            (0x43FA0000ull << 32 | 0x7F800000ull) | (1ull << 63));
  EXPECT_EQ(cache_keys(avail0).axis_kind, 3u);
  EXPECT_EQ(cache_keys(known0).axis_kind, 2u);
}

TEST(NodeCache, HiddenLayoutNeverHitsOrStores) {
  NodeCache c;
  LayoutInput hidden = measure(10);
  hidden.run_mode = RunMode::hidden_layout;
  node_cache_store(c, hidden, sized(1, 2));
  // The whole word stays zero, so a refused store leaves no mode stamp either.
  EXPECT_EQ(c.word, 0u);
  // Fills the cache with a matching width, so the miss below comes from the run mode and not from
  // an empty cache.
  node_cache_store(c, measure(10), sized(1, 2));
  EXPECT_FALSE(node_cache_get(c, hidden));
}

TEST(NodeCache, BothAxesAnswerOneAxisButNotTheReverse) {
  NodeCache c;
  node_cache_store(c, measure(10, RequestedAxis::both), sized(1, 2));
  auto hit = node_cache_get(c, measure(10, RequestedAxis::horizontal));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->size, (kiv::flex::Size<float>{1, 2}));

  // A fresh cache is needed, because the two-axis entry in the first would answer this lookup.
  NodeCache d;
  node_cache_store(d, measure(10, RequestedAxis::horizontal), sized(1, 2));
  EXPECT_FALSE(node_cache_get(d, measure(10, RequestedAxis::both)));
}

TEST(NodeCache, ParentHeightIsIgnoredOnLookupButNotOnStore) {
  NodeCache c;
  node_cache_store(c, measure(10, RequestedAxis::both, 100.0f), sized(1, 2));
  EXPECT_TRUE(node_cache_get(c, measure(10, RequestedAxis::both, 300.0f)));
  node_cache_store(c, measure(10, RequestedAxis::both, 300.0f), sized(1, 3));
  // The second store differs just in parent height, yet takes a slot of its own instead of
  // overwriting the first.
  EXPECT_EQ(c.word & kSlotHeldMask, 0b11u);
  // A different parent width misses.
  LayoutInput other = measure(10);
  other.parent_size.width = 400.0f;
  EXPECT_FALSE(node_cache_get(c, other));
}

TEST(NodeCache, ClockGivesARecentlyUsedSlotASecondChance) {
  NodeCache c;
  // Nine distinct widths fill slots 0 to 8 in order, so width i sits in slot i.
  for (int i = 0; i < 9; ++i)
    node_cache_store(c, measure(static_cast<float>(i)), sized(static_cast<float>(i), 0));
  ASSERT_TRUE(c.extension);
  EXPECT_EQ(c.word & kSlotHeldMask, 0x1FFu);
  // The hand sweeps every reference bit once and takes slot 0.
  node_cache_store(c, measure(100), sized(100, 0));
  EXPECT_FALSE(node_cache_get(c, measure(0)));
  EXPECT_TRUE(node_cache_get(c, measure(100)));
  // Slot 1 answers a lookup (reference bit set) and survives the next round.
  EXPECT_TRUE(node_cache_get(c, measure(1)));
  // The hand stands at slot 1, clears the bit that the lookup set, moves on and evicts slot 2,
  // which held width 2.
  node_cache_store(c, measure(101), sized(101, 0));
  EXPECT_TRUE(node_cache_get(c, measure(1)));
  EXPECT_FALSE(node_cache_get(c, measure(2)));
  EXPECT_TRUE(node_cache_get(c, measure(101)));
}

TEST(NodeCache, StoringTheSameKeysRefreshesTheSlot) {
  NodeCache c;
  node_cache_store(c, measure(10), sized(1, 1));
  node_cache_store(c, measure(10), sized(2, 2));
  EXPECT_EQ(c.word & kSlotHeldMask, 1u);
  EXPECT_EQ(node_cache_get(c, measure(10))->size.width, 2);
}

TEST(NodeCache, ANewModeStampEmptiesTheCache) {
  NodeCache c;
  node_cache_store(c, measure(1), sized(1, 1));
  node_cache_store(c, measure(2), sized(2, 2));
  LayoutInput collapsing = measure(3);
  collapsing.vertical_margins_are_collapsible = {true, true};
  node_cache_store(c, collapsing, sized(3, 3));
  EXPECT_EQ(c.word & kSlotHeldMask, 1u);
  // The new entry lands in slot 0, so the two older ones were dropped before a slot was chosen.
  EXPECT_EQ(c.slots[0].width, 3);
  EXPECT_FALSE(node_cache_get(c, measure(1)));
  EXPECT_TRUE(node_cache_get(c, collapsing));
  node_cache_clear(c);
  // Clearing drops the held bits but keeps the stamp of the last store, here 6.
  EXPECT_EQ(c.word, 6u << kStampShift);
}

TEST(NodeCache, FinalLayoutKeepsRareValuesInTheExtension) {
  NodeCache c;
  LayoutInput in = measure(50);
  in.run_mode = RunMode::perform_layout;
  in.known_dimensions.width = 50.0f;
  LayoutOutput out = sized(50, 20);
  out.first_baselines.y = 16.0f;
  out.top_margin = {12, -3};
  node_cache_store(c, in, out);
  auto hit = node_cache_get(c, in);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->first_baselines.y, 16.0f);
  EXPECT_EQ(hit->top_margin, (kiv::flex::CollapsibleMarginSet{12, -3}));
  // A measurement with collapsible margins is never stored.
  node_cache_store(c, measure(50), out);
  EXPECT_EQ(c.word & kSlotHeldMask, 0u);

  // Clearing keeps the extension but marks its output absent.
  node_cache_clear(c);
  ASSERT_TRUE(c.extension);
  EXPECT_FALSE(c.extension->output_present);
  EXPECT_FALSE(node_cache_get(c, in));

  // A plain final layout creates no extension.
  NodeCache d;
  node_cache_store(d, in, sized(50, 20));
  EXPECT_FALSE(d.extension);
  // The lookup must still hit without an extension, as its result is dereferenced unchecked; the
  // baseline then reads as unset.
  EXPECT_FALSE(node_cache_get(d, in)->first_baselines.y);
}

}  // namespace
}  // namespace oskel
