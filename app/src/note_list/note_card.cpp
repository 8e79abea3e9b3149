/*
 * Draws one note of the list as a card with a mark, a title, a line of facts and a thumbnail or
 * microphone, and attaches its press, drop and drag handlers. facts_line joins the facts and
 * reports where an overdue time lies, which note_card then colours. note_row_look gathers what
 * such a card depends on, so that the list memo can tell whether a built row still fits. The two
 * must agree: an input used by note_card but missing from the look would leave stale rows on
 * screen.
 */
#include <algorithm>
#include <optional>
#include <utility>

#include "kiv-app/attach_files.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_card_thumbnail.h"
#include "kiv-app/note_copy.h"
#include "kiv-app/note_cost.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/note_list_view.h"
#include "kiv-app/selection_menu.h"
#include "kiv-core/format.h"
#include "kiv-core/reminders.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/palette.h"
#include "kiv-ui/surfaces.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::ranges::find(ids, id) != ids.end();
}

// Done: a checked circle; pinned: a pin; otherwise an empty ring.
Element mark_glyph(const core::Note& note, const ui::Palette& palette) {
  // Done is tested first, so a note that is both done and pinned shows the circle.
  if (note.done) return oskel::icon_element("lucide-circle-check", 14).color(palette.muted);
  if (note.pin) return oskel::icon_element("lucide-pin", 14).color(palette.muted);
  return Element().size(14, 14).radius(7).border(with_alpha(palette.muted, 0.8f), 1);
}

// One line of facts, and where in it a due time that has passed lies.
struct FactsLine {
  std::string text;
  // Byte offsets into text, the end exclusive.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> overdue;
};

// Facts come in a fixed order: age, due time, cost, tags, source. Empty ones are dropped together
// with their separator.
FactsLine facts_line(const core::NoteRecord& record,
                     const std::optional<speech::DictationFigures>& cost,
                     i18n::UiLanguage language) {
  // One instant serves both the due text and the overdue test, so the two cannot disagree.
  const core::Instant now(std::chrono::system_clock::now());
  std::vector<std::string> facts;
  facts.push_back(core::relative_time_text(record.note.created, language));
  // The index is kept because the due time's place in the text is known only once the empty facts
  // have been skipped.
  const std::size_t due_fact = facts.size();
  facts.push_back(core::due_text(record, now, language));
  const bool overdue = core::due_has_passed(record, now);
  if (cost) facts.push_back(speech::format_cost(cost->cost));
  if (!record.note.tags.empty()) {
    std::string tags;
    for (const std::string& tag : record.note.tags) tags += (tags.empty() ? "" : " ") + tag;
    facts.push_back(std::move(tags));
  }
  facts.push_back(core::note_source_label(record.note.source, record.note.page, record.note.url));
  FactsLine line;
  for (std::size_t i = 0; i < facts.size(); ++i) {
    if (facts[i].empty()) continue;
    // The separator takes four bytes in UTF-8: after "5 min" a due text "Mon" starts at byte 9 and
    // ends at 12.
    if (!line.text.empty()) line.text += " \u00b7 ";
    const auto start = static_cast<std::uint32_t>(line.text.size());
    line.text += facts[i];
    if (i == due_fact && overdue)
      line.overdue = {{start, static_cast<std::uint32_t>(line.text.size())}};
  }
  return line;
}

}  // namespace

NoteRowLook note_row_look(const AppState& state, const core::NoteRef& note,
                          const ui::Palette& palette) {
  const std::string& id = note->note.id;
  NoteRowLook look;
  look.note = note;
  look.open = state.selected_id == id;
  // A card that files are dragged over looks the same as a marked one.
  look.marked = contains(state.marked_ids, id) || state.drop_target == id;
  look.open_alone = look.open && state.marked_ids.size() < 2;
  look.compact = state.settings.density == "compact";
  look.balanced = state.settings.motion == "balanced";
  look.weight = text_weight(state.settings);
  look.language = state.language;
  look.palette = palette;
  look.vault_root = state.vault.root;
  // The facts hold relative times, so the look changes with the clock's minute and kept rows are
  // built anew to stay current.
  look.minute = std::chrono::duration_cast<std::chrono::minutes>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  return look;
}

