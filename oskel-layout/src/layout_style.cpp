/*
 * Converts layout styles between a packed record of floats, half floats and bit fields and the
 * full ExpandedStyle that the layout engine uses. layout_style_compress fills the packed fields
 * and also keeps the full form, owned through the expanded pointer, when some value has no packed
 * code. While that pointer is set the full form is the one that counts; otherwise decode rebuilds
 * it from the packed fields. The setters edit a compact style in place where the new value can be
 * packed and hand the rest to layout_style_set as an edit of the full form.
 */
#include "oskel-layout/layout_style.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace oskel {
namespace {

namespace fx = kiv::flex;
using fx::AlignKeyword;
using fx::Alignment;
using fx::Unit;

// A keyword's position is its stored code, so reordering changes what existing bytes mean. The two
// tables differ, center being 7 here and 5 in kContentTable, so a byte must be decoded with the
// table that encoded it.
constexpr AlignKeyword kSelfTable[10] = {
    AlignKeyword::normal,   AlignKeyword::flex_start, AlignKeyword::flex_end, AlignKeyword::start,
    AlignKeyword::end,      AlignKeyword::self_start, AlignKeyword::self_end, AlignKeyword::center,
    AlignKeyword::baseline, AlignKeyword::stretch};
// Baseline and the self keywords have no entry here, so a content alignment using one cannot be
// packed.
constexpr AlignKeyword kContentTable[10] = {AlignKeyword::normal,       AlignKeyword::space_between,
                                            AlignKeyword::space_around, AlignKeyword::space_evenly,
                                            AlignKeyword::stretch,      AlignKeyword::center,
                                            AlignKeyword::start,        AlignKeyword::end,
                                            AlignKeyword::flex_start,   AlignKeyword::flex_end};

// Bits 0-3 are the keyword code and bits 4-5 the modifier. Out-of-range values are clamped so that
// any byte decodes: 0x3C has code 12 and modifier 3, which become 9 and 2.
constexpr Alignment decode_alignment(std::uint8_t byte, const AlignKeyword (&table)[10]) {
  std::uint8_t code = byte & 0xF;
  if (code > 9) code = 9;
  std::uint8_t modifier = (byte >> 4) & 3;
  if (modifier == 3) modifier = 2;
  return {table[code], static_cast<fx::AlignModifier>(modifier)};
}

// Every alignment byte decoded ahead (bits 6-7 are not read), for the
// decoding that runs on each style query.
struct AlignmentLut {
  Alignment self[64];
  Alignment content[64];
};
constexpr AlignmentLut make_alignment_lut() {
  AlignmentLut lut{};
  for (int b = 0; b < 64; ++b) {
    lut.self[b] = decode_alignment(static_cast<std::uint8_t>(b), kSelfTable);
    lut.content[b] = decode_alignment(static_cast<std::uint8_t>(b), kContentTable);
  }
  return lut;
}
// Built at compile time. Lookups mask the byte with 0x3F to stay within the 64 entries.
constexpr AlignmentLut kAlignmentLut = make_alignment_lut();

// The byte for an alignment, or nothing when its keyword has no code here.
std::optional<std::uint8_t> encode_alignment(Alignment a, const AlignKeyword (&table)[10]) {
  // The code goes into the low four bits and the modifier above it: baseline from kSelfTable with
  // modifier 1 gives 8 | 0x10 = 0x18, which decode_alignment reads back unchanged.
  for (std::uint8_t code = 0; code < 10; ++code)
    if (table[code] == a.keyword)
      return static_cast<std::uint8_t>(code | (static_cast<std::uint8_t>(a.modifier) << 4));
  return std::nullopt;
}

// Each size has a two-bit unit code, and the six slots fill bits 0-11. With units 0x0008, slot 1
// reads (8 >> 2) & 3 = 2.
Length size_length(float value, std::uint16_t units, int slot) {
  return {value, static_cast<Unit>((units >> (2 * slot)) & 3)};
}

// Padding gets one bit per edge in bits 12-15, which leaves room for points and percent only.
Length padding_length(float value, std::uint16_t units, int slot) {
  return {value, ((units >> (12 + slot)) & 1) ? Unit::percent : Unit::points};
}

// Value and name count too, so a placement of kind auto_ that still carries either one is reset.
bool is_auto(const fx::GridPlacement& p) {
  return p.kind == fx::GridPlacement::Kind::auto_ && p.value == 0 && p.name.empty();
}

// Resets what the compact record does not hold, without touching memory
// that is already at its default (decoding runs for every style query).
void reset_outside_compact(ExpandedStyle& e) {
  constexpr Length kAuto = Length::automatic();
  constexpr Length kZero = Length::pt(0);
  e.box_sizing = fx::BoxSizing::border_box;
  e.scrollbar_width = 0;
  e.inset = {kAuto, kAuto, kAuto, kAuto};
  e.aspect_ratio.reset();
  e.margin = {kZero, kZero, kZero, kZero};
  e.border = {kZero, kZero, kZero, kZero};
  e.justify_items = {};
  e.justify_self.reset();
  if (!e.grid_template_rows.empty()) e.grid_template_rows.clear();
  if (!e.grid_template_columns.empty()) e.grid_template_columns.clear();
  if (!e.grid_template_row_names.empty()) e.grid_template_row_names.clear();
  if (!e.grid_template_column_names.empty()) e.grid_template_column_names.clear();
  if (!e.grid_template_areas.empty()) e.grid_template_areas.clear();
  if (!e.grid_auto_rows.empty()) e.grid_auto_rows.clear();
  if (!e.grid_auto_columns.empty()) e.grid_auto_columns.clear();
  e.grid_auto_flow = fx::GridAutoFlow::row;
  if (!is_auto(e.grid_row.start) || !is_auto(e.grid_row.end)) e.grid_row = {};
  if (!is_auto(e.grid_column.start) || !is_auto(e.grid_column.end)) e.grid_column = {};
}

void decode(const LayoutStyle& c, ExpandedStyle& e) {
  // The target may be a scratch object still holding another style's margins or grid lists, so
  // those go back to their defaults before the packed fields are written over the rest.
  reset_outside_compact(e);
  // Flags hold display in bits 0-2, position in 3-4, percent marks for the two gaps in 5 and 6,
  // and a zero flex basis in 7. So 0xA9 means display 1, position 1, a percent gap width and a
  // basis of 0 points. Codes without a meaning of their own fall back to a valid enumerator.
  const std::uint8_t display = c.flags & 7;
  e.display = display >= 4 ? fx::Display::none : static_cast<fx::Display>(display);
  const std::uint8_t position = (c.flags >> 3) & 3;
  e.position = position == 3 ? fx::Position::static_ : static_cast<fx::Position>(position);
  // Box holds four two-bit fields from the bottom up: direction, wrap, overflow x and overflow y.
  e.flex_direction = static_cast<fx::FlexDirection>(c.box & 3);
  const std::uint8_t wrap = (c.box >> 2) & 3;
  e.flex_wrap = wrap >= 2 ? fx::FlexWrap::wrap_reverse : static_cast<fx::FlexWrap>(wrap);
  e.overflow = {static_cast<fx::Overflow>((c.box >> 4) & 3),
                static_cast<fx::Overflow>((c.box >> 6) & 3)};
  e.size = {size_length(c.width, c.units, kWidth), size_length(c.height, c.units, kHeight)};
  e.min_size = {size_length(c.min_width, c.units, kMinWidth),
                size_length(c.min_height, c.units, kMinHeight)};
  e.max_size = {size_length(c.max_width, c.units, kMaxWidth),
                size_length(c.max_height, c.units, kMaxHeight)};
  e.padding = {padding_length(c.padding_left, c.units, kPaddingLeft),
               padding_length(c.padding_right, c.units, kPaddingRight),
               padding_length(c.padding_top, c.units, kPaddingTop),
               padding_length(c.padding_bottom, c.units, kPaddingBottom)};
  e.gap = {{half_value(c.gap_width), (c.flags >> 5) & 1 ? Unit::percent : Unit::points},
           {half_value(c.gap_height), (c.flags >> 6) & 1 ? Unit::percent : Unit::points}};
  e.flex_grow = half_value(c.flex_grow);
  e.flex_shrink = half_value(c.flex_shrink);
  // One bit tells a basis of zero points from automatic; other bases exist only in the expanded
  // form.
  e.flex_basis = (c.flags & 0x80) ? Length::pt(0) : Length::automatic();
  e.align_items = kAlignmentLut.self[c.align_items & 0x3F];
  // The whole byte is tested before masking, since the unset marker would otherwise be looked up
  // as an alignment.
  if (c.align_self != kAlignSelfUnset)
    e.align_self = kAlignmentLut.self[c.align_self & 0x3F];
  else
    e.align_self.reset();
  e.justify_content = kAlignmentLut.content[c.justify_content & 0x3F];
  e.align_content = kAlignmentLut.content[c.align_content & 0x3F];
}

// Two compact styles belong to layout_style_compact_equal. Stopping here exposes a wrong call
// instead of returning an answer.
[[noreturn]] void unreachable_compact_pair() {
  std::fprintf(stderr,
               "oskel: internal error: layout_style_equal called with two compact styles\n");
  std::abort();
}

bool is_points_or_percent(Length l) {
  return l.unit == Unit::points || l.unit == Unit::percent;
}

}  // namespace

