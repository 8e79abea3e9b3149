#include "kiv-app/note_list_view.h"

#include <algorithm>
#include <array>
#include <span>
#include <variant>

#include "files/atomic_write.h"
#include "kiv-app/attach_files.h"
#include "kiv-app/card_drop.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/section_menu.h"
#include "kiv-core/list_selection.h"
#include "kiv-core/paths.h"
#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/constructors.h"
#include "oskel/virtual_stack.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

// Under the "balanced" motion a note row fades quickly in and out and is
// hidden once it has gone.
constexpr oskel::PresenceSpec kBalancedRowPresence = [] {
  oskel::PresenceSpec spec;
  spec.enter_duration = 0.1f;
  spec.exit_duration = 0.08f;
  spec.enter.opacity = 0;
  spec.exit.opacity = 0;
  spec.exit_hidden = 1;
  return spec;
}();

// Section names and counts are set a little apart, as small labels are.
Element tracked(Element text) {
  if (!text.text) return text;
  oskel::TextStyle style = text.text->style;
  style.letter_spacing = 0.275f;
  return std::move(text).font(std::move(style));
}

// Chevron of the fold button: pointing right while folded, down otherwise.
Element chevron(bool folded, oskel::Color color) {
  return oskel::icon_element(folded ? "lucide-chevron-right" : "lucide-chevron-down", 12)
      .color(color);
}

Element section_header(const AppState& state, const VisibleRow& row, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  const bool folded = row.kind == RowKind::folded_section;
  const std::string& name = row.section;
  const i18n::UiLanguage language = state.language;
  // The header stays where it was pressed while its notes fold away or
  // unfold below it, and the rows after them slide to their new places.
  auto fold = [name](AppState& s, HandlerContext& cx, Point) {
    if (cx.requests) cx.requests->sticky_keys.push_back("section-" + name);
    toggle_section_fold(s, name);
  };

  Element header = Element()
                       .key("section-" + name)
                       .row()
                       .margin_x(10)
                       .padding_x(6)
                       .padding_top(8)
                       .padding_bottom(2)
                       .gap(6)
                       .align_items(AlignKeyword::center)
                       .cursor(CursorKind::Pointer);
  header = std::move(header).child(
      ui::margins(
          Element()
              .key("fold-" + name)
              .size(16, 16)
              .radius(4)
              .centred()
              .second_fill(palette.fill)
              .cursor(CursorKind::Pointer)
              .label(i18n::i18n_translate(language, folded ? "section.expand" : "section.collapse"))
              .child(chevron(folded, palette.muted)),
          -4, std::nullopt, std::nullopt, std::nullopt)
          .on_press<AppState>(fold));
  header = std::move(header).child(
      tracked(ui::text_line(name, 11, weight, 16.5f,
                            row.composer_section ? palette.text : palette.muted))
          .single_line()
          .truncate()
          .shrink(1)
          .min_width(0));
  if (folded) {
    Element count = tracked(tabular_figures(ui::text_line(std::to_string(row.count), 11, weight,
                                                          16.5f, with_alpha(palette.muted, 0.7f))));
    header = std::move(header).child(Element()
                                         .key("fold-count-" + name)
                                         .padding_x(5)
                                         .radius(4)
                                         .second_fill(palette.fill)
                                         .cursor(CursorKind::Pointer)
                                         .label(i18n::i18n_translate(language, "section.expand"))
                                         .child(std::move(count))
                                         .on_press<AppState>(fold));
  }
  header = std::move(header).child(
      ui::flex_fill(Element().height(1).min_width(16).background(palette.border)));
  return std::move(header)
      .on_press<AppState>([name](AppState& s, HandlerContext&, Point) { choose_section(s, name); })
      .on<AppState>(&oskel::ElementProps::on_double_press, fold)
      .on<AppState>(&oskel::ElementProps::on_secondary_press, [name](AppState& s,
                                                                     HandlerContext& cx, Point at) {
        oskel::WindowRequests scratch;
        show_section_menu(s, name, {at.x, at.y}, cx.requests ? *cx.requests : scratch);
      });
}

