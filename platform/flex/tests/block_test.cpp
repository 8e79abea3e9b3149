// Block layout cases, margin collapsing in particular, worked out from CSS 2.

#include <gtest/gtest.h>

#include "helpers.h"

namespace kiv::flex::test {
namespace {

Style block() {
  Style s;
  s.display = Display::block;
  return s;
}

// Leaves the width unset, so the block stretches to its container and the cases need to reason
// about heights and vertical margins only.
Style block_h(float h, float mt = 0, float mb = 0) {
  Style s = block();
  s.size.height = pt(h);
  s.margin.top = pt(mt);
  s.margin.bottom = pt(mb);
  return s;
}

// Expected boxes pair a node id with x, y, width and height, where x and y are relative to the
// parent. Ids follow the order of the add calls, so children come before their parent and the root
// has the highest id.
std::vector<LayoutCase> block_cases() {
  const Size<AvailableSpace> w100{AvailableSpace::definite(100), AvailableSpace::max_content()};
  std::vector<LayoutCase> cases;
  // Padding of 5 on each side leaves 90 of the 100 width. The first block spans y 5 to 15, the
  // text adds 20, and the root's height is 5 + 10 + 20 + 5 = 40.
  cases.push_back({"children_stack_and_fill_the_width",
                   [](Tree& t) {
                     const NodeId a = t.add(block_h(10));
                     const NodeId b = t.add_measured(block(), words(15));
                     Style r = block();
                     r.padding = {pt(5), pt(5), pt(5), pt(5)};
                     return t.add(r, {a, b});
                   },
                   {{0, {5, 5, 90, 10}}, {1, {5, 15, 90, 20}}, {2, {0, 0, 100, 40}}},
                   w100});
  // Margins 20 and 15 meet and the larger wins, so the second block starts at 10 + 20 = 30, not at
  // 45.
  cases.push_back({"sibling_margins_collapse_to_the_largest",
                   [](Tree& t) {
                     const NodeId a = t.add(block_h(10, 0, 20));
                     const NodeId b = t.add(block_h(10, 15, 0));
                     return t.add(block(), {a, b});
                   },
                   {{1, {0, 30, 100, 10}}, {2, {0, 0, 100, 40}}},
                   w100});
  // With mixed signs the gap is 20 - 5 = 15, which puts the second block at 10 + 15 = 25.
  cases.push_back({"negative_margin_is_subtracted_from_the_largest_positive",
                   [](Tree& t) {
                     const NodeId a = t.add(block_h(10, 0, 20));
                     const NodeId b = t.add(block_h(10, -5, 0));
                     return t.add(block(), {a, b});
                   },
                   {{1, {0, 25, 100, 10}}},
                   w100});
  // Only the -10 counts, not the sum of -15, so the second block moves up to 10 - 10 = 0 and
  // covers the first.
  cases.push_back({"two_negative_margins_take_the_most_negative",
                   [](Tree& t) {
                     const NodeId a = t.add(block_h(10, 0, -10));
                     const NodeId b = t.add(block_h(10, -5, 0));
                     return t.add(block(), {a, b});
                   },
                   {{1, {0, 0, 100, 10}}},
                   w100});
  // The empty block has nothing to separate its own margins, so 20, 30, 5 and 10 form one margin
  // of 30. Both it and the block after it land at 10 + 30 = 40.
  cases.push_back({"margins_collapse_through_an_empty_block",
                   [](Tree& t) {
                     const NodeId a = t.add(block_h(10, 0, 20));
                     Style empty = block();
                     empty.margin.top = pt(30);
                     empty.margin.bottom = pt(5);
                     const NodeId b = t.add(empty);
                     const NodeId c = t.add(block_h(10, 10, 0));
                     return t.add(block(), {a, b, c});
                   },
                   {{1, {0, 40, 100, 0}}, {2, {0, 40, 100, 10}}, {3, {0, 0, 100, 50}}},
                   w100});
  // The margins 10 and 25 join outside the parent, which moves to y 25 while the child sits at 0
  // inside it. The root does not let the margin out, so its height is 25 + 20 = 45.
  cases.push_back({"first_child_margin_collapses_with_parent",
                   [](Tree& t) {
                     const NodeId q = t.add(block_h(20, 25, 0));
                     Style p = block();
                     p.margin.top = pt(10);
                     const NodeId pn = t.add(p, {q});
                     return t.add(block(), {pn});
                   },
                   {{0, {0, 0, 100, 20}}, {1, {0, 25, 100, 20}}, {2, {0, 0, 100, 45}}},
                   w100});
  // The child's 25 and the parent's 10 join below the parent, whose height stays 20; the next
  // block starts at 20 + 25 = 45.
  cases.push_back({"last_child_margin_collapses_with_parent_bottom",
                   [](Tree& t) {
                     const NodeId q = t.add(block_h(20, 0, 25));
                     Style p = block();
                     p.margin.bottom = pt(10);
                     const NodeId pn = t.add(p, {q});
                     const NodeId after = t.add(block_h(5));
                     return t.add(block(), {pn, after});
                   },
                   {{1, {0, 0, 100, 20}}, {2, {0, 45, 100, 5}}},
                   w100});
  // One unit of padding is enough to part the margins. The parent keeps its own 10, the child
  // starts at 1 + 25 = 26, and the parent's height is 1 + 25 + 20 = 46.
  cases.push_back({"padding_keeps_parent_and_child_margins_apart",
                   [](Tree& t) {
                     const NodeId q = t.add(block_h(20, 25, 0));
                     Style p = block();
                     p.margin.top = pt(10);
                     p.padding.top = pt(1);
                     const NodeId pn = t.add(p, {q});
                     return t.add(block(), {pn});
                   },
                   {{0, {0, 26, 100, 20}}, {1, {0, 10, 100, 46}}},
                   w100});
  // The same child margin now stays inside, so the parent remains at y 0 and grows to 25 + 20 =
  // 45.
  cases.push_back({"flow_root_contains_its_children_margins",
                   [](Tree& t) {
                     const NodeId q = t.add(block_h(20, 25, 0));
                     Style p = block();
                     p.display = Display::flow_root;
                     const NodeId pn = t.add(p, {q});
                     return t.add(block(), {pn});
                   },
                   {{0, {0, 25, 100, 20}}, {1, {0, 0, 100, 45}}},
                   w100});
  // The free width of 100 - 40 = 60 is split evenly between the two auto margins, which gives x
  // 30.
  cases.push_back({"auto_margins_centre_a_sized_block",
                   [](Tree& t) {
                     Style a = block_h(10);
                     a.size.width = pt(40);
                     a.margin.left = autol();
                     a.margin.right = autol();
                     return t.add(block(), {t.add(a)});
                   },
                   {{0, {30, 0, 40, 10}}},
                   w100});
  // Half of 100 is the content width; padding 4 and border 1 are added outside it, so the box is
  // 55 wide.
  cases.push_back({"percent_width_and_content_box_sizing",
                   [](Tree& t) {
                     Style a = block_h(10);
                     a.size.width = pc(0.5f);
                     a.box_sizing = BoxSizing::content_box;
                     a.padding.left = pt(4);
                     a.border.right = pt(1);
                     return t.add(block(), {t.add(a)});
                   },
                   {{0, {0, 0, 55, 10}}},
                   w100});
  // Margins 20 and 30 still collapse above the block, at 10 + 30 = 40, but its height of 5 now
  // takes up room and the last block starts at 45.
  cases.push_back({"min_height_grows_an_empty_block_and_stops_collapse_through",
                   [](Tree& t) {
                     const NodeId a = t.add(block_h(10, 0, 20));
                     Style b = block();
                     b.min_size.height = pt(5);
                     b.margin.top = pt(30);
                     const NodeId bn = t.add(b);
                     const NodeId c = t.add(block_h(10));
                     return t.add(block(), {a, bn, c});
                   },
                   {{1, {0, 40, 100, 5}}, {2, {0, 45, 100, 10}}},
                   w100});
  // The column's flex_start alignment makes its items fit their content instead of stretching. The
  // first item stays 80 wide around its fixed child although the column is 50, while the text
  // wraps at 50. Ids 1 and 3 are the wrapper blocks, as each inner add runs first.
  cases.push_back({"content_sized_block_fits_text_but_not_below_unbreakable_content",
                   [](Tree& t) {
                     const NodeId wide = t.add(block(), {t.add(fixed(80, 10))});
                     const NodeId text = t.add(block(), {t.add_measured(block(), words(9))});
                     Style col;
                     col.flex_direction = FlexDirection::column;
                     col.align_items = {AlignKeyword::flex_start, AlignModifier::none};
                     col.size.width = pt(50);
                     return t.add(col, {wide, text});
                   },
                   {{1, {0, 0, 80, 10}}, {3, {0, 10, 50, 20}}}});
  return cases;
}

class BlockCase : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BlockCase, MatchesHandWorkedBoxes) {
  expect_layout_matches(GetParam());
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, BlockCase, ::testing::ValuesIn(block_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kiv::flex::test
