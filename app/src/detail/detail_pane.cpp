/*
 * Builds the card that shows one open note: toolbar, links and tags, recordings, transcript,
 * images, text editor and footer. detail_note picks the record and note_detail_view stacks the
 * parts, reading the state without owning any of it. Presses and edits come back as handlers that
 * receive the mutable state, and text changes go through on_memo_changed, which leads to the saved
 * or unsaved mark in the footer. Editor and footer share one derived cache of styles and word
 * count, and each updates it before reading.
 */
#include "kiv-app/detail_pane.h"

#include <cmath>
#include <cstdlib>

#include "kiv-app/agent_cache.h"
#include "kiv-app/app_actions.h"
#include "kiv-app/card_drop.h"
#include "kiv-app/image_strip.h"
#include "kiv-app/inbox_keys.h"
#include "kiv-app/links_tags_row.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_copy.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_toolbar_menus.h"
#include "kiv-app/recordings_view.h"
#include "kiv-app/send_to_agent.h"
#include "kiv-core/agent_targets.h"
#include "kiv-core/attachments.h"
#include "kiv-core/reminders.h"
#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/edit_strikes.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/hint_buttons.h"
#include "kiv-ui/md_edit_view.h"
#include "kiv-ui/surfaces.h"
#include "kiv-ui/text_utilities.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Color;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

using Press = void (*)(AppState&, oskel::WindowRequests&);

// Adapts a plain function to the element's press callback. A function pointer can't capture, so a
// handler that needs a note id binds its own lambda, as annotate_button does. If the context
// carries no window requests, the handler writes to a scratch object that is then thrown away.
Element with_press(Element button, Press press) {
  return std::move(button).on_press<AppState>([press](AppState& s, HandlerContext& cx, Point) {
    oskel::WindowRequests scratch;
    press(s, cx.requests ? *cx.requests : scratch);
  });
}

// The look the split and single text buttons of the row share.
Element text_button(std::string_view key, std::string label, const ui::Palette& palette,
                    oskel::CornerRadii radii) {
  // Width is left to the content, and the radii come from the caller so that two buttons can meet
  // with square corners. Dark palettes use the border colour at 0.3 alpha as background, light
  // ones the normal background.
  return Element()
      .key(key)
      .row()
      .height(24)
      .padding_x(8)
      .radius(radii)
      .centred()
      .cursor(CursorKind::Pointer)
      .label(label)
      .border(palette.border, 1)
      .background(palette.dark ? with_alpha(palette.border, 0.3f) : palette.background)
      .second_fill(palette.fill);
}

}  // namespace

// One part of a joined button group. The radii tell where it sits: {12, 0, 0, 12} rounds the left
// end, {} leaves a middle part square and {0, 12, 12, 0} rounds the right end. No label is set
// here, so callers add one, as the icon alone has no text.
Element segment_icon_button(std::string_view key, std::string_view icon, bool active,
                            oskel::CornerRadii radii, const ui::Palette& palette) {
  Element segment = Element().key(key).row().size(24, 24).gap(4).centred().radius(radii).cursor(
      CursorKind::Pointer);
  // Both arms move from segment, but one arm runs, so it is moved once before being assigned
  // again.
  segment = active ? std::move(segment)
                         .background(palette.accent)
                         .second_fill(ui::accent_hover(palette, palette.background))
                   : std::move(segment).second_fill(palette.fill);
  return std::move(segment).child(
      oskel::icon_element(icon, 12).color(active ? palette.on_accent : palette.text));
}

// The stand-alone counterpart of the segment: larger, rounded on all corners and labelled here,
// since it shows no text.
Element labelled_icon_button(std::string_view key, std::string label, std::string_view icon,
                             const ui::Palette& palette) {
  return Element()
      .key(key)
      .kind_name("button")
      .size(28, 28)
      .radius(9.6f)
      .second_fill(palette.fill)
      .centred()
      .cursor(CursorKind::Pointer)
      .label(label)
      .child(oskel::icon_element(icon, 14).color(palette.text));
}

namespace {

void flag_press(AppState& state, NoteFlag flag, oskel::WindowRequests& requests) {
  // A pending edit is written first so the flag change keeps it.
  save_edited_note(state);
  toggle_selected_flag(state, flag, requests);
}

}  // namespace

