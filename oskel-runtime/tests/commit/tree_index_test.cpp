#include "commit/tree_index.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

NodeList family(std::initializer_list<std::optional<uint32_t>> parents) {
  NodeList nodes;
  for (const auto parent : parents) {
    RetainedNode n;
    n.parent = parent;
    nodes.push_back(std::move(n));
  }
  return nodes;
}

TEST(TreeIndex, PlainTreesPaintInListOrder) {
  std::vector<uint32_t> order{7};
  index_tree(family({std::nullopt, 0, 1, 0}), {}, order);
  EXPECT_TRUE(order.empty());
}

TEST(TreeIndex, StickyPaintsAbovePlainAndRaisedAboveSticky) {
  NodeList nodes = family({std::nullopt, 0, 0, 0, 3});
  NodeRare raised;
  raised.anchor = AnchorSpec{};
  raised.anchor->anchor_key = "x";
  nodes[2].rare = Rc<NodeRare>::make(std::move(raised));
  NodeRare sticky;
  sticky.sticky_edge = 0;
  nodes[3].rare = Rc<NodeRare>::make(std::move(sticky));
  std::vector<uint32_t> order;
  index_tree(nodes, {true, false, {}, {}}, order);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 3, 4, 2}));
  index_tree(nodes, {false, false, {}, {}}, order);
  EXPECT_TRUE(order.empty());
}

// An element a keyed sticky entry holds paints above its plain siblings,
// as an element with a sticky setting does.
TEST(TreeIndex, AnElementHeldByAKeyedStickyEntryPaintsAboveItsSiblings) {
  NodeList nodes = family({std::nullopt, 0, 0, 0});
  const char* paths[] = {"root", "root/a", "root/b", "root/c"};
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i].path = paths[i];
  std::vector<uint32_t> order;
  index_tree(nodes, {true, false, {}, {"root/a"}}, order);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 2, 3, 1}));
  index_tree(nodes, {true, false, {}, {"root/x"}}, order);
  EXPECT_TRUE(order.empty());
}

TEST(TreeIndex, LiftedSubtreesPaintAfterTheMainTree) {
  NodeList nodes = family({std::nullopt, 0, 1, 1, 0, 3});
  nodes[1].appearance.set_flag(AppearanceFlag::top_layer, true);
  std::vector<uint32_t> order;
  index_tree(nodes, {false, true, {3}, {}}, order);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 4, 1, 2, 3, 5}));
}

}  // namespace
}  // namespace oskel
