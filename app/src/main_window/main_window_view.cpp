#include "kiv-app/main_window_view.h"

#include <cmath>
#include <limits>

#include "kiv-app/cheat_sheet.h"
#include "kiv-app/detail_pane.h"
#include "kiv-app/links_tags_row.h"
#include "kiv-app/memo_link_bubble.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/note_list_view.h"
#include "kiv-app/palette_overlay.h"
#include "kiv-app/pane_widening.h"
#include "kiv-app/section_picker.h"
#include "kiv-ui/content_zoom.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/surfaces.h"

namespace kiv::app {

namespace {

using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

// The main window's last known size, for the next commit and for the
// handlers that resize the window. One per UI thread.
std::optional<std::pair<float, float>>& last_window_size_slot() {
  thread_local std::optional<std::pair<float, float>> slot;
  return slot;
}

Element list_pane_body(const AppState& state, const ui::Palette& palette) {
  Element pane = ui::width_fraction(ui::height_fraction(ui::card_surface(palette), 1), 1)
                     .key("list-pane")
                     .min_width(0)
                     .column();
  pane = std::move(pane).child(main_header(state, palette));
  for (Element& banner : main_banners(state, palette))
    pane = std::move(pane).child(std::move(banner));
  pane = std::move(pane)
             .child(search_row(state, palette))
             // The note list and the sections, composer and bulk-bar area
             // fill the room between the search row and the status row.
             .child(note_list_view(state, palette))
             .child(composer_view(state, palette))
             .child(status_row(state, palette));
  return pane;
}

// The list pane's width beside an open note; the narrow flag of the detail
// pane. Without a remembered narrow width the list fills the row.
std::pair<Element, bool> list_pane(const AppState& state, const ui::Palette& palette,
                                   float available) {
  Element pane = list_pane_body(state, palette);
  if (!state.collapsed_width) return {ui::flex_fill(std::move(pane)), false};
  const float z = std::max(static_cast<float>(state.settings.zoom), 0.1f);
  const float s = *state.collapsed_width / z - 14;
  pane = std::move(pane).width(s).shrink(1);
  if (state.expand_at || state.collapse_at) return {std::move(pane).min_width(s), false};
  const float room = std::isnan(available - 280) ? s : std::min(s, available - 280);
  return {std::move(pane).min_width(260), available - std::max(room, 260.0f) < 360};
}

Element divider(float zoom) {
  return Element()
      .key("divider")
      .width(7)
      .cursor(oskel::CursorKind::ColResize)
      .on<AppState>(&oskel::ElementProps::on_drag, [zoom](AppState& s, HandlerContext& cx, Point) {
        if (!cx.requests || !cx.requests->drag) return;
        const oskel::DragData& drag = *cx.requests->drag;
        divider_drag(s, drag.phase, drag.delta_x, zoom, last_main_window_size());
      });
}

}  // namespace

ui::Palette main_palette(const core::Settings& settings, bool system_dark) {
  return ui::settings_palette(settings, system_dark);
}

float text_weight(const core::Settings& settings) {
  return settings.weight == "medium" ? 500.0f : 400.0f;
}

Element tabular_figures(Element text) {
  if (!text.text) return text;
  oskel::TextStyle style = text.text->style;
  style.feature_text = "\"tnum\" 1";
  return std::move(text).font(std::move(style));
}

std::optional<std::pair<float, float>> last_main_window_size() {
  return last_window_size_slot();
}

namespace {

// The section picker at its chip; layout reads and the root's size are in
// content points, as the picker is laid out.
std::optional<Element> note_overlays(oskel::Cx& cx, const AppState& state,
                                     const ui::Palette& palette, bool window_known,
                                     std::array<float, 2> content_size) {
  if (!state.section_find) return std::nullopt;
  const oskel::LayoutAnswer chip = oskel::read_layout(cx, "section-chip");
  if (!chip.known || !window_known) return std::nullopt;
  return section_picker_layer(state, palette, chip.rect, content_size);
}

}  // namespace

Element main_window_view(oskel::Cx& cx, const AppState& state, oskel::WindowAppearance appearance) {
  const core::Settings& settings = state.settings;
  const ui::Palette palette = main_palette(settings, appearance == oskel::WindowAppearance::dark);
  cx.reduce_motion = settings.reduce_motion ? 1 : cx.reduce_motion_default;

  Element root = ui::backdrop_gradient(palette).key("root").fill();
  // "snappy" shows every change of the window at once: the flag reaches
  // every element below the root.
  if (settings.motion == "snappy")
    root = std::move(root).no_animation();
  else if (settings.motion != "smooth")
    root = std::move(root).spring_transition(0.2f, 0.0f);

  // The root fills the window in content points; its size in window points
  // is that times the zoom it was laid out at.
  oskel::LayoutSize window = oskel::read_layout_size(cx, "root");
  const float content_width = window.width;
  const float content_height = window.height;
  window.width *= cx.content_zoom;
  window.height *= cx.content_zoom;
  cx.content_zoom = ui::window_content_zoom(settings.zoom);
  const std::optional<std::pair<float, float>> last = last_window_size_slot();
  const float zoom = std::max(static_cast<float>(settings.zoom), 0.1f);
  const float available = window.known ? window.width / zoom - 21
                          : last       ? last->first / zoom - 21
                                       : std::numeric_limits<float>::max();
  Element panes = ui::flex_fill(ui::width_fraction(Element().key("panes").row(), 1));
  oskel::layout_set_size(panes.style, oskel::kMinHeight, 0.0f);
  // The panes are the window's width, never their content's: an automatic
  // minimum would measure the open note's whole text at its narrowest on
  // every layout, which for a long note costs more than the frame.
  oskel::layout_set_size(panes.style, oskel::kMinWidth, 0.0f);
  auto [list, narrow] = list_pane(state, palette, available);
  panes = std::move(panes).child(std::move(list));
  if (window.known) last_window_size_slot() = std::pair{window.width, window.height};
  // The open note sits beside the list, behind the divider.
  if (const core::NoteRecord* note = detail_note(state))
    panes = std::move(panes)
                .child(ui::height_fraction(divider(zoom), 1))
                .child(note_detail_view(state, *note, narrow, palette));
  root = std::move(root).child(std::move(panes));
  if (auto bubble = memo_link_bubble(
          cx, state, palette, window.known ? std::optional<float>(content_width) : std::nullopt))
    root = std::move(root).child(std::move(*bubble));
  if (state.cheat_open)
    root = std::move(root).child(cheat_sheet_overlay(
        state, palette, window.known ? std::optional<float>(content_height) : std::nullopt));
  root = std::move(root).push_child(
      note_overlays(cx, state, palette, window.known, {content_width, content_height}));
  if (auto card = origin_card(state, palette)) root = std::move(root).child(std::move(*card));
  // The palette lies over everything else.
  if (state.command_palette)
    root = std::move(root).child(palette_overlay(
        state, palette, window.known ? std::optional<float>(content_height) : std::nullopt));
  return root;
}

std::size_t open_note_count(const AppState& state) {
  // Counted with the listing, once whenever the notes or the filters change.
  return state.list_memo->listing(state)->open_count;
}

}  // namespace kiv::app