// This and the archive handler sit outside the unnamed namespace, so code beyond the toolbar can
// call them and get the same save before the flag changes.
void on_done_pressed(AppState& state, oskel::WindowRequests& requests) {
  flag_press(state, NoteFlag::done, requests);
}
void on_archive_pressed(AppState& state, oskel::WindowRequests& requests) {
  flag_press(state, NoteFlag::archived, requests);
}

namespace {

// The toolbar's other handlers; only annotate captures anything (the note
// id).
void on_pin_pressed(AppState& state, oskel::WindowRequests& requests) {
  flag_press(state, NoteFlag::pin, requests);
}
void on_copy_pressed(AppState& state, oskel::WindowRequests& requests) {
  copy_selected_note(state, "text", requests);
}
void on_remind_pressed(AppState& state, oskel::WindowRequests& requests) {
  open_reminder_menu(state, requests);
}
void on_send_pressed(AppState& state, oskel::WindowRequests& requests) {
  send_to_preferred_agent(state, requests, false);
}
void on_send_menu_pressed(AppState& state, oskel::WindowRequests& requests) {
  open_send_menu(state, requests);
}
void on_close_pressed(AppState& state, oskel::WindowRequests&) {
  deselect_note(state);
}
// The note is looked up again by id at press time, because the list may have changed since the
// button was built. If it is gone, has lost its images, or its first image has no resolvable path,
// the press does nothing.
void on_annotate_pressed(AppState& state, const std::string& id) {
  for (const core::NoteRef& n : state.notes) {
    if (!n || n->note.id != id || n->note.images.empty()) continue;
    if (auto path = core::resolve_attachment_path(state.vault.root, n->note.images.front()))
      open_annotate_image(state, id, *path);
    return;
  }
}

// Draws over the note's first image; only for a note with images.
std::optional<Element> annotate_button(const AppState& state, const core::NoteRecord& note,
                                       const ui::Palette& palette) {
  // An empty result leaves the segment out. The toolbar tests the same condition to decide which
  // segment gets the rounded right end, so the two must change together.
  if (note.note.images.empty()) return std::nullopt;
  const std::string label = i18n::i18n_translate(state.language, "action.annotate");
  return segment_icon_button("annotate", "lucide-pen-line", false, {0, 12, 12, 0}, palette)
      .label(label)
      .tooltip(label)
      .on_press<AppState>(
          [id = note.note.id](AppState& s, HandlerContext&, Point) { on_annotate_pressed(s, id); });
}

// The reminder's menu; the bell shows the due time when there is one.
std::optional<Element> remind_button(const AppState& state, const core::NoteRecord& note,
                                     const ui::Palette& palette) {
  // Done and archived notes get no reminder button.
  if (note.note.done || note.note.archived) return std::nullopt;
  const bool due = !note.note.due.empty();
  // The due text is worked out against the clock when the view is built, so its wording moves on
  // with the next build, not by itself.
  const std::string label =
      due ? core::due_text(note, core::Instant(std::chrono::system_clock::now()), state.language)
          : i18n::i18n_translate(state.language, "remind.menu");
  return with_press(
      Element()
          .key("remind")
          .size(28, 28)
          .radius(9.6f)
          .second_fill(palette.fill)
          .centred()
          .cursor(CursorKind::Pointer)
          .label(label)
          .tooltip(label)
          .child(oskel::icon_element("lucide-bell", 14).color(due ? palette.accent : palette.text)),
      on_remind_pressed);
}

// Lays out the button row from left to right: state segments, divider, copy, a stretching gap,
// reminder, split send button and close. Labels name what a press will do, so a done note reads
// "action.reopen" and a pinned one "action.unpin".
Element toolbar(const AppState& state, const core::NoteRecord& note, bool narrow,
                const ui::Palette& palette) {
  auto text = [&](std::string_view key) { return i18n::i18n_translate(state.language, key); };
  const std::string done = text(note.note.done ? "action.reopen" : "action.done");
  const std::string pin = text(note.note.pin ? "action.unpin" : "action.pin");
  const std::string archive = text(note.note.archived ? "action.restore" : "action.archive");
  const std::vector<core::AgentTarget> agents = cached_agent_targets(state);
  // There may be no preferred agent. The button then shows the general wording instead of an
  // agent's name.
  const std::optional<core::AgentTarget> target =
      core::preferred_agent_target(agents, state.settings.send_target);
  const std::string send = target ? i18n::i18n_translate(state.language, "palette.sendTo",
                                                         {{"name", std::string(target->name)}})
                                  : text("editor.sendToAi");
  // find is used so that a missing shortcut doesn't insert one. With a chord the label reads as
  // the send text, " · ", then the chord; without one it is the send text alone.
  const auto chord = state.settings.shortcuts.find("send");
  const std::string send_chord =
      chord == state.settings.shortcuts.end() ? "" : keys::chord_display_label(chord->second);
  const std::string send_label = send_chord.empty() ? send : send + " · " + send_chord;

  Element row = Element()
                    .key("editor-toolbar")
                    .row()
                    .height(38)
                    .padding_x(8)
                    .gap(6)
                    .align_items(AlignKeyword::center);
  // Decides whether archive is the last segment. With images, archive is square and annotate
  // closes the group; without them, archive takes the rounded right end itself.
  const bool annotates = !note.note.images.empty();
  Element segments =
      Element()
          .row()
          .child(with_press(
              segment_icon_button("done",
                                  note.note.done ? "lucide-rotate-ccw" : "lucide-circle-check",
                                  false, {12, 0, 0, 12}, palette)
                  .label(done)
                  .tooltip(done),
              on_done_pressed))
          .child(
              with_press(segment_icon_button("pin", note.note.pin ? "lucide-pin-off" : "lucide-pin",
                                             note.note.pin, {}, palette)
                             .label(pin)
                             .tooltip(pin),
                         on_pin_pressed))
          .child(with_press(
              segment_icon_button(
                  "archive-kiv", note.note.archived ? "lucide-archive-restore" : "lucide-archive",
                  false, annotates ? oskel::CornerRadii{} : oskel::CornerRadii{0, 12, 12, 0},
                  palette)
                  .label(archive + " · E")
                  .tooltip_with_shortcut(archive, "E"),
              on_archive_pressed))
          .push_child(annotate_button(state, note, palette));
  // A minimum width of 0 together with shrink lets this button give up space when the row is
  // tight. Its text is then truncated instead of pushing the close button out.
  Element send_button = text_button("send-ai", send_label, palette, {12, 0, 0, 12})
                            .gap(5)
                            .min_width(0)
                            .shrink(1)
                            .child(oskel::icon_element("lucide-send", 12).color(palette.text));
  // A narrow pane shows the icon alone. The full text, with its shortcut, is still there as the
  // button's label.
  if (!narrow)
    send_button = std::move(send_button)
                      .child(ui::text_line(send, 12, 500, 16, palette.text)
                                 .single_line()
                                 .truncate()
                                 .shrink(1)
                                 .min_width(0));
  // The two halves of the send button touch: the menu half's border lies
  // over the send half's right border.
  Element send_split =
      Element()
          .key("send-split")
          .row()
          .min_width(0)
          .shrink(1)
          .child(with_press(std::move(send_button), on_send_pressed))
          .child(ui::margins(
              with_press(
                  text_button("send-ai-more", text("drov.sendTo"), palette, {0, 12, 12, 0})
                      .width(22)
                      .padding_x(0)
                      .child(oskel::icon_element("lucide-chevron-down", 12).color(palette.text)),
                  on_send_menu_pressed),
              -1, std::nullopt, std::nullopt, std::nullopt));
  // The empty flexible element in the middle takes the spare width, which pushes the reminder,
  // send and close buttons to the right edge.
  row =
      std::move(row)
          .child(std::move(segments))
          .child(Element().width(1).height(16).background(palette.border))
          .child(with_press(text_button("copy", text("action.copy"), palette, {12, 0, 0, 12})
                                .tooltip(text("action.copy"))
                                .gap(4)
                                .child(oskel::icon_element("lucide-copy", 12).color(palette.text)),
                            on_copy_pressed))
          .child(ui::height_fraction(ui::flex_fill(Element()), 1))
          .push_child(remind_button(state, note, palette))
          .child(std::move(send_split))
          .child(with_press(
              labelled_icon_button("close", text("action.close") + " · Esc", "lucide-x", palette),
              on_close_pressed));
  return row;
}

// Returns a reference, not a copy, so the text box edits the state's own model. Handlers that read
// note_editor afterwards see the new text.
oskel::EditModel& memo_lens(AppState& state) {
  return state.note_editor;
}

// OKLCH to linear sRGB, each channel clamped.
Color oklch(float l, float c, float h) {
  // The hue is an angle in radians. Chroma and hue are polar coordinates, turned here into the two
  // colour axes a and b.
  const float a = c * std::cos(h), b = c * std::sin(h);
  const float l_ = l + 0.3963377774f * a + 0.2158037573f * b;
  const float m_ = l - 0.1055613458f * a - 0.0638541728f * b;
  const float s_ = l - 0.0894841775f * a - 1.2914855480f * b;
  // Cubing undoes the cube root that the OKLab space applies, giving linear cone responses for the
  // matrix below.
  const float L = l_ * l_ * l_, M = m_ * m_ * m_, S = s_ * s_ * s_;
  // Some OKLCH colours lie outside sRGB and give channels below 0 or above 1. Clamping keeps them
  // valid at the cost of a slight shift in colour.
  auto clamp = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
  return {clamp(4.0767416621f * L - 3.3077115913f * M + 0.2309699292f * S),
          clamp(-1.2684380046f * L + 2.6097574011f * M - 0.3413193965f * S),
          clamp(-0.0041960863f * L - 0.7034186147f * M + 1.7076147010f * S), 1.0f};
}

// The memo's text changed: it is saved after a pause, and the footer
// turns to "Unsaved" at once (the key that began the edit is one frame, with
// no fade after it).
void on_memo_changed(AppState& s, HandlerContext& cx) {
  oskel::WindowRequests scratch;
  // Must be read before note_editor_changed, which can set dirty_since. On the first key after a
  // save it is true and the frame is made instant; on the next key dirty_since is already set, so
  // this is false and nothing more is asked for.
  const bool was_saved = !s.dirty_since;
  note_editor_changed(s, cx.requests ? *cx.requests : scratch);
  if (was_saved && s.dirty_since && cx.requests) cx.requests->instant = true;
}

// Enter that no key rule took: a new line, saved like any other edit.
void on_memo_submit(AppState& s, HandlerContext& cx) {
  // The new line replaces the selected text, if there is a selection. The splice changes the model
  // directly, so the change handler is called by hand to mark the note as unsaved.
  oskel::edit_replace_selection(s.note_editor, "\n");
  on_memo_changed(s, cx);
}

void on_memo_area_pressed(AppState& s, HandlerContext&, Point) {
  // A press in the empty space below the text should also start editing, so the model is marked as
  // focused and the focus is requested for the box keyed "memo".
  s.note_editor.focused = true;
  s.focus_request = "memo";
}

// Builds the scrolling editor from the live editor model, not from the note record, so unsaved
// text is what appears. Source mode changes the font, size and line height and is passed on to the
// Markdown view; the text is the same in both modes.
Element memo_area(const AppState& state, const ui::Palette& palette) {
  const bool source = state.editor_mode == EditorMode::source;
  oskel::TextStyle style;
  style.font_size = source ? 12.5f : 14.0f;
  style.line_height = source ? 20.0f : 21.0f;
  style.weight = text_weight(state.settings);
  if (source) style.family.kind = oskel::FamilyKind::Monospace;
  const oskel::EditModel& model = state.note_editor;
  ui::MdViewOptions options;
  options.base_font_size = 14;
  options.source_mode = source;
  // The selection is passed on while the editor has focus. Otherwise selection_known stays unset
  // and the view is styled without regard to a caret.
  if (model.focused) {
    const auto [start, end] = oskel::selection_byte_range(model);
    options.selection_known = true;
    options.selection_start = start;
    options.selection_end = end;
  }
  // The cache must be brought up to date with the model before its spans and links are read, or
  // they could point at byte positions of older text.
  state.note_editor_derived.update(model);
  const ui::MdStyleCache& styled = state.note_editor_derived.styled();
  ui::MdView md = ui::md_edit_view(model.text, styled.spans(), styled.links(), palette, options);
  std::vector<oskel::StyleRun> runs;
  // Empty runs are dropped because they cover no text: a run from 5 to 5 goes, one from 5 to 6
  // stays. The kept runs are moved out, so md.runs must not be read after this loop.
  for (oskel::StyleRun& run : md.runs)
    if (run.start < run.end) runs.push_back(std::move(run));
  Element box = oskel::text_box_element(model, style)
                    .key("memo")
                    .fill_width()
                    .wrap()
                    .color(palette.text)
                    .hint(i18n::i18n_translate(state.language, "memo.placeholder"))
                    .style_runs(std::move(runs))
                    .text_links(std::move(md.links))
                    .edits<AppState>(memo_lens)
                    .on_change<AppState>(on_memo_changed)
                    .on_submit<AppState>(on_memo_submit)
                    .on_field_key(app_key_handler(&on_memo_key));
  if (box.edit_binding) {
    // These colours belong to the edit binding, so they can be set once the box has one. They come
    // from the palette at each build and follow a theme change.
    box.edit_binding->hint_color = palette.muted;
    box.edit_binding->caret_color = palette.accent;
    box.edit_binding->edit_colors.selection = ui::selection_wash(palette);
    // The text paints with the colours as they are now.
    oskel::element_sync_edit_text(box);
  }
  // Just the runs and links of md have been moved away by now. The strikes are still intact and
  // can be read here.
  ui::add_edit_strikes(box, md.strikes);
  // A column: in a row the text's box would stretch to the viewport's
  // height and leave nothing to scroll.
  return ui::flex_fill(Element().key("editor-scroll").column().fill_width().min_height(0).scroll())
      .cursor(CursorKind::Text)
      .on_press<AppState>(on_memo_area_pressed)
      // The margins are the text box's own, so a press or drag that starts
      // just beside the text still places the caret and selects.
      .child(std::move(box).padding_left(16).padding_right(16).padding_top(10).padding_bottom(24));
}

// The mode travels through the generic button as a byte and is cast back in the handler. The
// handler therefore needs no capture, and one function serves both modes.
Element mode_button(std::string_view key, std::string label, bool selected, EditorMode value,
                    const ui::Palette& palette) {
  return ui::text_button<AppState>(
      palette,
      [](AppState& s, std::uint8_t mode) { set_editor_mode(s, static_cast<EditorMode>(mode)); },
      key, label, selected, static_cast<std::uint8_t>(value));
}

// Shows the save state, file path, word count and the mode switch. The saved mark depends on
// dirty_since alone, so whatever writes the note must clear it for the footer to turn back to
// saved.
Element footer(const AppState& state, const core::NoteRecord& note, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  const bool saved = !state.dirty_since;
  // The hues are 150 and 75 degrees in radians: a green dot for saved and an amber one for
  // unsaved.
  const Color dot = saved ? oklch(0.72f, 0.17f, 2.6179938f) : oklch(0.78f, 0.15f, 1.3089969f);
  // Updated here as well as in memo_area, so the count is right whichever of the two is built
  // first.
  state.note_editor_derived.update(state.note_editor);
  const std::size_t words = state.note_editor_derived.words();
  // One word takes the singular text. Zero goes with the plural, so an empty note reads as 0
  // words.
  const std::string count = words == 1 ? i18n::i18n_translate(state.language, "editor.word")
                                       : i18n::i18n_translate(state.language, "editor.words",
                                                              {{"n", std::to_string(words)}});
  oskel::TextStyle mono;
  mono.family.kind = oskel::FamilyKind::Monospace;
  mono.font_size = 11;
  mono.weight = weight;
  mono.line_height = 15;
  // The path is the part of the row allowed to shrink and truncate, so a long one doesn't push out
  // the word count or the mode buttons.
  Element path = oskel::text_element(home_relative_path_text(state.vault.root / note.file_name))
                     .font(mono)
                     .color(with_alpha(palette.muted, palette.muted.a * 0.8f))
                     .single_line()
                     .truncate()
                     .shrink(1)
                     .min_width(0);
  Element row =
      Element()
          .key("editor-footer")
          .row()
          .height(30)
          .padding_x(12)
          .gap(8)
          .align_items(AlignKeyword::center)
          .child(Element().size(6, 6).radius(3).background(dot))
          .child(tabular_figures(ui::text_line(
              i18n::i18n_translate(state.language, saved ? "settings.saved" : "editor.unsaved"), 11,
              weight, 15, palette.muted)))
          .child(std::move(path))
          .child(ui::flex_fill(Element()))
          .child(tabular_figures(ui::text_line(count, 11, weight, 15, palette.muted)))
          .child(Element()
                     .key("mode")
                     .row()
                     .padding(2)
                     .radius(8)
                     .background(palette.fill)
                     .child(mode_button(
                         "mode-live", i18n::i18n_translate(state.language, "editor.live"),
                         state.editor_mode == EditorMode::live, EditorMode::live, palette))
                     .child(mode_button(
                         "mode-source", i18n::i18n_translate(state.language, "editor.source"),
                         state.editor_mode == EditorMode::source, EditorMode::source, palette)));
  // The thin line above the row is a child of its own, so the row keeps its full height of 30.
  return Element()
      .column()
      .fill_width()
      .child(
          Element().height(1).fill_width().background(Color{0, 0, 0, palette.dark ? 0.5f : 0.08f}))
      .child(std::move(row));
}

}  // namespace