// The expanded form is uniquely owned, so a copy clones it and later edits to one style do not
// reach the other. A field added to LayoutStyle must be added to this list as well, or copies will
// lose it.
LayoutStyle::LayoutStyle(const LayoutStyle& o)
    : width(o.width),
      height(o.height),
      min_width(o.min_width),
      min_height(o.min_height),
      max_width(o.max_width),
      max_height(o.max_height),
      padding_left(o.padding_left),
      padding_right(o.padding_right),
      padding_top(o.padding_top),
      padding_bottom(o.padding_bottom),
      expanded(o.expanded ? std::make_unique<ExpandedStyle>(*o.expanded) : nullptr),
      gap_width(o.gap_width),
      gap_height(o.gap_height),
      flex_grow(o.flex_grow),
      flex_shrink(o.flex_shrink),
      units(o.units),
      box(o.box),
      flags(o.flags),
      align_items(o.align_items),
      align_self(o.align_self),
      justify_content(o.justify_content),
      align_content(o.align_content) {}

LayoutStyle& LayoutStyle::operator=(const LayoutStyle& o) {
  // The copy is built first and then moved in, so an allocation that throws leaves the target as
  // it was. The self test saves a needless clone.
  if (this != &o) *this = LayoutStyle(o);
  return *this;
}

