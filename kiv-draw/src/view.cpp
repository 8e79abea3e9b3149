#include "kiv-draw/view.h"

#include <algorithm>

#include "kiv-draw/selection.h"

namespace kiv::draw {

namespace {

// The zoom at which an annotated image fits the view less 32 pixels, never
// above 1.
float fit_scale(const DrawDoc& doc, Rect placement) {
  const float vw = doc.view_width, vh = doc.view_height;
  if (!(vw > 0 && vh > 0)) return 1;
  const float aw = std::max(vw - 32, 0.0f), ah = std::max(vh - 32, 0.0f);
  if (!(aw > 0 && ah > 0)) return 1;
  const float f = std::min(1.0f, std::min(aw / placement.w, ah / placement.h));
  return f > 0 ? f : 1;
}

// A clamped or centred pan; −0 is stored as 0.
float clamp_axis(float extent, float image, float origin, float requested) {
  if (!(extent > 0)) return requested;
  float pan = extent >= image ? (extent - image) / 2 - origin
                              : std::clamp(requested, -(image + origin - extent), -origin);
  return pan == 0 ? 0.0f : pan;
}

bool annotated_placement(const DrawDoc& doc) {
  return doc.underlay && doc.underlay->annotate && doc.underlay->placement.w > 0 &&
         doc.underlay->placement.h > 0;
}

}  // namespace

void draw_fit_view(DrawDoc& doc, Vec2 pan, float zoom) {
  doc.revision += 1;
  doc.view.view_change_count += 1;
  if (!annotated_placement(doc)) {
    doc.view.pan = {pan.x, pan.y};
    doc.view.zoom = zoom;
    return;
  }
  const Rect p = doc.underlay->placement;
  const float vw = doc.view_width, vh = doc.view_height;
  const float f = fit_scale(doc, p);
  if (!(zoom > 0)) {
    if (!(vw > 0 && vh > 0)) {
      doc.view.pan = {0, 0};
      doc.view.zoom = 1;
      return;
    }
    doc.view.pan = {(vw / f - p.w) / 2 - p.x, (vh / f - p.h) / 2 - p.y};
    doc.view.zoom = f;
    return;
  }
  const float z = std::max(zoom, f);
  doc.view.zoom = z;
  doc.view.pan = {clamp_axis(vw / z, p.w, p.x, pan.x), clamp_axis(vh / z, p.h, p.y, pan.y)};
}

void draw_recenter_view(DrawDoc& doc) {
  if (!doc.underlay || !(doc.view_width > 1) || !(doc.view_height > 1)) return;
  ImageUnderlay& u = *doc.underlay;
  const float vw = doc.view_width, vh = doc.view_height;
  if (!(u.placement.w > 0 && u.placement.h > 0)) {
    if (u.annotate) {
      const float s = doc.scale_factor > 0 ? doc.scale_factor : 1;
      u.placement = {0, 0, 0, 0};
      if (u.pixel_width > 0 && u.pixel_height > 0) {
        u.placement.w = u.pixel_width / s;
        u.placement.h = u.pixel_height / s;
      }
    } else {
      // Fitted into the view; the image lies flush with the view on the
      // limiting axis, so only the view and pixel sizes must be positive.
      u.placement = {};
      if (u.pixel_width > 0 && u.pixel_height > 0) {
        const float k = std::min(vw / u.pixel_width, vh / u.pixel_height);
        const float w = k * u.pixel_width, h = k * u.pixel_height;
        u.placement = {(vw - w) / 2, (vh - h) / 2, w, h};
      }
    }
  }
  const Rect p = u.placement;
  if (!u.annotate) {
    if (doc.view.view_adjusted) return;
    const float zoom = std::min(vw / p.w, vh / p.h);
    if (!(p.w > 0 && p.h > 0) || !(zoom * p.w > 0)) {
      doc.view.pan = {0, 0};
      doc.view.zoom = 1;
    } else {
      doc.view.zoom = zoom;
      doc.view.pan = {((vw - zoom * p.w) / 2 - zoom * p.x) / zoom,
                      ((vh - zoom * p.h) / 2 - zoom * p.y) / zoom};
    }
    doc.revision += 1;
    return;
  }
  if (doc.view.view_adjusted) {
    draw_fit_view(doc, {doc.view.pan.x, doc.view.pan.y}, doc.view.zoom);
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
  const float z = doc.view.zoom;
  if (!(z > 0)) return;
  const float next = std::min(4.0f, std::max(0.25f, z * factor));
  const Vec2 c{doc.view_width / 2, doc.view_height / 2};
  doc.view.view_adjusted = true;
  draw_fit_view(doc,
                {c.x / next - (c.x / z - doc.view.pan.x), c.y / next - (c.y / z - doc.view.pan.y)},
                next);
}

void zoom_reset(DrawDoc& doc) {
  if (doc.underlay && doc.underlay->placement.w > 0) {
    doc.view.view_adjusted = false;
    draw_recenter_view(doc);
    return;
  }
  const float z = doc.view.zoom;
  const Vec2 c{doc.view_width / 2, doc.view_height / 2};
  doc.view.view_adjusted = true;
  draw_fit_view(doc, {c.x - (c.x / z - doc.view.pan.x), c.y - (c.y / z - doc.view.pan.y)}, 1);
}

void zoom_to_drawing(DrawDoc& doc) {
  const auto b = document_bounds(doc);
  if (!b) return;
  // Before the window reported its size the zoom would be 0 and the pan not
  // a number: nothing to fit into yet.
  if (!(doc.view_width > 0 && doc.view_height > 0)) return;
  const float vw = doc.view_width, vh = doc.view_height;
  const float zoom = std::min(
      1.0f, std::min(0.84f * vw / std::max(b->w, 1.0f), 0.84f * vh / std::max(b->h, 1.0f)));
  doc.view.view_adjusted = true;
  draw_fit_view(doc, {vw / 2 / zoom - (b->x + b->w / 2), vh / 2 / zoom - (b->y + b->h / 2)}, zoom);
}

void set_view_size(DrawDoc& doc, float width, float height) {
  if (doc.view_width == width && doc.view_height == height) return;
  doc.view_width = width;
  doc.view_height = height;
  doc.revision += 1;
  draw_recenter_view(doc);
}

}  // namespace kiv::draw