// Returns the record to show, or null for none. The pointer belongs to the state's note list and
// is valid just as long as that list holds the record, so it should not be kept across a change of
// notes.
const core::NoteRecord* detail_note(const AppState& state) {
  // Finds a record by id with a linear search. Null entries in the list are skipped, and a missing
  // id or an unknown one gives null.
  const auto loaded = [&](const std::optional<std::string>& id) -> const core::NoteRecord* {
    if (!id) return nullptr;
    for (const core::NoteRef& note : state.notes)
      if (note && note->note.id == *id) return note.get();
    return nullptr;
  };
  // With two or more notes marked, the selected one is not shown. For example, two marked notes
  // and no collapse running give null; during a collapse the last shown note is returned instead.
  if (state.marked_ids.size() < 2)
    if (const core::NoteRecord* open = loaded(state.selected_id)) return open;
  // The note shown last stays while the window shrinks back.
  return state.collapse_at ? loaded(state.last_detail_id) : nullptr;
}

// Shortens a path under the home directory for display. If HOME is unset or empty, or the path
// lies elsewhere, the full text is returned.
std::string home_relative_path_text(const std::filesystem::path& path) {
  const char* home = std::getenv("HOME");
  const std::string text = path.string();
  if (home && *home) {
    std::string prefix = home;
    if (!prefix.ends_with('/')) prefix += '/';
    if (text.starts_with(prefix)) return "~/" + text.substr(prefix.size());
  }
  return text;
}