// Returns an independent copy. layout_style_read avoids that copy when the style is already
// expanded.
ExpandedStyle layout_style_expand(const LayoutStyle& style) {
  if (style.expanded) return *style.expanded;
  ExpandedStyle e;
  decode(style, e);
  return e;
}

// The result refers either to the style's own expanded form or to scratch, so both must outlive it
// and stay unmodified while it is in use. Scratch can be reused between calls because decode
// resets it.
const ExpandedStyle& layout_style_read(const LayoutStyle& style, ExpandedStyle& scratch) {
  if (style.expanded) return *style.expanded;
  decode(style, scratch);
  return scratch;
}

LayoutStyle layout_style_compress(ExpandedStyle e) {
  LayoutStyle c;
  // Set as soon as one value cannot be represented in the packed fields; the full form is then
  // kept beside them.
  bool keep = false;

  // Sizes: every engine unit has a code.
  const Length sizes[6] = {e.size.width,      e.size.height,    e.min_size.width,
                           e.min_size.height, e.max_size.width, e.max_size.height};
  float* size_slots[6] = {&c.width,      &c.height,    &c.min_width,
                          &c.min_height, &c.max_width, &c.max_height};
  c.units = 0;
  // The loop index is the slot number that decode uses, so both arrays must stay in the order of
  // the size slot constants. A min width with unit code 1 adds 1 << 4 = 0x10.
  for (int i = 0; i < 6; ++i) {
    *size_slots[i] = sizes[i].value;
    c.units |= static_cast<std::uint16_t>(static_cast<std::uint16_t>(sizes[i].unit) << (2 * i));
  }
  const Length pads[4] = {e.padding.left, e.padding.right, e.padding.top, e.padding.bottom};
  float* pad_slots[4] = {&c.padding_left, &c.padding_right, &c.padding_top, &c.padding_bottom};
  for (int i = 0; i < 4; ++i) {
    // The single unit bit cannot describe other units. Zero is only a placeholder here, as the
    // real value survives in the expanded form.
    if (!is_points_or_percent(pads[i])) {
      keep = true;
      *pad_slots[i] = 0;
      continue;
    }
    *pad_slots[i] = pads[i].value;
    // A percent top padding, index 2, sets bit 14, or 0x4000.
    if (pads[i].unit == Unit::percent) c.units |= static_cast<std::uint16_t>(1u << (12 + i));
  }

  // Stores the value as half-float bits if fits_half accepts it. Otherwise the slot gets zero and
  // the exact float is kept in the expanded form.
  auto half = [&](float v, std::uint16_t& slot) {
    if (fits_half(v))
      slot = half_bits(v);
    else {
      slot = 0;
      keep = true;
    }
  };
  std::uint8_t flags = 0;
  const Length gaps[2] = {e.gap.width, e.gap.height};
  std::uint16_t* gap_slots[2] = {&c.gap_width, &c.gap_height};
  for (int i = 0; i < 2; ++i) {
    if (!is_points_or_percent(gaps[i])) {
      keep = true;
      *gap_slots[i] = 0;
      continue;
    }
    half(gaps[i].value, *gap_slots[i]);
    // Bit 5 marks a percent gap width and bit 6 a percent gap height, matching the tests in
    // decode.
    if (gaps[i].unit == Unit::percent) flags |= static_cast<std::uint8_t>(1u << (5 + i));
  }
  half(e.flex_grow, c.flex_grow);
  half(e.flex_shrink, c.flex_shrink);

  // None is stored as 4, which decode maps back along with the higher codes. A grid's code is
  // written too, but a grid also forces the expanded form below.
  flags |= static_cast<std::uint8_t>(
      e.display == fx::Display::none ? 4 : static_cast<std::uint8_t>(e.display));
  flags |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.position) << 3);
  // Negative zero compares equal to zero, yet decode could only give back positive zero. The sign
  // test sends it to the expanded form, which preserves it.
  if (e.flex_basis == Length::pt(0) && !std::signbit(e.flex_basis.value))
    flags |= 0x80;
  else if (!(e.flex_basis == Length::automatic()))
    keep = true;
  c.flags = flags;

  const std::uint8_t wrap =
      e.flex_wrap == fx::FlexWrap::wrap_reverse ? 2 : static_cast<std::uint8_t>(e.flex_wrap);
  // Direction 1, wrap 2, overflow x 1 and overflow y 2 pack to 1 | 8 | 0x10 | 0x80 = 0x99. The
  // setters and decode depend on this layout.
  c.box = static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.flex_direction) | (wrap << 2) |
                                    (static_cast<std::uint8_t>(e.overflow.x) << 4) |
                                    (static_cast<std::uint8_t>(e.overflow.y) << 6));

  // A keyword missing from the property's table leaves a placeholder byte and forces the expanded
  // form.
  auto align = [&](Alignment a, const AlignKeyword(&table)[10], std::uint8_t& slot) {
    if (auto code = encode_alignment(a, table))
      slot = *code;
    else {
      slot = 0;
      keep = true;
    }
  };
  align(e.align_items, kSelfTable, c.align_items);
  // An absent align_self differs from an explicit normal, whose code is 0, so it has a marker of
  // its own.
  if (e.align_self)
    align(*e.align_self, kSelfTable, c.align_self);
  else
    c.align_self = kAlignSelfUnset;
  align(e.justify_content, kContentTable, c.justify_content);
  align(e.align_content, kContentTable, c.align_content);

  // Everything the compact record has no room for must be at its default.
  const ExpandedStyle d;
  // This test and reset_outside_compact cover the same ground. A new ExpandedStyle field that is
  // not packed has to be added to both, or compressing would drop its value without notice. The
  // sign test on scrollbar_width catches negative zero, which the comparison with the default lets
  // through.
  keep = keep || e.display == fx::Display::grid || e.aspect_ratio.has_value() ||
         e.margin != d.margin || e.inset != d.inset || e.border != d.border ||
         e.box_sizing != d.box_sizing || e.scrollbar_width != d.scrollbar_width ||
         std::signbit(e.scrollbar_width) || e.justify_items != d.justify_items ||
         e.justify_self.has_value() || e.grid_row != d.grid_row || e.grid_column != d.grid_column ||
         !e.grid_template_rows.empty() || !e.grid_template_columns.empty() ||
         !e.grid_auto_rows.empty() || !e.grid_auto_columns.empty() ||
         !e.grid_template_row_names.empty() || !e.grid_template_column_names.empty() ||
         !e.grid_template_areas.empty() || e.grid_auto_flow != d.grid_auto_flow;
  // Moving is possible because nothing reads e after this point.
  if (keep) c.expanded = std::make_unique<ExpandedStyle>(std::move(e));
  return c;
}

