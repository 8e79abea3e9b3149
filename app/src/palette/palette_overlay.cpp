/*
 * Shows the command palette over the window and handles its keys, hover and presses. Drawing, key
 * handling and scrolling each rebuild the same view from the app state: all entries, plus the
 * indexes of those that match the query, in ranked order. The highlight is stored as a position in
 * that matching list, so it means something only together with the current query. Mouse and Enter
 * both end in the same command call, by entry id. The open palette is the state object itself:
 * resetting it closes the overlay.
 */
#include "kiv-app/palette_overlay.h"

#include "kiv-app/agent_cache.h"
#include "kiv-app/inbox_keys.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/section_picker.h"
#include "kiv-app/toasts.h"
#include "kiv-app/visible_rows.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "kiv-ui/palette_ranking.h"
#include "oskel-layout/layout_style.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Color;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

constexpr Color kBlack{0, 0, 0, 1};

// Counts the note rows in the memoised listing, so notes hidden by a filter or a folded section
// don't count. The result decides whether "select all" is enabled.
std::size_t note_row_count(const AppState& state) {
  std::size_t count = 0;
  for (const VisibleRow& row : state.list_memo->listing(state)->rows)
    if (row.kind == RowKind::note) ++count;
  return count;
}

// Gives positions in `view.rows`, the same numbering as the stored highlight, so the two can be
// compared directly.
std::vector<std::size_t> enabled_positions(const PaletteView& view) {
  std::vector<std::size_t> enabled;
  for (std::size_t i = 0; i < view.rows.size(); ++i)
    if (!view.entries[view.rows[i]].disabled) enabled.push_back(i);
  return enabled;
}

// Scrolls the highlighted row into view inside the list.
void reveal_selected(const AppState& state, oskel::WindowRequests& requests) {
  if (!state.command_palette) return;
  const PaletteView view = palette_view(state);
  // The stored highlight may lie past the end of a shorter result list; then there is nothing to
  // scroll to.
  if (state.command_palette->selected >= view.rows.size()) return;
  oskel::RevealRequest reveal;
  // The key must be built just as `row_element` builds it, or the request finds no row.
  reveal.key = "palette-" + view.entries[view.rows[state.command_palette->selected]].entry.id;
  requests.reveals.push_back(std::move(reveal));
}

// Gives the text box a model to edit. It has to return a reference even when the palette has
// closed in the meantime, so it then hands out a spare model, emptied first so that no old text
// shows up in it.
oskel::EditModel& query_lens(AppState& state) {
  if (state.command_palette) return state.command_palette->query;
  state.closed_palette_query = {};
  return state.closed_palette_query;
}

Element query_bar(const AppState& state, const ui::Palette& palette, float weight) {
  oskel::TextStyle style;
  style.font_size = 14;
  style.weight = weight;
  style.line_height = 20;
  Element box = ui::flex_fill(oskel::text_box_element(state.command_palette->query, style))
                    .key("palette-query")
                    .single_line()
                    // It opens to be typed in.
                    .keep_history()
                    .color(palette.text)
                    .hint(i18n::i18n_translate(state.language, "palette.placeholder"))
                    .edits<AppState>(query_lens)
                    .on_change<AppState>([](AppState& s, HandlerContext&) {
                      // New text means a new ranking, so the old position would point at some
                      // other row; the highlight goes back to the top.
                      if (s.command_palette) s.command_palette->selected = 0;
                    })
                    .on_field_key(app_key_handler(&palette_key));
  ui::field_colors(box, palette);
  Element bar = Element()
                    .row()
                    .height(32)
                    .padding_x(8)
                    .gap(8)
                    .radius(12)
                    .align_items(AlignKeyword::center)
                    .background(with_alpha(palette.border, 0.3f))
                    .border(with_alpha(palette.border, 0.3f), 1)
                    .child(oskel::icon_element("lucide-search", 16)
                               .color(with_alpha(palette.text, palette.text.a * 0.5f)))
                    .child(std::move(box));
  return Element().column().padding_x(4).padding_top(4).child(std::move(bar));
}

