#pragma once
// `emit_glyph`: one positioned glyph of laid-out text. The pen position is
// quantised to the subpixel grid; the glyph is looked up in the atlas's glyph
// map and in the colour-glyph cache and rasterised on a miss (a colour image
// for colour fonts, otherwise a coverage mask of the prepared outline placed
// in the atlas); one `GlyphQuad` is appended for the paint to draw.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "oskel-text/glyph_atlas.h"
#include "oskel-text/glyph_outline.h"
#include "oskel-text/glyph_scaler.h"

namespace oskel {

struct FontBlob;
struct TextSystem;

// The font of a run of glyphs. The normalised coordinates travel beside it.
struct GlyphFont {
  std::shared_ptr<const FontBlob> data;
  uint64_t blob_id = 0;
  uint32_t font_index = 0;
  uint64_t variation_hash = 0;
  float size = 0;      // layout pixels
  float baseline = 0;  // layout pixels (read by the run emitters)
  uint16_t style_index = 0;
  uint8_t slant = 0;  // synthetic slant in degrees: 0 or 12
};

// h = 31 h + c over the coordinates as unsigned 16-bit values.
uint64_t variation_hash(std::span<const int16_t> coords);

struct GlyphQuad {
  float x = 0, y = 0;  // top-left, device pixels
  // A mask: (atlas x, page * 2048 + atlas y, width, height); a colour image:
  // (width, height, 0, 0).
  std::array<float, 4> rect{};
  uint32_t tag = 0;    // the caller's: a byte offset, or a line number
  uint32_t image = 0;  // 0: atlas mask; else the colour image's number (1-based)
  uint16_t style_index = 0;

  bool is_mask() const { return image == 0; }
  uint16_t page() const { return uint16_t(rect[1] / kAtlasSide); }
};

enum class GlyphStatus : uint8_t { drawn = 0, blank = 1, no_mask = 2 };

struct GlyphDrawResult {
  GlyphStatus status = GlyphStatus::no_mask;
  uint8_t sub_x = 0, sub_y = 0;
  AtlasPlacement placement;  // with `drawn`
};

// A colour glyph image at one size (keys without subpixel fields).
struct ColorGlyphEntry {
  uint32_t image = 0;  // 1-based position in the image list
  int32_t left = 0, top = 0;
  uint32_t width = 0, height = 0;
  bool used = false;
};

struct ColorGlyphCache {
  std::unordered_map<GlyphKey, ColorGlyphEntry, GlyphKeyHash> entries;
  std::vector<std::shared_ptr<const GlyphImage>> images;
  uint64_t bytes = 0;  // width x height x 4 over the images, saturating
};

// A font instance as the hint-metrics cache keys it.
struct FontInstanceKey {
  uint64_t blob_id = 0;
  uint32_t font_index = 0;
  uint64_t variation_hash = 0;
  bool operator==(const FontInstanceKey&) const = default;
};
// Randomly keyed for every map, so that font instances which collide in one
// run do not collide in the next.
struct FontInstanceKeyHash {
  FontInstanceKeyHash();
  size_t operator()(const FontInstanceKey& k) const;
  uint64_t seed = 0;
};
inline constexpr size_t kHintMetricsLimit = 256;

// The quantised position of a glyph: pixel column and row, subpixel steps.
struct SubpixelPosition {
  int64_t gx = 0, gy = 0;
  uint8_t sub_x = 0;  // sixtieths
  uint8_t sub_y = 0;  // quarters
};

// Horizontal subpixel steps at a pixel size: 5 up to about 8 px, 1 from 33 px.
uint32_t subpixel_steps(float px);

// Pen positions and paint offsets are in device pixels; beyond this distance
// from the origin nothing is on any screen, and the whole-pixel arithmetic
// below stays exact.
inline constexpr float kFarthestPen = 1 << 29;

inline bool pen_has_pixel(float v) {
  return std::abs(v) <= kFarthestPen;  // false for NaN too
}

// The subpixel grid of one pixel size and paint offset; `place` quantises a
// pen position on it. Built once per run, so replaying glyphs stays cheap.
// A pen or paint offset that is not a number, infinite or beyond the farthest
// pen has no pixel: `place` gives nothing.
struct SubpixelGrid {
  float steps = 5;
  bool usable = true;    // the paint offset has a pixel
  int64_t offset_x = 0;  // sixtieths added by the paint offset
  int64_t offset_y = 0;  // quarters added by the paint offset

  SubpixelGrid(float px, std::array<float, 2> paint_offset)
      : steps(float(subpixel_steps(px))),
        usable(pen_has_pixel(paint_offset[0]) && pen_has_pixel(paint_offset[1])) {
    if (!usable) return;
    offset_x = int64_t(std::round(paint_offset[0] * 4.0f)) * 15;
    offset_y = int64_t(std::round(paint_offset[1] * 4.0f));
  }

  std::optional<SubpixelPosition> place(float pen_x, float pen_y) const {
    if (!usable || !pen_has_pixel(pen_x) || !pen_has_pixel(pen_y)) return std::nullopt;
    const float x1 = std::round(pen_x * 256.0f) / 256.0f;
    const float q = std::floor(x1 * steps) / steps;
    float whole = std::floor(q);
    const float f = std::round((q - whole) * steps);
    int64_t s = 0;
    if (f >= steps)
      whole += 1;
    else
      s = int64_t(std::clamp(f * 60.0f / steps, 0.0f, 255.0f));
    SubpixelPosition at;
    const int64_t t = int64_t(whole) * 60 + s + offset_x;
    at.gx = t >= 0 ? t / 60 : -((-t + 59) / 60);
    at.sub_x = uint8_t(t - 60 * at.gx);
    const int64_t y = int64_t(std::round(pen_y)) * 4 + offset_y;
    at.gy = y >= 0 ? y / 4 : -((-y + 3) / 4);
    at.sub_y = uint8_t(y - 4 * at.gy);
    return at;
  }
};

inline std::optional<SubpixelPosition> quantize_glyph_position(float px, float pen_x, float pen_y,
                                                               std::array<float, 2> paint_offset) {
  return SubpixelGrid(px, paint_offset).place(pen_x, pen_y);
}

// The switch byte of the text system's outline steps.
uint8_t glyph_options(const TextSystem& ts);

// Draws one glyph at pen position `pos` (device pixels; baseline origin) and
// appends its quad. `scale` multiplies the font's size. A pen without a pixel
// skips the glyph.
GlyphDrawResult emit_glyph(TextSystem& ts, const GlyphFont& font, std::span<const int16_t> coords,
                           uint32_t glyph_id, float scale, std::array<float, 2> pos, uint32_t tag,
                           std::vector<GlyphQuad>& quads);

}  // namespace oskel
