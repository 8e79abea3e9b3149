#pragma once
// The layout style every element carries inline, and the expanded form it owns
// only when a value does not fit the inline record.
//
// The layout subsystem owns these records and their conversions; the element
// builders need them now, so they live here until the layout module takes
// them over. ExpandedStyle holds only the properties the builders set.

#include <cstdint>
#include <memory>

namespace oskel {

// A half-width value: the upper 16 bits of an f32 whose lower 16 bits are 0
// (the bfloat16 form, not IEEE half precision).
uint16_t half_bits(float value);
float half_value(uint16_t bits);
bool fits_half(float value);

// Tags of an expanded length.
enum class LengthTag : uint8_t { points = 1, automatic = 3, fraction = 5, further = 27 };

struct Length {
  LengthTag tag = LengthTag::automatic;
  float value = 0;
  bool operator==(const Length&) const = default;
  static constexpr Length pt(float v) { return {LengthTag::points, v}; }
  static constexpr Length fraction(float v) { return {LengthTag::fraction, v}; }
  static constexpr Length automatic() { return {}; }
};

struct ExpandedStyle {
  bool has_aspect = false;
  float aspect = 0;
  Length inset_left, inset_right, inset_top, inset_bottom;
  Length width, height, min_width, min_height, max_width, max_height;
  Length margin_left = Length::pt(0), margin_right = Length::pt(0), margin_top = Length::pt(0),
         margin_bottom = Length::pt(0);
  Length padding_left = Length::pt(0), padding_right = Length::pt(0), padding_top = Length::pt(0),
         padding_bottom = Length::pt(0);
  Length border_left = Length::pt(0), border_right = Length::pt(0), border_top = Length::pt(0),
         border_bottom = Length::pt(0);
  Length gap_width = Length::pt(0), gap_height = Length::pt(0);
  Length flex_basis;
  float must_stay_zero = 0;
  float flex_grow = 0, flex_shrink = 0;
  uint8_t box = 0, flags = 0x08;
  uint8_t align_items = 0, align_self = 0xFF, justify_content = 0, align_content = 0;
  bool operator==(const ExpandedStyle&) const = default;
};

// Size slot unit codes (two bits each) and padding unit bits.
enum class SizeUnit : uint8_t { points = 0, fraction = 1, automatic = 2, further = 3 };
enum SizeSlot : uint8_t { kWidth, kHeight, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight };
enum PaddingSlot : uint8_t { kPaddingLeft, kPaddingRight, kPaddingTop, kPaddingBottom };

// Position kinds (bits 3-4 of flags).
inline constexpr uint8_t kPositionRelative = 1;
inline constexpr uint8_t kPositionAbsolute = 2;
// Alignment keyword codes the framework's own controls use.
inline constexpr uint8_t kAlignStart = 3, kAlignEnd = 4, kAlignCentre = 7;
inline constexpr uint8_t kJustifyCentre = 5;

struct LayoutStyle {
  // width, height, min_width, min_height, max_width, max_height
  float sizes[6] = {0, 0, 0, 0, 0, 0};
  // padding_left, padding_right, padding_top, padding_bottom
  float paddings[4] = {0, 0, 0, 0};
  std::unique_ptr<ExpandedStyle> expanded;
  uint16_t gap_width = 0, gap_height = 0;
  uint16_t flex_grow = 0, flex_shrink = 0;
  uint16_t units = 0x0AAA;
  uint8_t box = 0;       // bits 0-1 flex direction (0 row, 1 column, 2/3 reversed)
  uint8_t flags = 0x08;  // display, position, gap units, flex basis 0
  uint8_t align_items = 0, align_self = 0xFF, justify_content = 0, align_content = 0;

  LayoutStyle() = default;
  LayoutStyle(LayoutStyle&&) noexcept = default;
  LayoutStyle& operator=(LayoutStyle&&) noexcept = default;
  LayoutStyle(const LayoutStyle& other);
  LayoutStyle& operator=(const LayoutStyle& other);

  bool is_compact() const { return !expanded; }
  SizeUnit size_unit(SizeSlot slot) const {
    return static_cast<SizeUnit>((units >> (slot * 2)) & 3);
  }
  bool padding_is_fraction(PaddingSlot slot) const { return (units >> (12 + slot)) & 1; }
  uint8_t position() const { return (flags >> 3) & 3; }
  uint8_t direction() const { return box & 3; }
};

ExpandedStyle layout_style_expand(const LayoutStyle& style);
// Fills every compact field; keeps the expansion only when the compact record
// would lose something.
LayoutStyle layout_style_compress(ExpandedStyle expanded);

// The setters of the element builders: write the compact slot when the style
// is compact and the value fits, else expand, set and compress again.
void layout_set_size(LayoutStyle& style, SizeSlot slot, float points);
void layout_set_size_fraction(LayoutStyle& style, SizeSlot slot, float fraction);
void layout_set_padding(LayoutStyle& style, PaddingSlot slot, float points);
void layout_set_gap(LayoutStyle& style, float points);
void layout_set_flex_shrink(LayoutStyle& style, float shrink);
void layout_set_flex_grow(LayoutStyle& style, float grow);
// Edits the expanded form and compresses it again.
template <class Edit>
void layout_style_set(LayoutStyle& style, Edit&& edit) {
  ExpandedStyle expanded = layout_style_expand(style);
  edit(expanded);
  style = layout_style_compress(std::move(expanded));
}

}  // namespace oskel