Element row_element(const PaletteRow& row, std::size_t index, bool highlighted,
                    const ui::Palette& palette, float weight) {
  Element title =
      ui::text_line(row.entry.title, 14, weight, 20, palette.text).single_line().truncate();
  // The title takes the free width and may shrink to nothing, so a long one is cut short instead
  // of pushing the shortcut hint out of the row.
  title = ui::flex_fill(std::move(title)).min_width(0);
  Element element = Element()
                        .key("palette-" + row.entry.id)
                        .row()
                        .padding_x(8)
                        .padding_y(6)
                        .gap(8)
                        .radius(12)
                        .align_items(AlignKeyword::center)
                        .child(std::move(title));
  if (highlighted) element = std::move(element).background(palette.fill);
  if (!row.shortcut.empty())
    element = std::move(element).child(
        ui::keycap_hint(row.shortcut, palette, highlighted ? palette.text : palette.muted, 18));
  // A disabled row leaves here, before the handlers are attached, so it can be neither highlighted
  // by hover nor pressed.
  if (row.disabled) return std::move(element).opacity(0.5f);
  return std::move(element)
      .cursor(CursorKind::Pointer)
      .on_hover_change<AppState>([index](AppState& s, HandlerContext&, Point hovered) {
        // The x value serves as an entered or left flag here: above 0.5 the pointer has come in
        // and the row takes the highlight. Leaving changes nothing, so the last hovered row stays
        // highlighted for the keyboard.
        if (hovered.x > 0.5f && s.command_palette) s.command_palette->selected = index;
      })
      .on_press<AppState>([id = row.entry.id](AppState& s, HandlerContext& cx, Point) {
        // The command needs a request object to write to; when the handler has none, the requests
        // go into this one and are dropped.
        oskel::WindowRequests scratch;
        run_palette_command(s, id, cx.requests ? *cx.requests : scratch);
      });
}

// Needs an open palette, since the highlight is read through `command_palette` without a check.
Element palette_list(const AppState& state, const ui::Palette& palette, float weight) {
  const PaletteView view = palette_view(state);
  Element list =
      Element().key("palette-list").column().padding(4).fill_width().min_height(0).scroll();
  oskel::layout_set_size(list.style, oskel::kMaxHeight, 288.0f);
  if (view.rows.empty()) {
    return std::move(list).child(Element().fill_width().padding_y(24).centred().child(ui::text_line(
        i18n::i18n_translate(state.language, "palette.empty"), 14, weight, 20, palette.text)));
  }
  // Points at the group name of the row before. A heading is added whenever the name changes, so
  // the rows of a group must stand together for it to get a single heading.
  const std::string* group = nullptr;
  for (std::size_t i = 0; i < view.rows.size(); ++i) {
    const PaletteRow& row = view.entries[view.rows[i]];
    if (group == nullptr || *group != row.entry.group) {
      group = &row.entry.group;
      list = std::move(list).child(Element().row().padding_x(8).padding_y(6).child(
          ui::text_line(row.entry.group, 12, 500, 16, palette.muted)));
    }
    // The default highlight 0 can fall on a disabled row, which is then drawn without it.
    const bool highlighted = i == state.command_palette->selected && !row.disabled;
    list = std::move(list).child(row_element(row, i, highlighted, palette, weight));
  }
  return list;
}

}  // namespace

// Collects everything the entries depend on, builds them and ranks them. The work is repeated on
// each call, so a caller that needs several answers should keep the view. It also works with the
// palette closed, using an empty query.
PaletteView palette_view(const AppState& state) {
  PaletteInputs inputs;
  inputs.language = state.language;
  inputs.shortcuts = &state.settings.shortcuts;
  if (state.undo) inputs.undo_label = state.undo->label;
  inputs.selected_notes = selected_note_records(state).size();
  inputs.listed_notes = note_row_count(state);
  const std::vector<core::AgentTarget> agents = cached_agent_targets(state);
  inputs.agents = agents;
  inputs.transcribing = state.transcription_job != nullptr;
  inputs.summarizing = state.summary_job != nullptr;
  inputs.open_note_id = state.selected_id;
  inputs.notes = state.notes;
  PaletteView view;
  view.entries = build_palette_entries(inputs);
  std::vector<oskel::PaletteEntry> plain;
  plain.reserve(view.entries.size());
  // The copies keep the order of `entries`, which is what lets the indexes from the filter be used
  // on `view.entries`.
  for (const PaletteRow& row : view.entries) plain.push_back(row.entry);
  const std::string_view query =
      state.command_palette ? std::string_view(state.command_palette->query.text) : "";
  view.rows = ui::filter_palette(plain, query);
  return view;
}

