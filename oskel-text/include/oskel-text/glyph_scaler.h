#pragma once
// The glyph scaler: unhinted outlines of a font instance (HarfBuzz, with the
// normalised variation coordinates), the per-font hinting metrics, colour
// glyph images (FreeType: colour layers with palette 0, or the best bitmap
// strike) and the path rasteriser that turns outlines into 8-bit coverage
// (FreeType's smooth rasteriser, strokes through its stroker). Font bytes come
// from user folders: every table read is bounds-checked first.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "oskel-text/glyph_outline.h"

namespace oskel {

struct FontBlob;

// A font instance: the file, the face inside it and its variation position.
struct FontInstanceRef {
  const std::shared_ptr<const FontBlob>& data;
  uint32_t font_index = 0;
  std::span<const int16_t> coords;
};

// 8-bit coverage with its whole-pixel box; top counts upward from the baseline.
struct Coverage {
  int32_t left = 0, top = 0;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;  // row-major, top row first, stride = width
};

// A straight-alpha RGBA image of a colour glyph.
struct GlyphImage {
  uint32_t width = 0, height = 0;
  int32_t left = 0, top = 0;
  std::vector<uint8_t> rgba;
};

enum class FillRule : uint8_t { non_zero, even_odd };
enum class LineCap : uint8_t { butt, round, square };
enum class LineJoin : uint8_t { miter, round, bevel };

struct StrokeStyle {
  double width = 1;
  LineCap cap = LineCap::butt;
  LineJoin join = LineJoin::miter;
  double miter_limit = 4;
};

class GlyphScaler {
 public:
  GlyphScaler();
  ~GlyphScaler();
  GlyphScaler(const GlyphScaler&) = delete;
  GlyphScaler& operator=(const GlyphScaler&) = delete;

  // The file starts with a font header, or a collection header naming a font
  // at `font_index`.
  static bool readable(std::span<const uint8_t> bytes, uint32_t font_index);
  // The font has colour layers or colour bitmaps.
  static bool has_color_tables(std::span<const uint8_t> bytes, uint32_t font_index);
  // HintMetrics as the hinting warp needs them (found = false when the font
  // has no `glyf`, no usable `head`, or no "o"/"X").
  HintMetrics hint_metrics(const FontInstanceRef& font);

  uint32_t units_per_em(const FontInstanceRef& font);
  // The glyph's outline in font units multiplied by `factor`; false when the
  // glyph has none.
  bool outline(const FontInstanceRef& font, uint32_t glyph_id, double factor, Outline& out);
  // The colour image of a glyph at `px`; nothing when it has none.
  std::optional<GlyphImage> color_glyph(const FontInstanceRef& font, uint32_t glyph_id, float px);

  // Coverage of an outline (pixels, y up) over its covering pixel box.
  void rasterize(const Outline& outline, FillRule rule, Coverage& out);
  // Coverage of an outline into a fixed box [0, width] x [0, height] (y up;
  // the top row of `out` is y = height).
  void rasterize_box(const Outline& outline, FillRule rule, uint32_t width, uint32_t height,
                     std::vector<uint8_t>& out);
  // The same for the stroke of a path (subpaths without a close get caps).
  void stroke_box(const Outline& path, const StrokeStyle& style, uint32_t width, uint32_t height,
                  std::vector<uint8_t>& out);

 private:
  struct Face;
  Face* face(const FontInstanceRef& font);
  void* m_library = nullptr;  // FT_Library
  std::unordered_map<uint64_t, std::unique_ptr<Face>> m_faces;
};

}  // namespace oskel
