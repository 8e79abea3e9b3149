/*
 * Builds the row with a note's origin, age, section and tags, and the card that opens beside the
 * origin label on hover. Changes to tags and suggestions go through one helper, which saves
 * pending typing, applies the change to a copy of the selected note, writes it and replaces the
 * undo entry. The label and the card each set a hover flag in the state, and the card is built
 * while either is set. The card finds its place through the label's element key.
 */
#include "kiv-app/links_tags_row.h"

#include "kiv-app/app_press.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_cost.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/section_picker.h"
#include "kiv-app/toasts.h"
#include "kiv-core/ids.h"
#include "kiv-core/note_edits.h"
#include "kiv-core/reminders.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "oskel-layout/layout_style.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/element_records.h"

namespace kiv::app {

namespace {

using oskel::Color;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

constexpr float kTextSize = 11;
// One and a half times the text size.
constexpr float kLineHeight = 16.5f;

// Saves the open note with `change` applied, replacing the undo entry
// without a toast.
template <class F>
void edit_open_note(AppState& state, F change, oskel::WindowRequests&) {
  // Pending typing is saved first, so that the copies made below start from it.
  save_edited_note(state);
  const core::NoteRecord* note = selected_note(state);
  if (!note) return;
  // The undo entry needs the note as it was, so it gets a copy of its own, taken before the write
  // is started.
  const core::NoteRecord previous = *note;
  core::NoteRecord changed = *note;
  change(changed.note);
  changed.note.updated = core::now_timestamp();
  write_notes_in_background(state, {std::move(changed)});
  // Must run before state.undo is replaced, because it looks at the old entry: once that is gone,
  // undo can no longer bring its trashed notes back, so the trash can be emptied.
  if (state.undo && !state.undo->trashed.empty()) empty_trash_in_background(state);
  state.undo = std::make_shared<Undo>(
      Undo{i18n::i18n_translate(state.language, "toast.edited"), {previous}, {}, {}});
}

void add_unique(std::vector<std::string>& list, const std::string& value) {
  // Values are compared by exact spelling, so two that differ only in case are both kept.
  if (std::ranges::find(list, value) == list.end()) list.push_back(value);
}

// A radius far above half the height of 24 gives round ends. min_width(0) with shrink lets a long
// chip become narrower, so its label is cut instead of running out of the row.
Element chip(std::string key) {
  return Element()
      .key(key)
      .row()
      .height(24)
      .padding_x(8)
      .gap(4)
      .radius(999)
      .align_items(oskel::AlignKeyword::center)
      .cursor(CursorKind::Pointer)
      .min_width(0)
      .shrink(1);
}

void on_origin_hover_change(AppState& state, HandlerContext&, Point hovered) {
  // The hover state comes as a number in x; above 0.5 means the pointer is there.
  state.origin_hovered = hovered.x > 0.5f;
}

// Gives the live model in the state, so that typing lands where on_tag_field_submit reads it.
oskel::EditModel& tag_field_binding(AppState& state) {
  return state.tag_field;
}

}  // namespace

std::string typed_tag(std::string_view text) {
  // The core:: matters: without it the function would call itself without end.
  return core::typed_tag(text);
}

// A plain prefix test that minds case, so the same prefix in capitals fails, as does another
// scheme such as ftp. In this row and its card, an address that fails gets no press handler.
bool is_web_address(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

void on_tag_field_submit(AppState& state, oskel::WindowRequests& requests) {
  const std::string tag = typed_tag(state.tag_field.text);
  // Cleared after the tag is read but before it is tested, so input that yields no tag leaves the
  // field empty too.
  oskel::edit_model_clear(state.tag_field);
  if (tag.empty()) return;
  edit_open_note(
      state, [&](core::Note& note) { add_unique(note.tags, tag); }, requests);
}

void on_tag_chip_pressed(AppState& state, const std::string& tag, oskel::WindowRequests& requests) {
  edit_open_note(
      state, [&](core::Note& note) { std::erase(note.tags, tag); }, requests);
}

void on_suggested_tag_pressed(AppState& state, const std::string& tag,
                              oskel::WindowRequests& requests) {
  edit_open_note(
      state,
      [&](core::Note& note) {
        // Both steps are one change, so a single undo covers them. A tag the note already has is
        // not added twice, but its suggestion still goes.
        std::erase(note.suggested_tags, tag);
        add_unique(note.tags, tag);
      },
      requests);
}

void on_dismiss_suggestions_pressed(AppState& state, oskel::WindowRequests& requests) {
  edit_open_note(
      state, [](core::Note& note) { note.suggested_tags.clear(); }, requests);
}

Element links_tags_row(const AppState& state, const core::NoteRecord& record,
                       const ui::Palette& palette) {
  const core::Note& note = record.note;
  const float weight = text_weight(state.settings);
  auto line = [&](std::string_view text, Color colour) {
    return ui::text_line(text, kTextSize, weight, kLineHeight, colour);
  };
  auto tr = [&](std::string_view key) { return i18n::i18n_translate(state.language, key); };

  Element meta = Element().row().height(24).gap(4).align_items(oskel::AlignKeyword::center);
  // A source of "capture", or none, is left out together with the dot that follows it, so the age
  // then comes first.
  if (!note.source.empty() && note.source != "capture") {
    Element source = line(note.source, palette.text);
    // The key makes the label the anchor of origin_card. It is set only when there is a page or an
    // address for the card to show, and the press only for a web address.
    if (!note.url.empty() || !note.page.empty()) {
      source = std::move(source).key("origin").hover_delay(0, 160'000'000, 0, 80'000'000);
      source = std::move(source).on_hover_change<AppState>(on_origin_hover_change);
      if (is_web_address(note.url))
        source = std::move(source).cursor(CursorKind::Pointer).on_press(open_link_press(note.url));
    }
    meta = std::move(meta).child(std::move(source)).child(line("·", palette.muted));
  }
  meta = std::move(meta).child(
      line(core::relative_time_text(note.created, state.language), palette.muted));
  // Shown only when the note's extra data yields figures; the text gives the total and the label
  // the breakdown.
  if (const std::optional<speech::DictationFigures> cost = note_cost(note.extra))
    meta = std::move(meta).child(line("· " + speech::format_cost(cost->cost), palette.muted)
                                     .label(speech::cost_breakdown_text(*cost)));

  Element section = chip("section-chip");
  // The chip is at most 160 wide; a longer section name is truncated inside it.
  oskel::layout_set_size(section.style, oskel::kMaxWidth, 160.0f);
  // Without a section the chip is an outline around a muted placeholder; with one it is filled.
  section = note.section.empty() ? std::move(section).border(palette.border, 1)
                                 : std::move(section).background(palette.fill);
  section =
      std::move(section).child(line(note.section.empty() ? tr("section.placeholder") : note.section,
                                    note.section.empty() ? palette.muted : palette.text)
                                   .single_line()
                                   .truncate()
                                   .min_width(0)
                                   .shrink(1));
  // It takes the keyboard focus, so Tab reaches it and Space opens the
  // picker; Escape on it goes on to close what is open.
  section = on_app_press(std::move(section).focusable(),
                         [](AppState& s, oskel::WindowRequests&) { on_section_chip_pressed(s); });

  Element row = Element()
                    .row()
                    .fill_width()
                    .padding_x(12)
                    .padding_y(6)
                    .gap(4)
                    .align_items(oskel::AlignKeyword::center)
                    .child(std::move(meta))
                    .child(std::move(section));
  // Wrapping lets chips that do not fit go on to further lines.
  oskel::layout_style_set(row.style,
                          [](auto& engine) { engine.flex_wrap = kiv::flex::FlexWrap::wrap; });
  for (std::size_t i = 0; i < note.tags.size() && i < 4; ++i) {
    const std::string& tag = note.tags[i];
    // The handler captures the tag by value, so it does not depend on the list drawn here, which
    // its own press changes.
    row = std::move(row).child(on_app_press(
        chip("tag-" + tag)
            .background(palette.fill)
            .label(tag)
            .child(line(tag, palette.text).single_line().truncate().min_width(0).shrink(1))
            .child(line("×", with_alpha(palette.text, palette.text.a * 0.5f))),
        [tag](AppState& s, oskel::WindowRequests& r) { on_tag_chip_pressed(s, tag, r); }));
  }
  // Stands for the tags past the fourth: five give +1, seven give +3. It has no press handler; a
  // hidden tag gets its chip once an earlier one is removed.
  if (note.tags.size() >= 5)
    row = std::move(row).child(Element().row().height(24).padding_x(8).radius(999).centred().child(
        line("+" + std::to_string(note.tags.size() - 4), palette.text)));

  // Same size, weight and line height as the labels made by line, so typed text matches the chips.
  oskel::TextStyle style;
  style.font_size = kTextSize;
  style.weight = weight;
  style.line_height = kLineHeight;
  Element field = oskel::text_box_element(state.tag_field, style)
                      .key("tag")
                      .single_line()
                      .width(64)
                      .color(palette.text)
                      .hint(tr(note.tags.empty() ? "action.addTag" : "action.tag"))
                      .edits<AppState>(tag_field_binding)
                      .on_submit<AppState>([](AppState& s, HandlerContext& cx) {
                        // Used when the context carries no requests. edit_open_note does not use
                        // them, so nothing is lost with it.
                        oskel::WindowRequests scratch;
                        on_tag_field_submit(s, cx.requests ? *cx.requests : scratch);
                      });
  ui::field_colors(field, palette);
  row = std::move(row).child(std::move(field));

  // Unlike the tags, suggestions are not limited in number. The outline and muted text set them
  // apart from tags the note already has.
  for (const std::string& tag : note.suggested_tags)
    row = std::move(row).child(on_app_press(
        chip("suggest-" + tag)
            .border(palette.border, 1)
            .label(tr("action.addTag"))
            .child(line("+", palette.muted))
            .child(line(tag, palette.muted).single_line().truncate().min_width(0).shrink(1)),
        [tag](AppState& s, oskel::WindowRequests& r) { on_suggested_tag_pressed(s, tag, r); }));
  if (!note.suggested_tags.empty())
    row = std::move(row).child(on_app_press(
        Element()
            .key("suggest-dismiss")
            .height(24)
            .padding_x(6)
            .radius(999)
            .centred()
            .cursor(CursorKind::Pointer)
            .label(tr("voice.dismiss"))
            .child(line("×", palette.muted)),
        [](AppState& s, oskel::WindowRequests& r) { on_dismiss_suggestions_pressed(s, r); }));
  return row;
}

std::optional<Element> origin_card(const AppState& state, const ui::Palette& palette) {
  // Both flags are needed: the pointer leaves the label on its way to the card, and the card's own
  // flag then keeps it open.
  if (!state.origin_hovered && !state.origin_card_hovered) return std::nullopt;
  const core::NoteRecord* note = selected_note(state);
  if (!note) return std::nullopt;
  const float weight = text_weight(state.settings);
  // Out of the flow: placed beside its label, it takes no room from the
  // panes and is as tall as its lines.
  Element card = Element()
                     .key("origin-card")
                     .absolute(0, 0, std::nullopt, std::nullopt)
                     .column()
                     .width(256)
                     .padding(10)
                     .gap(4)
                     .radius(8)
                     .background(palette.surface)
                     .border(with_alpha(palette.text, 0.2f), 1)
                     .shadow({0, 4, 6, -1, Color{0, 0, 0, 0.1f}})
                     .hover_delay(0, 0, 0, 80'000'000)
                     .on_hover_change<AppState>([](AppState& s, HandlerContext&, Point hovered) {
                       s.origin_card_hovered = hovered.x > 0.5f;
                     });
  // The name must match the key that links_tags_row gives the source label, or the card has
  // nothing to stand beside.
  oskel::extras_make_mut(card.extras).anchor = oskel::AnchorSpec{.anchor_key = "origin", .gap = 6};
  if (!note->note.page.empty())
    card =
        std::move(card).child(ui::text_line(note->note.page, 12, weight, 16, palette.text).wrap());
  if (!note->note.url.empty()) {
    Element url = ui::text_line(note->note.url, 11, weight, 15, palette.muted).wrap();
    // The same test as for the label in the row, so either both open the address or neither does.
    if (is_web_address(note->note.url))
      url = std::move(url).cursor(CursorKind::Pointer).on_press(open_link_press(note->note.url));
    card = std::move(card).child(std::move(url));
  }
  return card;
}

}  // namespace kiv::app
