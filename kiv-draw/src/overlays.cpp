/*
 * Draws the editing aids that lie above the drawing: picture frame, selection outline and handles,
 * eraser trail, marquee and text caret. draw_overlays calls the painters in a fixed order, so
 * later ones cover earlier ones, and each returns early when its state is absent. Positions go
 * from document units through view offset and zoom to device pixels, while line widths and handle
 * sizes depend on the scale alone and ignore zoom. Handle positions must agree with
 * handle_hit_test, which decides what a press there does.
 */
#include <algorithm>
#include <cmath>

#include "kiv-draw/geometry.h"
#include "kiv-draw/render.h"
#include "kiv-draw/selection.h"

namespace kiv::draw {

namespace {

Rgb accent_rgb(bool dark) {
  return dark ? Rgb{0x4f, 0x96, 0xf6} : Rgb{0x2f, 0x80, 0xec};
}
Rgb handle_fill_rgb(bool dark) {
  return dark ? Rgb{0x26, 0x23, 0x1c} : Rgb{0xff, 0xff, 0xff};
}

// Document point to device pixels.
Vec2 device(const DrawDoc& doc, Vec2 p, float s) {
  // Same mapping as to_window, followed by the device scale s.
  return {(p.x + doc.view_offset.x) * doc.zoom * s, (p.y + doc.view_offset.y) * doc.zoom * s};
}

void image_frame(Pixmap& pixmap, const DrawDoc& doc, const ViewPalette& palette, float s) {
  if (!doc.picture || !doc.confine_to_picture) return;
  const Rect r = doc.picture_rect;
  if (!(r.w > 0 && r.h > 0)) return;
  Paint frame = palette_paint(palette.text);
  frame.a *= 0.22f;
  // Shifted out by half a window pixel, with 1 added to each dimension, so the one-pixel stroke
  // lies just outside the picture instead of covering its edge.
  const Vec2 origin{((r.x + doc.view_offset.x) * doc.zoom - 0.5f) * s,
                    ((r.y + doc.view_offset.y) * doc.zoom - 0.5f) * s};
  Path path;
  path.add_rect({origin.x, origin.y, (r.w * doc.zoom + 1) * s, (r.h * doc.zoom + 1) * s});
  stroke_overlay_path(pixmap, path, frame, s);
}

// The square is 9 window pixels wide, smaller than the area that responds, which reaches 8 pixels
// to either side of the centre.
void square_handle(Pixmap& pixmap, Vec2 c, float s, Paint fill, Paint rim) {
  const float half = 4.5f * s;
  Path path;
  path.add_rect({c.x - half, c.y - half, 9 * s, 9 * s});
  pixmap.fill_path(path, fill, {});
  pixmap.stroke_path(path, rim, {1.5f * s, LineCap::butt, LineJoin::miter, 4}, {});
}

void selection(Pixmap& pixmap, const DrawDoc& doc, float s, Paint accent, Paint fill) {
  // Shows handles only under the conditions in which handle_hit_test can report them, and also
  // hides them during a text edit.
  if (doc.tool != DrawTool::select || doc.selection.empty() || doc.editing_text) return;
  if (doc.selection.size() == 1) {
    const DrawItem* item = doc_find_item(doc, doc.selection[0]);
    if (item && std::holds_alternative<Line>(item->shape)) {
      const auto& line = std::get<Line>(item->shape);
      const Vec2 mid = curve_midpoint(line.vector, line.bend);
      draw_handle_dot(pixmap, device(doc, {item->offset.x, item->offset.y}, s), s, fill, accent);
      draw_handle_dot(
          pixmap,
          device(doc, {item->offset.x + line.vector.dx, item->offset.y + line.vector.dy}, s), s,
          fill, accent);
      draw_handle_dot(pixmap, device(doc, {item->offset.x + mid.x, item->offset.y + mid.y}, s), s,
                      fill, accent);
      // A lone line gets dots at its start, end and curve middle, and no box.
      return;
    }
  }
  const auto b = selection_bounds(doc);
  if (!b) return;
  const Vec2 p0 = device(doc, {b->x, b->y}, s), p1 = device(doc, {b->x + b->w, b->y + b->h}, s);
  const float cx = (p0.x + p1.x) / 2, cy = (p0.y + p1.y) / 2;
  const DrawItem* single =
      doc.selection.size() == 1 ? doc_find_item(doc, doc.selection[0]) : nullptr;
  const bool rotated = single && single->rotation != 0;
  Path path;
  // The outline follows the turned item, but the rotate handle stays above the upright bounds,
  // because that is where the hit test looks for it.
  if (rotated) {
    const Rect local = item_local_bounds(*single);
    const Rect r{local.x + single->offset.x, local.y + single->offset.y, local.w, local.h};
    const auto corners = item_points_to_pixels(
        {Vec2{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}},
        single->rotation, {r.x + r.w / 2, r.y + r.h / 2}, doc, s);
    path.move_to(corners[0]);
    for (int i = 1; i < 4; ++i) path.line_to(corners[i]);
    path.close();
  } else {
    // Keeps the rectangle at least 0.1 device pixels in each direction, so a flat selection still
    // produces an outline.
    const float x1 = std::max(p1.x, p0.x + 0.1f), y1 = std::max(p1.y, p0.y + 0.1f);
    path.add_rect({p0.x, p0.y, x1 - p0.x, y1 - p0.y});
  }
  path.move_to({cx, p0.y});
  // The stem stops at 17 because the dot, centred at 22 with radius 5, begins there.
  path.line_to({cx, p0.y - 17 * s});
  stroke_overlay_path(pixmap, path, accent, 1.5f * s);
  draw_handle_dot(pixmap, {cx, p0.y - 22 * s}, s, fill, accent);
  // A single rotated item cannot be resized by handles, so none are drawn.
  if (rotated) return;
  const Vec2 handles[8] = {{p0.x, p0.y}, {p1.x, p0.y}, {p0.x, p1.y}, {p1.x, p1.y},
                           {cx, p0.y},   {cx, p1.y},   {p0.x, cy},   {p1.x, cy}};
  for (Vec2 h : handles) square_handle(pixmap, h, s, fill, accent);
}

void eraser_trail(Pixmap& pixmap, const DrawDoc& doc, float s, bool dark) {
  const auto* erase = doc.gesture ? std::get_if<gesture::Erase>(&*doc.gesture) : nullptr;
  // A trail needs two points before there is a line to stroke.
  if (!erase || erase->trail.size() < 2) return;
  Path path;
  path.move_to(device(doc, erase->trail[0], s));
  for (std::size_t i = 1; i < erase->trail.size(); ++i)
    path.line_to(device(doc, erase->trail[i], s));
  const Paint color = dark ? Paint{1, 1, 1, 89 / 255.0f} : Paint{0, 0, 0, 64 / 255.0f};
  stroke_overlay_path(pixmap, path, color, 5 * s);
}

void marquee(Pixmap& pixmap, const DrawDoc& doc, float s, Rgb accent, bool dark) {
  const auto* m = doc.gesture ? std::get_if<gesture::Marquee>(&*doc.gesture) : nullptr;
  if (!m || !m->rect) return;
  const Vec2 o = device(doc, {m->rect->x, m->rect->y}, s);
  Path path;
  // A marquee dragged straight along one axis has no thickness, so each side is held to at least
  // 0.1 device pixels.
  path.add_rect({o.x, o.y, std::max(m->rect->w * doc.zoom * s, 0.1f),
                 std::max(m->rect->h * doc.zoom * s, 0.1f)});
  Paint fill = rgb_paint(accent, 1);
  fill.a = (dark ? 23 : 18) / 255.0f;
  pixmap.fill_path(path, fill, {});
  stroke_overlay_path(pixmap, path, rgb_paint(accent, 1), s);
}

void caret(Pixmap& pixmap, const DrawDoc& doc, float s, bool dark) {
  if (!doc.editing_text) return;
  const DrawItem* item = doc_find_item(doc, doc.editing_text->id);
  if (!item || !std::holds_alternative<Text>(item->shape)) return;
  const auto& text = std::get<Text>(item->shape);
  const DrawTextLayout layout = text_layout(text.text, text_size(item->size) * text.scale);
  const float n = layout.lines.empty() ? 1 : float(layout.lines.size());
  const float last = layout.lines.empty() ? 0 : layout.lines.back().width;
  const float lh = layout.line_height;
  // The caret sits after the last line, since typing and backspace change only the end of the
  // text. With size 26 and scale 1 a line is 34.32 high, so on the second line the caret runs from
  // about 39.1 to 63.8 below the item's top.
  const float x = item->offset.x + last + 1, top = item->offset.y + (n - 1) * lh;
  Path path;
  path.move_to(device(doc, {x, top + 0.14f * lh}, s));
  path.line_to(device(doc, {x, top + 0.86f * lh}, s));
  stroke_overlay_path(pixmap, path, rgb_paint(ink_rgb(item->color, dark), 1), 1.5f * s);
}

}  // namespace

void stroke_overlay_path(Pixmap& pixmap, const Path& path, Paint paint, float width) {
  pixmap.stroke_path(path, paint, {width, LineCap::round, LineJoin::round, 4}, {});
}

void draw_handle_dot(Pixmap& pixmap, Vec2 centre, float scale, Paint fill, Paint rim) {
  const float r = 5 * scale;
  const Rect box{centre.x - r, centre.y - r, 2 * r, 2 * r};
  // A NaN or infinite position is skipped before any path is built.
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.w)) return;
  Path path;
  path.add_oval(box);
  pixmap.fill_path(path, fill, {});
  pixmap.stroke_path(path, rim, {1.5f * scale, LineCap::round, LineJoin::round, 4}, {});
}

