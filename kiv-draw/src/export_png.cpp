/*
 * Turns a drawing into PNG bytes, with an empty vector for nothing to draw or a failure.
 * render_png picks one of two paths: items over the picture, cropped to it, or items on dotted
 * paper with a margin around their bounds. Both paint in doc_items_in_paint_order and end in
 * encode.
 */
#include <cmath>

#include "kiv-draw/render.h"
#include "kiv-draw/selection.h"
#include "oskel-render/clipboard_snapshot.h"

namespace kiv::draw {

namespace {

// Halves away from zero, saturated to u32, at least 1.
std::uint32_t output_size(float v) {
  const float r = std::round(v);
  // The negated test also catches NaN, and the upper limit is checked before the cast, which is
  // undefined for a float out of range. 2.5 gives 3; 0.4 gives 0 and then 1.
  const std::uint32_t n = !(r > 0) ? 0u : r >= 4294967295.0f ? 4294967295u : std::uint32_t(r);
  return std::max(n, 1u);
}

std::vector<std::uint8_t> encode(const Pixmap& pixmap) {
  oskel::ClipboardPixels image{pixmap.width(), pixmap.height(), pixmap.straight_rgba()};
  auto png = oskel::encode_png(image);
  return png ? std::move(*png) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> export_annotation(const DrawDoc& doc, Vec2 origin, Vec2 size) {
  const RgbaImage& picture = *doc.picture;
  const float pixel_width = float(picture.width), pixel_height = float(picture.height);
  // Shrinks but never enlarges: 16384 by 4096 pixels gives 0.5, so 8192 by 2048.
  const float e = std::min({8192 / pixel_width, 8192 / pixel_height, 1.0f});
  const std::uint32_t pw = output_size(pixel_width * e), ph = output_size(pixel_height * e);
  auto pixmap = Pixmap::create(pw, ph);
  if (!pixmap) return {};
  pixmap->draw_image(picture.rgba.data(), picture.width, picture.height,
                     Affine::scale(float(pw) / pixel_width, float(ph) / pixel_height));
  // Maps the picture's place in the drawing onto the output: with origin 100, size 800 and 1600
  // output pixels, x 100 lands on 0 and 900 on 1600.
  const Vec2 d{float(pw) / size.x, float(ph) / size.y};
  const Affine t{d.x, 0, 0, d.y, -origin.x * d.x, -origin.y * d.y};
  for (const DrawItem* item : doc_items_in_paint_order(doc)) {
    render_item(*pixmap, *item, t, doc.dark_canvas, nullptr, 1);
  }
  return encode(*pixmap);
}

std::vector<std::uint8_t> export_drawing(const DrawDoc& doc, Rect b) {
  const float w = b.w + 48, h = b.h + 48;
  // The margin of 24 a side keeps both divisors above zero even for bounds without extent. Bounds
  // of 952 by 452 become 1000 by 500 and reach the limit of 2, giving 2000 by 1000 pixels.
  const float c = std::min({4096 / w, 4096 / h, 2.0f});
  auto pixmap = Pixmap::create(output_size(w * c), output_size(h * c));
  if (!pixmap) return {};
  const bool dark = doc.dark_canvas;
  const Vec2 pan{24 - b.x, 24 - b.y};
  pixmap->fill(rgb_paint(paper_rgb(dark), 1));
  draw_dot_grid(*pixmap, pan, c, dot_rgb(dark), 1, dot_alpha(dark));
  const Affine t{c, 0, 0, c, pan.x * c, pan.y * c};
  for (const DrawItem* item : doc_items_in_paint_order(doc))
    render_item(*pixmap, *item, t, dark, nullptr, 1);
  return encode(*pixmap);
}

}  // namespace

std::vector<std::uint8_t> render_png(const DrawDoc& doc) {
  const auto bounds = document_bounds(doc);
  if (!bounds) return {};
  if (doc.picture) {
    const Rect r = doc.picture_rect;
    if (r.w > 0 && r.h > 0) return export_annotation(doc, {r.x, r.y}, {r.w, r.h});
    if (doc.confine_to_picture) {
      if (doc.picture->width == 0 || doc.picture->height == 0) return {};
      const float s = doc.pixel_scale > 0 ? doc.pixel_scale : 1;
      return export_annotation(doc, {0, 0},
                               {float(doc.picture->width) / s, float(doc.picture->height) / s});
    }
  }
  return export_drawing(doc, *bounds);
}

}  // namespace kiv::draw
