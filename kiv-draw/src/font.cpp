/*
 * Shapes lines of text with HarfBuzz and adds glyph outlines to a path, using one font shared by
 * the whole process. shape_text_line yields glyph ids with unscaled positions, and
 * append_glyph_outline takes such an id with an origin and a scale. Both hold the font's mutex
 * while they work.
 */
#include "kiv-draw/font.h"

#include <hb.h>

#include <memory>
#include <mutex>

#include "font_data.h"
#include "oskel-text/font_collection.h"
#include "oskel-text/glyph_scaler.h"

namespace kiv::draw {

namespace {

// Loaded on first use and kept for the life of the process. The view (UI
// thread) and the export (save thread) share it, one at a time.
struct DrawFont {
  DrawFont() {
    blob = std::make_shared<const oskel::FontBlob>(draw_font_bytes(), 0);
    const auto families = collection.register_blob(blob);
    if (families.empty()) return;
    const auto& faces = collection.family_faces(families.front());
    if (!faces.empty()) face = faces.front();
  }
  std::mutex mutex;
  oskel::FontCollection collection;
  std::shared_ptr<const oskel::FontBlob> blob;
  // Stays null when the font cannot be registered; shaping then gives an empty line and outlines
  // return false. Only the constructor writes it, so it is read before locking.
  const oskel::FontFace* face = nullptr;
  oskel::GlyphScaler scaler;
  oskel::Outline scratch;
};

DrawFont& loaded_font() {
  static DrawFont font;
  return font;
}

}  // namespace

ShapedLine shape_text_line(std::string_view line) {
  ShapedLine out;
  DrawFont& font = loaded_font();
  if (!font.face || line.empty()) return out;
  std::lock_guard lock(font.mutex);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, line.data(), int(line.size()), 0, int(line.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.face->hb_font(), buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  float pen = 0;
  out.glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    // After shaping, codepoint holds a glyph id. An offset shifts just its own glyph, while the
    // advance moves the pen: with advances 500 and 600 and a second offset of 20, the glyphs sit
    // at 0 and 520 and the line ends at 1100.
    out.glyphs.push_back({info[i].codepoint, pen + float(pos[i].x_offset), float(pos[i].y_offset)});
    pen += float(pos[i].x_advance);
  }
  out.advance = pen;
  // info and pos point into the buffer, so it is destroyed only after the loop.
  hb_buffer_destroy(buffer);
  return out;
}

bool append_glyph_outline(Path& path, std::uint32_t glyph, Vec2 origin, float s) {
  DrawFont& font = loaded_font();
  if (!font.face) return false;
  // Held to the end, because the loop below reads the shared scratch outline.
  std::lock_guard lock(font.mutex);
  const oskel::FontInstanceRef ref{font.blob, 0, {}};
  if (!font.scaler.outline(ref, glyph, 1.0, font.scratch)) return false;
  auto map = [&](oskel::PathPoint p) {
    // Font y grows upwards and drawing y downwards, hence the minus: origin (100, 200) and s 0.02
    // take (500, 700) to (110, 186).
    return Vec2{origin.x + float(p.x) * s, origin.y - float(p.y) * s};
  };
  Vec2 contour_start;
  bool open = false;
  for (const oskel::PathCommand& c : font.scratch) {
    switch (c.verb) {
      case oskel::PathVerb::move:
        if (open) path.close();
        contour_start = map(c.p[0]);
        path.move_to(contour_start);
        open = true;
        break;
      case oskel::PathVerb::line:
        path.line_to(map(c.p[0]));
        break;
      case oskel::PathVerb::quadratic:
        path.quad_to(map(c.p[0]), map(c.p[1]));
        break;
      case oskel::PathVerb::cubic:
        path.cubic_to(map(c.p[0]), map(c.p[1]), map(c.p[2]));
        break;
      case oskel::PathVerb::close: {
        // The close draws the last edge: a line back onto the start is left out.
        auto& last = path.commands.back();
        // The exact comparison works because equal font points go through the same map and give
        // equal results.
        if (last.verb == PathVerb::line && last.p[0] == contour_start) path.commands.pop_back();
        path.close();
        open = false;
        break;
      }
    }
  }
  if (open) path.close();
  return true;
}

}  // namespace kiv::draw
