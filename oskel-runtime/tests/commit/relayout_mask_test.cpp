#include "commit/relayout_mask.h"

#include <gtest/gtest.h>

#include "commit/flatten.h"

namespace oskel {
namespace {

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
  std::vector<ReusedRange> spans;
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
  ASSERT_EQ(s.spans.size(), 2u);
  EXPECT_EQ(
      (std::array<uint32_t, 3>{s.spans[0].previous_start, s.spans[0].new_start, s.spans[0].count}),
      (std::array<uint32_t, 3>{2, 2, 1}));
  EXPECT_TRUE(s.spans[0].same_path && s.spans[0].moved);
  EXPECT_EQ(s.spans[1].previous_start, 4u);
  EXPECT_EQ(s.spans[1].count, 5u);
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
