// The draw and annotate window's element tree: the canvas showing the
// rendered drawing with its pointer, wheel and pinch handlers, the zoom
// bar, the "Space to pan" hint and the offer of a pasted or dropped picture.

#include <cmath>
#include <utility>

#include "kiv-app/draw_toolbar.h"
#include "kiv-app/draw_window.h"
#include "kiv-app/panel_look.h"
#include "kiv-draw/pointer.h"
#include "kiv-draw/render.h"
#include "kiv-draw/view.h"
#include "kiv-ui/palette.h"
#include "kiv-ui/surfaces.h"
#include "oskel-app/dropped_image.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/canvas_input.h"
#include "oskel/constructors.h"
#include "oskel/controls.h"
#include "oskel/handlers.h"

namespace kiv::app {

namespace {

using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using State = DrawWindowState;

draw::PointerModifiers pointer_modifiers(const oskel::WindowRequests* requests) {
  if (!requests) return {};
  return {requests->modifiers[0] != 0, requests->modifiers[2] != 0};
}

// A drag step on the canvas: the press starts a gesture, moves update it,
// the release (or a drag that ended without one) finishes it.
oskel::EventHandler canvas_drag() {
  return oskel::on_state<State>([](State& state, HandlerContext& cx, Point p) {
    draw::DrawDoc& doc = state.model.doc;
    const oskel::WindowRequests* requests = cx.requests;
    const draw::Vec2 at{p.x, p.y};
    if (!requests || !requests->drag) return;
    const oskel::DragData& step = *requests->drag;
    switch (step.phase) {
      case oskel::DragPhase::down: {
        const bool pan = requests->pointer_button().kind == oskel::PointerButtonKind::middle;
        draw::pointer_press(doc, at, pointer_modifiers(requests),
                            std::max<std::uint32_t>(step.press_word, 1), pan);
        break;
      }
      case oskel::DragPhase::move:
        draw::pointer_move(doc, at, pointer_modifiers(requests));
        break;
      case oskel::DragPhase::up:
        draw::pointer_move(doc, at, pointer_modifiers(requests));
        draw::pointer_release(doc, step.ended_without_release != 0);
        break;
    }
  });
}

// A move that keeps the cursor changes nothing on screen: the window is
// told so and does not build the view again for it.
oskel::EventHandler canvas_hover() {
  return oskel::on_state<State>([](State& state, HandlerContext& cx, Point p) {
    if (!draw::update_hover_cursor(state.model.doc, {p.x, p.y}) && cx.requests)
      cx.requests->dispatch_flag = true;
  });
}

// Wheel and pinch take the framework's canvas steps over the drawing's view,
// which the drawing's own fit keeps around its picture.
void attach_canvas_slots(Element& canvas) {
  oskel::CanvasHandlers& slots = oskel::canvas_handlers_mut(canvas);
  slots.buttons |= static_cast<std::uint8_t>(oskel::AuxButton::middle);
  slots.pinch = oskel::GestureHandler(
      [](const oskel::StateAccess& access, HandlerContext&, const oskel::GestureStep& step) {
        draw::pinch_view(oskel::resolve_state<State>(access).model.doc, step);
        return true;
      });
  slots.scroll = oskel::CanvasScrollHandler(
      [](const oskel::StateAccess& access, HandlerContext&, const oskel::CanvasScroll& scroll) {
        draw::wheel_view(oskel::resolve_state<State>(access).model.doc, scroll);
        return true;
      });
}

// Releasing the space bar anywhere in the window ends a space pan.
Element with_space_release(Element draw_area) {
  return std::move(draw_area).on_key_release(
      oskel::KeyHandler([](const oskel::StateAccess& access, const oskel::KeyInput& key) {
        std::optional<std::string_view> text;
        if (key.value.kind == oskel::KeyKind::text) text = key.value.text.reveal();
        return draw::release_space(oskel::resolve_state<State>(access).model.doc, text);
      }));
}

void attach_drop_target(Element& root) {
  oskel::DropTarget target;
  target.accepts = oskel::DropFilter(
      [](std::string_view path) { return draw::accepts_drop(std::filesystem::path(path)); });
  target.on_drop_files = oskel::DropItemsHandler(
      [](const oskel::StateAccess& access, HandlerContext&, const std::vector<std::string>& items) {
        auto& state = oskel::resolve_state<State>(access);
        // A picture from anywhere on the disk: every file lies inside the
        // root. The first image that is there is read; a read failure offers
        // nothing.
        const auto picked = oskel::first_image_inside(
            items, "/", [](std::string_view name) { return draw::accepts_drop(name); });
        if (!picked) return;
        if (auto bytes = draw::dropped_image(*picked)) draw::offer_image(state.model.doc, *bytes);
      });
  if (!root.props)
    root.props =
        oskel::make_rc<oskel::ElementProps>(oskel::clone_element_props(oskel::default_props()));
  oskel::props_make_mut(root.props).drop_target =
      oskel::make_rc<oskel::DropTarget>(std::move(target));
}

// The draw window's buttons are pressed only while enabled.
Element pressed_with(Element button, bool enabled, void (*action)(draw::DrawDoc&)) {
  if (!enabled) return button;
  return std::move(button).on_press(oskel::on_state<State>(
      [action](State& state, HandlerContext&, Point) { action(state.model.doc); }));
}

Element zoom_button(std::string key, std::string_view icon, const ui::Palette& palette,
                    bool enabled, std::string_view label, std::string_view hint,
                    void (*action)(draw::DrawDoc&)) {
  return pressed_with(
      oskel::draw_icon_button(std::move(key), draw_control_palette(palette), false, enabled)
          .label(label)
          .tooltip_with_shortcut(label, hint)
          .child(oskel::icon_element(icon, 12).color(palette.text)),
      enabled, action);
}

Element bar_text(std::string text, float size, const ui::Palette& palette) {
  return oskel::text_element_from_string(std::move(text))
      .font_size(size)
      .weight(400)
      .color(palette.text);
}

Element zoom_bar(const draw::DrawDoc& doc, const ui::Palette& palette) {
  const oskel::Color hairline = oskel::with_alpha(palette.text, 0.08f);
  // Figures of equal width, so the bar keeps its size as the zoom changes.
  Element percent = bar_text(draw::zoom_percent_text(doc.zoom), 11, palette);
  oskel::TextStyle style = percent.text->style;
  style.feature_text = "\"tnum\" 1";
  percent = std::move(percent).font(std::move(style));
  return Element()
      .key("zoom")
      .absolute(12, std::nullopt, std::nullopt, 12)
      .row()
      .gap(2)
      .padding(2)
      .background(oskel::with_alpha(palette.surface, 0.92f))
      .radius(12)
      .shadow({0, 0, 0, 1, hairline, false})
      .child(zoom_button("zoom-out", "lucide-zoom-out", palette, draw::zoom_out_enabled(doc),
                         doc.draw_labels.zoom_out, "\u2212",
                         [](draw::DrawDoc& d) { draw::zoom_by(d, 0.86956525f); }))
      .child(pressed_with(Element()
                              .key("zoom-reset")
                              .height(24)
                              .min_width(36)
                              .radius(8)
                              .centred()
                              .label(doc.draw_labels.reset_zoom)
                              .tooltip_with_shortcut(doc.draw_labels.reset_zoom, "0")
                              .second_fill(oskel::with_alpha(palette.text, 0.1f))
                              .cursor(oskel::CursorKind::Default)
                              .child(std::move(percent).padding_x(4)),
                          true, &draw::zoom_reset))
      .child(zoom_button("zoom-in", "lucide-zoom-in", palette, draw::zoom_in_enabled(doc),
                         doc.draw_labels.zoom_in, "+",
                         [](draw::DrawDoc& d) { draw::zoom_by(d, 1.15f); }));
}

Element offer_row(const draw::DrawDoc& doc, const ui::Palette& palette) {
  const oskel::Color hairline = oskel::with_alpha(palette.text, 0.08f);
  Element thumbnail =
      Element().size(28, 28).radius(4).image(oskel::pixels_content(doc.offer_thumbnail));
  Element use = oskel::draw_labelled_button("offer-use", doc.draw_labels.offer_use, "",
                                            palette.on_accent, palette.on_accent)
                    .background(palette.accent)
                    .second_fill(oskel::with_alpha(palette.accent, 0.8f))
                    .cursor(oskel::CursorKind::Default)
                    .on_press(oskel::on_state<State>([](State& state, HandlerContext&, Point) {
                      draw::accept_offer(state.model.doc);
                    }));
  Element dismiss = oskel::draw_labelled_button("offer-dismiss", doc.draw_labels.offer_not_now, "",
                                                palette.text, palette.text)
                        .second_fill(palette.fill)
                        .cursor(oskel::CursorKind::Default)
                        .on_press(oskel::on_state<State>([](State& state, HandlerContext&, Point) {
                          draw::decline_offer(state.model.doc);
                        }));
  const std::string& question =
      doc.picture ? doc.draw_labels.offer_question_instead : doc.draw_labels.offer_question;
  Element offer = Element()
                      .key("offer")
                      .row()
                      .align_items(flex::AlignKeyword::center)
                      .gap(8)
                      .padding_x(8)
                      .padding_y(4)
                      .background(oskel::with_alpha(palette.surface, 0.92f))
                      .radius(16.8f)
                      .shadow({0, 0, 0, 1, hairline, false})
                      .child(std::move(thumbnail))
                      .child(bar_text(question, 12, palette))
                      .child(std::move(use))
                      .child(std::move(dismiss));
  return Element()
      .absolute(0, 12, 0, std::nullopt)
      .row()
      .justify_content(flex::AlignKeyword::center)
      .child(std::move(offer));
}

}  // namespace

Element draw_window_view(oskel::Cx& cx, const DrawWindowState& state,
                         oskel::WindowAppearance appearance) {
  draw::DrawDoc& doc = state.model.doc;
  ui::Palette frame = panel_look(state.host.model, appearance).palette;
  ui::Palette content = frame;
  std::swap(content.border, content.surface);

  if (cx.scale > 0) doc.pixel_scale = cx.scale;
  const oskel::LayoutSize canvas_box = oskel::read_layout_size(cx, "canvas");
  if (canvas_box.known &&
      (canvas_box.width != doc.canvas_size.w || canvas_box.height != doc.canvas_size.h)) {
    draw::set_view_size(doc, canvas_box.width, canvas_box.height);
  }
  doc.dark_canvas = content.dark;
  draw::render_view(doc, {content.background, content.text}, doc.pixel_scale);

  Element canvas = Element()
                       .key("canvas")
                       .fill()
                       .image(oskel::pixels_content(doc.canvas_image))
                       .cursor(draw::canvas_cursor(doc))
                       .on(&oskel::ElementProps::on_drag, canvas_drag())
                       .on(&oskel::ElementProps::on_pointer_move, canvas_hover());
  attach_canvas_slots(canvas);

  Element board = Element()
                      .key("board")
                      .fill_width()
                      .grow(1)
                      .shrink(1)
                      .min_height(0)
                      .child(std::move(canvas))
                      .child(zoom_bar(doc, frame));
  if (!doc.annotate_mode) {
    Element hint = oskel::text_element(doc.draw_labels.space_to_pan).font_size(11).weight(400);
    oskel::TextStyle style = hint.text->style;
    style.letter_spacing = 0.275f;
    board = std::move(board).child(std::move(hint)
                                       .font(std::move(style))
                                       .color(frame.muted)
                                       .absolute(std::nullopt, std::nullopt, 12, 12));
  }
  if (doc.offer) board = std::move(board).child(offer_row(doc, frame));

  Element draw_area = Element()
                          .key("draw")
                          .fill()
                          .column()
                          .background(frame.background)
                          .child(draw_header_view(doc, content))
                          .child(std::move(board));
  draw_area = with_space_release(std::move(draw_area));
  Element root = Element()
                     .key("draw-root")
                     .fill()
                     .column()
                     .child(ui::panel_backdrop(frame, std::move(draw_area)).fill());
  attach_drop_target(root);
  // Pasted text never reaches another element of the window: the paste is
  // taken whether or not it offered a picture.
  return std::move(root).on_paste<State>(
      [](State& state, HandlerContext&, const oskel::PastedContent& content) {
        if (auto bytes = draw::pasted_image(content.files, content.text, content.image.get()))
          draw::offer_image(state.model.doc, *bytes);
        return true;
      });
}

}  // namespace kiv::app
