#pragma once
// Text into paint records: glyph quads from the glyph emission become glyph
// instances (kind 2), and the block decorations of rich text (list markers,
// quote bars, code boxes) become rounded rectangles and label glyphs. Also
// the luminance level per style run that the rasteriser emboldens light text
// by. UI thread only; everything appends to the window's paint list.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-runtime/color_glyph_pixels.h"
#include "oskel-text/decorations.h"
#include "oskel-text/glyph_cache.h"
#include "oskel-text/text_system.h"
#include "oskel/edit_model.h"
#include "oskel/element_records.h"

namespace oskel {

// Where a node's records are clipped: the clip rectangle (x0, y0, x1, y1,
// device pixels), the fade widths per edge and the rectangle they start at.
struct ClipInput {
  Vec4 clip = kUnboundedClip;
  std::array<float, 4> fade{};  // left, top, right, bottom
  Vec4 fade_rect = kUnboundedClip;
  // Word 3: the corners of a rounded clip whose rectangle is `clip`
  // (pack_clip_radii), 0 for a square clip.
  uint32_t corners = 0;

  UVec4 words() const;
};

// Glyph quads inside a clip's vertical span as glyph instances, one per
// call; only the vertical span is tested, glyphs beside the clip still go out.
struct GlyphQuadInstances {
  std::span<const GlyphQuad> quads;
  Vec4 cull_clip = kUnboundedClip;  // points
  float cull_scale = 1;
  Color color;  // linear, straight alpha
  bool encode_srgb = false;
  Vec4 instance_clip = kUnboundedClip;  // points
  float instance_scale = 1;

  std::optional<Instance> next();
};

// One glyph quad as a glyph instance with an already premultiplied colour;
// nothing for a colour-image quad.
std::optional<Instance> text_glyph_instance(const GlyphQuad& quad, const Vec4& color,
                                            const ClipInput& clip);
// The same, and a colour-image quad (an emoji) as an image record, drawn
// from its buffer in `glyphs` through the window's image atlas, at the alpha
// of `color`; nothing for an image the colour-glyph cache no longer holds.
std::optional<Instance> text_glyph_instance(const GlyphQuad& quad, ImageAtlas& images,
                                            ColorGlyphPixels& glyphs, const ColorGlyphCache& colors,
                                            const Vec4& color, const ClipInput& clip);

// The brightness level (0 ... 4) of a linear colour: round(4 x Rec. 709 luma).
uint8_t luminance_level(const Color& linear);
// Entry 0 for the default colour, then one per run (runs without a colour
// repeat entry 0). Run colours are element colours (sRGB-encoded).
void text_run_luminance_levels(std::vector<uint8_t>& levels, const Color& default_linear,
                               const std::vector<StyleRun>& runs);

// Strikethrough bars of `spans` as text boxes (layout pixels + origin):
// each span's own colour, else that of the first coloured run covering it
// whole, else `default_color`. Colours stay element colours (sRGB).
void paint_strikethrough(const Layout& layout, const std::vector<StyleRun>& runs,
                         const std::vector<StrikeSpan>& spans, float scale,
                         const Color& default_color, std::array<float, 2> origin,
                         std::vector<DecorationBox>& out);

// The byte ranges of a text moved onto what its layout shows after the bytes
// [a, b) became the 3-byte ellipsis. Runs all stay, in place, since the
// layout's glyphs name their run by its index; the other lists lose the
// ranges that nothing of is shown.
std::vector<TextDecoration> ellipsis_remap_styles(uint32_t a, uint32_t b,
                                                  const std::vector<TextDecoration>& spans);
std::vector<BorderSpan> ellipsis_remap_spans(uint32_t a, uint32_t b,
                                             const std::vector<BorderSpan>& spans);
std::vector<StrikeSpan> ellipsis_remap_ranges(uint32_t a, uint32_t b,
                                              const std::vector<StrikeSpan>& ranges);
std::vector<StyleRun> ellipsis_remap_runs(uint32_t a, uint32_t b,
                                          const std::vector<StyleRun>& runs);

// A text box (decoration, run background, underline, strikethrough) as a
// rounded rectangle; its colours are element colours (sRGB).
std::optional<Instance> text_box_instance(const DecorationBox& box, float opacity, bool encode_srgb,
                                          const ClipInput& clip);

struct ParagraphPaint {
  float left = 0, right = 0;  // the content's x range, device pixels
  float scale = 1;            // device pixels per point
  float zoom = 1;
  float raster_scale = 1;
  float opacity = 1;
  std::array<float, 2> origin{};  // the layout's origin, device pixels
  // Glyphs are emitted at (0, 0) and moved onto their place afterwards.
  bool emit_at_zero = false;
  std::array<float, 2> paint_offset{};  // added to decoration rectangles
  Color text_color;                     // linear, straight alpha
  bool encode_srgb = false;
  ClipInput clip;
};

// A list marker: x and the paragraph's baseline y, device pixels.
struct ParagraphMarker {
  float x = 0, y = 0;
  LineKind kind = LineKind::bullet;  // bullet or numbered
  uint8_t level = 0;
  uint32_t number = 0;
  bool operator==(const ParagraphMarker&) const = default;
};

// The walk over the paragraphs: appends the quote bars and code boxes and
// returns the list markers to draw, in paragraph order.
std::vector<ParagraphMarker> paint_paragraph_blocks(PaintList& list, const ElementText& text,
                                                    const Layout& layout,
                                                    const ParagraphPaint& params);

// Bullets and numbers before list paragraphs, one bar beside each run of
// quote paragraphs, one box behind each run of code paragraphs.
// Number labels that use colour glyphs take them from `images`.
void paint_paragraph_decorations(PaintList& list, TextSystem& ts, ImageAtlas& images,
                                 ColorGlyphPixels& glyphs, std::vector<GlyphQuad>& quads,
                                 const ElementText& text, const Layout& layout,
                                 const ParagraphPaint& params);

}  // namespace oskel
