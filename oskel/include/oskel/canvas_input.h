#pragma once
// Ready-made input for a zoomable, pannable canvas: a pinch handler that
// zooms about the pointer, a two-axis scroll handler that pans (or zooms
// while ctrl or command is held), and the space-bar release that ends a
// space pan. Each handler reaches its `CanvasView` through a lens into the
// application state.
//
//   attach_canvas_input<Drawing>(picture, [](Drawing& d) -> CanvasView& { return d.view; });

#include <functional>
#include <optional>
#include <string_view>

#include "oskel/canvas_view.h"
#include "oskel/element.h"
#include "oskel/key_input.h"
#include "oskel/pointer_records.h"

namespace oskel {

inline constexpr float kCanvasMinZoom = 0.05f;
inline constexpr float kCanvasMaxZoom = 8.0f;

// Applies a pan and zoom and counts the change; the default way a canvas
// takes the handlers' result.
using CanvasFit = std::function<void(CanvasView& view, Point pan, float zoom)>;
void canvas_fit_view(CanvasView& view, Point pan, float zoom);

// The steps themselves, on a view.
void canvas_pinch(CanvasView& view, const GestureStep& step,
                  const CanvasFit& fit = canvas_fit_view);
void canvas_scroll(CanvasView& view, const CanvasScroll& scroll,
                   const CanvasFit& fit = canvas_fit_view);
// A released key: handled when it is the space bar (text " ") ending a
// space pan. `text` is the key's text, none for a named key.
bool canvas_space_release(CanvasView& view, std::optional<std::string_view> text);

// The element's canvas slots for writing: its props and the record are made
// its own first (copy on write), created empty when absent.
CanvasHandlers& canvas_handlers_mut(Element& element);

// `fit` (state, pan, zoom) applies the handlers' result; a window that keeps
// its picture in view passes its own, reaching its view through the state.
template <class S, class Lens, class Fit>
void attach_canvas_input(Element& element, Lens lens, Fit fit) {
  CanvasHandlers& slots = canvas_handlers_mut(element);
  slots.pinch = GestureHandler(
      [lens, fit](const StateAccess& access, HandlerContext&, const GestureStep& step) {
        S& state = resolve_state<S>(access);
        canvas_pinch(lens(state), step,
                     [&](CanvasView&, Point pan, float zoom) { fit(state, pan, zoom); });
        return true;
      });
  slots.scroll = CanvasScrollHandler(
      [lens, fit](const StateAccess& access, HandlerContext&, const CanvasScroll& scroll) {
        S& state = resolve_state<S>(access);
        canvas_scroll(lens(state), scroll,
                      [&](CanvasView&, Point pan, float zoom) { fit(state, pan, zoom); });
        return true;
      });
  element = std::move(element).on_key_release(
      KeyHandler([lens](const StateAccess& access, const KeyInput& key) {
        std::optional<std::string_view> text;
        if (key.value.kind == KeyKind::text) text = key.value.text.reveal();
        return canvas_space_release(lens(resolve_state<S>(access)), text);
      }));
}

template <class S, class Lens>
void attach_canvas_input(Element& element, Lens lens) {
  attach_canvas_input<S>(element, lens, [lens](S& state, Point pan, float zoom) {
    canvas_fit_view(lens(state), pan, zoom);
  });
}

}  // namespace oskel
