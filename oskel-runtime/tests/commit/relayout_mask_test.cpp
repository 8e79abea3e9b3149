/*
 * Feeds small hand-made node lists to relayout_dirty_mask and checks its two outputs together: a
 * byte per node, 1 where it is dirty, and the spans that map remounted nodes from a previous index
 * to a new one. Dirtiness climbs from an unflagged node or a virtual list up to the root. The last
 * test stands apart and checks how the styles from flatten_wrapper_style expand.
 */
#include "commit/relayout_mask.h"

#include <gtest/gtest.h>

#include "commit/flatten.h"

namespace oskel {
namespace {

// Parents are named by their index in the list, so a parent is listed before its children; nullopt
// marks the root.
NodeList chain(std::initializer_list<std::pair<std::optional<uint32_t>, bool>> nodes) {
  NodeList out;
  for (const auto& [parent, remounted] : nodes) {
    RetainedNode n;
    n.parent = parent;
    n.remounted = remounted;
    out.push_back(std::move(n));
  }
  return out;
}

struct Spans {
  std::vector<uint8_t> mask;
  std::vector<RelayoutSpan> spans;
  // The three maps are empty, so no virtual list can be found and the flags alone decide.
  void run(const NodeList& nodes) {
    relayout_dirty_mask(nodes, VirtualListMap{}, PathIdMap{}, NodeIdMap{}, mask, spans);
  }
};

TEST(RelayoutMask, UnflaggedNodesAreDirtyWithTheirAncestors) {
  Spans s;
  s.run(chain({{std::nullopt, false}, {0, false}, {1, false}}));
  EXPECT_EQ(s.mask, (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_TRUE(s.spans.empty());
}

TEST(RelayoutMask, CleanRemountedSubtreesBecomeOneSpan) {
  Spans s;
  // root, a, b (remounted leaf two levels down), c, then a remounted
  // subtree of five at depth three.
  s.run(chain({{std::nullopt, false},
               {0, false},
               {1, true},
               {1, false},
               {3, true},
               {4, true},
               {5, true},
               {5, true},
               {4, true}}));
  // Node 3 is unflagged, so it is dirty and in no span. Nodes 4 to 8 all hang under node 4 and
  // make one span of 5.
  ASSERT_EQ(s.spans.size(), 2u);
  EXPECT_EQ(
      (std::array<uint64_t, 3>{s.spans[0].previous_start, s.spans[0].new_start, s.spans[0].count}),
      (std::array<uint64_t, 3>{2, 2, 1}));
  EXPECT_TRUE(s.spans[0].same_path && s.spans[0].moved);
  EXPECT_EQ(s.spans[1].previous_start, 4u);
  EXPECT_EQ(s.spans[1].count, 5u);
}

TEST(RelayoutMask, AVirtualListIsDirtyWithItsAncestorsWhateverTheirFlags) {
  // Every node came from the remount pass: root, two levels, the list at
  // depth three with two rows, and a leaf beside the first level.
  const NodeList nodes = chain(
      {{std::nullopt, true}, {0, true}, {1, true}, {2, true}, {3, true}, {3, true}, {0, true}});
  VirtualListMap lists;
  lists.try_emplace("root/a/b/list");
  // The list is reached from path to id 44 to index 3; chain sets no paths, so these maps are the
  // only link.
  PathIdMap path_ids{{"root/a/b/list", NodeId{44}}};
  NodeIdMap id_to_index;
  id_to_index.insert_or_assign(NodeId{44}, 3);

  struct Case {
    const char* what;
    bool list_known;
    std::vector<uint8_t> mask;
    std::vector<std::array<uint64_t, 3>> spans;
  };
  // A span covers one subtree, not a run of siblings: clean neighbours 4 and 5 get one each. Dirty
  // nodes that are flagged still get a span of one.
  const Case cases[] = {
      {"list found",
       true,
       {1, 1, 1, 1, 0, 0, 0},
       {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}}},
      // Without the index map the list is not looked up: its clean subtree
      // is carried over whole.
      {"no index map",
       false,
       {1, 1, 1, 0, 0, 0, 0},
       {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 3}, {6, 6, 1}}},
  };
  for (const Case& c : cases) {
    // Leftover contents check that the call replaces both outputs instead of appending.
    std::vector<uint8_t> mask{9, 9};
    std::vector<RelayoutSpan> spans(2);
    relayout_dirty_mask(nodes, lists, path_ids, c.list_known ? id_to_index : NodeIdMap{}, mask,
                        spans);
    EXPECT_EQ(mask, c.mask) << c.what;
    std::vector<std::array<uint64_t, 3>> got;
    for (const RelayoutSpan& r : spans) {
      got.push_back({r.previous_start, r.new_start, r.count});
      EXPECT_TRUE(r.same_path && r.moved) << c.what;
    }
    EXPECT_EQ(got, c.spans) << c.what;
  }
}

TEST(RelayoutMask, AnEmptyListGivesNothing) {
  Spans s;
  s.mask = {1};
  s.spans.resize(1);
  s.run(NodeList{});
  EXPECT_TRUE(s.mask.empty());
  EXPECT_TRUE(s.spans.empty());
}

TEST(WrapperStyle, FillsTheRoomItsElementMayTake) {
  LayoutStyle plain;
  LayoutStyle wrapper = flatten_wrapper_style(plain, true);
  ExpandedStyle e = layout_style_expand(wrapper);
  EXPECT_TRUE(e.size.width.is_auto() && e.size.height.is_auto());
  EXPECT_EQ(e.flex_basis, Length::pt(0));
  EXPECT_EQ(e.flex_grow, 1.0f);
  EXPECT_EQ(e.flex_shrink, 1.0f);
  EXPECT_EQ(e.min_size.height, Length::pt(0));
  ASSERT_TRUE(e.align_self);
  EXPECT_EQ(e.align_self->keyword, kiv::flex::AlignKeyword::stretch);

  // The maximum width becomes a width of 200 with an auto basis, and the minimum height of 40 is
  // kept where the plain style gets 0.
  LayoutStyle capped;
  layout_set_size(capped, kMaxWidth, 200.0f);
  layout_set_size(capped, kMinHeight, 40.0f);
  e = layout_style_expand(flatten_wrapper_style(capped, true));
  EXPECT_EQ(e.size.width, Length::pt(200));
  EXPECT_TRUE(e.flex_basis.is_auto());
  EXPECT_EQ(e.min_size.height, Length::pt(40));
}

}  // namespace
}  // namespace oskel