// Rotates in document space, where the centre is given, and only then applies offset, zoom and
// scale. Rotating afterwards would need the centre in pixels too.
std::array<Vec2, 4> item_points_to_pixels(const std::array<Vec2, 4>& points, float rotation,
                                          Vec2 centre, const DrawDoc& view, float scale) {
  const float cs = std::cos(rotation), sn = std::sin(rotation);
  std::array<Vec2, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    Vec2 p = points[i];
    if (rotation != 0) {
      const float x = p.x - centre.x, y = p.y - centre.y;
      p = {cs * x - sn * y + centre.x, sn * x + cs * y + centre.y};
    }
    out[i] = {(p.x + view.view_offset.x) * view.zoom * scale,
              (p.y + view.view_offset.y) * view.zoom * scale};
  }
  return out;
}

void draw_overlays(Pixmap& pixmap, const DrawDoc& doc, const ViewPalette& palette, float scale) {
  const bool dark = doc.dark_canvas;
  const Rgb accent = accent_rgb(dark);
  image_frame(pixmap, doc, palette, scale);
  selection(pixmap, doc, scale, rgb_paint(accent, 1), rgb_paint(handle_fill_rgb(dark), 1));
  eraser_trail(pixmap, doc, scale, dark);
  marquee(pixmap, doc, scale, accent, dark);
  caret(pixmap, doc, scale, dark);
}

}  // namespace kiv::draw
