// The layout store keeps the cache of every subtree whose style, children and
// measured content did not change, and reports exactly which nodes did.

#include "oskel-layout/layout_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace oskel {
namespace {

// A retained node as the store's helpers see it.
struct Retained {
  std::optional<std::uint32_t> parent;
  // Where the node sits in the store. Compacting may move nodes, and this index must then still
  // agree with `by_key`.
  std::uint32_t layout_index = 0;
};

// A root with two leaves; `texts` give the leaves' measure keys, `order`
// the order in which the root lists them.
struct Tree {
  LayoutStore store = layout_store_new(0);
  // Owner 0 is the root; owners 1 and 2 are the leaves below it.
  std::vector<Retained> nodes{{std::nullopt}, {0}, {0}};

  // Runs one whole pass: children are upserted before their parent, then unclaimed nodes are freed
  // and the changed list is drained. The result is indexed by owner, root first. Swapping alters
  // only the order of visiting and listing; key 11 keeps owner 1 and `text_a`, key 12 owner 2 and
  // `text_b`.
  std::vector<bool> commit(std::uint64_t text_a, std::uint64_t text_b, bool swapped = false) {
    layout_store_begin_pass(store);
    std::vector<bool> dirty(3);
    const auto leaf = [&](std::uint64_t key, std::uint32_t owner, std::uint64_t text) {
      // A node's children are the stack entries from its mark upward. Marking at the current top
      // gives the leaf none; the second leaf would otherwise take the first, already pushed, for
      // its child.
      const std::size_t mark = store.child_stack.size();
      const UpsertResult r = layout_store_upsert(store, key, owner, LayoutStyle{},
                                                 {true, {text, false}, false}, mark, false);
      nodes[owner].layout_index = r.index;
      dirty[owner] = r.dirty;
      return r;
    };
    // Taken before either leaf is pushed, so that the root's list covers both.
    const std::size_t mark = store.child_stack.size();
    const UpsertResult a = swapped ? leaf(12, 2, text_b) : leaf(11, 1, text_a);
    store.child_stack.push_back(a.index);
    const UpsertResult b = swapped ? leaf(11, 1, text_a) : leaf(12, 2, text_b);
    store.child_stack.push_back(b.index);
    // The last argument carries the children's dirtiness up; their indexes stay the same when only
    // a text changes, so the list alone would not show it.
    const UpsertResult root =
        layout_store_upsert(store, 10, 0, LayoutStyle{}, {}, mark, a.dirty || b.dirty);
    nodes[0].layout_index = root.index;
    dirty[0] = root.dirty;
    layout_store_free_unused(store);
    layout_store_drain_changed(store);
    return dirty;
  }

