// The node cache under the engine: a tree of compact styles whose every
// child request goes through node_cache_get/node_cache_store, as the layout
// store answers the engine. Changing one leaf lays out one path again.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <vector>

#include "flex/layout.h"
#include "oskel-layout/layout_style.h"
#include "oskel-layout/node_cache.h"

namespace oskel {
namespace {

namespace fx = kiv::flex;

// Node ids are indexes into `nodes`, and `add` needs the kids to exist already, so a child has a
// lower id than its parent and the root comes last. Misses are recorded in `cache_get`, which lets
// a test see what the engine had to work out rather than what it asked for.
class StoreLikeTree final : public fx::LayoutTree {
 public:
  struct Node {
    LayoutStyle style;
    NodeCache cache;
    fx::Layout layout;
    std::vector<fx::NodeId> kids;
    // All ones means no parent, and ends the climb in `mark_dirty_with_ancestors`.
    fx::NodeId parent = 0xFFFFFFFF;
    // Zero or more makes the node a measured leaf; -1 leaves it a plain container or an empty box.
    int words = -1;
  };
  std::vector<Node> nodes;
  std::set<fx::NodeId> computed;  // nodes whose request missed the cache
  // Grown on a final miss only, so a test resizes it before reading by node id.
  std::vector<int> laid_out;      // per node: final layouts that missed the cache
  bool caching = true;

  // The id is the size before the push. The kids' `parent` is written here, since they were added
  // with none.
  fx::NodeId add(LayoutStyle s, std::vector<fx::NodeId> kids = {}, int words = -1) {
    const auto id = static_cast<fx::NodeId>(nodes.size());
    for (fx::NodeId k : kids) nodes[k].parent = id;
    nodes.push_back({std::move(s), {}, {}, std::move(kids), 0xFFFFFFFF, words});
    return id;
  }
  // Stops at the first empty cache, itself included: a node without results is taken to have
  // ancestors without results, as an earlier climb would have cleared them too.
  void mark_dirty_with_ancestors(fx::NodeId n) {
    for (; n != 0xFFFFFFFF; n = nodes[n].parent) {
      if (node_cache_is_empty(nodes[n].cache)) break;
      node_cache_clear(nodes[n].cache);
    }
  }

