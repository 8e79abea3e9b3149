#include "oskel/canvas_input.h"

#include <cmath>

namespace oskel {

namespace {

// Lower bound first, then the upper one; NaN falls to the lower bound.
float clamp_zoom(float zoom) {
  return std::fmin(std::fmax(zoom, kCanvasMinZoom), kCanvasMaxZoom);
}

// The pan that keeps the canvas point under `p` where it is.
Point pan_about(Point p, Point pan, float zoom, float new_zoom) {
  return {p.x / new_zoom - (p.x / zoom - pan.x), p.y / new_zoom - (p.y / zoom - pan.y)};
}

}  // namespace

void canvas_fit_view(CanvasView& view, Point pan, float zoom) {
  view.pan = pan;
  view.zoom = zoom;
  view.view_change_count += 1;
}

void canvas_pinch(CanvasView& view, const GestureStep& step, const CanvasFit& fit) {
  const float zoom = clamp_zoom((step.delta + 1) * view.zoom);
  view.view_adjusted = true;
  fit(view, pan_about(step.position, view.pan, view.zoom, zoom), zoom);
}

void canvas_scroll(CanvasView& view, const CanvasScroll& scroll, const CanvasFit& fit) {
  view.view_adjusted = true;
  if (!scroll.ctrl() && !scroll.command()) {
    fit(view, {view.pan.x + scroll.delta_x / view.zoom, view.pan.y + scroll.delta_y / view.zoom},
        view.zoom);
    return;
  }
  const float zoom = clamp_zoom(std::exp(scroll.delta_y * 0.012f) * view.zoom);
  fit(view, pan_about(scroll.position, view.pan, view.zoom, zoom), zoom);
}

bool canvas_space_release(CanvasView& view, std::optional<std::string_view> text) {
  if (!text || *text != " " || !view.space_pan) return false;
  view.space_pan = false;
  view.view_change_count += 1;
  return true;
}

CanvasHandlers& canvas_handlers_mut(Element& element) {
  ElementProps& props = props_make_mut_or_default(element);
  if (!props.canvas) props.canvas = make_rc<CanvasHandlers>();
  return make_mut(props.canvas);
}

}  // namespace oskel
