// Flex layout cases with boxes worked out by hand from the CSS flexbox rules.

#include <gtest/gtest.h>

#include "helpers.h"

namespace kiv::flex::test {
namespace {

// Builds a table of named flex layouts and runs each entry as its own parameterised test. A case
// holds a builder, which adds nodes to an empty tree and returns the root, next to the boxes it
// must produce as x, y, width and height. Boxes are keyed by the order in which nodes were added,
// children before their parent, so moving an add call renumbers the expectations. Some cases also
// pass the space offered to the root. The small style helpers keep items 20 high, so most cases
// vary only along the main axis.
Style grow(float w, float g) {
  Style s = fixed(w, 20);
  s.flex_grow = g;
  return s;
}

// Both sides are definite, so the free space on either axis is known before any item is sized.
// Cases that need a content-sized side build their own style instead.
Style container(float w, float h) {
  Style s;
  s.size = {pt(w), pt(h)};
  return s;
}

// The height equals that of the items from three_50, which leaves nothing to distribute on the
// cross axis. With w = 300 the three items use 150 and leave 150 for the keyword to place.
Style justify(float w, AlignKeyword k, FlexDirection dir = FlexDirection::row) {
  Style s = container(w, 20);
  s.justify_content = {k, AlignModifier::none};
  s.flex_direction = dir;
  return s;
}

// The items become nodes 0, 1 and 2 and the container node 3, the numbering that the just helper's
// expectations rely on.
NodeId three_50(Tree& t, Style c) {
  const NodeId a = t.add(fixed(50, 20));
  const NodeId b = t.add(fixed(50, 20));
  const NodeId d = t.add(fixed(50, 20));
  return t.add(c, {a, b, d});
}

std::vector<LayoutCase> flex_cases() {
  std::vector<LayoutCase> cases;
  // The bases add up to 150, so 150 is free. The factors sum to 3, giving the items 50, 100 and 0
  // extra: widths 100, 150 and 50.
  cases.push_back({"grow_shares_free_space_by_factor",
                   [](Tree& t) {
                     const NodeId a = t.add(grow(50, 1));
                     const NodeId b = t.add(grow(50, 2));
                     const NodeId c = t.add(grow(50, 0));
                     return t.add(container(300, 100), {a, b, c});
                   },
                   {{0, {0, 0, 100, 20}}, {1, {100, 0, 150, 20}}, {2, {250, 0, 50, 20}}}});
  // Each item is first offered 150 of the 300. The first breaks its maximum and is frozen at 50,
  // then the space is shared again and the second takes the whole remaining 250.
  cases.push_back({"grow_freezes_item_at_max_then_redistributes",
                   [](Tree& t) {
                     Style a = grow(0, 1);
                     a.size.width = autol();
                     a.flex_basis = pt(0);
                     a.max_size.width = pt(50);
                     Style b = a;
                     // The copy must lose the cap, or both items would stop at 50 and no
                     // redistribution would show.
                     b.max_size.width = autol();
                     const NodeId x = t.add(a);
                     const NodeId y = t.add(b);
                     return t.add(container(300, 20), {x, y});
                   },
                   {{0, {0, 0, 50, 20}}, {1, {50, 0, 250, 20}}}});
  // The items overflow by 100. Shrinking is weighted by shrink factor times base size, here 300 to
  // 100, so they lose 75 and 25. An even split would give 250 and 50.
  cases.push_back({"shrink_is_weighted_by_base_size",
                   [](Tree& t) {
                     const NodeId a = t.add(fixed(300, 20));
                     const NodeId b = t.add(fixed(100, 20));
                     return t.add(container(300, 20), {a, b});
                   },
                   {{0, {0, 0, 225, 20}}, {1, {225, 0, 75, 20}}}});
  cases.push_back({"shrink_respects_min_width_and_refreezes",
                   [](Tree& t) {
                     Style a = fixed(300, 20);
                     // The weighted first pass would bring this item to 225, below its minimum. It
                     // is frozen at 280, and the other item must absorb the remaining overflow of
                     // 80, going from 100 to 20.
                     a.min_size.width = pt(280);
                     const NodeId x = t.add(a);
                     const NodeId y = t.add(fixed(100, 20));
                     return t.add(container(300, 20), {x, y});
                   },
                   {{0, {0, 0, 280, 20}}, {1, {280, 0, 20, 20}}}});
  cases.push_back({"automatic_minimum_keeps_content_from_shrinking_away",
                   [](Tree& t) {
                     const NodeId inner = t.add(fixed(80, 20));
                     // No width and no minimum are set, so the automatic minimum applies: the
                     // content width of 80. Plain weighted shrinking of 80 + 100 into 100 would
                     // leave about 44, so the item is held at 80 and its sibling drops to 20. The
                     // sibling can do that because it has no content to protect.
                     const NodeId a = t.add(Style{}, {inner});
                     const NodeId b = t.add(fixed(100, 20));
                     return t.add(container(100, 20), {a, b});
                   },
                   {{1, {0, 0, 80, 20}}, {2, {80, 0, 20, 20}}}});
  // Two items and a gap take 40 + 10 + 40 = 90 of 100, and a third would need 140, so it wraps.
  // The first line is as tall as its tallest item, 30, which puts the second at 30 + 10 = 40. The
  // container's automatic height is then 30 + 10 + 10 = 50.
  cases.push_back(
      {"wrap_breaks_lines_and_sizes_them_by_tallest",
       [](Tree& t) {
         const NodeId a = t.add(fixed(40, 20));
         const NodeId b = t.add(fixed(40, 30));
         const NodeId c = t.add(fixed(40, 10));
         Style s;
         s.size.width = pt(100);
         s.flex_wrap = FlexWrap::wrap;
         s.gap = {pt(10), pt(10)};
         return t.add(s, {a, b, c});
       },
       {{0, {0, 0, 40, 20}}, {1, {50, 0, 40, 30}}, {2, {0, 40, 40, 10}}, {3, {0, 0, 100, 50}}}});
  cases.push_back({"wrap_reverse_stacks_lines_from_the_bottom",
                   [](Tree& t) {
                     const NodeId a = t.add(fixed(60, 20));
                     const NodeId b = t.add(fixed(60, 30));
                     Style s = container(100, 100);
                     // Reversed wrapping makes the bottom edge the cross start. The first line, 20
                     // high, sits at 100 - 20 = 80 and the second, 30 high, at 80 - 30 = 50.
                     s.flex_wrap = FlexWrap::wrap_reverse;
                     // Packs the lines against the cross start. With the initial stretch, the 50
                     // of spare height would be split between the lines and move the second item.
                     s.align_content = {AlignKeyword::flex_start, AlignModifier::none};
                     return t.add(s, {a, b});
                   },
                   {{0, {0, 80, 60, 20}}, {1, {0, 50, 60, 30}}}});
  cases.push_back({"align_content_stretch_shares_extra_cross_space",
                   [](Tree& t) {
                     Style item;
                     item.size.width = pt(60);
                     // A minimum gives each line a height of 10 while the item's own height stays
                     // auto, which stretching requires. The two lines leave 80 of the 100 free, so
                     // each gains 40 and its item fills the resulting 50.
                     item.min_size.height = pt(10);
                     const NodeId a = t.add(item);
                     const NodeId b = t.add(item);
                     Style s = container(100, 100);
                     s.flex_wrap = FlexWrap::wrap;
                     return t.add(s, {a, b});
                   },
                   {{0, {0, 0, 60, 50}}, {1, {0, 50, 60, 50}}}});
  cases.push_back({"align_items_baseline_lines_up_text",
                   [](Tree& t) {
                     Style padded;
                     // The padding pushes this item's text, and so its baseline, down by 10. The
                     // unpadded sibling holds the same single word and must move to y = 10 to
                     // match, and the line becomes 20 high.
                     padded.padding.top = pt(10);
                     const NodeId a = t.add_measured(padded, words(1));
                     const NodeId b = t.add_measured(Style{}, words(1));
                     Style s;
                     s.align_items = {AlignKeyword::baseline, AlignModifier::none};
                     return t.add(s, {a, b});
                   },
                   {{0, {0, 0, 10, 20}}, {1, {10, 10, 10, 10}}, {2, {0, 0, 20, 20}}}});
  // Takes the expected left edges of the three items in the order they were added, not in visual
  // order. The builder captures k and dir by value because it runs after this call has returned.
  auto just = [&](const char* name, AlignKeyword k, std::vector<float> xs,
                  FlexDirection dir = FlexDirection::row) {
    cases.push_back({name,
                     [k, dir](Tree& t) { return three_50(t, justify(300, k, dir)); },
                     {{0, {xs[0], 0, 50, 20}}, {1, {xs[1], 0, 50, 20}}, {2, {xs[2], 0, 50, 20}}}});
  };
  // Half of the free 150 goes in front of the first item.
  just("justify_center", AlignKeyword::center, {75, 125, 175});
  just("justify_space_between", AlignKeyword::space_between, {0, 125, 250});
  // Each item gets 150 / 3 = 50, half on either side, so the outer gaps are 25 and the inner ones
  // 50.
  just("justify_space_around", AlignKeyword::space_around, {25, 125, 225});
  // Four equal gaps of 150 / 4 = 37.5, counting both outer edges, put the second item at 37.5 + 50
  // + 37.5 = 125.
  just("justify_space_evenly", AlignKeyword::space_evenly, {37.5f, 125, 212.5f});
  just("justify_flex_end", AlignKeyword::flex_end, {150, 200, 250});
  // flex_start follows the flex direction. In a reversed row the main start is the right edge, so
  // the first item lands at 300 - 50 = 250 and the rest run leftwards.
  just("row_reverse_starts_at_the_right", AlignKeyword::flex_start, {250, 200, 150},
       FlexDirection::row_reverse);
  // start follows the writing direction and ignores the reversal, so the group is packed at the
  // left. Inside the group the order is still reversed, which leaves the first item rightmost at
  // 100.
  just("row_reverse_start_keyword_stays_left", AlignKeyword::start, {100, 50, 0},
       FlexDirection::row_reverse);
  cases.push_back({"auto_margins_take_free_space_before_justify",
                   [](Tree& t) {
                     Style a = fixed(50, 50);
                     // The only auto margin on the main axis takes all 250 of free width, so
                     // centring has nothing left to place; alone it would give x = 125. The two
                     // vertical auto margins split the free 50 into 25 each.
                     a.margin.left = autol();
                     a.margin.top = autol();
                     a.margin.bottom = autol();
                     const NodeId x = t.add(a);
                     Style s = container(300, 100);
                     s.justify_content = {AlignKeyword::center, AlignModifier::none};
                     return t.add(s, {x});
                   },
                   {{0, {250, 25, 50, 50}}}});
  cases.push_back({"column_children_take_nested_percentages",
                   [](Tree& t) {
                     Style g;
                     // pc takes a fraction, so 0.5 is 50%. The parent is 100 wide including its
                     // padding, which leaves a content box of 80; the percentage resolves against
                     // that, giving 40 rather than 50.
                     g.size = {pc(0.5f), pc(0.5f)};
                     const NodeId gc = t.add(g);
                     Style c;
                     c.size = {pc(0.5f), pc(0.5f)};
                     c.padding = {pt(10), pt(10), pt(10), pt(10)};
                     const NodeId ch = t.add(c, {gc});
                     Style r = container(200, 200);
                     r.flex_direction = FlexDirection::column;
                     return t.add(r, {ch});
                   },
                   {{0, {10, 10, 40, 40}}, {1, {0, 0, 100, 100}}}});
  cases.push_back({"column_stretches_text_and_wraps_it",
                   [](Tree& t) {
                     // Words are 10 x 10, so a width of 20 holds two per line and five words need
                     // three lines. The height must be measured at the stretched width, not at the
                     // unwrapped width of 50.
                     const NodeId a = t.add_measured(Style{}, words(5));
                     Style r;
                     r.size.width = pt(20);
                     r.flex_direction = FlexDirection::column;
                     return t.add(r, {a});
                   },
                   {{0, {0, 0, 20, 30}}, {1, {0, 0, 20, 30}}}});
  cases.push_back({"aspect_ratio_derives_the_missing_side",
                   [](Tree& t) {
                     Style a;
                     a.size.width = pt(100);
                     // The ratio is width over height, so a width of 100 gives a height of 100 / 2
                     // = 50.
                     a.aspect_ratio = 2.0f;
                     const NodeId x = t.add(a);
                     Style r = container(300, 300);
                     r.flex_direction = FlexDirection::column;
                     r.align_items = {AlignKeyword::flex_start, AlignModifier::none};
                     return t.add(r, {x});
                   },
                   {{0, {0, 0, 100, 50}}}});
  cases.push_back({"display_none_takes_no_space",
                   [](Tree& t) {
                     Style hidden = fixed(50, 20);
                     hidden.display = Display::none;
                     // The child has a real size but lies inside a hidden subtree. Both nodes are
                     // expected to report zero boxes, and the visible sibling starts at x = 0 as
                     // if they were absent.
                     const NodeId inner = t.add(fixed(10, 10));
                     const NodeId a = t.add(hidden, {inner});
                     const NodeId b = t.add(fixed(50, 20));
                     return t.add(container(300, 20), {a, b});
                   },
                   {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}}, {2, {0, 0, 50, 20}}}});
  // Insets count from the inside of the border, not from the content box. The first item sits at 2
  // + 10 and 2 + 20; the second ends 10 before the right and bottom borders, at 200 - 2 - 10 - 30
  // = 158.
  cases.push_back({"absolute_children_use_insets_against_padding_box",
                   [](Tree& t) {
                     Style a = fixed(50, 50);
                     a.position = Position::absolute;
                     a.inset.left = pt(10);
                     a.inset.top = pt(20);
                     Style b = fixed(30, 30);
                     b.position = Position::absolute;
                     b.inset.right = pt(10);
                     b.inset.bottom = pt(10);
                     Style c;
                     // Opposite zero insets with an auto width make the item span the padding box,
                     // 200 - 2 - 2 = 196. Without a vertical inset it keeps its static position,
                     // the content edge at 2 + 10 = 12.
                     c.size.height = pt(10);
                     c.position = Position::absolute;
                     c.inset.left = pt(0);
                     c.inset.right = pt(0);
                     const NodeId x = t.add(a);
                     const NodeId y = t.add(b);
                     const NodeId z = t.add(c);
                     Style r = container(200, 200);
                     r.padding = {pt(10), pt(10), pt(10), pt(10)};
                     r.border = {pt(2), pt(2), pt(2), pt(2)};
                     return t.add(r, {x, y, z});
                   },
                   {{0, {12, 22, 50, 50}}, {1, {158, 158, 30, 30}}, {2, {2, 12, 196, 10}}}});
  cases.push_back({"content_sized_row_sums_its_items",
                   [](Tree& t) {
                     const NodeId a = t.add(fixed(30, 10));
                     const NodeId b = t.add_measured(Style{}, words(4));
                     // The width is left to the content: padding 5, item 30, gap 7 and four words
                     // of 40 add up to 82. The text therefore starts at 5 + 30 + 7 = 42. The 500
                     // offered to the root must not widen this row.
                     Style r;
                     r.padding.left = pt(5);
                     r.gap.width = pt(7);
                     const NodeId inner = t.add(r, {a, b});
                     Style outer;
                     outer.align_items = {AlignKeyword::flex_start, AlignModifier::none};
                     return t.add(outer, {inner});
                   },
                   {{2, {0, 0, 82, 10}}, {1, {42, 0, 40, 10}}},
                   {AvailableSpace::definite(500), AvailableSpace::definite(500)}});
  cases.push_back({"max_width_caps_a_growing_container",
                   [](Tree& t) {
                     const NodeId a = t.add(grow(10, 1));
                     Style r;
                     // The cap has to apply before the item grows. Otherwise the item would be
                     // sized for the 500 on offer instead of for 120, where it gains 110 on top of
                     // its base of 10.
                     r.max_size.width = pt(120);
                     return t.add(r, {a});
                   },
                   {{1, {0, 0, 120, 20}}, {0, {0, 0, 120, 20}}},
                   {AvailableSpace::definite(500), AvailableSpace::definite(500)}});
  cases.push_back({"relative_offset_moves_without_affecting_siblings",
                   [](Tree& t) {
                     Style a = fixed(50, 20);
                     // Relative insets shift the finished box only. The sibling stays at x = 50,
                     // where it would be without the offset.
                     a.position = Position::relative;
                     a.inset.left = pt(5);
                     a.inset.top = pt(-3);
                     const NodeId x = t.add(a);
                     const NodeId y = t.add(fixed(50, 20));
                     return t.add(container(300, 20), {x, y});
                   },
                   {{0, {5, -3, 50, 20}}, {1, {50, 0, 50, 20}}}});
  cases.push_back({"column_grows_items_into_a_definite_height",
                   [](Tree& t) {
                     Style a;
                     a.flex_basis = pt(0);
                     a.flex_grow = 1;
                     Style b = a;
                     b.flex_grow = 3;
                     // Margins are taken out before growth: 120 - 20 leaves 100, split 1 to 3 into
                     // 25 and 75. The second item starts at 25 + 20 = 45. Growth uses up the
                     // height, so the centring set below moves nothing.
                     b.margin.top = pt(20);
                     Style r = container(50, 120);
                     r.flex_direction = FlexDirection::column;
                     r.justify_content = {AlignKeyword::center, AlignModifier::none};
                     // Elements of a braced list are evaluated from left to right, so the first
                     // add is certain to be node 0. Ordinary function arguments would give no such
                     // guarantee.
                     return t.add(r, {t.add(a), t.add(b)});
                   },
                   {{0, {0, 0, 50, 25}}, {1, {0, 45, 50, 75}}}});
  cases.push_back({"centred_text_wraps_at_the_container_width",
                   [](Tree& t) {
                     const NodeId a = t.add_measured(Style{}, words(12));
                     Style r = container(50, 100);
                     r.flex_direction = FlexDirection::column;
                     // Centring replaces stretching, so the width is fitted to the text: it would
                     // like 120 but gets the available 50. Five words fit per line, twelve need
                     // three lines, and the height is 30.
                     r.align_items = {AlignKeyword::center, AlignModifier::none};
                     return t.add(r, {a});
                   },
                   {{0, {0, 0, 50, 30}}}});
  cases.push_back({"zero_basis_item_keeps_its_nested_min_content",
                   [](Tree& t) {
                     Style a;
                     a.flex_grow = 1;
                     a.flex_basis = pt(0);
                     // The nested adds run first, so the children are nodes 0 and 1 and this item
                     // is node 2. Equal growth from a zero basis would give it 100, but its two
                     // 80-wide children set a minimum of 160. It is held there and the sibling
                     // gets the other 40.
                     const NodeId x = t.add(a, {t.add(fixed(80, 10)), t.add(fixed(80, 10))});
                     Style b = a;
                     b.size.height = pt(10);
                     const NodeId y = t.add(b);
                     return t.add(container(200, 20), {x, y});
                   },
                   {{2, {0, 0, 160, 20}}, {3, {160, 0, 40, 10}}}});
  cases.push_back({"cross_auto_margin_beats_align_self_and_stretch_obeys_max",
                   [](Tree& t) {
                     Style a = fixed(50, 20);
                     // The margin counts as part of the box being centred: (60 - 10 - 20) / 2 = 15
                     // of space, then the margin, gives y = 25.
                     a.margin.top = pt(10);
                     Style b;
                     b.size.width = pt(50);
                     b.align_self = Alignment{AlignKeyword::stretch, AlignModifier::none};
                     // Stretching would reach 60 but stops at this cap. The capped item stays at
                     // the cross start instead of being centred.
                     b.max_size.height = pt(30);
                     Style c = fixed(50, 20);
                     c.align_self = Alignment{AlignKeyword::flex_end, AlignModifier::none};
                     // The auto margin takes the 40 of free height before align_self is looked at,
                     // so the item stays at y = 0. flex_end alone would put it at 40.
                     c.margin.bottom = autol();
                     Style r = container(300, 60);
                     r.align_items = {AlignKeyword::center, AlignModifier::none};
                     return t.add(r, {t.add(a), t.add(b), t.add(c)});
                   },
                   {{0, {0, 25, 50, 20}}, {1, {50, 0, 50, 30}}, {2, {100, 0, 50, 20}}}});
  // The third item would bring the first line to 110, so it wraps. On that line the first item
  // could grow by 40 but stops at 45, and space_between puts the unused 25 ahead of the second
  // item, at x = 70. The next line has 20 free and also ends with an item at 70. It starts at 10 +
  // 4 = 14.
  cases.push_back(
      {"wrapped_lines_justify_each_line_and_grow_to_max",
       [](Tree& t) {
         Style a = fixed(30, 10);
         a.flex_grow = 1;
         a.max_size.width = pt(45);
         const NodeId x = t.add(a), y = t.add(fixed(30, 10)), z = t.add(fixed(50, 10)),
                      w = t.add(fixed(30, 10));
         Style r;
         r.size.width = pt(100);
         r.flex_wrap = FlexWrap::wrap;
         r.justify_content = {AlignKeyword::space_between, AlignModifier::none};
         r.gap.height = pt(4);
         return t.add(r, {x, y, z, w});
       },
       {{0, {0, 0, 45, 10}}, {1, {70, 0, 30, 10}}, {2, {0, 14, 50, 10}}, {3, {70, 14, 30, 10}}}});
  cases.push_back({"percent_basis_and_main_auto_margins_around_a_capped_item",
                   [](Tree& t) {
                     Style a;
                     // The basis resolves against the container's 300, not the 800 on offer, and
                     // includes the padding, so the item is 90 wide rather than 110.
                     a.flex_basis = pc(0.3f);
                     a.flex_shrink = 0;
                     a.size.height = pt(10);
                     a.padding.left = a.padding.right = pt(10);
                     Style b;
                     b.flex_grow = 1;
                     b.flex_basis = pc(0);
                     b.size.height = pt(10);
                     // Auto margins get only what growth leaves over. Of the free 210 the item
                     // takes 50 and stops at its cap; the other 160 is split into 80 a side, so x
                     // = 90 + 80 = 170.
                     b.margin.left = b.margin.right = autol();
                     b.max_size.width = pt(50);
                     Style r;
                     r.size.width = pt(300);
                     return t.add(r, {t.add(a), t.add(b)});
                   },
                   {{0, {0, 0, 90, 10}}, {1, {170, 0, 50, 10}}},
                   {AvailableSpace::definite(800), AvailableSpace::max_content()}});
  cases.push_back({"overflow_hidden_item_may_shrink_below_its_content",
                   [](Tree& t) {
                     const NodeId inner = t.add(fixed(80, 20));
                     Style a;
                     // Hidden overflow drops the automatic minimum to zero, so this item shrinks
                     // past its content. The overflow of 80 is split 80 to 100, leaving 80 -
                     // 35.556 = 44.444 and 100 - 44.444 = 55.556. With visible overflow it would
                     // stay at 80.
                     a.overflow.x = Overflow::hidden;
                     const NodeId x = t.add(a, {inner});
                     const NodeId y = t.add(fixed(100, 20));
                     return t.add(container(100, 20), {x, y});
                   },
                   {{1, {0, 0, 44.444f, 20}}, {2, {44.444f, 0, 55.556f, 20}}}});
  cases.push_back({"percent_width_and_margin_resolve_against_container_width",
                   [](Tree& t) {
                     Style a;
                     a.size = {pc(0.5f), pt(10)};
                     a.margin.left = pc(0.1f);
                     a.margin.top = pc(0.1f);  // vertical margins also use the width
                     // The unequal sides tell the two readings apart: 10% of the width is 30,
                     // while 10% of the height would be 10.
                     return t.add(container(300, 100), {t.add(a)});
                   },
                   {{0, {30, 30, 150, 10}}}});
  return cases;
}

class FlexCase : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FlexCase, MatchesHandWorkedBoxes) {
  expect_layout_matches(GetParam());
}

// The case name becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FlexCase, ::testing::ValuesIn(flex_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kiv::flex::test