// Compares bit patterns, so a NaN equals the same NaN while 0.0 and -0.0 differ. The expanded
// pointers are not looked at; the caller must know that both styles are compact.
bool layout_style_compact_equal(const LayoutStyle& a, const LayoutStyle& b) {
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  return bits(a.width) == bits(b.width) && bits(a.height) == bits(b.height) &&
         bits(a.min_width) == bits(b.min_width) && bits(a.min_height) == bits(b.min_height) &&
         bits(a.max_width) == bits(b.max_width) && bits(a.max_height) == bits(b.max_height) &&
         bits(a.padding_left) == bits(b.padding_left) &&
         bits(a.padding_right) == bits(b.padding_right) &&
         bits(a.padding_top) == bits(b.padding_top) &&
         bits(a.padding_bottom) == bits(b.padding_bottom) && a.gap_width == b.gap_width &&
         a.gap_height == b.gap_height && a.flex_grow == b.flex_grow &&
         a.flex_shrink == b.flex_shrink && a.units == b.units && a.box == b.box &&
         a.flags == b.flags && a.align_items == b.align_items && a.align_self == b.align_self &&
         a.justify_content == b.justify_content && a.align_content == b.align_content;
}

// Requires at least one expanded style. With exactly one, the compact style is decoded so that
// both are compared in full form, and the two are equal if they describe the same style.
bool layout_style_equal(const LayoutStyle& a, const LayoutStyle& b) {
  if (a.expanded && b.expanded) return *a.expanded == *b.expanded;
  if (!a.expanded && !b.expanded) unreachable_compact_pair();
  const LayoutStyle& compact = a.expanded ? b : a;
  const ExpandedStyle& engine = a.expanded ? *a.expanded : *b.expanded;
  if (compact.display_code() == 2) return false;  // a grid is never compact
  ExpandedStyle decoded;
  decode(compact, decoded);
  return decoded == engine;  // IEEE comparison: a NaN anywhere is unequal
}