void close_palette(AppState& state) {
  state.command_palette.reset();
}

PaletteState& palette_state_of(AppState& state) {
  if (!state.command_palette) state.command_palette = std::make_shared<PaletteState>();
  return *state.command_palette;
}

// Acts as a toggle: called on an open palette it closes it and leaves the other editors alone.
// Otherwise it ends the section picker and any rename first, so they don't compete for the
// keyboard.
void open_palette(AppState& state) {
  if (state.command_palette) {
    close_palette(state);
    return;
  }
  close_section_picker(state);
  state.rename_editor.reset();
  state.pending_focus = 0;
  PaletteState& opened = palette_state_of(state);
  // Focus is set twice: on the edit model, and as a request that names the query box by its key.
  opened.query.focused = true;
  state.focus_request = "palette-query";
}

// Returns whether the key was used; other keys, typing included, return false and go on to the
// text box. The view is built once here and serves both the lookup and the command.
bool palette_key(AppState& state, const oskel::KeyInput& key, oskel::WindowRequests& requests) {
  if (!state.command_palette) return false;
  const PaletteView view = palette_view(state);
  const std::vector<std::size_t> enabled = enabled_positions(view);
  std::size_t& selected = state.command_palette->selected;
  // Where the highlight stands among the enabled rows. If it is on none of them it stays 0, so up
  // goes to the first enabled row and down to the second.
  std::size_t p = 0;
  for (std::size_t i = 0; i < enabled.size(); ++i)
    if (enabled[i] == selected) p = i;
  switch (key.value.kind) {
    case oskel::KeyKind::enter:
      if (selected < view.rows.size() && !view.entries[view.rows[selected]].disabled) {
        // The id comes from the local view and `selected` is not read again, so it does no harm if
        // the command closes the palette and frees its state.
        run_palette_command(state, view.entries[view.rows[selected]].entry.id, requests);
        return true;
      }
      // Enter with no row to run is still used up; it just brings the highlighted row into view,
      // if there is one.
      reveal_selected(state, requests);
      return true;
    case oskel::KeyKind::up:
      if (enabled.empty()) return false;
      selected = enabled[p == 0 ? 0 : p - 1];
      reveal_selected(state, requests);
      return true;
    case oskel::KeyKind::down:
      if (enabled.empty()) return false;
      selected = enabled[std::min(p + 1, enabled.size() - 1)];
      reveal_selected(state, requests);
      return true;
    case oskel::KeyKind::escape:
      close_palette(state);
      return true;
    default:
      return false;
  }
}

Element palette_overlay(const AppState& state, const ui::Palette& palette,
                        std::optional<float> window_height) {
  const float weight = text_weight(state.settings);
  // The panel starts 18% down the window: a height of 600 gives 108, the same offset used while
  // the height is unknown.
  const float top = window_height ? *window_height * 0.18f : 108.0f;
  Element panel = Element()
                      .key("palette")
                      .column()
                      .fill_width()
                      .max_width(512)
                      .radius(16.8f)
                      .background(palette.surface)
                      .border(with_alpha(palette.text, 0.1f), 1)
                      .drop_shadow(with_alpha(kBlack, 0.18f), 10, 30)
                      .padding(4)
                      .child(query_bar(state, palette, weight))
                      .child(palette_list(state, palette, weight))
                      .on_press<AppState>([](AppState& s, HandlerContext&, Point) {
                        // The press stops here, short of the backdrop; the
                        // framework's press takes the keyboard off the
                        // query, and typing on must still reach it.
                        if (s.command_palette) {
                          s.command_palette->query.focused = true;
                          s.focus_request = "palette-query";
                        }
                      });
  Element centring = Element()
                         .column()
                         .fill_width()
                         .padding_x(12)
                         .padding_top(top)
                         .align_items(AlignKeyword::center)
                         .child(std::move(panel));
  // Covers the whole window, so a press anywhere outside the panel lands here and closes the
  // palette.
  return Element()
      .key("palette-backdrop")
      .row()
      .absolute(0.0f, 0.0f, 0.0f, 0.0f)
      .fill()
      .background(with_alpha(kBlack, 0.35f))
      .on_press<AppState>([](AppState& s, HandlerContext&, Point) { close_palette(s); })
      .child(std::move(centring));
}

}  // namespace kiv::app