  // Puts an entry in every node's cache so that clearing shows.
  void fill_caches() {
    // Sets just the bit that says a result is held. No layout is stored, so these caches are fit
    // for emptiness checks and not for reading.
    for (LayoutNode& node : store.nodes) node.cache.word |= kFinalHeld;
  }
  bool cached(std::uint32_t owner) const {
    return !node_cache_is_empty(store.nodes[nodes[owner].layout_index].cache);
  }
};

TEST(LayoutStore, UnchangedTreeStaysCleanAndKeepsCaches) {
  Tree t;
  // Nodes seen for the first time are dirty, whatever they hold.
  EXPECT_EQ(t.commit(1, 2), (std::vector<bool>{true, true, true}));
  t.fill_caches();
  EXPECT_EQ(t.commit(1, 2), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(t.cached(0) && t.cached(1) && t.cached(2));
}

TEST(LayoutStore, OneLeafsTextDirtiesTheLeafAndItsAncestorsOnly) {
  Tree t;
  t.commit(1, 2);
  t.fill_caches();
  EXPECT_EQ(t.commit(1, 3), (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(t.cached(0));
  EXPECT_TRUE(t.cached(1));
  EXPECT_FALSE(t.cached(2));
}

TEST(LayoutStore, ReorderingChildrenDirtiesTheParentAlone) {
  Tree t;
  t.commit(1, 2);
  t.fill_caches();
  // Neither leaf is dirty here, so the root's dirtiness comes from comparing its child list with
  // the last one.
  EXPECT_EQ(t.commit(1, 2, true), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(t.cached(0));
  EXPECT_TRUE(t.cached(1) && t.cached(2));
}

TEST(LayoutStore, ASecureLeafIsMeasuredAgainEveryTime) {
  LayoutStore store = layout_store_new(0);
  // Key, style and measure key are the same in all three passes, so an ordinary request would be
  // clean from the second one on.
  const MeasureRequest secure{true, {0, true}, true};
  for (int commit = 0; commit < 3; ++commit) {
    layout_store_begin_pass(store);
    const UpsertResult r = layout_store_upsert(store, 7, 0, LayoutStyle{}, secure, 0, false);
    EXPECT_TRUE(r.dirty) << commit;
    layout_store_drain_changed(store);
  }
}

TEST(LayoutStore, MarkDirtyWithAncestorsStopsAtAnEmptyCache) {
  Tree t;
  t.commit(1, 2);
  t.fill_caches();
  // Empties the root's cache first, so the climb from owner 2 meets an empty one a single step up.
  // Owner 1 is off that path and keeps its entry.
  layout_store_mark_dirty(t.store, t.nodes[0].layout_index);
  layout_store_mark_dirty_with_ancestors(t.store, t.nodes, 2);
  EXPECT_FALSE(t.cached(2));
  EXPECT_TRUE(t.cached(1));
}

TEST(LayoutStore, FreedNodesAreReusedLastFirst) {
  LayoutStore store = layout_store_new(0);
  layout_store_begin_pass(store);
  for (std::uint64_t key = 1; key <= 3; ++key) {
    layout_store_upsert(store, key, static_cast<std::uint32_t>(key), {}, {}, 0, false);
  }
  layout_store_begin_pass(store);
  // Claims key 2 alone, which leaves keys 1 and 3 to be freed.
  layout_store_upsert(store, 2, 0, {}, {}, 0, false);
  layout_store_free_unused(store);
  // Must hold before `back()` is called, which is undefined on an empty vector.
  ASSERT_EQ(store.free.size(), 2u);
  EXPECT_EQ(store.by_key.size(), 1u);
  const std::uint32_t last_freed = store.free.back();
  EXPECT_EQ(layout_store_upsert(store, 9, 1, {}, {}, 0, false).index, last_freed);
  EXPECT_EQ(store.free.size(), 1u);
  // Freed slots stay in `nodes`, so reusing one for key 9 leaves the size at three.
  EXPECT_EQ(store.nodes.size(), 3u);
}

TEST(LayoutStore, CompactsOnlyWhenAQuarterOrLessOfABigStoreLives) {
  struct Case {
    std::size_t capacity, live, expected_capacity;
  };
  // 32 of 128 is exactly a quarter and shrinks; 33 is just over and does not. 4 of 64 is far below
  // a quarter, yet that store is too small to bother with. 10 of 100 shrinks to 32.
  for (const Case c : {Case{128, 32, 64}, Case{128, 33, 128}, Case{64, 4, 64}, Case{100, 10, 32}}) {
    LayoutStore store = layout_store_new(c.capacity);
    std::vector<Retained> nodes(c.live);
    layout_store_begin_pass(store);
    for (std::uint32_t i = 0; i < c.capacity; ++i) {
      const auto r = layout_store_upsert(store, 1000 + i, i, {}, {}, 0, false);
      // Retains the last nodes added, not the first: with 128 and 32 these are keys 1096 to 1127,
      // put in `nodes` from 0.
      if (i >= c.capacity - c.live) nodes[i - (c.capacity - c.live)].layout_index = r.index;
    }
    // Filling the store exactly must not have made it grow, or the expected capacities would be
    // judged from another starting point.
    ASSERT_EQ(store.nodes.capacity(), c.capacity);
    layout_store_begin_pass(store);
    for (std::uint32_t i = 0; i < c.live; ++i) {
      // Claims the survivors again under owners 0 to live - 1, their places in `nodes`, which
      // `layout_store_compact` is given along with the store.
      layout_store_upsert(store, 1000 + c.capacity - c.live + i, i, {}, {}, 0, false);
    }
    layout_store_free_unused(store);
    layout_store_drain_changed(store);
    layout_store_compact(store, nodes);
    EXPECT_EQ(store.nodes.capacity(), c.expected_capacity) << c.capacity << "/" << c.live;
    for (std::uint32_t i = 0; i < c.live; ++i) {
      // The map and the retained nodes must name the same slot, whether or not anything moved.
      EXPECT_EQ(store.by_key.at(1000 + c.capacity - c.live + i), nodes[i].layout_index);
    }
  }
}

// The store the commit leaves in the window while it works is made for no
// nodes; it still takes a tree.
// The store the commit leaves in the window costs nothing, yet works.
TEST(LayoutStore, AStoreMadeForNoNodesTakesATree) {
  LayoutStore store = layout_store_new(0);
  EXPECT_EQ(store.child_stack.capacity(), 0u);
  layout_store_begin_pass(store);
  const UpsertResult r = layout_store_upsert(store, 5, 0, {}, {}, 0, false);
  EXPECT_EQ(r.index, 0u);
  EXPECT_TRUE(r.dirty);
  EXPECT_EQ(store.changed, (std::vector<std::uint32_t>{0}));
}

TEST(LayoutStore, TurningMeasuredOrUnmeasuredIsAlwaysDirty) {
  LayoutStore store = layout_store_new(0);
  const MeasureRequest measured{true, {1, false}, false};
  const MeasureRequest plain{};
  // The last pass repeats the measure key of the first two and is dirty all the same, because the
  // node was unmeasured in between.
  const MeasureRequest passes[] = {measured, measured, plain, plain, measured};
  const bool dirty[] = {true, false, true, false, true};
  for (std::size_t i = 0; i < std::size(passes); ++i) {
    layout_store_begin_pass(store);
    // Marks the cache as filled before each upsert, so an empty one afterwards was cleared in this
    // pass. The first pass has no node yet.
    if (!store.nodes.empty()) store.nodes[0].cache.word |= kFinalHeld;
    const UpsertResult r = layout_store_upsert(store, 5, 0, {}, passes[i], 0, false);
    EXPECT_EQ(r.dirty, dirty[i]) << i;
    EXPECT_EQ(store.nodes[0].queued(), dirty[i]) << i;
    EXPECT_EQ(store.nodes[0].measured(), passes[i].measured) << i;
    EXPECT_EQ(node_cache_is_empty(store.nodes[0].cache), dirty[i]) << i;
    // Takes the node off the changed list, so `queued()` in the next round speaks for that round
    // alone.
    layout_store_drain_changed(store);
  }
}

// A node claimed a second time in one pass compares its children with the
// list it was given earlier in this pass, not with the last pass's.
TEST(LayoutStore, ASecondClaimComparesWithTheFirstClaimOfThePass) {
  LayoutStore store = layout_store_new(0);
  // Passes false for dirty children, so after the first pass the answer rests on the child list.
  const auto parent = [&](std::vector<std::uint32_t> children) {
    const std::size_t mark = store.child_stack.size();
    store.child_stack.insert(store.child_stack.end(), children.begin(), children.end());
    return layout_store_upsert(store, 10, 0, {}, {}, mark, false).dirty;
  };
  layout_store_begin_pass(store);
  const std::uint32_t a = layout_store_upsert(store, 1, 1, {}, {}, 0, false).index;
  const std::uint32_t b = layout_store_upsert(store, 2, 2, {}, {}, 0, false).index;
  EXPECT_TRUE(parent({a}));
  layout_store_drain_changed(store);

  layout_store_begin_pass(store);
  // Claims the leaves for this pass by index, without giving their style again.
  layout_store_keep(store, a, 1);
  layout_store_keep(store, b, 2);
  EXPECT_TRUE(parent({a, b}));
  // This is the telling case: against the last pass's list, {a}, it would be dirty; against the
  // claim just above it is clean.
  EXPECT_FALSE(parent({a, b}));
  EXPECT_TRUE(parent({b, a}));
  // Two leaves and the parent: claiming the parent three times counts once.
  EXPECT_EQ(store.claimed, 3u);
}

TEST(LayoutStore, ClaimingEveryNodeFreesNothingEvenWithNewOnes) {
  LayoutStore store = layout_store_new(0);
  layout_store_begin_pass(store);
  for (std::uint64_t key = 1; key <= 2; ++key) layout_store_upsert(store, key, 0, {}, {}, 0, false);
  layout_store_begin_pass(store);
  for (std::uint64_t key = 1; key <= 3; ++key) layout_store_upsert(store, key, 0, {}, {}, 0, false);
  // Key 3 is new in this pass and is not counted, so both numbers are 2. Were it counted, a new
  // node could hide an old one that nobody claimed.
  EXPECT_EQ(store.claimed, store.mapped_at_start);
  layout_store_free_unused(store);
  EXPECT_EQ(store.by_key.size(), 3u);
  EXPECT_TRUE(store.free.empty());
}

}  // namespace
}  // namespace oskel