void layout_set_gap(LayoutStyle& style, float points) {
  if (style.is_compact() && fits_half(points)) {
    style.gap_width = style.gap_height = half_bits(points);
    // Clears both percent marks, bits 5 and 6; otherwise the new points would be read as
    // percentages after an earlier percent gap.
    style.flags &= static_cast<std::uint8_t>(~0x60u);
    return;
  }
  // Reached when the style is already expanded or the value does not fit a half float.
  layout_style_set(style, [&](ExpandedStyle& e) {
    e.gap = {Length::pt(points), Length::pt(points)};
  });
}

// Sizes are stored as full floats and each unit has a code, so a compact style can take any Length
// here.
void layout_set_size(LayoutStyle& style, SizeSlot slot, Length value) {
  if (style.is_compact()) {
    float* slots[6] = {&style.width,      &style.height,    &style.min_width,
                       &style.min_height, &style.max_width, &style.max_height};
    *slots[slot] = value.value;
    // The old code is cleared before the new one is merged in. Without that, old code 1 and new
    // code 2 would combine to 3.
    style.units = static_cast<std::uint16_t>((style.units & ~(3u << (2 * slot))) |
                                             (static_cast<unsigned>(value.unit) << (2 * slot)));
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) {
    Length* slots[6] = {&e.size.width,      &e.size.height,    &e.min_size.width,
                        &e.min_size.height, &e.max_size.width, &e.max_size.height};
    *slots[slot] = value;
  });
}

