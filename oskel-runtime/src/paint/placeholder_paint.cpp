/*
 * Draws the hint of an empty text box into a paint list. paint_placeholder asks shows_placeholder
 * first, takes the hint's layout from the text cache, turns its lines into glyph quads and appends
 * a record for each quad that yields one. The quads vector is the caller's scratch space and is
 * cleared here, while records already in the list stay as they are.
 */
#include "paint/placeholder_paint.h"

#include <limits>

#include "oskel-runtime/paint_color.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"
#include "oskel/edit_binding.h"

namespace oskel {

bool shows_placeholder(const RetainedNode& node) {
  if (!node.edit_binding || !node.text || node.edit_binding->hint.empty()) return false;
  if (!node.text->text.empty()) return false;
  // The node's own edit state decides when there is one; the binding's snapshot counts only
  // without it.
  const bool composing = node.edit ? node.edit->composition.has_value()
                                   : node.edit_binding->snapshot.composition.has_value();
  return !composing;
}

TextLayout layout_text_for_paint(TextSystem& ts, std::string_view text, const TextStyle& style,
                                 float scale, std::optional<float> width) {
  TextLayoutRequest request;
  request.text = text;
  request.style = style;
  request.scale = scale;
  request.width = width;
  return cached_text_layout(ts, request);
}

void paint_placeholder(PaintList& list, TextSystem& ts, ImageAtlas& images,
                       ColorGlyphPixels& glyphs, std::vector<GlyphQuad>& quads,
                       const RetainedNode& node, const PlaceholderPaint& p) {
  if (!shows_placeholder(node) || !(p.opacity > 0)) return;
  const EditBinding& binding = *node.edit_binding;
  const TextLayout layout =
      layout_text_for_paint(ts, binding.hint, node.text->style, p.scale, p.width);
  if (!layout || layout->lines.empty()) return;
  const Color colour = linear_color(binding.hint_color);
  const Vec4 fill = premultiplied_fill(colour, p.encode_srgb, p.opacity);
  if (!(fill.w > 0)) return;
  text_run_luminance_levels(ts.luminance_levels, colour, {});
  quads.clear();
  // Every line: a hint is short and the clip records cut what lies outside.
  emit_layout_glyphs(ts, *layout, p.origin, false, quads, p.raster_scale,
                     std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
  // Marks where the hint's records begin, so that the scaling below leaves earlier ones alone.
  // With zoom 3 and raster_scale 2 the factor is 1.5; raster_scale is a divisor and must not be
  // zero.
  const size_t first = list.instances.size();
  for (const GlyphQuad& quad : quads) {
    if (auto record = text_glyph_instance(quad, images, glyphs, ts.color_glyphs, fill, p.clip))
      list.instances.push_back(*record);
  }
  scale_text_records(list.instances, first, list.instances.size(), p.origin,
                     p.zoom / p.raster_scale);
}

}  // namespace oskel