Element hint_row(std::string_view chord, std::string_view label, const ui::Palette& palette,
                 float weight) {
  return Element()
      .row()
      .gap(4)
      .align_items(AlignKeyword::center)
      .child(ui::keycap_hint(chord, palette, palette.muted, 20))
      .child(ui::text_line(label, 13, weight, 17.875f, palette.muted));
}

// "hold Ctrl, double-tap ⇧" for a draw chord list of two equal two-key
// chords, each key in its short display form; nothing otherwise.
std::optional<std::string> hold_double_text(const keys::ChordList& chords,
                                            i18n::UiLanguage language) {
  if (chords.size() != 2 || chords[0] != chords[1]) return std::nullopt;
  // Two tokens exactly: a third one is read only to say there is one.
  std::array<std::string_view, 2> tokens;
  std::size_t count = 0;
  for (const std::string_view token : keys::chord_display_tokens(chords[0])) {
    if (count == tokens.size()) return std::nullopt;
    tokens[count++] = token;
  }
  if (count != tokens.size()) return std::nullopt;
  return i18n::i18n_translate(
      language, "capture.holdDouble",
      {{"held", std::string(tokens[0])}, {"tapped", std::string(tokens[1])}});
}

Element empty_state(const AppState& state, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  const i18n::UiLanguage language = state.language;
  auto text = [&](std::string value) {
    return ui::text_line(value, 13, weight, 17.875f, palette.muted).wrap();
  };
  // Each kind of empty state is its own element, so switching between them
  // fades one out and the other in instead of reshaping one in a frame.
  auto frame = [](std::string key) {
    return Element()
        .key(std::move(key))
        .column()
        .fill_width()
        .padding_x(16)
        .padding_y(20)
        .gap(4)
        .align_items(AlignKeyword::center);
  };
  const std::string_view query = unicode::trim(state.search_field.text, unicode::is_white_space);
  if (!query.empty())
    return frame("empty-search")
        .child(
            text(i18n::i18n_translate(language, "empty.search", {{"query", std::string(query)}})));
  if (state.show_archive)
    return frame("empty-archived").child(text(i18n::i18n_translate(language, "empty.archived")));
  Element column = frame("empty-guide");

  const core::Settings& settings = state.settings;
  auto hint = [&](std::string chord, std::string_view key) {
    column = std::move(column).child(
        hint_row(chord, i18n::i18n_translate(language, key), palette, weight));
  };
  if (!settings.capture.empty())
    hint(keys::capture_chord_label(settings.capture, language), "empty.selection");
  if (settings.fn_dictate || !settings.dictate_capture.empty())
    hint(settings.fn_dictate ? "fn" : capture_hold_label(settings.dictate_capture, language),
         "empty.dictate");
  if (!settings.annotate_out.empty())
    hint(keys::capture_chord_label(settings.annotate_out, language), "empty.annotate");
  if (!settings.note_capture.empty())
    hint(keys::capture_chord_label(settings.note_capture, language), "empty.note");
  if (!settings.voice_capture.empty())
    hint(capture_hold_label(settings.voice_capture, language), "empty.speak");
  if (!settings.draw_capture.empty())
    hint(hold_double_text(settings.draw_capture, language)
             .value_or(keys::capture_chord_label(settings.draw_capture, language)),
         "empty.draw");
  return std::move(column).child(text(i18n::i18n_translate(language, "empty.drop")));
}

}  // namespace

std::string capture_hold_label(const keys::ChordList& chords, i18n::UiLanguage language) {
  if (chords.empty()) return i18n::i18n_translate(language, "capture.holdWord");
  const std::vector<keys::CaptureChord> first =
      keys::parse_capture_chords(std::span(chords).first(1));
  if (std::holds_alternative<keys::Modifier>(first.front()))
    if (const std::optional<std::string_view> name = keys::modifier_label(chords.front()))
      return i18n::i18n_translate(language, "capture.hold", {{"keys", std::string(*name)}});
  return i18n::i18n_translate(language, "capture.hold",
                              {{"keys", keys::chord_token_label(chords.front())}});
}

