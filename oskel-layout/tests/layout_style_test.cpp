// The compact layout style: what stays compact, what needs the engine form,
// and equality across the two forms.

#include "oskel-layout/layout_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace oskel {
namespace {

using kiv::flex::AlignKeyword;
using kiv::flex::Length;

TEST(LayoutStyle, DefaultIsCompactAndExpandsToTheEngineDefault) {
  const LayoutStyle s;
  EXPECT_TRUE(s.is_compact());
  // Engine styles are compared with `==`; two compact ones need `layout_style_compact_equal`, as
  // `layout_style_equal` refuses them.
  EXPECT_EQ(layout_style_expand(s), ExpandedStyle{});
  const LayoutStyle back = layout_style_compress(ExpandedStyle{});
  EXPECT_TRUE(back.is_compact());
  EXPECT_TRUE(layout_style_compact_equal(back, s));
}

TEST(LayoutStyle, GapStaysCompactOnlyWhenItsLowBitsAreZero) {
  LayoutStyle s;
  // The gap keeps only the upper half of the float. 8 is 0x41000000 and loses nothing; 8.3f is
  // 0x4104CCCD and would come back as another number, so it needs the engine form.
  layout_set_gap(s, 8);
  EXPECT_TRUE(s.is_compact());
  EXPECT_EQ(layout_style_expand(s).gap.width, Length::pt(8));
  layout_set_gap(s, 8.3f);
  ASSERT_FALSE(s.is_compact());
  EXPECT_EQ(s.expanded->gap.height, Length::pt(8.3f));
  // The compact slot is zeroed rather than left with a cut-off value.
  EXPECT_EQ(s.gap_width, 0);
  layout_set_gap(s, 4);
  EXPECT_TRUE(s.is_compact());
}

TEST(LayoutStyle, ResettingTheLastExpandedPropertyReturnsToCompact) {
  LayoutStyle s;
  layout_set_size(s, kWidth, Length::pt(120));
  // Margins have no compact slot, so this edit forces the engine form, while the width of 120
  // would fit either.
  layout_style_set(s, [](ExpandedStyle& e) { e.margin.left = Length::pt(6); });
  ASSERT_FALSE(s.is_compact());
  EXPECT_EQ(s.width, 120);  // compact fields stay a cache of the engine form
  // Zero is the default margin. Each edit through `layout_style_set` tries the compact form again,
  // so undoing the one property that needed expansion drops it and the width survives.
  layout_style_set(s, [](ExpandedStyle& e) { e.margin.left = Length::pt(0); });
  EXPECT_TRUE(s.is_compact());
  EXPECT_EQ(layout_style_expand(s).size.width, Length::pt(120));
}

TEST(LayoutStyle, PercentWidthIsAFractionWithUnitOne) {
  LayoutStyle s;
  layout_set_size(s, kWidth, Length::percent(1.0f));
  EXPECT_EQ(s.width, 1.0f);
  // The width's unit is the lowest two bits of `units`, and 1 means percent.
  EXPECT_EQ(s.units & 3, 1);
  EXPECT_EQ(layout_style_compress(layout_style_expand(s)).units, s.units);
}

TEST(LayoutStyle, PropertiesWithoutACompactSlotKeepTheEngineForm) {
  // Each edit changes one property of a default style, so a failure names the one that was lost.
  // Some differ from a compact value by very little: an explicit default `justify_self` is not an
  // unset one, a flex basis of 0 has a compact code but 10 has none, and 1.0000001f differs from 1
  // in its last bit.
  const std::vector<std::pair<const char*, void (*)(ExpandedStyle&)>> cases = {
      {"grid", [](ExpandedStyle& e) { e.display = kiv::flex::Display::grid; }},
      {"aspect", [](ExpandedStyle& e) { e.aspect_ratio = 1.5f; }},
      {"inset", [](ExpandedStyle& e) { e.inset.top = Length::pt(0); }},
      {"border", [](ExpandedStyle& e) { e.border.bottom = Length::pt(1); }},
      {"box sizing", [](ExpandedStyle& e) { e.box_sizing = kiv::flex::BoxSizing::content_box; }},
      {"justify self", [](ExpandedStyle& e) { e.justify_self = kiv::flex::Alignment{}; }},
      {"placement", [](ExpandedStyle& e) { e.grid_row.start = kiv::flex::GridPlacement::line(2); }},
      {"line names", [](ExpandedStyle& e) { e.grid_template_column_names = {{"a"}}; }},
      {"areas",
       [](ExpandedStyle& e) {
         e.grid_template_areas = {{"main", 1, 2, 1, 2}};
       }},
      {"auto padding", [](ExpandedStyle& e) { e.padding.top = Length::automatic(); }},
      {"flex basis 10", [](ExpandedStyle& e) { e.flex_basis = Length::pt(10); }},
      {"grow 1.0000001", [](ExpandedStyle& e) { e.flex_grow = 1.0000001f; }},
      {"baseline content",
       [](ExpandedStyle& e) { e.justify_content.keyword = AlignKeyword::baseline; }},
  };
  for (const auto& [name, edit] : cases) {
    ExpandedStyle e;
    edit(e);
    const LayoutStyle s = layout_style_compress(e);
    EXPECT_FALSE(s.is_compact()) << name;
    // Compressing must hand back exactly what it was given when it cannot shorten it.
    EXPECT_EQ(layout_style_expand(s), e) << name;
  }
}

TEST(LayoutStyle, CompactFieldsRoundTripThroughTheEngineForm) {
  LayoutStyle s;
  s.width = 0.5f;
  s.max_height = 300;
  // width in percent, max height in points, padding right in percent
  s.units = static_cast<std::uint16_t>((0x0AAA & ~0x3u & ~(3u << 10)) | 1u | (1u << 13));
  s.padding_right = 0.1f;
  s.padding_top = 4;
  // 0.25 here and 2 for the flex grow have nothing in their lower halves, so they survive being
  // halved. The paddings are whole floats, which is why 0.1f can be used there.
  s.gap_height = half_bits(0.25f);
  // The lowest bits hold the display: 1 is block, and 2 is the grid code used further down.
  s.flags = static_cast<std::uint8_t>(1 | (2 << 3) | (1 << 6) | 0x80);
  // The lowest two bits are the direction and the next two the wrapping, where 1 is wrap and 2
  // wrap-reverse.
  s.box = static_cast<std::uint8_t>(3 | (2 << 2) | (3 << 4) | (1 << 6));
  s.flex_grow = half_bits(2);
  // The low four bits are the keyword and the next two the modifier, 0x10 safe and 0x20 unsafe.
  // Keyword codes depend on the field: 9 is stretch for items and self, but flex-end for content.
  s.align_items = 7 | 0x10;    // centre, safe
  s.align_self = 9;            // stretch
  s.justify_content = 3;       // space-evenly
  s.align_content = 9 | 0x20;  // flex-end, unsafe
  const ExpandedStyle e = layout_style_expand(s);
  EXPECT_EQ(e.display, kiv::flex::Display::block);
  EXPECT_EQ(e.position, kiv::flex::Position::absolute);
  EXPECT_EQ(e.flex_basis, Length::pt(0));
  EXPECT_EQ(e.flex_wrap, kiv::flex::FlexWrap::wrap_reverse);
  EXPECT_EQ(e.gap.height, Length::percent(0.25f));
  EXPECT_EQ(e.size.width, Length::percent(0.5f));
  EXPECT_EQ(e.max_size.height, Length::pt(300));
  EXPECT_EQ(e.padding.right, Length::percent(0.1f));
  EXPECT_EQ(e.align_items.keyword, AlignKeyword::center);
  EXPECT_EQ(e.align_items.modifier, kiv::flex::AlignModifier::safe);
  const LayoutStyle back = layout_style_compress(e);
  EXPECT_TRUE(back.is_compact());
  // Compares the compact fields as a whole, which also covers those not checked one by one above.
  EXPECT_TRUE(layout_style_compact_equal(back, s));
}

TEST(LayoutStyle, ControlsCodesMeanStartEndAndCentre) {
  LayoutStyle s;
  s.align_items = 3;
  EXPECT_EQ(layout_style_expand(s).align_items.keyword, AlignKeyword::start);
  s.align_items = 4;
  EXPECT_EQ(layout_style_expand(s).align_items.keyword, AlignKeyword::end);
  s.align_items = 7;
  // Centre is 5 on the justify and content axis but 7 for items, so a code must not be copied from
  // one kind of field to the other.
  s.justify_content = 5;
  EXPECT_EQ(layout_style_expand(s).align_items.keyword, AlignKeyword::center);
  EXPECT_EQ(layout_style_expand(s).justify_content.keyword, AlignKeyword::center);
  // Codes beyond the last known one are read as the last instead of being rejected.
  s.align_items = 0x3C;  // code 12 reads as 9, modifier 3 as 2
  EXPECT_EQ(layout_style_expand(s).align_items,
            (kiv::flex::Alignment{AlignKeyword::stretch, kiv::flex::AlignModifier::unsafe}));
}

TEST(LayoutStyle, AlignmentSettersWriteTheCompactBytes) {
  using kiv::flex::AlignModifier;
  using Setter = void (*)(LayoutStyle&, Alignment);
  struct Case {
    const char* name;
    Setter set;
    // A pointer to the member the setter should write, so one loop can check different fields.
    std::uint8_t LayoutStyle::*slot;
    Alignment alignment;
    std::uint8_t byte;
  };
  const Case cases[] = {
      {"items centre",
       layout_set_align_items,
       &LayoutStyle::align_items,
       {AlignKeyword::center, AlignModifier::none},
       7},
      {"items safe end",
       layout_set_align_items,
       &LayoutStyle::align_items,
       {AlignKeyword::end, AlignModifier::safe},
       0x14},
      {"justify centre",
       layout_set_justify_content,
       &LayoutStyle::justify_content,
       {AlignKeyword::center, AlignModifier::none},
       5},
      {"justify between",
       layout_set_justify_content,
       &LayoutStyle::justify_content,
       {AlignKeyword::space_between, AlignModifier::none},
       1},
      {"content unsafe flex-end",
       layout_set_align_content,
       &LayoutStyle::align_content,
       {AlignKeyword::flex_end, AlignModifier::unsafe},
       0x29},
  };
  // Starts from a fresh style each time, so no case sees an earlier one's bytes. 0x14 is safe,
  // 0x10, plus end, 4; 0x29 is unsafe, 0x20, plus flex-end, 9.
  for (const Case& c : cases) {
    LayoutStyle s;
    c.set(s, c.alignment);
    ASSERT_TRUE(s.is_compact()) << c.name;
    EXPECT_EQ(s.*c.slot, c.byte) << c.name;
  }

  LayoutStyle s;
  layout_set_align_self(s, Alignment{AlignKeyword::stretch, AlignModifier::none});
  EXPECT_EQ(s.align_self, 9);
  // Unset has a byte of its own, since it must stay distinct from an alignment that was given.
  layout_set_align_self(s, std::nullopt);
  EXPECT_EQ(s.align_self, kAlignSelfUnset);
}

TEST(LayoutStyle, AlignmentWithoutACompactCodeUsesTheEngineForm) {
  LayoutStyle s;
  // Space-between has a code for `justify_content`, 1, but none for items, so the same keyword is
  // compact in one field and not in the other.
  layout_set_align_items(s, {AlignKeyword::space_between, {}});
  ASSERT_FALSE(s.is_compact());
  EXPECT_EQ(s.expanded->align_items.keyword, AlignKeyword::space_between);
  layout_set_align_items(s, {AlignKeyword::center, {}});
  ASSERT_TRUE(s.is_compact());
  EXPECT_EQ(s.align_items, 7);

  layout_set_justify_content(s, {AlignKeyword::baseline, {}});
  ASSERT_FALSE(s.is_compact());
  EXPECT_EQ(s.expanded->justify_content.keyword, AlignKeyword::baseline);
  // The baseline above keeps the style expanded, so the setter has to clear the optional in the
  // engine form, and `expanded` may be followed here.
  layout_set_align_self(s, std::nullopt);
  EXPECT_FALSE(s.expanded->align_self.has_value());
}

TEST(LayoutStyle, EqualityAcrossForms) {
  LayoutStyle compact;
  compact.flex_grow = half_bits(1.0f);
  LayoutStyle expanded;
  // Built by hand, because the setters would turn a style this simple back into a compact one and
  // leave no mixed pair to compare.
  expanded.expanded = std::make_unique<ExpandedStyle>();
  expanded.expanded->flex_grow = 1.0f;
  EXPECT_TRUE(layout_style_equal(compact, expanded));
  EXPECT_TRUE(layout_style_equal(expanded, compact));
  // The next float above 1. It differs in the low half only, so comparing the stored halves alone
  // would wrongly call the two equal.
  expanded.expanded->flex_grow = 1.0000001f;
  EXPECT_FALSE(layout_style_equal(compact, expanded));
  expanded.expanded->flex_grow = 1.0f;

  // align-self unset matches only an unset align-self.
  expanded.expanded->align_self = kiv::flex::Alignment{};
  EXPECT_FALSE(layout_style_equal(compact, expanded));
  expanded.expanded->align_self.reset();

  // A grid never equals a compact style, even one carrying the grid code.
  expanded.expanded->display = kiv::flex::Display::grid;
  // Makes the compact side carry the same display, so a plain comparison of display codes would
  // match.
  compact.flags = 2;
  EXPECT_FALSE(layout_style_equal(compact, expanded));
  compact.flags = 0;
  expanded.expanded->display = kiv::flex::Display::flex;

  // NaN is never equal, not even to itself.
  compact.width = std::numeric_limits<float>::quiet_NaN();
  expanded.expanded->size.width = {std::numeric_limits<float>::quiet_NaN(), kiv::flex::Unit::auto_};
  EXPECT_FALSE(layout_style_equal(compact, expanded));
  // The same object on both sides: equality may not take a short cut on the address.
  EXPECT_FALSE(layout_style_equal(expanded, expanded));
}

TEST(LayoutStyleDeathTest, TwoCompactStylesAreAnInternalError) {
  // `layout_style_equal` needs at least one expanded side. The call ends the process, so gtest
  // runs it in a child and matches the message.
  EXPECT_DEATH(layout_style_equal(LayoutStyle{}, LayoutStyle{}), "two compact styles");
}

TEST(LayoutStyle, CopiesOwnTheirExpansion) {
  LayoutStyle s;
  layout_style_set(s, [](ExpandedStyle& e) { e.margin.top = Length::pt(3); });
  LayoutStyle copy = s;
  // Writes through the copy's pointer directly; had the two shared one expansion, the 4 would show
  // up in `s` as well.
  copy.expanded->margin.top = Length::pt(4);
  EXPECT_EQ(s.expanded->margin.top, Length::pt(3));
}

}  // namespace
}  // namespace oskel