void layout_set_size(LayoutStyle& style, SizeSlot slot, float points) {
  layout_set_size(style, slot, Length::pt(points));
}

// The fraction is passed on without scaling.
void layout_set_size_fraction(LayoutStyle& style, SizeSlot slot, float fraction) {
  layout_set_size(style, slot, Length::percent(fraction));
}

void layout_set_padding(LayoutStyle& style, PaddingSlot slot, float points) {
  if (style.is_compact()) {
    float* slots[4] = {&style.padding_left, &style.padding_right, &style.padding_top,
                       &style.padding_bottom};
    *slots[slot] = points;
    // Takes the edge back to points; for slot 1 this clears bit 13.
    style.units &= static_cast<std::uint16_t>(~(1u << (12 + slot)));
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) {
    Length* slots[4] = {&e.padding.left, &e.padding.right, &e.padding.top, &e.padding.bottom};
    *slots[slot] = Length::pt(points);
  });
}

void layout_set_flex_grow(LayoutStyle& style, float grow) {
  // A compact style alone is not enough: a value that fits_half rejects goes through the full form
  // so that it is not rounded.
  if (style.is_compact() && fits_half(grow)) {
    style.flex_grow = half_bits(grow);
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.flex_grow = grow; });
}

void layout_set_flex_shrink(LayoutStyle& style, float shrink) {
  if (style.is_compact() && fits_half(shrink)) {
    style.flex_shrink = half_bits(shrink);
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.flex_shrink = shrink; });
}

void layout_set_direction(LayoutStyle& style, fx::FlexDirection direction) {
  if (style.is_compact()) {
    // Replaces bits 0-1 and preserves wrap and overflow in the same byte.
    style.box = static_cast<std::uint8_t>((style.box & ~3u) | static_cast<std::uint8_t>(direction));
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.flex_direction = direction; });
}

void layout_set_position(LayoutStyle& style, fx::Position position) {
  if (style.is_compact()) {
    // Only bits 3-4 change; display, the gap units and the basis bit share this byte.
    style.flags = static_cast<std::uint8_t>((style.flags & ~0x18u) |
                                            (static_cast<std::uint8_t>(position) << 3));
    return;
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.position = position; });
}

namespace {

// Writes the compact byte when the style is compact and the keyword has a
// code for the property, else edits the engine form.
void set_alignment(LayoutStyle& style, Alignment alignment, const AlignKeyword (&table)[10],
                   std::uint8_t LayoutStyle::*slot, Alignment ExpandedStyle::*field) {
  // The member pointers let three properties share this code. Table, slot and field must belong to
  // the same property, because decode picks the table by property.
  if (style.is_compact()) {
    if (const auto byte = encode_alignment(alignment, table)) {
      style.*slot = *byte;
      return;
    }
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.*field = alignment; });
}

}  // namespace

void layout_set_align_items(LayoutStyle& style, Alignment alignment) {
  set_alignment(style, alignment, kSelfTable, &LayoutStyle::align_items,
                &ExpandedStyle::align_items);
}

// Kept apart from set_alignment because the value may be absent, which a compact style records as
// kAlignSelfUnset.
void layout_set_align_self(LayoutStyle& style, std::optional<Alignment> alignment) {
  if (style.is_compact()) {
    if (!alignment) {
      style.align_self = kAlignSelfUnset;
      return;
    }
    if (const auto byte = encode_alignment(*alignment, kSelfTable)) {
      style.align_self = *byte;
      return;
    }
  }
  layout_style_set(style, [&](ExpandedStyle& e) { e.align_self = alignment; });
}

void layout_set_justify_content(LayoutStyle& style, Alignment alignment) {
  set_alignment(style, alignment, kContentTable, &LayoutStyle::justify_content,
                &ExpandedStyle::justify_content);
}

void layout_set_align_content(LayoutStyle& style, Alignment alignment) {
  set_alignment(style, alignment, kContentTable, &LayoutStyle::align_content,
                &ExpandedStyle::align_content);
}

}  // namespace oskel
