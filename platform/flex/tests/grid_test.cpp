// Grid layout cases worked out from the CSS grid track sizing and placement
// algorithms.

#include <gtest/gtest.h>

#include "helpers.h"

namespace kiv::flex::test {
namespace {

// Runs a table of grid layouts as parameterised tests, then two separate tests that read the track
// sizes left on the container. Each builder adds items, gives them to a grid container and returns
// that root; expected boxes are keyed by the order in which nodes were added. Items mostly leave
// their width auto, so they stretch and their boxes reveal the column widths and offsets. Helpers
// keep track lists and placements short.
TrackListEntry track(TrackSize t) {
  return TrackListEntry::single(t);
}

// Without explicit rows, rows are created as items need them and sized by grid_auto_rows or by
// content. The container's own width and height stay auto unless a case sets them.
Style grid(std::vector<TrackListEntry> cols, std::vector<TrackListEntry> rows = {}) {
  Style s;
  s.display = Display::grid;
  s.grid_template_columns = std::move(cols);
  s.grid_template_rows = std::move(rows);
  return s;
}

// The order is column start, column end, row start, row end. An empty placement means auto, so a
// case may fix one axis and leave the other to auto placement. The style is taken by value, so the
// caller's copy is unchanged.
Style at(Style s, GridPlacement cs, GridPlacement ce, GridPlacement rs = {},
         GridPlacement re = {}) {
  s.grid_column = {cs, ce};
  s.grid_row = {rs, re};
  return s;
}

// Only the height is fixed. The auto width lets the item stretch over its column, which makes the
// track width visible in the expected box.
Style tall(float h) {
  Style s;
  s.size.height = pt(h);
  return s;
}

std::vector<LayoutCase> grid_cases() {
  std::vector<LayoutCase> cases;
  cases.push_back(
      {"fixed_and_fr_columns_share_the_rest",
       [](Tree& t) {
         const NodeId a = t.add(tall(20)), b = t.add(tall(20)), c = t.add(tall(20));
         // After the fixed column 200 is left. One third is 66.67, or 4266 whole steps of 1/64,
         // which is 66.65625; the last column receives the rest, so the tracks still fill exactly
         // 300.
         Style g = grid(
             {track(TrackSize::points(100)), track(TrackSize::fr(1)), track(TrackSize::fr(2))});
         g.size.width = pt(300);
         return t.add(g, {a, b, c});
       },
       // Shares in whole 1/64 px steps, the cut-off part carried to the next.
       {{0, {0, 0, 100, 20}}, {1, {100, 0, 66.65625f, 20}}, {2, {166.65625f, 0, 133.34375f, 20}}}});
  cases.push_back({"fr_track_never_shrinks_below_min_content",
                   [](Tree& t) {
                     const NodeId inner = t.add(fixed(80, 10));
                     // An fr track has an automatic minimum. Equal shares would be 50 each, but
                     // this item's content needs 80, so its track is held at 80 and the other gets
                     // the remaining 20.
                     const NodeId a = t.add(Style{}, {inner});
                     const NodeId b = t.add(Style{});
                     Style g = grid({track(TrackSize::fr(1)), track(TrackSize::fr(1))});
                     g.size.width = pt(100);
                     return t.add(g, {a, b});
                   },
                   {{1, {0, 0, 80, 10}}, {2, {80, 0, 20, 10}}}});
  cases.push_back({"spanning_item_grows_the_track_that_has_room",
                   [](Tree& t) {
                     const NodeId a =
                         t.add(at(fixed(100, 10), GridPlacement::line(1), GridPlacement::span(2)));
                     // This single-column item is counted before the spanning one and makes the
                     // first column 30. The spanning item still lacks 70, which goes to the second
                     // column.
                     const NodeId b = t.add(at(fixed(30, 10), {}, {}, GridPlacement::line(2), {}));
                     Style g = grid({track(TrackSize::automatic()), track(TrackSize::automatic())});
                     g.justify_items = {AlignKeyword::start, AlignModifier::none};
                     return t.add(g, {a, b});
                   },
                   {{0, {0, 0, 100, 10}}, {1, {0, 10, 30, 10}}, {2, {0, 0, 100, 20}}}});
  cases.push_back(
      {"auto_placement_skips_taken_cells_and_wraps",
       [](Tree& t) {
         const NodeId a = t.add(at(Style{}, GridPlacement::span(2), {}));
         const NodeId b = t.add(Style{});
         const NodeId c =
             t.add(at(Style{}, GridPlacement::line(3), {}, GridPlacement::line(1), {}));
         const NodeId d = t.add(Style{});
         Style g = grid({TrackListEntry::repeated(3, {TrackSize::points(50)})});
         g.grid_auto_rows = {TrackSize::points(20)};
         return t.add(g, {a, b, c, d});
       },
       {{0, {0, 0, 100, 20}}, {1, {0, 20, 50, 20}}, {2, {100, 0, 50, 20}}, {3, {50, 20, 50, 20}}}});
  cases.push_back({"gaps_content_alignment_and_self_alignment",
                   [](Tree& t) {
                     Style a;
                     a.size = {pt(20), pt(10)};
                     // The two tracks and the gap take 110 of 200, so centring starts them at 45
                     // and the second column runs from 105 to 155. End alignment puts the 20-wide
                     // item at 135; centring it in the 40-high row gives y = 15.
                     a.justify_self = Alignment{AlignKeyword::end, AlignModifier::none};
                     a.align_self = Alignment{AlignKeyword::center, AlignModifier::none};
                     a = at(a, GridPlacement::line(2), {});
                     const NodeId x = t.add(a);
                     Style g = grid({track(TrackSize::points(50)), track(TrackSize::points(50))},
                                    {track(TrackSize::points(40))});
                     g.size.width = pt(200);
                     g.gap = {pt(10), pt(0)};
                     g.justify_content = {AlignKeyword::center, AlignModifier::none};
                     return t.add(g, {x});
                   },
                   {{0, {135, 15, 20, 10}}}});
  cases.push_back({"negative_lines_count_from_the_end",
                   [](Tree& t) {
                     const NodeId a =
                         t.add(at(tall(10), GridPlacement::line(-2), GridPlacement::line(-1)));
                     Style g = grid({TrackListEntry::repeated(4, {TrackSize::points(25)})});
                     return t.add(g, {a});
                   },
                   {{0, {75, 0, 25, 10}}}});
  cases.push_back({"percent_and_minmax_columns",
                   [](Tree& t) {
                     const NodeId a = t.add(tall(10)), b = t.add(tall(10));
                     // The percentage column takes 50 of the 200. The other has a floor of 50 and
                     // an fr maximum, so it grows to the remaining 150.
                     Style g = grid({track(TrackSize::percent(0.25f)),
                                     track(TrackSize::minmax({TrackBreadth::Kind::points, 50},
                                                             {TrackBreadth::Kind::fr, 1}))});
                     g.size.width = pt(200);
                     return t.add(g, {a, b});
                   },
                   {{0, {0, 0, 50, 10}}, {1, {50, 0, 150, 10}}}});
  cases.push_back(
      {"max_content_track_then_fr_share_the_rest",
       [](Tree& t) {
         const NodeId a = t.add(fixed(60, 10)), b = t.add(tall(10)), c = t.add(tall(10));
         // This track reaches its max-content limit of 60 before the fr tracks share anything.
         // They divide 250 - 60 - 20 of gaps = 170, cut down to 1/64 steps as in the first case:
         // 56.65625 and 113.34375.
         Style g = grid({track(TrackSize::minmax({TrackBreadth::Kind::points, 20},
                                                 {TrackBreadth::Kind::max_content, 0})),
                         track(TrackSize::fr(1)), track(TrackSize::fr(2))});
         g.size.width = pt(250);
         g.gap.width = pt(10);
         return t.add(g, {a, b, c});
       },
       {{0, {0, 0, 60, 10}}, {1, {70, 0, 56.65625f, 10}}, {2, {136.65625f, 0, 113.34375f, 10}}}});
  cases.push_back({"fr_rows_divide_a_definite_height",
                   [](Tree& t) {
                     const NodeId a = t.add(Style{}), b = t.add(Style{});
                     Style g = grid({track(TrackSize::points(10))},
                                    {track(TrackSize::fr(1)), track(TrackSize::fr(3))});
                     // The fr rows need this definite height to divide: 100 / 4 gives 25 and 75.
                     g.size.height = pt(100);
                     return t.add(g, {a, b});
                   },
                   {{0, {0, 0, 10, 25}}, {1, {0, 25, 10, 75}}}});
  cases.push_back({"auto_rows_fit_wrapped_text",
                   [](Tree& t) {
                     // Three words fit in a 30-wide column, so six need two lines and make the row
                     // 20 high. The row height thus depends on the column widths being settled
                     // first. The one-word neighbour stretches to the same 20.
                     const NodeId a = t.add_measured(Style{}, words(6));
                     const NodeId b = t.add_measured(Style{}, words(1));
                     Style g = grid({track(TrackSize::points(30)), track(TrackSize::points(30))});
                     return t.add(g, {a, b});
                   },
                   {{0, {0, 0, 30, 20}}, {1, {30, 0, 30, 20}}}});
  cases.push_back(
      {"column_flow_fills_columns_first",
       [](Tree& t) {
         const NodeId a = t.add(Style{}), b = t.add(Style{}), c = t.add(Style{});
         Style g = grid({}, {track(TrackSize::points(10)), track(TrackSize::points(10))});
         // Items go down the two explicit rows before moving right, so the third starts a new
         // column. No columns are declared; both take their 40 from grid_auto_columns.
         g.grid_auto_flow = GridAutoFlow::column;
         g.grid_auto_columns = {TrackSize::points(40)};
         return t.add(g, {a, b, c});
       },
       {{0, {0, 0, 40, 10}}, {1, {0, 10, 40, 10}}, {2, {40, 0, 40, 10}}}});
  cases.push_back({"areas_and_named_lines_place_items",
                   [](Tree& t) {
                     // One area name serves as both start and end on each axis and resolves to the
                     // matching edge of that area.
                     auto area = [](const char* n) {
                       return at(Style{}, GridPlacement::named(n), GridPlacement::named(n),
                                 GridPlacement::named(n), GridPlacement::named(n));
                     };
                     const NodeId main = t.add(area("main"));
                     const NodeId header = t.add(area("header"));
                     const NodeId side = t.add(area("side"));
                     const NodeId named =
                         t.add(at(tall(5), GridPlacement::named("b"), GridPlacement::named("c")));
                     // No line or area has this name, and the item is expected where an
                     // auto-placed one would go. Placement has already passed row 3, column 2, and
                     // does not turn back to the empty cell before it, so the item starts row 4 at
                     // y = 20 + 30 + 5 = 55.
                     const NodeId unknown = t.add(at(tall(5), GridPlacement::named("nope"), {}));
                     Style g = grid({track(TrackSize::points(50)), track(TrackSize::points(100))},
                                    {track(TrackSize::points(20)), track(TrackSize::points(30))});
                     g.grid_template_areas = {
                         {"header", 1, 2, 1, 3}, {"side", 2, 3, 1, 2}, {"main", 2, 3, 2, 3}};
                     // One name list per grid line, so two columns take three lists. The span from
                     // b to c is the second column.
                     g.grid_template_column_names = {{"a"}, {"b"}, {"c"}};
                     g.grid_auto_rows = {TrackSize::points(5)};
                     return t.add(g, {main, header, side, named, unknown});
                   },
                   {{0, {50, 20, 100, 30}},
                    {1, {0, 0, 150, 20}},
                    {2, {0, 20, 50, 30}},
                    {3, {50, 50, 100, 5}},
                    {4, {0, 55, 50, 5}}}});
  return cases;
}

class GridCase : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GridCase, MatchesHandWorkedBoxes) {
  expect_layout_matches(GetParam());
}

// The table is built when the tests are registered, whereas the stored builders run later, inside
// each test.
INSTANTIATE_TEST_SUITE_P(Cases, GridCase, ::testing::ValuesIn(grid_cases()),
                         [](const auto& info) { return info.param.name; });

// Extreme placements must not create a track for every line they mention. The test checks only
// that the track counts are bounded, not where the items end up.
TEST(Grid, StrayLineNumbersStayBounded) {
  Tree t;
  const NodeId a = t.add(at(fixed(1, 1), GridPlacement::line(32000), GridPlacement::span(32000),
                            GridPlacement::line(-32000), {}));
  const NodeId b = t.add(fixed(1, 1));
  const NodeId g = t.add(grid({}), {a, b});
  t.compute(g, {AvailableSpace::max_content(), AvailableSpace::max_content()});
  // ASSERT ends the test on a null result, which the lines below would otherwise dereference.
  ASSERT_NE(t.grid_info(g), nullptr);
  EXPECT_LE(t.grid_info(g)->columns.size(), 2001u);
  EXPECT_LE(t.grid_info(g)->rows.size(), 2001u);
}

// Uses the spanning layout from the table above but reads the tracks themselves. The item boxes
// cannot tell columns of 30 and 70 from 65 and 35, since both total 100.
TEST(Grid, LeavesTrackSizesOnTheContainer) {
  Tree t;
  const NodeId a = t.add(at(fixed(100, 10), GridPlacement::line(1), GridPlacement::span(2)));
  const NodeId b = t.add(at(fixed(30, 10), {}, {}, GridPlacement::line(2), {}));
  const NodeId g =
      t.add(grid({track(TrackSize::automatic()), track(TrackSize::automatic())}), {a, b});
  t.compute(g, {AvailableSpace::max_content(), AvailableSpace::max_content()});
  const GridInfo* info = t.grid_info(g);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->columns, (std::vector<float>{30, 70}));
  EXPECT_EQ(info->rows, (std::vector<float>{10, 10}));
}

}  // namespace
}  // namespace kiv::flex::test
