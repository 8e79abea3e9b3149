/*
 * Keeps pan and zoom in step with the canvas size and the picture. A document point shows at
 * (point + view_offset) * zoom, so pans are in document units. Most changes end in draw_fit_view,
 * which stores them as they are or, for an annotated picture, holds them within its limits.
 * Setting user_panned makes a later resize keep the user's view instead of centring again.
 */
#include "kiv-draw/view.h"

#include <algorithm>

#include "kiv-draw/selection.h"

namespace kiv::draw {

namespace {

// The zoom at which an annotated image fits the view less 32 pixels, never
// above 1.
float fit_scale(const DrawDoc& doc, Rect placement) {
  const float vw = doc.canvas_size.w, vh = doc.canvas_size.h;
  if (!(vw > 0 && vh > 0)) return 1;
  const float aw = std::max(vw - 32, 0.0f), ah = std::max(vh - 32, 0.0f);
  if (!(aw > 0 && ah > 0)) return 1;
  // A canvas of 832 by 632 leaves 800 by 600; a placement of 1600 by 600 then gives min(1, 0.5, 1)
  // = 0.5.
  const float f = std::min(1.0f, std::min(aw / placement.w, ah / placement.h));
  return f > 0 ? f : 1;
}

// A clamped or centred pan; −0 is stored as 0.
float clamp_axis(float extent, float image, float origin, float requested) {
  if (!(extent > 0)) return requested;
  // extent is the view's length in document units. A smaller image is centred whatever was
  // requested; a larger one must go on covering the view. With extent 400, image 1000 and origin 0
  // the pan stays within -600 to 0, so a request of 50 becomes 0.
  float pan = extent >= image ? (extent - image) / 2 - origin
                              : std::clamp(requested, -(image + origin - extent), -origin);
  return pan == 0 ? 0.0f : pan;
}

bool annotated_placement(const DrawDoc& doc) {
  return doc.picture && doc.confine_to_picture && doc.picture_rect.w > 0 && doc.picture_rect.h > 0;
}

}  // namespace

void draw_fit_view(DrawDoc& doc, Vec2 pan, float zoom) {
  doc.revision += 1;
  if (!annotated_placement(doc)) {
    doc.view_offset = {pan.x, pan.y};
    doc.zoom = zoom;
    return;
  }
  const Rect p = doc.picture_rect;
  const float vw = doc.canvas_size.w, vh = doc.canvas_size.h;
  const float f = fit_scale(doc, p);
  // Zero, negative or NaN zoom asks for the fitted, centred view.
  if (!(zoom > 0)) {
    if (!(vw > 0 && vh > 0)) {
      doc.view_offset = {0, 0};
      doc.zoom = 1;
      return;
    }
    doc.view_offset = {(vw / f - p.w) / 2 - p.x, (vh / f - p.h) / 2 - p.y};
    doc.zoom = f;
    return;
  }
  // The limits below must use this raised zoom, not the requested one, since the view's extent
  // depends on it.
  const float z = std::max(zoom, f);
  doc.zoom = z;
  doc.view_offset = {clamp_axis(vw / z, p.w, p.x, pan.x), clamp_axis(vh / z, p.h, p.y, pan.y)};
}

void draw_recenter_view(DrawDoc& doc) {
  if (!doc.picture || !(doc.canvas_size.w > 1) || !(doc.canvas_size.h > 1)) return;
  const float vw = doc.canvas_size.w, vh = doc.canvas_size.h;
  const float pixel_width = float(doc.picture->width), pixel_height = float(doc.picture->height);
  // A reference, so a first placement is stored in the document. Later calls find it set and leave
  // it alone.
  Rect& placed = doc.picture_rect;
  if (!(placed.w > 0 && placed.h > 0)) {
    placed = {};
    if (doc.confine_to_picture) {
      const float s = doc.pixel_scale > 0 ? doc.pixel_scale : 1;
      if (pixel_width > 0 && pixel_height > 0) {
        // One picture pixel covers one device pixel at zoom 1: 1200 pixels at a scale of 2 are
        // placed 600 wide.
        placed.w = pixel_width / s;
        placed.h = pixel_height / s;
      }
    } else if (pixel_width > 0 && pixel_height > 0) {
      // Fitted into the view; the picture lies flush with the view on the
      // limiting axis, so only the view and pixel sizes must be positive.
      const float k = std::min(vw / pixel_width, vh / pixel_height);
      const float w = k * pixel_width, h = k * pixel_height;
      placed = {(vw - w) / 2, (vh - h) / 2, w, h};
    }
  }
  const Rect p = placed;
  if (!doc.confine_to_picture) {
    if (doc.user_panned) return;
    const float zoom = std::min(vw / p.w, vh / p.h);
    // Also catches the infinity or NaN that an empty placement gives in the division above.
    if (!(p.w > 0 && p.h > 0) || !(zoom * p.w > 0)) {
      doc.view_offset = {0, 0};
      doc.zoom = 1;
    } else {
      doc.zoom = zoom;
      doc.view_offset = {((vw - zoom * p.w) / 2 - zoom * p.x) / zoom,
                         ((vh - zoom * p.h) / 2 - zoom * p.y) / zoom};
    }
    doc.revision += 1;
    return;
  }
  if (doc.user_panned) {
    // Sends the user's own view through the limits again, as the canvas may have changed size.
    draw_fit_view(doc, {doc.view_offset.x, doc.view_offset.y}, doc.zoom);
    return;
  }
  if (!(p.w > 0 && p.h > 0)) {
    draw_fit_view(doc, {0, 0}, 1);
    return;
  }
  const float f = fit_scale(doc, p);
  draw_fit_view(doc, {(vw / f - p.w) / 2 - p.x, (vh / f - p.h) / 2 - p.y}, f);
}

void zoom_by(DrawDoc& doc, float factor) {
  const float z = doc.zoom;
  if (!(z > 0)) return;
  const float next = std::min(4.0f, std::max(0.25f, z * factor));
  const Vec2 c{doc.canvas_size.w / 2, doc.canvas_size.h / 2};
  doc.user_panned = true;
  // Keeps the document point at the canvas centre in place. With a width of 800, no pan and zoom
  // going from 1 to 2, the pan becomes 200 - 400 = -200, and point 400 still shows at (400 - 200)
  // * 2 = 400.
  draw_fit_view(
      doc, {c.x / next - (c.x / z - doc.view_offset.x), c.y / next - (c.y / z - doc.view_offset.y)},
      next);
}

void zoom_reset(DrawDoc& doc) {
  if (doc.picture && doc.picture_rect.w > 0) {
    doc.user_panned = false;
    draw_recenter_view(doc);
    return;
  }
  const float z = doc.zoom;
  const Vec2 c{doc.canvas_size.w / 2, doc.canvas_size.h / 2};
  doc.user_panned = true;
  draw_fit_view(doc, {c.x - (c.x / z - doc.view_offset.x), c.y - (c.y / z - doc.view_offset.y)}, 1);
}

void zoom_to_drawing(DrawDoc& doc) {
  const auto b = document_bounds(doc);
  if (!b) return;
  // Before the window reported its size the zoom would be 0 and the pan not
  // a number: nothing to fit into yet.
  if (!(doc.canvas_size.w > 0 && doc.canvas_size.h > 0)) return;
  const float vw = doc.canvas_size.w, vh = doc.canvas_size.h;
  // Fits the drawing into 84% of the view without enlarging it: 1000 by 100 in a 500 by 500 view
  // gives 0.42. The floor of 1 avoids dividing by zero for a flat drawing.
  const float zoom = std::min(
      1.0f, std::min(0.84f * vw / std::max(b->w, 1.0f), 0.84f * vh / std::max(b->h, 1.0f)));
  doc.user_panned = true;
  draw_fit_view(doc, {vw / 2 / zoom - (b->x + b->w / 2), vh / 2 / zoom - (b->y + b->h / 2)}, zoom);
}

void set_view_size(DrawDoc& doc, float width, float height) {
  if (doc.canvas_size.w == width && doc.canvas_size.h == height) return;
  doc.canvas_size.w = width;
  doc.canvas_size.h = height;
  doc.revision += 1;
  draw_recenter_view(doc);
}

}  // namespace kiv::draw
