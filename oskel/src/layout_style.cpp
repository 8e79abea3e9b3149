/*
 * Converts layout styles between a compact form, with unit codes packed into bit fields and some
 * floats cut to 16 bits, and the full ExpandedStyle. layout_style_compress fills the compact
 * fields and, if anything would be lost, also keeps the full style on the heap in expanded. From
 * then on expanded is the authority: layout_style_expand returns it and the setters look at it
 * first. The setters edit the bits directly while the result still fits, and otherwise go through
 * layout_style_set.
 */
#include "oskel/layout_style.h"

#include <bit>

namespace oskel {

// Keeps the sign, the exponent and the top 7 mantissa bits by dropping the low 16 bits, without
// rounding. 1.0f is 0x3F800000 and becomes 0x3F80; half_value puts the zeros back.
uint16_t half_bits(float value) {
  return static_cast<uint16_t>(std::bit_cast<uint32_t>(value) >> 16);
}
float half_value(uint16_t bits) {
  return std::bit_cast<float>(static_cast<uint32_t>(bits) << 16);
}
bool fits_half(float value) {
  return (std::bit_cast<uint32_t>(value) & 0xFFFF) == 0;
}

LayoutStyle::LayoutStyle(const LayoutStyle& other)
    : gap_width(other.gap_width),
      gap_height(other.gap_height),
      flex_grow(other.flex_grow),
      flex_shrink(other.flex_shrink),
      units(other.units),
      box(other.box),
      flags(other.flags),
      align_items(other.align_items),
      align_self(other.align_self),
      justify_content(other.justify_content),
      align_content(other.align_content) {
  for (int i = 0; i < 6; ++i) sizes[i] = other.sizes[i];
  for (int i = 0; i < 4; ++i) paddings[i] = other.paddings[i];
  if (other.expanded) expanded = std::make_unique<ExpandedStyle>(*other.expanded);
}

LayoutStyle& LayoutStyle::operator=(const LayoutStyle& other) {
  // The whole copy, heap part included, is built before the target changes, so a failed allocation
  // leaves the target as it was.
  if (this != &other) *this = LayoutStyle(other);
  return *this;
}

namespace {

// Indexed by the two-bit unit code; the order must stay the inverse of the switch in
// layout_style_compress.
constexpr LengthTag kSizeTags[4] = {LengthTag::points, LengthTag::fraction, LengthTag::automatic,
                                    LengthTag::further};

// The slot order here fixes which two bits of units and which entry of sizes belong to a field, so
// it must agree with SizeSlot.
Length* size_field(ExpandedStyle& e, int slot) {
  Length* fields[6] = {&e.width,      &e.height,    &e.min_width,
                       &e.min_height, &e.max_width, &e.max_height};
  return fields[slot];
}

Length* padding_field(ExpandedStyle& e, int slot) {
  Length* fields[4] = {&e.padding_left, &e.padding_right, &e.padding_top, &e.padding_bottom};
  return fields[slot];
}

bool is_zero_points(const Length& l) {
  return l.tag == LengthTag::points && l.value == 0;
}

}  // namespace

ExpandedStyle layout_style_expand(const LayoutStyle& style) {
  if (style.expanded) return *style.expanded;
  // Insets, margins, borders and the other fields not assigned below keep their defaults. These
  // have to be the values layout_style_compress accepts as lossless: automatic insets, zero
  // margins and borders.
  ExpandedStyle e;
  // Bits 0 to 11 of units hold six two-bit codes, bits 12 to 15 one fraction bit per padding. With
  // units 0x1004, height (code 1) and the left padding are fractions, and the rest are points.
  for (int i = 0; i < 6; ++i)
    *size_field(e, i) = {kSizeTags[(style.units >> (i * 2)) & 3], style.sizes[i]};
  for (int i = 0; i < 4; ++i)
    *padding_field(e, i) = {(style.units >> (12 + i)) & 1 ? LengthTag::fraction : LengthTag::points,
                            style.paddings[i]};
  e.gap_width = {style.flags & 0x20 ? LengthTag::fraction : LengthTag::points,
                 half_value(style.gap_width)};
  e.gap_height = {style.flags & 0x40 ? LengthTag::fraction : LengthTag::points,
                  half_value(style.gap_height)};
  e.flex_basis = style.flags & 0x80 ? Length::pt(0) : Length::automatic();
  e.flex_grow = half_value(style.flex_grow);
  e.flex_shrink = half_value(style.flex_shrink);
  e.box = style.box;
  e.flags = style.flags & 0x1F;
  e.align_items = style.align_items;
  e.align_self = style.align_self;
  e.justify_content = style.justify_content;
  e.align_content = style.align_content;
  return e;
}

LayoutStyle layout_style_compress(ExpandedStyle e) {
  LayoutStyle s;
  bool loses = e.has_aspect || e.must_stay_zero != 0;
  s.units = 0;
  for (int i = 0; i < 6; ++i) {
    const Length& l = *size_field(e, i);
    uint16_t code = 0;
    switch (l.tag) {
      case LengthTag::points:
        code = 0;
        break;
      case LengthTag::fraction:
        code = 1;
        break;
      case LengthTag::automatic:
        code = 2;
        break;
      case LengthTag::further:
        code = 3;
        break;
      // code stays 0 here, which would read as points; loses makes sure that expanded is stored
      // and wins.
      default:
        loses = true;
    }
    s.sizes[i] = l.value;
    s.units |= code << (i * 2);
  }
  for (int i = 0; i < 4; ++i) {
    const Length& l = *padding_field(e, i);
    if (l.tag == LengthTag::fraction)
      s.units |= 1 << (12 + i);
    else if (l.tag != LengthTag::points)
      loses = true;
    s.paddings[i] = l.value;
  }
  for (const Length* inset : {&e.inset_left, &e.inset_right, &e.inset_top, &e.inset_bottom})
    loses |= inset->tag != LengthTag::automatic;
  for (const Length* edge : {&e.margin_left, &e.margin_right, &e.margin_top, &e.margin_bottom,
                             &e.border_left, &e.border_right, &e.border_top, &e.border_bottom})
    loses |= !is_zero_points(*edge);
  uint8_t flags = e.flags & 0x1F;
  loses |= (flags & 7) == 2;         // grid display has no compact form
  loses |= ((flags >> 3) & 3) == 3;  // no such position
  auto gap = [&](const Length& l, uint16_t& bits, uint8_t fraction_bit) {
    if (l.tag == LengthTag::fraction)
      flags |= fraction_bit;
    else if (l.tag != LengthTag::points)
      loses = true;
    loses |= !fits_half(l.value);
    bits = half_bits(l.value);
  };
  gap(e.gap_width, s.gap_width, 0x20);
  gap(e.gap_height, s.gap_height, 0x40);
  loses |= !fits_half(e.flex_grow) || !fits_half(e.flex_shrink);
  s.flex_grow = half_bits(e.flex_grow);
  s.flex_shrink = half_bits(e.flex_shrink);
  if (is_zero_points(e.flex_basis))
    flags |= 0x80;
  else if (e.flex_basis.tag != LengthTag::automatic)
    loses = true;
  s.box = e.box;
  s.flags = flags;
  s.align_items = e.align_items;
  s.align_self = e.align_self;
  s.justify_content = e.justify_content;
  s.align_content = e.align_content;
  // Must come after the last read of e, which is moved from here.
  if (loses) s.expanded = std::make_unique<ExpandedStyle>(std::move(e));
  return s;
}

void layout_set_size(LayoutStyle& style, SizeSlot slot, float points) {
  if (style.expanded) {
    layout_style_set(style, [&](ExpandedStyle& e) { *size_field(e, slot) = Length::pt(points); });
    return;
  }
  // Clearing the slot's two bits makes its code 0, points: for slot 2 the mask is 3 << 4, or 0x30.
  style.sizes[slot] = points;
  style.units &= ~(3u << (slot * 2));
}

void layout_set_size_fraction(LayoutStyle& style, SizeSlot slot, float fraction) {
  if (style.expanded) {
    layout_style_set(style,
                     [&](ExpandedStyle& e) { *size_field(e, slot) = Length::fraction(fraction); });
    return;
  }
  style.sizes[slot] = fraction;
  // Both bits are cleared before the low one is set, since a slot that was automatic (2) would
  // otherwise become 3, further.
  style.units = (style.units & ~(3u << (slot * 2))) | (1u << (slot * 2));
}

void layout_set_padding(LayoutStyle& style, PaddingSlot slot, float points) {
  if (style.expanded) {
    layout_style_set(style,
                     [&](ExpandedStyle& e) { *padding_field(e, slot) = Length::pt(points); });
    return;
  }
  style.paddings[slot] = points;
  style.units &= ~(1u << (12 + slot));
}

// 8.0f is 0x41000000, so it fits and both gaps become 0x4100; the fraction marks are cleared,
// since the value is in points. 0.1f does not fit and goes through layout_style_set.
void layout_set_gap(LayoutStyle& style, float points) {
  if (!style.expanded && fits_half(points)) {
    style.gap_width = style.gap_height = half_bits(points);
    style.flags &= ~0x60;
    return;
  }
  layout_style_set(style,
                   [&](ExpandedStyle& e) { e.gap_width = e.gap_height = Length::pt(points); });
}

void layout_set_flex_shrink(LayoutStyle& style, float shrink) {
  if (!style.expanded && fits_half(shrink)) {
    style.flex_shrink = half_bits(shrink);
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.flex_shrink = shrink; });
}

void layout_set_flex_grow(LayoutStyle& style, float grow) {
  if (!style.expanded && fits_half(grow)) {
    style.flex_grow = half_bits(grow);
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.flex_grow = grow; });
}

}  // namespace oskel