// Puts the card together from top to bottom. The note supplies the flags, file name and
// attachments, while the text comes from the state's editor, so the note passed in must be the one
// loaded there.
Element note_detail_view(const AppState& state, const core::NoteRecord& note, bool narrow,
                         const ui::Palette& palette) {
  Element card = ui::flex_fill(ui::height_fraction(ui::card_surface(palette), 1))
                     .key("editor")
                     .column()
                     .min_width(state.expand_at ? 390 : 280);
  // The vault root is handed over here, when the card is built, so the drop target belongs to the
  // vault open at that time.
  attach_card_drop_target(card, state.vault.root);
  // The card is marked as a drop target through the state, so a drag over it needs a new build to
  // show. The accent border is set here and the hint pill is added after the other parts.
  const bool hovered = state.drop_target == "well";
  if (hovered) card = std::move(card).border(palette.accent, 1);
  card =
      std::move(card)
          .child(toolbar(state, note, narrow, palette))
          .child(Element().height(1).fill_width().background(
              Color{0, 0, 0, palette.dark ? 0.5f : 0.08f}))
          .child(links_tags_row(state, note, palette))
          .child(recordings_view(state, note, palette))
          .child(transcript_view(state, note, palette))
          .child(note_has_images(state, note) ? image_strip_view(state, note, palette) : Element())
          .child(memo_area(state, palette))
          .child(footer(state, note, palette));
  if (hovered)
    card = std::move(card).child(
        drop_hint_pill(i18n::i18n_translate(state.language, "drop.addToKiv"), palette));
  return card;
}

}  // namespace kiv::app