// The handlers below capture the id and not the record, since they run after this call and the
// record may have been replaced by then.
Element note_card(const AppState& state, const core::NoteRecord& record,
                  const ui::Palette& palette) {
  const std::string& id = record.note.id;
  const bool open = state.selected_id == id;
  const bool marked = contains(state.marked_ids, id) || state.drop_target == id;
  const bool done = record.note.done;
  const bool open_alone = open && state.marked_ids.size() < 2;
  const float weight = text_weight(state.settings);
  const bool compact = state.settings.density == "compact";

  // Only the start is trimmed: a long body need not be read to its end.
  const bool blank =
      unicode::trim(record.body, unicode::is_white_space, unicode::Ends::start).empty();
  const std::string title = blank && !record.note.audio.empty()
                                ? i18n::i18n_translate(state.language, "drov.voiceNote")
                                : core::note_title(record.body);
  // The line height is 1.3 times the font size when compact and 1.375 times otherwise: 13 by 1.375
  // is 17.875.
  Element title_text = ui::text_line(title, 13, weight, compact ? 16.9f : 17.875f,
                                     done ? palette.muted : palette.text)
                           .single_line()
                           .truncate();
  // The strike covers the whole title and is counted in bytes. An element without text or with an
  // empty title is left alone.
  if (done && !title.empty() && title_text.text)
    make_mut(title_text.text)
        .strike_spans.push_back({0, static_cast<std::uint32_t>(title.size()), {}});

  const std::optional<speech::DictationFigures> cost = note_cost(record.note.extra);
  const FactsLine line = facts_line(record, cost, state.language);
  Element facts =
      ui::text_line(line.text, 11, weight, compact ? 14.3f : 15.0f, palette.muted).single_line();
  // A due time that has passed is the one fact that asks for attention.
  if (line.overdue) {
    // The offsets refer to line.text exactly as passed above, so that text must not be altered in
    // between.
    oskel::StyleRun red;
    red.start = line.overdue->first;
    red.end = line.overdue->second;
    red.color = ui::warning_red(palette);
    facts = std::move(facts).style_runs({red});
  }
  facts = std::move(facts).truncate();
  if (cost) facts = std::move(facts).label(speech::cost_breakdown_text(*cost));
  facts = tabular_figures(std::move(facts));

  Element mark = Element()
                     .key("mark")
                     .margin_top(2)
                     .cursor(CursorKind::Pointer)
                     .child(mark_glyph(record.note, palette))
                     .on_press<AppState>([id, done](AppState& s, HandlerContext& cx, Point) {
                       // Sets the opposite of the flag as it was drawn, not of the flag at press
                       // time, so two presses on the same drawn card ask for the same value.
                       if (cx.requests) set_note_flag(s, {id}, NoteFlag::done, !done, *cx.requests);
                     });

  Element card = Element()
                     .key("kiv-" + id)
                     .row()
                     .fill_width()
                     .padding_x(6)
                     .padding_y(compact ? 1 : 4)
                     .gap(6)
                     .radius(9.6f)
                     .cursor(CursorKind::Pointer)
                     .child(std::move(mark))
                     .child(ui::flex_fill(Element().column().min_width(0))
                                .child(std::move(title_text))
                                .child(std::move(facts)));
  if (!record.note.images.empty())
    card = std::move(card).child(note_card_thumbnail(state, record, palette));
  // The microphone stands in for the thumbnail: a note with both images and audio shows just the
  // thumbnail.
  if (record.note.images.empty() && !record.note.audio.empty())
    card = std::move(card).child(
        Element().margin_top(2).child(oskel::icon_element("lucide-mic", 14).color(palette.muted)));

  // The order of the cases matters: marked wins over open. The third case is an open note that is
  // not marked while two or more others are, as when 2 ids are marked and neither is this one.
  if (marked) {
    card = std::move(card).background(with_alpha(palette.accent, 0.15f)).border(palette.accent, 1);
  } else if (open_alone) {
    card = ui::fade_gradient(std::move(card), palette);
  } else if (open) {
    card = std::move(card).background(with_alpha(palette.accent, 0.10f));
  } else {
    card = std::move(card).second_fill(with_alpha(palette.fill, 0.6f));
  }

  card = std::move(card)
             .on_press<AppState>([id](AppState& s, HandlerContext& cx, Point) {
               // Shift, Command, Alt, Control, Super.
               const auto& held =
                   cx.requests ? cx.requests->modifiers : std::array<std::uint8_t, 5>{};
               // Control or Command sets the first flag and Shift the second. Without requests all
               // modifiers count as released.
               select_with_modifiers(s, id, held[3] != 0 || held[1] != 0, held[0] != 0);
             })
             // A double press opens the note and copies its text.
             .on<AppState>(&oskel::ElementProps::on_double_press,
                           [id](AppState& s, HandlerContext& cx, Point) {
                             // Selecting comes first, because the copy works on the selected note.
                             select_note(s, id);
                             oskel::WindowRequests scratch;
                             copy_selected_note(s, "text", cx.requests ? *cx.requests : scratch);
                           })
             .on<AppState>(
                 &oskel::ElementProps::on_secondary_press,
                 [id](AppState& s, HandlerContext& cx, Point at) {
                   // Stands in when the handler has no requests; whatever is asked of it is then
                   // dropped.
                   oskel::WindowRequests scratch;
                   show_selection_menu(s, id, {at.x, at.y}, cx.requests ? *cx.requests : scratch);
                 });
  // Registers the card under its note id, the value that drop_target is compared with above.
  add_files_drop_target(card, state.vault.root, id);
  // The payload is made from the state at the time of the drag, not from the one the card was
  // built with.
  return std::move(card).drag_out<AppState>(
      [id](const AppState& s) { return note_drag_payload(s, id); });
}

}  // namespace kiv::app
