// The cache and the shortcuts that file results ahead of a request must never
// change a result: random flex trees laid out through the caching Tree come
// out bit for bit the same as through a tree that caches nothing.

#include <gtest/gtest.h>

#include <random>

#include "flex/tree.h"
#include "helpers.h"

namespace kiv::flex::test {
namespace {

// Answers every request by computing it afresh.
class UncachedTree final : public LayoutTree {
 public:
  struct Node {
    Style style;
    std::vector<NodeId> children;
    // A negative count marks a node without a measure function; zero or more makes is_measured
    // true.
    int words = -1;
    Layout layout;
  };
  std::vector<Node> nodes;

  std::uint32_t child_count(NodeId n) const override {
    return static_cast<std::uint32_t>(nodes[n].children.size());
  }
  NodeId child(NodeId n, std::uint32_t i) const override { return nodes[n].children[i]; }
  const Style& style(NodeId n, Style&) const override { return nodes[n].style; }
  std::optional<LayoutOutput> cache_get(NodeId, const LayoutInput&) override {
    return std::nullopt;
  }
  void cache_store(NodeId, const LayoutInput&, const LayoutOutput&) override {}
  void cache_clear(NodeId) override {}
  void set_unrounded_layout(NodeId n, const Layout& l) override { nodes[n].layout = l; }
  bool is_measured(NodeId n) const override { return nodes[n].words >= 0; }
  // Builds the measure function from the current word count on each call, so the test can edit
  // words directly with no cache to clear.
  Measured measure(NodeId n, OptSize known, Size<AvailableSpace> avail) override {
    return words(nodes[n].words)(known, avail);
  }
};

// Points run from 0 to 79.75 in steps of a quarter, and percentages from 10% to 100% in tenths.
// Four of the six outcomes are always auto, which leaves many sizes to the layout to work out.
Length random_length(std::mt19937& rng, bool allow_percent) {
  switch (rng() % 6) {
    case 0:
      return pt(static_cast<float>(rng() % 80) + 0.25f * static_cast<float>(rng() % 4));
    case 1:
      return allow_percent ? pc(0.1f * static_cast<float>(rng() % 10 + 1)) : autol();
    default:
      return autol();
  }
}

Alignment random_alignment(std::mt19937& rng) {
  static constexpr AlignKeyword kKeywords[] = {AlignKeyword::normal,   AlignKeyword::stretch,
                                               AlignKeyword::center,   AlignKeyword::flex_start,
                                               AlignKeyword::flex_end, AlignKeyword::baseline};
  // The modulus has to match the number of keywords in the table.
  return {kKeywords[rng() % 6], AlignModifier::none};
}

Style random_style(std::mt19937& rng, bool container) {
  Style s;
  if (container) {
    // The cast relies on the four directions being numbered 0 to 3.
    s.flex_direction = static_cast<FlexDirection>(rng() % 4);
    s.flex_wrap = rng() % 4 == 0 ? FlexWrap::wrap : FlexWrap::no_wrap;
    s.align_items = random_alignment(rng);
    s.justify_content = {rng() % 2 ? AlignKeyword::center : AlignKeyword::space_between,
                         AlignModifier::none};
    if (rng() % 2) s.gap = {pt(static_cast<float>(rng() % 10)), pt(static_cast<float>(rng() % 10))};
    if (rng() % 3 == 0) s.padding = {pt(3), pt(5), pt(0.5f), pt(7)};
  }
  if (rng() % 3 == 0) s.align_self = random_alignment(rng);
  s.size = {random_length(rng, true), random_length(rng, true)};
  // Widths draw no percentages here, while heights may. Minimum and maximum are drawn
  // independently, so a minimum can exceed the maximum.
  if (rng() % 4 == 0) s.min_size = {random_length(rng, false), random_length(rng, true)};
  if (rng() % 4 == 0) s.max_size = {random_length(rng, false), random_length(rng, true)};
  if (rng() % 3 == 0) s.flex_grow = static_cast<float>(rng() % 3);
  if (rng() % 4 == 0) s.flex_shrink = 0;
  // The four sides differ on purpose of coverage: a mixed-up side shows in the result, and the
  // right margin is auto about half the time.
  if (rng() % 5 == 0) s.margin = {pt(2), rng() % 2 ? autol() : pt(1), pt(3), pt(1.5f)};
  if (rng() % 12 == 0) s.aspect_ratio = 1.5f;
  return s;
}

// The same node has the same id in both trees, so root and leaves serve for either of them.
struct Pair {
  Tree cached;
  UncachedTree fresh;
  NodeId root = 0;
  std::vector<NodeId> leaves;
};

// Children are built before their parent, so their ids are already in use when Tree::add filters
// the list. At depth 0 a node is always a leaf, which bounds the recursion.
NodeId build(Pair& p, std::mt19937& rng, int depth) {
  const bool container = depth > 0 && rng() % 4 != 0;
  Style s = random_style(rng, container);
  std::vector<NodeId> kids;
  int words_count = -1;
  if (container) {
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) kids.push_back(build(p, rng, depth - 1));
  } else if (rng() % 3 != 0) {
    // About a third of the leaves skip this and stay plain boxes without a measure function.
    words_count = 1 + static_cast<int>(rng() % 12);
  }
  const NodeId id =
      words_count >= 0 ? p.cached.add_measured(s, words(words_count)) : p.cached.add(s, kids);
  // Must follow each add to the cached tree one for one, since the position in this vector serves
  // as the node's id.
  p.fresh.nodes.push_back({s, kids, words_count, {}});
  // Only measured leaves are listed, because the second pass changes a word count.
  if (words_count >= 0) p.leaves.push_back(id);
  return id;
}

// Compares for exact equality, not within a tolerance. A failed assertion leaves this function
// only, so the test carries on with the next seed.
void expect_same(const Pair& p, int seed) {
  for (NodeId n = 0; n < p.fresh.nodes.size(); ++n)
    ASSERT_EQ(p.cached.layout(n), p.fresh.nodes[n].layout) << "seed " << seed << " node " << n;
}

TEST(CacheEquivalence, RandomFlexTreesMatchAnUncachedTreeExactly) {
  for (int seed = 0; seed < 300; ++seed) {
    // Each tree has its own generator, so the seed printed on failure is enough to rebuild that
    // one tree.
    std::mt19937 rng(static_cast<unsigned>(seed));
    Pair p;
    p.root = build(p, rng, 4);
    const float width = static_cast<float>(100 + rng() % 400);
    const Size<AvailableSpace> avail{
        AvailableSpace::definite(width),
        rng() % 2 ? AvailableSpace::max_content() : AvailableSpace::definite(300)};
    p.cached.compute(p.root, avail);
    compute_root_layout(p.fresh, p.root, avail);
    expect_same(p, seed);

    // A changed leaf relaid out through the cache still matches.
    if (!p.leaves.empty()) {
      const NodeId leaf = p.leaves[rng() % p.leaves.size()];
      const int more = 3 + static_cast<int>(rng() % 20);
      // This clears the leaf and its ancestors only, so the next compute mixes kept results of
      // other subtrees with new ones. The uncached tree just needs the new count, from 3 to 22
      // words.
      p.cached.set_measure(leaf, words(more));
      p.fresh.nodes[leaf].words = more;
      p.cached.compute(p.root, avail);
      compute_root_layout(p.fresh, p.root, avail);
      expect_same(p, seed);
    }
  }
}

}  // namespace
}  // namespace kiv::flex::test
