#pragma once
// Ready-made input for a zoomable, pannable canvas: a pinch handler that
// zooms about the pointer, a two-axis scroll handler that pans (or zooms
// while ctrl or command is held), and the space-bar release that ends a
// space pan. Each handler reaches its `CanvasView` through a lens into the
// application state.
//
//   attach_canvas_input<Drawing>(picture, [](Drawing& d) -> CanvasView& { return d.view; });

#include <cstdint>
#include <optional>
#include <string_view>

#include "oskel/element.h"
#include "oskel/key_input.h"
#include "oskel/pointer_records.h"

namespace oskel {

struct CanvasView {
  Point pan;  // a canvas point c is drawn at (c + pan) × zoom
  float zoom = 1;
  bool space_pan = false;
  bool view_adjusted = false;
  uint64_t view_change_count = 0;
};

inline constexpr float kCanvasMinZoom = 0.05f;
inline constexpr float kCanvasMaxZoom = 8.0f;

// Applies a pan and zoom and counts the change; the default way a canvas
// takes the handlers' result. A window that keeps its picture in view
// passes its own.
using CanvasFit = void (*)(CanvasView& view, Point pan, float zoom);
void canvas_fit_view(CanvasView& view, Point pan, float zoom);

// The steps themselves, on a view.
void canvas_pinch(CanvasView& view, const GestureStep& step, CanvasFit fit = canvas_fit_view);
void canvas_scroll(CanvasView& view, const CanvasScroll& scroll, CanvasFit fit = canvas_fit_view);
// A released key: handled when it is the space bar (text " ") ending a
// space pan. `text` is the key's text, none for a named key.
bool canvas_space_release(CanvasView& view, std::optional<std::string_view> text);

// The element's canvas slots for writing: its props and the record are made
// its own first (copy on write), created empty when absent.
CanvasHandlers& canvas_handlers_mut(Element& element);

template <class S, class Lens>
void attach_canvas_input(Element& element, Lens lens, CanvasFit fit = canvas_fit_view) {
  CanvasHandlers& slots = canvas_handlers_mut(element);
  slots.pinch = GestureHandler(
      [lens, fit](const StateAccess& access, HandlerContext&, const GestureStep& step) {
        canvas_pinch(lens(resolve_state<S>(access)), step, fit);
        return true;
      });
  slots.scroll = CanvasScrollHandler(
      [lens, fit](const StateAccess& access, HandlerContext&, const CanvasScroll& scroll) {
        canvas_scroll(lens(resolve_state<S>(access)), scroll, fit);
        return true;
      });
  element = std::move(element).on_key_release(
      KeyHandler([lens](const StateAccess& access, const KeyInput& key) {
        std::optional<std::string_view> text;
        if (key.value.kind == KeyKind::text) text = key.value.text.reveal();
        return canvas_space_release(lens(resolve_state<S>(access)), text);
      }));
}

}  // namespace oskel
