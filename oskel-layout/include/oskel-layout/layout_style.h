#pragma once
// The layout style every element and layout node carries: a small fixed
// record for the common case, with the engine's complete style attached only
// when a property does not fit it.

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>

#include "flex/style.h"

namespace oskel {

// The engine's complete style record.
using ExpandedStyle = kiv::flex::Style;

// Size unit codes (two bits per size); paddings and gaps use 0 and 1 only.
enum class SizeUnit : std::uint8_t { points = 0, percent = 1, automatic = 2, fr = 3 };
enum SizeSlot : std::uint8_t { kWidth, kHeight, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight };
enum PaddingSlot : std::uint8_t { kPaddingLeft, kPaddingRight, kPaddingTop, kPaddingBottom };

// Alignment: the engine's keywords and overflow modifiers, the one vocabulary
// of builders, compact records and the engine. The compact record stores each
// as a byte (keyword code in bits 0-3, modifier in bits 4-5); the codes stay
// inside layout_style.cpp.
using kiv::flex::AlignKeyword;
using kiv::flex::Alignment;
using kiv::flex::AlignModifier;

// The compact `align_self` byte when align-self is not set.
inline constexpr std::uint8_t kAlignSelfUnset = 0xFF;

// Engine lengths under the name the builders use.
using Length = kiv::flex::Length;

struct LayoutStyle {
  float width = 0;
  float height = 0;
  float min_width = 0;
  float min_height = 0;
  float max_width = 0;
  float max_height = 0;
  float padding_left = 0;
  float padding_right = 0;
  float padding_top = 0;
  float padding_bottom = 0;
  std::unique_ptr<ExpandedStyle> expanded;  // authoritative when present
  std::uint16_t gap_width = 0;
  std::uint16_t gap_height = 0;
  std::uint16_t flex_grow = 0;
  std::uint16_t flex_shrink = 0x3F80;  // 1.0
  std::uint16_t units = 0x0AAA;        // every size auto
  std::uint8_t box = 0;                // direction, wrap, overflow x, overflow y (two bits each)
  std::uint8_t flags = 0;  // display (0-2), position (3-4), gap units (5, 6), basis 0 pt (7)
  std::uint8_t align_items = 0;
  std::uint8_t align_self = kAlignSelfUnset;
  std::uint8_t justify_content = 0;
  std::uint8_t align_content = 0;

  LayoutStyle() = default;
  LayoutStyle(LayoutStyle&&) noexcept = default;
  LayoutStyle& operator=(LayoutStyle&&) noexcept = default;
  LayoutStyle(const LayoutStyle& other);
  LayoutStyle& operator=(const LayoutStyle& other);

  bool is_compact() const { return !expanded; }
  std::uint8_t display_code() const { return flags & 7; }
  SizeUnit size_unit(SizeSlot slot) const {
    return static_cast<SizeUnit>((units >> (2 * slot)) & 3);
  }
  bool padding_is_percent(PaddingSlot slot) const { return (units >> (12 + slot)) & 1; }
  // Position: bits 3-4 of `flags`, the engine's codes; 3 is read as static.
  kiv::flex::Position position() const {
    const auto code = static_cast<std::uint8_t>((flags >> 3) & 3);
    return code == 3 ? kiv::flex::Position::static_ : static_cast<kiv::flex::Position>(code);
  }
  kiv::flex::FlexDirection direction() const {
    return static_cast<kiv::flex::FlexDirection>(box & 3);
  }
};

// Half-width values: the upper 16 bits of an f32 whose lower 16 are zero.
inline std::uint16_t half_bits(float value) {
  return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(value) >> 16);
}
inline float half_value(std::uint16_t bits) {
  return std::bit_cast<float>(std::uint32_t{bits} << 16);
}
inline bool fits_half(float value) {
  return (std::bit_cast<std::uint32_t>(value) & 0xFFFF) == 0;
}

ExpandedStyle layout_style_expand(const LayoutStyle& style);
// Fills every compact field (0 where a value cannot be stored) and keeps the
// engine style only when the compact record would lose something.
LayoutStyle layout_style_compress(ExpandedStyle engine);
// The engine style for reading: the expansion itself, or the compact record
// decoded into `scratch` (nothing allocated).
const ExpandedStyle& layout_style_read(const LayoutStyle& style, ExpandedStyle& scratch);
// The display kind from the compact code (4 to 7 all mean none).
inline kiv::flex::Display layout_style_display(const LayoutStyle& style) {
  if (style.expanded) return style.expanded->display;
  const std::uint8_t code = style.display_code();
  return code >= 4 ? kiv::flex::Display::none : static_cast<kiv::flex::Display>(code);
}
// Compact records compared byte for byte, all fields but the expanded slot.
bool layout_style_compact_equal(const LayoutStyle& a, const LayoutStyle& b);
// At least one side must carry an expanded style; two compact styles are a
// caller's fault and stop the program.
bool layout_style_equal(const LayoutStyle& a, const LayoutStyle& b);

// Edits the engine form and compresses again, so a style returns to compact
// form once the last property that needed the expansion is reset.
template <class Edit>
void layout_style_set(LayoutStyle& style, Edit&& edit) {
  ExpandedStyle engine = layout_style_expand(style);
  edit(engine);
  style = layout_style_compress(std::move(engine));
}

// The builders' fast path: writes the compact slot when the style is compact
// and the value fits, else goes through the engine form.
void layout_set_gap(LayoutStyle& style, float points);
void layout_set_size(LayoutStyle& style, SizeSlot slot, kiv::flex::Length value);
void layout_set_size(LayoutStyle& style, SizeSlot slot, float points);
void layout_set_size_fraction(LayoutStyle& style, SizeSlot slot, float fraction);
void layout_set_padding(LayoutStyle& style, PaddingSlot slot, float points);
void layout_set_flex_grow(LayoutStyle& style, float grow);
void layout_set_flex_shrink(LayoutStyle& style, float shrink);
void layout_set_direction(LayoutStyle& style, kiv::flex::FlexDirection direction);
void layout_set_position(LayoutStyle& style, kiv::flex::Position position);
// Alignment setters; a keyword without a compact code for its property (the
// space-* keywords for self alignment, baseline and self-start/end for
// content distribution) goes to the engine form. An absent align-self lets
// the container's align-items apply.
void layout_set_align_items(LayoutStyle& style, Alignment alignment);
void layout_set_align_self(LayoutStyle& style, std::optional<Alignment> alignment);
void layout_set_justify_content(LayoutStyle& style, Alignment alignment);
void layout_set_align_content(LayoutStyle& style, Alignment alignment);

}  // namespace oskel
