#include "commit/tree_index.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"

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

namespace oskel {
namespace {

// A flown node paints above the tree while it travels; the frame it lands
// it goes back to its place in the paint order, though nothing commits.
TEST(TreeIndex, ALandedFlightLeavesTheTopOfThePaintOrderWithoutACommit) {
  HubFixture f;
  bool moved = false;
  f.core().frame.view = [&](Cx&) {
    Element card =
        Element().key("card").size(10, 10).background(Color{1, 0, 0, 1}).matched_id("card");
    Element root = Element().key("root").fill();
    if (!moved)
      root = std::move(root).child(std::move(card));
    else
      root = std::move(root).child(Element().key("detail").padding(100).child(std::move(card)));
    return std::move(root).child(Element().key("after").size(20, 20));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  moved = true;
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  ASSERT_EQ(f.core().moves.flights.size(), 1u);
  EXPECT_FALSE(f.core().tree.paint_order.empty());  // the card after "after"
  const uint64_t serial = f.core().tree.commit_serial;
  for (int i = 0; i < 120; ++i) frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(f.core().tree.commit_serial, serial);
  EXPECT_TRUE(f.core().moves.flights.empty());
  EXPECT_TRUE(f.core().tree.paint_order.empty());
}

// A modal dialog listed before its siblings still paints over them, sticky
// ones included, as an anchored pop-over does.
TEST(TreeIndex, AModalElementPaintsAboveItsPlainAndStickySiblings) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(Element().key("dialog").size(40, 40).modal())
        .child(Element().key("card").size(40, 40))
        .child(Element().key("head").size(40, 10).sticky(StickyEdge::top, 0));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  std::vector<std::string> painted;
  for (const uint32_t i : f.core().tree.paint_order) painted.push_back(f.core().tree.nodes[i].path);
  EXPECT_EQ(painted, (std::vector<std::string>{"root", "root/card", "root/head", "root/dialog"}));
}

}  // namespace
}  // namespace oskel