  std::uint32_t child_count(fx::NodeId n) const override {
    return static_cast<std::uint32_t>(nodes[n].kids.size());
  }
  fx::NodeId child(fx::NodeId n, std::uint32_t i) const override { return nodes[n].kids[i]; }
  const fx::Style& style(fx::NodeId n, fx::Style& scratch) const override {
    return layout_style_read(nodes[n].style, scratch);
  }
  fx::Display display(fx::NodeId n) const override { return layout_style_display(nodes[n].style); }
  std::optional<fx::LayoutOutput> cache_get(fx::NodeId n, const fx::LayoutInput& in) override {
    if (!caching) return std::nullopt;
    auto hit = node_cache_get(nodes[n].cache, in);
    // Hidden layouts are left out of both records; measuring passes count here, but not in
    // `laid_out`.
    if (!hit && in.run_mode != fx::RunMode::hidden_layout) computed.insert(n);
    if (!hit && in.run_mode == fx::RunMode::perform_layout) {
      laid_out.resize(nodes.size());
      ++laid_out[n];
    }
    return hit;
  }
  void cache_store(fx::NodeId n, const fx::LayoutInput& in, const fx::LayoutOutput& out) override {
    if (caching) node_cache_store(nodes[n].cache, in, out);
  }
  void cache_clear(fx::NodeId n) override { node_cache_clear(nodes[n].cache); }
  void set_unrounded_layout(fx::NodeId n, const fx::Layout& l) override { nodes[n].layout = l; }
  bool is_measured(fx::NodeId n) const override { return nodes[n].words >= 0; }
  // Text of 10-wide words on 10-high lines. With 30 words and a definite 100 to fill, the natural
  // width is 300, the result is 100 wide, and ceil(300 / 100) gives three lines, 30 high. A known
  // width or height from the engine overrides the computed one.
  fx::Measured measure(fx::NodeId n, fx::OptSize known,
                       fx::Size<fx::AvailableSpace> avail) override {
    const float natural = 10.0f * static_cast<float>(nodes[n].words);
    float w = known.width.value_or(avail.width.is_definite() ? std::min(natural, avail.width.value)
                                                             : natural);
    // Min-content is one word wide. The line above has already given it the natural width, as for
    // max-content, so this must come after it.
    if (!known.width && avail.width.kind == fx::AvailableSpace::Kind::min_content) w = 10;
    // The divisor is at least 10, so a width of 0, which the random trees can ask for, does not
    // divide by zero: 3 words at width 0 make three lines. Zero words still take one line.
    const float lines = std::max(1.0f, std::ceil(natural / std::max(w, 10.0f)));
    return {{w, known.height.value_or(10.0f * lines)}, 8.0f};
  }
};

TEST(CachedTree, ChangingOneLeafLaysOutOnlyItsPath) {
  StoreLikeTree t;
  LayoutStyle column;
  column.box = 1;
  LayoutStyle row;
  layout_set_gap(row, 4);
  std::vector<fx::NodeId> rows;
  fx::NodeId leaf = 0;
  // Each turn adds two leaves and then their row, so row i has id 3i + 2: the edited leaf is 21,
  // its row 23, the list 60 and the root 61. Texts are at most 70 wide, and with the gap of 4 and
  // the 20-wide second leaf they fit in 100, so each row starts 10 high.
  for (int i = 0; i < 20; ++i) {
    const fx::NodeId a = t.add(LayoutStyle{}, {}, 3 + i % 5);
    const fx::NodeId b = t.add(LayoutStyle{}, {}, 2);
    if (i == 7) leaf = a;
    rows.push_back(t.add(row, {a, b}));
  }
  const fx::NodeId list = t.add(column, rows);
  const fx::NodeId root = t.add(column, {list});
  const fx::Size<fx::AvailableSpace> window{fx::AvailableSpace::definite(100),
                                            fx::AvailableSpace::max_content()};
  fx::compute_root_layout(t, root, window);
  const float row8_y = t.nodes[rows[8]].layout.y;

  // The first layout filled the caches and the set alike; emptying the set leaves just the misses
  // of the repeat, which should have none.
  t.computed.clear();
  fx::compute_root_layout(t, root, window);
  EXPECT_TRUE(t.computed.empty());

  // Same width, more text: the path and the row's other child are laid out
  // again (its height follows the row's); no other row is.
  t.nodes[leaf].words = 30;
  // The word count is not part of a layout request, so the old results would still be found.
  // Clearing climbs from leaf 21 through 23 and 60 to 61.
  t.mark_dirty_with_ancestors(leaf);
  t.computed.clear();
  fx::compute_root_layout(t, root, window);
  const std::set<fx::NodeId> expected = {leaf, leaf + 1, rows[7], list, root};
  // Outside the expected set, the loop accepts only rows after the edited one (26, 29 and so on up
  // to 59), which move down. A miss on an earlier row, or on a leaf of another row, fails.
  for (fx::NodeId n : t.computed)
    EXPECT_TRUE(expected.count(n) || (n > rows[7] && n < list && t.nodes[n].kids.size() == 2))
        << "node " << n << " was laid out again";
  EXPECT_GT(t.nodes[rows[8]].layout.y, row8_y);
  // The 10 is the edited row's old height, one line of text, so the next row must move by exactly
  // what this one grew.
  EXPECT_FLOAT_EQ(t.nodes[rows[8]].layout.y - row8_y, t.nodes[rows[7]].layout.height - 10);
}

// A card (a column in a wrapping row) that places its children while it is
// measured files that layout under the definite height its row stretches
// it to: a card as tall as its line is not laid out a second time.
TEST(CachedTree, AStretchedCardIsLaidOutOnce) {
  StoreLikeTree t;
  LayoutStyle board;
  board.box = 1 << 2;  // row, wrap
  layout_set_gap(board, 12);
  LayoutStyle card;
  card.box = 1;  // column
  layout_set_size(card, kWidth, fx::Length::pt(180));
  layout_set_gap(card, 4);
  std::vector<fx::NodeId> cards;
  // Four cards of 180 and three gaps of 12 take 756 of the 800, so the six cards wrap into lines
  // of four and two. Every card holds the same text: one line, a gap of 4 and three lines, 44
  // high, so stretching to the line changes no height.
  for (int i = 0; i < 6; ++i) {
    const fx::NodeId title = t.add(LayoutStyle{}, {}, 12);
    const fx::NodeId body = t.add(LayoutStyle{}, {}, 40);
    cards.push_back(t.add(card, {title, body}));
  }
  const fx::NodeId root = t.add(board, cards);
  fx::compute_root_layout(t, root,
                          {fx::AvailableSpace::definite(800), fx::AvailableSpace::max_content()});
  t.laid_out.resize(t.nodes.size());
  for (fx::NodeId c : cards) {
    // Zero means the final request was answered from what measuring had stored.
    EXPECT_EQ(t.laid_out[c], 0) << "card " << c << " was laid out again after it was measured";
    EXPECT_EQ(t.nodes[c].layout.height, t.nodes[cards[0]].layout.height);
  }
}

// Results filed in the node caches (including those filed ahead of the
// request that will want them) equal results computed afresh, bit for bit,
// on random rows and columns of compact and expanded styles.
TEST(CachedTree, RandomTreesMatchAnUncachedLayoutExactly) {
  for (int seed = 0; seed < 200; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    StoreLikeTree cached, fresh;
    fresh.caching = false;
    std::vector<fx::NodeId> leaves;
    // Takes the generator's raw output, which the standard fixes, instead of a library
    // distribution, whose results may differ between platforms. A failing seed can thus be
    // replayed anywhere. `n` must not be 0.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::function<fx::NodeId(int)> build = [&](int depth) -> fx::NodeId {
      fx::Style s;
      static constexpr fx::AlignKeyword kAlign[] = {
          fx::AlignKeyword::normal, fx::AlignKeyword::center, fx::AlignKeyword::flex_end,
          fx::AlignKeyword::baseline};
      if (pick(3) == 0) s.align_self = fx::Alignment{kAlign[pick(4)], fx::AlignModifier::none};
      if (pick(3) == 0) s.size.width = fx::Length::pt(static_cast<float>(pick(120)));
      if (pick(4) == 0)
        s.size.height =
            pick(2) ? fx::Length::pt(static_cast<float>(pick(60))) : fx::Length::percent(0.5f);
      if (pick(3) == 0) s.flex_grow = 1;
      if (pick(5) == 0) s.min_size.height = fx::Length::pt(25.5f);
      std::vector<fx::NodeId> kids;
      int words = -1;
      // Containers have at least one child and depth runs out at 0, so every branch ends in a
      // measured leaf and `leaves` is never empty, even when the root itself is a leaf.
      if (depth > 0 && pick(4) != 0) {
        s.flex_direction = pick(2) ? fx::FlexDirection::row : fx::FlexDirection::column;
        s.align_items = fx::Alignment{kAlign[pick(4)], fx::AlignModifier::none};
        if (pick(2)) s.gap = {fx::Length::pt(8), fx::Length::pt(4)};
        if (pick(3) == 0)
          s.padding = {fx::Length::pt(12), fx::Length::pt(12), fx::Length::pt(0.3f),
                       fx::Length::pt(2)};
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i) kids.push_back(build(depth - 1));
      } else {
        words = 1 + pick(30);
      }
      // Both trees get the same nodes in the same order, so one id names the same node in each and
      // `kids` fits both.
      const fx::NodeId id = cached.add(layout_style_compress(s), kids, words);
      fresh.add(layout_style_compress(s), kids, words);
      if (words >= 0) leaves.push_back(id);
      return id;
    };
    const fx::NodeId root = build(4);
    const fx::Size<fx::AvailableSpace> avail{
        fx::AvailableSpace::definite(static_cast<float>(150 + pick(300))),
        fx::AvailableSpace::max_content()};
    // A failed ASSERT leaves this lambda, not the test, and needs it to return void.
    auto same = [&] {
      for (fx::NodeId n = 0; n < cached.nodes.size(); ++n)
        ASSERT_EQ(cached.nodes[n].layout, fresh.nodes[n].layout)
            << "seed " << seed << " node " << n;
    };
    fx::compute_root_layout(cached, root, avail);
    fx::compute_root_layout(fresh, root, avail);
    same();
    const fx::NodeId leaf = leaves[static_cast<std::size_t>(pick(static_cast<int>(leaves.size())))];
    // Random texts have at most 30 words, so 40 is a change for any leaf. The uncached tree stores
    // no results and needs no clearing.
    cached.nodes[leaf].words = fresh.nodes[leaf].words = 40;
    cached.mark_dirty_with_ancestors(leaf);
    fx::compute_root_layout(cached, root, avail);
    fx::compute_root_layout(fresh, root, avail);
    same();
  }
}

}  // namespace
}  // namespace oskel
