/*
 * Lets the user move the selected note to another section through a small picker with a search
 * field. The picker is open exactly while state.section_find holds a value; that value is the
 * field's editor, and its text filters the list. picker_entries makes the list for both the drawn
 * rows and the key handler, so a highlighted index means the same entry in each. Mouse and
 * keyboard both end in file_note_into_section, which closes the picker, writes the note and offers
 * an undo.
 */
#include "kiv-app/section_picker.h"

#include <algorithm>

#include "kiv-app/inbox_keys.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/toasts.h"
#include "kiv-core/ids.h"
#include "kiv-core/note_filter.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv_unicode/case_mapping.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-layout/layout_style.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace kiv::app {

namespace {

using oskel::Color;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

std::string lower(std::string_view text) {
  return unicode::to_lower(text);
}

// The result is a view into `text`, so the text must outlive it.
std::string_view trimmed(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

// The field needs an editor to refer to even when the picker has just closed. It then gets a spare
// one, emptied at each call, so late input never reaches a later picker.
oskel::EditModel& find_lens(AppState& state) {
  if (state.section_find) return *state.section_find;
  state.closed_section_find = {};
  return state.closed_section_find;
}

}  // namespace

// The order is fixed: a new section to create, then the known names that contain the query in any
// letter case, then the inbox as an entry with an empty name. With "Work" and "Home" known and
// "wo" typed, and section_key giving "wo", the list is create "wo", "Work", inbox.
std::vector<PickerEntry> picker_entries(const std::vector<std::string>& known,
                                        std::string_view query) {
  std::vector<PickerEntry> entries;
  // The create entry appears only if the key differs from every known name; when section_key
  // answers with a known one, the list below already covers it.
  if (const std::optional<std::string> key = section_key(query, known);
      key && std::ranges::find(known, *key) == known.end())
    entries.push_back({*key, true});
  // An empty needle is found in every name, so a blank query lists all the sections.
  const std::string needle = lower(trimmed(query));
  for (const std::string& name : known)
    if (lower(name).find(needle) != std::string::npos) entries.push_back({name, false});
  // Added whatever the query, so the list is never empty and its last index is never negative.
  entries.push_back({});
  return entries;
}

void on_section_chip_pressed(AppState& state) {
  // Read before the close below, which would make every press look like an opening one.
  const bool open = !state.section_find;
  close_section_picker(state);
  if (!open) return;
  // A new editor starts with empty text, and the focus request names the key of the field in
  // section_picker_layer.
  state.section_find.emplace().focused = true;
  state.focus_request = "section-find";
}

// Both are reset together, because a highlight left behind would point into the next picker's
// list.
void close_section_picker(AppState& state) {
  state.section_find.reset();
  state.picker_highlight.reset();
}

// An empty `section` files the note in the inbox. The picker's text is dropped first, so `section`
// must not refer to a string held by the picker's editor.
void file_note_into_section(AppState& state, const std::string& section,
                            oskel::WindowRequests& requests) {
  close_section_picker(state);
  state.rename_editor.reset();
  state.pending_focus = 0;
  const core::NoteRecord* note = selected_note(state);
  // Choosing the section the note is already in only closes the picker: no write, no new
  // timestamp, no undo.
  if (!note || note->note.section == section) return;
  save_edited_note(state);
  // Looked up again because the save may have changed the notes that the earlier pointer refers
  // to.
  note = selected_note(state);
  if (!note) return;
  const core::NoteRecord before = *note;
  core::NoteRecord changed = *note;
  changed.note.section = section;
  changed.note.updated = core::now_timestamp();
  write_notes_in_background(state, {std::move(changed)});
  replace_undo(state, Undo{i18n::i18n_translate(state.language, "toast.filed"), {before}, {}, {}},
               requests);
}

// Returns true for the keys it uses itself; with the picker closed it takes none.
bool section_find_key(AppState& state, const oskel::KeyInput& key,
                      oskel::WindowRequests& requests) {
  if (!state.section_find) return false;
  const std::string query = state.section_find->text;
  const std::vector<std::string> known = core::section_names(state.notes);
  const std::vector<PickerEntry> entries = picker_entries(known, query);
  const long last = static_cast<long>(entries.size()) - 1;
  // Minus one stands for no highlight, so the first Down gives 0. Up from there gives -2, which is
  // raised to 0 as well. At the ends the highlight stays put instead of wrapping round: with three
  // entries, Down from 2 stays at 2.
  const long current = state.picker_highlight ? static_cast<long>(*state.picker_highlight) : -1;
  switch (key.value.kind) {
    case oskel::KeyKind::down:
    case oskel::KeyKind::up: {
      const long step = key.value.kind == oskel::KeyKind::down ? 1 : -1;
      state.picker_highlight = static_cast<std::size_t>(std::clamp(current + step, 0L, last));
      return true;
    }
    case oskel::KeyKind::enter: {
      // The highlight wins over the typed text. The bound is checked because the list is made anew
      // for this key and may be shorter than when the index was set.
      if (state.picker_highlight && *state.picker_highlight < entries.size()) {
        file_note_into_section(state, entries[*state.picker_highlight].name, requests);
      } else if (!trimmed(query).empty()) {
        // Typed text goes to the section that section_key gives for it, or to the inbox when it
        // gives none.
        file_note_into_section(state, section_key(query, known).value_or(""), requests);
      } else {
        // Enter with nothing highlighted and nothing typed leaves the note where it is.
        close_section_picker(state);
      }
      return true;
    }
    case oskel::KeyKind::escape:
      close_section_picker(state);
      return true;
    default:
      return false;
  }
}

// `chip` holds left, top, width and height. In a window 800 wide and 600 high, a chip at 700, 100
// and 20 high gets a picker 208 wide: 908 passes the edge at 790, so left becomes 582, and top is
// 124. Only one of top and bottom is set.
PickerPlace picker_place(std::array<float, 4> chip, float window_width, float window_height) {
  PickerPlace place;
  place.width = std::min(window_width - 20, 208.0f);
  place.left = chip[0];
  if (place.left + place.width > window_width - 10) place.left = window_width - 10 - place.width;
  // Comes after the right-hand check, so in a very narrow window the left margin is the one that
  // holds.
  place.left = std::max(place.left, 10.0f);
  // A chip lower down has the picker above it, measured from the window's bottom edge: with its
  // top at 400 of 600, bottom is 204, which leaves a gap of 4.
  if (chip[1] < 280)
    place.top = chip[1] + chip[3] + 4;
  else
    place.bottom = window_height - chip[1] + 4;
  return place;
}

// Gives nothing until the chip's rectangle and the window's size are both known, as the picker
// can't be placed without them.
std::optional<Element> section_picker_layer(const AppState& state, const ui::Palette& palette,
                                            std::optional<std::array<float, 4>> chip,
                                            std::optional<std::array<float, 2>> window) {
  if (!state.section_find || !chip || !window) return std::nullopt;
  const core::NoteRecord* note = selected_note(state);
  // With no note selected this is empty, the same value as the inbox.
  const std::string current = note ? note->note.section : "";
  const std::vector<PickerEntry> entries =
      picker_entries(core::section_names(state.notes), state.section_find->text);
  const float weight = text_weight(state.settings);

  oskel::TextStyle style;
  style.font_size = 12;
  style.weight = weight;
  style.line_height = 16;
  // Any change of the text drops the highlight, since its index belonged to the list for the old
  // text. Edits reach the editor through find_lens, and keys are offered to section_find_key.
  Element field =
      oskel::text_box_element(*state.section_find, style)
          .key("section-find")
          .single_line()
          // It opens with the picker to be typed in.
          .keep_history()
          .grow(1)
          .color(palette.text)
          .hint(i18n::i18n_translate(state.language, "section.find"))
          .edits<AppState>(find_lens)
          .on_change<AppState>([](AppState& s, HandlerContext&) { s.picker_highlight.reset(); })
          .on_field_key(app_key_handler(&section_find_key));
  ui::field_colors(field, palette);
  Element find = Element()
                     .row()
                     .height(28)
                     .padding_x(8)
                     .radius(8)
                     .border(palette.border, 1)
                     .align_items(oskel::AlignKeyword::center)
                     .child(std::move(field));

  Element rows = Element().column().fill_width().scroll();
  oskel::layout_set_size(rows.style, oskel::kMaxHeight, 224.0f);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PickerEntry& entry = entries[i];
    // A thin line sets the inbox, which is the last entry, apart from the sections.
    if (i + 1 == entries.size())
      rows = std::move(rows).child(Element().height(1).fill_width().background(palette.border));
    const std::string label =
        entry.create
            ? i18n::i18n_translate(state.language, "section.create", {{"name", entry.name}})
        : entry.name.empty() ? i18n::i18n_translate(state.language, "inbox.name")
                             : entry.name;
    // The create row is never marked as current, whatever its name.
    const bool is_current = !entry.create && entry.name == current;
    Element row = Element()
                      .key("pick-" + std::to_string(i))
                      .fill_width()
                      .padding_x(8)
                      .padding_y(4)
                      .radius(6)
                      .second_fill(palette.fill)
                      .cursor(CursorKind::Pointer)
                      .child(ui::text_line(label, 12, weight, 16,
                                           is_current ? palette.accent : palette.text));
    if (state.picker_highlight == i) row = std::move(row).background(palette.fill);
    rows = std::move(rows).child(std::move(row).on_press<AppState>(
        [name = entry.name](AppState& s, HandlerContext& cx, Point) {
          // Takes the requests when the handler has no window to pass them to; they are then
          // dropped, but the note is still filed.
          oskel::WindowRequests scratch;
          file_note_into_section(s, name, cx.requests ? *cx.requests : scratch);
        }));
  }

  const PickerPlace place = picker_place(*chip, (*window)[0], (*window)[1]);
  const Color shadow{0, 0, 0, 0.1f};
  Element picker = Element()
                       .key("section-picker")
                       .column()
                       .width(place.width)
                       .background(palette.surface)
                       .radius(10)
                       .shadow({0, 4, 6, -1, shadow})
                       .shadow({0, 2, 4, -2, shadow})
                       .shadow({0, 0, 0, 1, shadow})
                       .absolute(place.left, place.top, std::nullopt, place.bottom)
                       .child(std::move(find))
                       .child(std::move(rows))
                       .on_press(swallow_press());
  // The layer covers the whole window, so a press outside the picker closes it. The picker has a
  // press handler of its own for presses inside.
  return Element()
      .key("section-picker-layer")
      .name("section-chip")
      .absolute(0, 0, 0, 0)
      .child(std::move(picker))
      .on_press<AppState>([](AppState& s, HandlerContext&, Point) { close_section_picker(s); });
}

}  // namespace kiv::app
