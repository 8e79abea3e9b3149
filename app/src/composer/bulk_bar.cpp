/*
 * Builds the two-row bar that composer_view shows in place of its text box while notes are marked,
 * and handles its buttons. Each button is a pill, or the small arrow, passed through pressing,
 * which saves a pending edit and then calls a plain function on the state. The handlers ask for
 * the selected records again at the time of the press, so they don't rely on the list the bar was
 * drawn from.
 */
#include "kiv-app/bulk_bar.h"

#include <algorithm>

#include "kiv-app/detail_pane.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_toolbar_menus.h"
#include "kiv-app/send_to_agent.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

using Press = void (*)(AppState&, oskel::WindowRequests&);

// Only the look and the key; the pill does nothing until it goes through pressing.
Element pill_button(std::string_view key, const std::string& label, const ui::Palette& palette) {
  return Element()
      .key(key)
      .height(24)
      .padding_x(8)
      .radius(9.6f)
      .centred()
      .second_fill(palette.fill)
      .cursor(CursorKind::Pointer)
      .label(label)
      .child(ui::text_line(label, 12, 500, 16, palette.text));
}

// Press is a plain function pointer, so a handler can't carry data from the drawing and has to
// read what it needs from the state. If the context has no requests, those the handler makes go
// into scratch and are lost.
Element pressing(Element element, Press press) {
  return std::move(element).on_press<AppState>([press](AppState& s, HandlerContext& cx, Point) {
    oskel::WindowRequests scratch;
    // A pending memo edit is written before the notes change.
    save_edited_note(s);
    press(s, cx.requests ? *cx.requests : scratch);
  });
}

}  // namespace

// Passes the records in the order selected_note_records gives them.
void on_merge_pressed(AppState& state, oskel::WindowRequests& requests) {
  merge_records(state, selected_note_records(state), std::nullopt, requests);
}
void on_bulk_delete_pressed(AppState& state, oskel::WindowRequests& requests) {
  delete_selected_notes(state, requests);
}
// The plain copy button is the same as choosing "list", so both share one path.
void on_bulk_copy_pressed(AppState& state, oskel::WindowRequests& requests) {
  on_bulk_copy_chosen(state, "list", requests);
}
void on_bulk_more_pressed(AppState& state, oskel::WindowRequests& requests) {
  open_bulk_copy_menu(state, requests);
}
// With no ids marked, composer_view shows its text box again.
void on_bulk_clear_pressed(AppState& state, oskel::WindowRequests&) {
  state.marked_ids.clear();
}

// An id other than "list" or "prompt" does nothing.
void on_bulk_copy_chosen(AppState& state, std::string_view id, oskel::WindowRequests& requests) {
  if (id == "list")
    copy_as_list(state, selected_note_records(state), requests);
  else if (id == "prompt")
    copy_as_prompt(state, selected_note_records(state), requests);
}

Element bulk_action_bar(const AppState& state, const ui::Palette& palette) {
  auto text = [&](std::string_view key) { return i18n::i18n_translate(state.language, key); };
  const std::vector<core::NoteRecord> records = selected_note_records(state);
  // One open note is enough to offer "done": with two done and one open, the label is "done", and
  // only when all three are done does it turn to "reopen". Archiving follows the same rule. For an
  // empty list all_of is true.
  const bool all_done = std::ranges::all_of(records, [](auto& r) { return r.note.done; });
  const bool all_archived = std::ranges::all_of(records, [](auto& r) { return r.note.archived; });

  Element merge = pill_button("bulk-merge", text("menu.merge"), palette);
  // Merging takes two notes. With fewer, the pill is drawn at half strength and gets no press
  // handler at all, so it can't be triggered.
  merge = records.size() >= 2 ? pressing(std::move(merge), on_merge_pressed)
                              : std::move(merge).opacity(0.5f);

  Element first =
      Element()
          .row()
          .gap(2)
          .align_items(oskel::AlignKeyword::center)
          .child(pressing(
              pill_button("bulk-done", text(all_done ? "action.reopen" : "action.done"), palette),
              on_done_pressed))
          .child(pressing(
              pill_button("bulk-archive", text(all_archived ? "action.restore" : "action.archive"),
                          palette),
              on_archive_pressed))
          .child(std::move(merge))
          .child(pressing(pill_button("bulk-delete", text("action.delete"), palette),
                          on_bulk_delete_pressed));
  // Built apart because it shows an icon instead of a text label; it sits directly beside the copy
  // pill in a row without a gap, so the two read as one control.
  Element more =
      pressing(Element()
                   .key("bulk-more")
                   .size(24, 24)
                   .radius(9.6f)
                   .centred()
                   .second_fill(palette.fill)
                   .cursor(CursorKind::Pointer)
                   .child(oskel::icon_element("lucide-chevron-down", 12).color(palette.text)),
               on_bulk_more_pressed);
  // The empty filling element takes up the spare width and so pushes the clear button to the far
  // end, away from copy.
  Element second =
      Element()
          .row()
          .gap(2)
          .align_items(oskel::AlignKeyword::center)
          .child(Element()
                     .row()
                     .align_items(oskel::AlignKeyword::center)
                     .child(pressing(pill_button("bulk-copy", text("action.copy"), palette),
                                     on_bulk_copy_pressed))
                     .child(std::move(more)))
          .child(ui::flex_fill(Element()))
          .child(pressing(pill_button("bulk-clear", text("action.clear"), palette),
                          on_bulk_clear_pressed));
  return Element()
      .key("bulk-bar")
      .column()
      .fill_width()
      .min_height(44)
      .padding_x(2)
      .gap(2)
      .justify_content(oskel::AlignKeyword::center)
      .child(std::move(first))
      .child(std::move(second));
}

}  // namespace kiv::app