// The body is where files dropped outside any note become a new note.
Element list_frame(const AppState& state, const ui::Palette& palette, Element rows) {
  const bool hovered = state.drop_target == "list";
  Element list = ui::flex_fill(Element().key("list").column().fill_width())
                     .min_height(0)
                     .child(std::move(rows));
  if (hovered)
    list = std::move(list)
               .background(with_alpha(palette.accent, 0.05f))
               .child(drop_hint_pill(i18n::i18n_translate(state.language, "drop.newKiv"), palette));
  else
    list = std::move(list).child(Element());
  add_files_drop_target(list, state.vault.root, "list");
  return list;
}

Element note_list_view(const AppState& state, const ui::Palette& palette) {
  NoteListMemo& memo = *state.list_memo;
  std::shared_ptr<const NoteListing> listing = memo.listing(state);
  if (listing->rows.empty())
    return list_frame(state, palette,
                      ui::flex_fill(Element().key("rows").column().fill_width().scroll())
                          .padding_y(2)
                          .child(empty_state(state, palette)));

  // Only the rows in view are built, and a note's row is built again only
  // when its note or its look on the list changed: a vault of thousands of
  // notes costs what a screenful does. The rows are built during the
  // commit from the state the view was asked with, which outlives it.
  memo.next_commit();
  auto build_row = [listing, memo = state.list_memo, state = &state, palette](std::size_t i) {
    const VisibleRow& row = listing->rows[i];
    if (row.kind != RowKind::note) return section_header(*state, row, palette);
    auto build = [&] {
      Element wrap = Element()
                         .key(listing->keys[i])
                         .row()
                         .padding_x(10)
                         .child(note_card(*state, *row.note, palette));
      if (state->settings.motion == "balanced")
        wrap = std::move(wrap).presence(kBalancedRowPresence);
      return wrap;
    };
    // A thumbnail is decoded off the thread and shows in a later commit:
    // such rows are built every time they are asked for.
    if (!row.note->note.images.empty()) return build();
    return memo->note_row(note_row_look(*state, row.note, palette), build);
  };
  oskel::VirtualRowSource source;
  source.count = listing->rows.size();
  source.version = listing->version;
  source.key = [listing](std::size_t i) { return listing->keys[i]; };
  source.build = std::move(build_row);
  Element stack = Element()
                      .key("rows-stack")
                      .column()
                      .fill_width()
                      .gap(6)
                      .growth(oskel::GrowthSpec{})
                      .virtual_rows(36, std::move(source));
  return list_frame(state, palette,
                    ui::flex_fill(Element().key("rows").column().fill_width().scroll())
                        .padding_y(2)
                        .child(std::move(stack)));
}

void toggle_section_fold(AppState& state, const std::string& name) {
  auto& folded = state.folded_sections;
  if (std::ranges::find(folded, name) != folded.end()) {
    std::erase(folded, name);
  } else {
    folded.push_back(name);
    // Only notes that are still loaded and lie outside the folded section
    // stay marked.
    std::erase_if(state.marked_ids, [&](const std::string& id) {
      return std::ranges::none_of(state.notes, [&](const core::NoteRef& note) {
        return note && note->note.id == id && note->note.section != name;
      });
    });
    if (state.selected_id)
      for (const core::NoteRef& note : state.notes)
        if (note && note->note.id == *state.selected_id && note->note.section == name) {
          // Saves typing not yet written, which would go with the note.
          deselect_note(state);
          break;
        }
  }
  std::string text;
  for (std::size_t i = 0; i < folded.size(); ++i) text += (i ? "\n" : "") + folded[i];
  std::error_code error;
  std::filesystem::create_directories(core::config_dir(), error);
  (void)files::write_file_atomic(core::config_dir() / "folded-sections", text);
}

}  // namespace kiv::app
