// The file window: the note list in a resizable sidebar and the editor card
// (toolbar, file line, Markdown editor, status line), over the state and
// disk logic of kiv-win-panels; its keys, tick, focus hook and host.

#include <algorithm>
#include <thread>

#include "kiv-app/host_messages.h"
#include "kiv-app/link_bubble.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/panel_look.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/window_init_stops.h"
#include "kiv-core/format.h"
#include "kiv-core/reminders.h"
#include "kiv-i18n/translate.h"
#include "kiv-shell/desktop_open.h"
#include "kiv-ui/edit_strikes.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/hint_buttons.h"
#include "kiv-ui/md_edit_view.h"
#include "kiv-ui/md_input.h"
#include "kiv-ui/md_spans.h"
#include "kiv-ui/palette.h"
#include "kiv-ui/surfaces.h"
#include "kiv-ui/text_utilities.h"
#include "kiv-win-panels/file_window.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using panels::FileTarget;
using panels::FileWindowState;
using FileFrames = oskel::RuntimeFrames<FileWindowState>;

// Connects the file window to the rest of the app. Settings, vault and language are read from the
// shared model under its lock, new notes go out as host messages, and desktop calls run on threads
// of their own so the window doesn't wait for them. Without a model the reads fall back to
// defaults.
class FileWindowHostImpl final : public panels::FileWindowHost {
 public:
  FileWindowHostImpl(HostSender host, std::weak_ptr<oskel::WindowAppHandle> app)
      : m_host(std::move(host)), m_app(std::move(app)) {}
  // On the window's save thread: the outcome is taken on the window's own.
  void save_done() override {
    // If the window's app handle is already gone, there is nobody to take the outcome and it is
    // dropped.
    if (auto app = m_app.lock())
      oskel::post_to_window<FileFrames>(*app, [](FileWindowState& state) {
        // Reports whether there was a save outcome to take.
        return panels::file_window_take_save(state) != panels::SaveOutcome::nothing;
      });
  }
  bool snappy_motion() override {
    return m_host.model && m_host.model->lock()->settings.motion == "snappy";
  }
  core::Vault vault() override {
    if (!m_host.model) return {};
    // The lock lasts to the end of this expression, so the vault is fully copied before it is
    // released.
    return m_host.model->lock()->vault;
  }
  i18n::UiLanguage language() override {
    return m_host.model ? m_host.model->lock()->language : i18n::kEnglish;
  }
  void add_note(core::NewNote note) override {
    send_host_message(m_host, {HostMessageKind::add_note, 0, std::move(note)});
  }
  void reveal(const std::filesystem::path& path) override {
    // The path is captured by value because the detached thread can outlive the caller's string.
    // The result is dropped, so a failure goes unreported.
    std::thread([path] { (void)shell::reveal_in_file_manager(path); }).detach();
  }
  void open_link(const std::string& target) override {
    std::thread([target] { (void)shell::open_path(target); }).detach();
  }

 private:
  HostSender m_host;
  // Weak, so that this host does not keep the app handle alive.
  std::weak_ptr<oskel::WindowAppHandle> m_app;
};

// Why the file window asks for a later frame: its tick's earliest timer
// (the poll, the save, the toast, the sidebar), or an edit's save.
enum class FileWake : std::uint32_t { tick = 1, edit };

// Asks for a frame after the given time, split into whole seconds and leftover nanoseconds: 1.5 s
// becomes 1 and 500,000,000. A time that is zero or already past becomes one nanosecond, so an
// overdue timer still gets its frame.
void request_wake(oskel::WindowRequests& requests, panels::FileClock::duration after,
                  FileWake reason) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(after).count();
  // Each reason has its own key, which keeps the tick's deadline and the edit's deadline apart.
  const oskel::WakeKey key = oskel::wake_key(reason);
  if (nanos <= 0) return requests.wake_after.push_back({0, 1, key});
  requests.wake_after.push_back({static_cast<std::uint64_t>(nanos / 1'000'000'000),
                                 static_cast<std::uint32_t>(nanos % 1'000'000'000), key});
}

// Runs after typed changes: it marks the text as changed, then asks for a frame once the save
// delay is over, so the save does not depend on some other event waking the window.
void text_changed(FileWindowState& state, HandlerContext& cx) {
  panels::file_window_text_changed(state);
  if (cx.requests) request_wake(*cx.requests, panels::kFileSaveDelay, FileWake::edit);
}

// A Markdown rule's edit, as one undo step; saved once typing pauses.
bool apply_md_edit(FileWindowState& state, const ui::MdEdit& edit,
                   oskel::WindowRequests* requests) {
  oskel::EditModel& editor = state.editor;
  const std::string_view text = editor.text;
  // Both ends are forced into the text and back to the start of a character, so a range that is
  // too long can't cut outside it. In a plain text of 10 bytes, an edit of 8 to 14 becomes 8 to
  // 10. The end is clamped from `start` upwards, so the range can't turn round.
  const std::uint64_t start =
      oskel::char_boundary_at_or_before(text, std::min(edit.start, text.size()));
  const std::uint64_t end = oskel::char_boundary_at_or_before(
      text, std::clamp<std::uint64_t>(edit.end, start, text.size()));
  // `text` looks into the editor's own string, so it must not be read after this call has changed
  // it.
  oskel::edit_replace_range(editor, start, end, edit.text, false);
  // Set after the replacement, because the anchor and caret are positions in the new text.
  oskel::edit_set_selection(editor, edit.anchor, edit.caret);
  panels::file_window_text_changed(state);
  if (requests) request_wake(*requests, panels::kFileSaveDelay, FileWake::edit);
  // True in all cases, so that key handlers can return the call directly to say the key was used.
  return true;
}

// The editor's own keys, tried while the memo has the keyboard. True means the key was used; false
// leaves it to the text box and the window. `requests` may be null: edits still happen then, but
// no frame is asked for.
bool editor_keys(FileWindowState& state, const oskel::KeyInput& key,
                 oskel::WindowRequests* requests) {
  using K = oskel::KeyKind;
  const auto [start, end] = oskel::selection_byte_range(state.editor);
  const std::string_view text = state.editor.text;
  const auto& m = key.modifiers;
  switch (key.value.kind) {
    case K::enter:
      // Ctrl+Enter switches the task mark for the selected text, whatever the line holds.
      if (m.ctrl) return apply_md_edit(state, ui::md_toggle_task(text, start, end), requests);
      // A plain Enter is taken when a Markdown rule has an edit for this spot. Otherwise false is
      // returned, and the box's submit handler puts in the new line.
      if (!m.shift && !m.alt && !m.logo) {
        if (auto edit = ui::md_enter(text, start, end))
          return apply_md_edit(state, *edit, requests);
      }
      return false;
    case K::tab:
      if (m.ctrl || m.alt || m.logo) return false;
      // Kept also when there is nothing to indent or outdent: the window's
      // own Tab would move the keyboard out of the file being typed.
      if (auto edit = ui::md_indent(text, start, end, m.shift != 0))
        return apply_md_edit(state, *edit, requests);
      return true;
    case K::escape:
      // Leaving the editor: what was typed goes to disk, and the keyboard
      // leaves the field.
      panels::file_window_save_in_background(state);
      // The model's flag and the window's blur request go together: one stops the editor counting
      // as focused, the other takes the keyboard away from the field.
      state.editor.focused = false;
      if (requests) requests->blur = true;
      return true;
    case K::command: {
      const char32_t c = key.value.character;
      if (c == 's') {
        panels::file_window_save_in_background(state);
        return true;
      }
      // Bold, italic and code want no Shift, while strikethrough wants it, so Shift+B and a plain
      // X are not taken here. The marker is then put round the selection or taken off it.
      const char* marker = nullptr;
      if (!m.shift && c == 'b') marker = "**";
      if (!m.shift && c == 'i') marker = "*";
      if (!m.shift && c == 'e') marker = "`";
      if (m.shift && c == 'x') marker = "~~";
      // Commands without a marker go back unused, which lets `file_window_keys` see the sidebar's
      // 0.
      if (!marker) return false;
      return apply_md_edit(state, ui::md_toggle_wrap(text, start, end, marker), requests);
    }
    default:
      return false;
  }
}

// A window state without a model counts as not snappy, so animations stay on.
bool snappy_motion(const FileWindowState& state) {
  return state.model && state.model->snappy_motion();
}

// Shared by the toolbar button and the key. The toggle writes to the request object, so without
// one nothing happens.
void file_window_sidebar_button(FileWindowState& state, oskel::WindowRequests* requests) {
  if (requests) panels::file_window_toggle_sidebar(state, *requests);
}

// Keys for the window as a whole. Save is repeated here so that it works when the keyboard is
// outside the memo.
bool file_window_keys(const oskel::StateAccess& access, const oskel::KeyInput& key) {
  FileWindowState& state = oskel::resolve_state<FileWindowState>(access);
  if (key.value.kind != oskel::KeyKind::command) return false;
  if (key.value.character == 's') {
    panels::file_window_save_in_background(state);
    return true;
  }
  if (key.value.character == '0') {
    // The key counts as used even when there is no request object and the sidebar stays as it is.
    file_window_sidebar_button(state, access.context ? access.context->requests : nullptr);
    return true;
  }
  return false;
}

// Shortens a path under the home folder for display: with a home of /home/me, /home/me/notes
// becomes ~/notes. The home folder itself has no slash after it and is shown in full. Without HOME
// the path is returned unchanged.
std::string home_short(const std::filesystem::path& path) {
  const char* home = std::getenv("HOME");
  const std::string text = path.string();
  if (home && *home) {
    // The slash belongs to the prefix; without it /home/me2/a would wrongly match /home/me.
    const std::string prefix = std::string(home) + "/";
    if (text.starts_with(prefix)) return "~/" + text.substr(prefix.size());
  }
  return text;
}

// Converts an OKLCH colour to the sRGB values the palette uses. Hue and chroma become the a and b
// axes, these give three cone values, and a matrix turns those into linear red, green and blue,
// which are encoded last. With zero chroma all three channels come out equal: lightness 0.5 gives
// linear 0.125 and about 0.39 after encoding.
oskel::Color oklch(float l, float c, float hue_degrees) {
  const float h = hue_degrees * std::numbers::pi_v<float> / 180;
  const float a = c * std::cos(h), b = c * std::sin(h);
  const float l_ = l + 0.3963377774f * a + 0.2158037573f * b;
  const float m_ = l - 0.1055613458f * a - 0.0638541728f * b;
  const float s_ = l - 0.0894841775f * a - 1.2914855480f * b;
  // OKLab holds cube roots of the cone values, so they are cubed before the matrix is applied.
  const float L = l_ * l_ * l_, M = m_ * m_ * m_, S = s_ * s_ * s_;
  const float r = 4.0767416621f * L - 3.3077115913f * M + 0.2309699292f * S;
  const float g = -1.2684380046f * L + 2.6097574011f * M - 0.3413193965f * S;
  const float bl = -0.0041960863f * L - 0.7034186147f * M + 1.7076147010f * S;
  // The palette's colours are sRGB-encoded; so is this one.
  const auto encode = [](float v) {
    // Strong colours can land outside what sRGB can show. Clamping comes first, since `pow` of a
    // negative number would give NaN.
    v = std::clamp(v, 0.0f, 1.0f);
    // The sRGB curve is a straight line near black and a power curve above it.
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
  };
  return {encode(r), encode(g), encode(bl), 1};
}

// Builds the sidebar card: a fixed header and one row per note, in the order of `state.notes`.
// Nothing is filtered here, and done notes differ just by their muted title.
Element file_window_list_view(const FileWindowState& state, const ui::Palette& palette,
                              i18n::UiLanguage language, float weight) {
  // A long vault scrolls inside the card; the header stays.
  Element rows = ui::flex_fill(
      Element().column().fill_width().padding_x(8).padding_bottom(8).gap(4).min_height(0).scroll());
  for (const core::NoteRecord& note : state.notes) {
    // A file opened by path matches no row, even if a note id is left over in the target.
    const bool open =
        state.target.kind == FileTarget::Kind::note && state.target.note_id == note.note.id;
    std::string detail = core::relative_time_text(note.note.created, language);
    const std::string source =
        core::note_source_label(note.note.source, note.note.page, note.note.url);
    // The separator goes in when there is text on both sides of it; a note without a source shows
    // its time alone, and one without a time shows its source alone.
    if (!source.empty()) detail += detail.empty() ? source : " · " + source;
    Element row =
        Element()
            .key("kiv-" + note.note.id)
            .kind_name("button")
            .fill_width()
            .column()
            .padding_x(8)
            .padding_y(4)
            .radius(9.6f)
            .cursor(oskel::CursorKind::Pointer)
            .child(ui::text_line(core::note_title(note.body), 13, weight, 17.875f,
                                 note.note.done ? palette.muted : palette.text)
                       .single_line()
                       .truncate())
            .child(ui::text_line(detail, 11, weight, 15, palette.muted).single_line().truncate())
            .on_press<FileWindowState>(
                [id = note.note.id](FileWindowState& s, HandlerContext&, oskel::Point) {
                  // The handler holds its own copy of the id, because the note list may have
                  // changed by the time the row is pressed.
                  panels::file_window_open_note(s, id);
                });
    // The open note gets the gradient; the others get the normal fill at 60% of its opacity.
    row = open ? ui::fade_gradient(std::move(row), palette)
               : std::move(row).background(oskel::Color{palette.fill.r, palette.fill.g,
                                                        palette.fill.b, palette.fill.a * 0.6f});
    rows = std::move(rows).child(std::move(row));
  }
  return ui::height_fraction(ui::card_surface(palette).key("file-list"), 1)
      .column()
      .min_width(200)
      .child(Element()
                 .row()
                 .height(38)
                 .padding_left(12)
                 .padding_right(10)
                 .align_items(AlignKeyword::center)
                 .child(ui::text_line(i18n::i18n_translate(language, "editor.kivs"), 13, 500, 19.5f,
                                      palette.text)))
      .child(std::move(rows));
}

// Figures of equal width, so a changing count does not shift its neighbours.
Element tabular(Element text) {
  // An element without text has no style to change and goes back as it came.
  if (!text.text) return text;
  oskel::TextStyle style = text.text->style;
  // `tnum` is the OpenType feature for tabular figures. The rest of the text's style is kept,
  // because the change is made on a copy of it.
  style.feature_text = "\"tnum\" 1";
  return std::move(text).font(std::move(style));
}

// Builds the editor card from top to bottom: toolbar, file line, scrolling editor, status line. It
// reads the state and changes nothing; changes happen later, in the handlers attached here.
Element file_window_editor_pane(const FileWindowState& state, const ui::Palette& palette,
                                i18n::UiLanguage language, float weight) {
  // Tells a file opened by path from a vault note. It decides on both the button that adds the
  // file to the vault and the label that says it is not in there.
  const bool is_path = state.target.kind == FileTarget::Kind::path;
  Element toolbar =
      Element()
          .key("file-toolbar")
          .row()
          .height(38)
          .padding_left(4)
          .padding_right(8)
          .gap(6)
          .align_items(AlignKeyword::center)
          .child(labelled_icon_button("sidebar",
                                      i18n::i18n_translate(language, "editor.kivs") + " · Ctrl+0",
                                      "lucide-panel-left", palette)
                     .on_press<FileWindowState>(
                         [](FileWindowState& s, HandlerContext& cx, oskel::Point) {
                           // Goes through the same function as the keyboard shortcut, so both
                           // behave alike.
                           file_window_sidebar_button(s, cx.requests);
                         }))
          .child(ui::flex_fill(Element().min_width(0).child(
              ui::text_line(panels::file_window_title(state), 13, 600, 19.5f, palette.text)
                  .single_line()
                  .truncate())));
  if (is_path)
    toolbar = std::move(toolbar).child(
        Element()
            .key("add-to-kiv")
            .kind_name("button")
            .height(24)
            .padding_x(10)
            .radius(9.6f)
            .centred()
            .cursor(oskel::CursorKind::Pointer)
            .background(palette.accent)
            .second_fill(ui::accent_hover(palette, palette.surface, 0.85f))
            .child(ui::text_line(i18n::i18n_translate(language, "editor.addToKiv"), 12, 500, 16,
                                 palette.on_accent))
            .on_press<FileWindowState>([](FileWindowState& s, HandlerContext&, oskel::Point) {
              panels::file_window_add_to_kiv(s);
            }));
  toolbar = std::move(toolbar)
                .child(labelled_icon_button("copy", i18n::i18n_translate(language, "action.copy"),
                                            "lucide-copy", palette)
                           .on_press<FileWindowState>(
                               [](FileWindowState& s, HandlerContext& cx, oskel::Point) {
                                 // The text is fetched before the check, so the call's effect on
                                 // the state is the same with or without a clipboard to write to.
                                 std::string text = panels::file_window_copy(s);
                                 if (!cx.requests) return;
                                 oskel::ClipboardContent content;
                                 content.text.assign(text);
                                 cx.requests->clipboard_write = std::move(content);
                               }))
                .child(labelled_icon_button("reveal",
                                            i18n::i18n_translate(language, "settings.showInFinder"),
                                            "lucide-folder-open", palette)
                           .on_press<FileWindowState>(
                               [](FileWindowState& s, HandlerContext&, oskel::Point) {
                                 panels::file_window_reveal(s);
                               }));

  Element file_line = ui::width_fraction(Element().row().padding_x(12).padding_y(6).gap(8), 1);
  if (is_path) {
    const std::string folder =
        state.target.path.has_parent_path() ? home_short(state.target.path.parent_path()) : "";
    file_line = std::move(file_line).child(
        Element()
            .height(22)
            .padding_x(8)
            .radius(999)
            .shrink(1)
            .min_width(0)
            .border(palette.border, 1)
            .dash(3, 2)
            .centred()
            .child(
                ui::text_line(i18n::i18n_translate(language, "editor.notInVault") + " · " + folder,
                              11, weight, 16.5f, palette.muted)
                    .single_line()
                    .truncate()));
  }
  // Without a known modification time, as for a file that has not been written yet, the line shows
  // no edit time.
  if (state.known_mtime) {
    // The file time is kept as seconds plus nanoseconds. It is joined into one instant and then
    // written as timestamp text, because the relative wording is worked out from text.
    const core::Instant modified{std::chrono::seconds(state.known_mtime->modified_seconds) +
                                 std::chrono::nanoseconds(state.known_mtime->modified_nanoseconds)};
    const std::string when = core::utc_timestamp_text(modified);
    file_line = std::move(file_line).child(
        ui::text_line(i18n::i18n_translate(language, "editor.edited",
                                           {{"when", core::relative_time_text(when, language)}}),
                      11, weight, 16.5f, palette.muted));
  }

  oskel::TextStyle style;
  // Source mode is set smaller and in monospace. Both modes use fixed line heights, so lines keep
  // an even distance whatever the text.
  style.font_size = state.source_mode ? 12.5f : 14;
  style.line_height = state.source_mode ? 20 : 21;
  style.weight = weight;
  if (state.source_mode) style.family.kind = oskel::FamilyKind::Monospace;
  const auto [sel_start, sel_end] = oskel::selection_byte_range(state.editor);
  ui::MdViewOptions options;
  // Without focus the caret is left over from earlier, so the Markdown view is told not to count
  // on the selection.
  options.selection_known = state.editor.focused;
  options.selection_start = sel_start;
  options.selection_end = sel_end;
  options.base_font_size = 14;
  options.source_mode = state.source_mode;
  // Styles, links and strikes are worked out from the current text on each build, so their
  // positions fit the text box made just below.
  ui::MdView md = ui::md_edit_view(state.editor.text, palette, options);
  Element memo =
      oskel::text_box_element(state.editor, style)
          .key("memo")
          .fill_width()
          .wrap()
          .color(palette.text)
          .style_runs(std::move(md.runs))
          .text_links(std::move(md.links))
          .edits<FileWindowState>([](FileWindowState& s) -> oskel::EditModel& { return s.editor; })
          .on_change<FileWindowState>(text_changed)
          // Enter on a plain line is a new line, as in the note editor.
          .on_submit<FileWindowState>([](FileWindowState& s, HandlerContext& cx) {
            // Submit doesn't change the text by itself: the new line replaces any selection, and
            // the change must be reported by hand so that it gets saved.
            oskel::edit_replace_selection(s.editor, "\n");
            text_changed(s, cx);
          })
          .on_field_key(
              oskel::KeyHandler([](const oskel::StateAccess& access, const oskel::KeyInput& key) {
                return editor_keys(oskel::resolve_state<FileWindowState>(access), key,
                                   access.context ? access.context->requests : nullptr);
              }));
  ui::field_colors(memo, palette);
  // Runs and links were moved out of `md` above, but the strikes were not, so they can still be
  // used here.
  ui::add_edit_strikes(memo, md.strikes);
  // The scroll area holds a pressable box that grows to fill it, with the memo inside. In a short
  // file a press on the empty space below the text therefore still focuses the editor.
  Element editor = ui::flex_fill(ui::width_fraction(
      Element()
          .key("editor-scroll")
          .column()
          .min_height(0)
          .scroll()
          .child(Element()
                     .kind_name("button")
                     .fill_width()
                     .grow(1)  // a press anywhere below the text reaches it too
                     // The margins are the text box's own, so a press or
                     // drag just beside the text still reaches it.
                     .child(std::move(memo).padding_x(16).padding_top(10).padding_bottom(24))
                     .on_press<FileWindowState>([](FileWindowState& s, HandlerContext&,
                                                   oskel::Point) { s.editor.focused = true; })),
      1));

  // The time of the first unsaved change doubles as the unsaved flag: while it is set the dot and
  // label say unsaved, and once it is cleared they say saved.
  const bool pending = state.pending_since.has_value();
  const std::size_t words = ui::count_words(state.editor.text);
  // One word has its own phrase; all other counts, zero included, use the plural with the number
  // filled in.
  const std::string word_text =
      words == 1 ? i18n::i18n_translate(language, "editor.word")
                 : i18n::i18n_translate(language, "editor.words", {{"n", std::to_string(words)}});
  // A toast takes the place of the file's path for as long as it is set. With neither a toast nor
  // a path the space stays empty.
  const std::string place = state.toast ? state.toast->text : [&] {
    auto path = panels::file_window_path(state);
    return path ? home_short(*path) : std::string();
  }();
  // Live is value 0, source value 1.
  const auto mode_button = [&](std::string_view key, std::string_view label, bool source) {
    // `source` is used twice: to mark the button that fits the current mode, and as the value the
    // press sends.
    return ui::text_button<FileWindowState>(
        palette,
        [](FileWindowState& s, std::uint8_t value) {
          panels::file_window_set_source_mode(s, value != 0);
        },
        key, i18n::i18n_translate(language, label), state.source_mode == source, source ? 1 : 0);
  };
  // The path may shrink and is cut short, while the empty growing element after it pushes the word
  // count and mode switch to the right edge.
  Element status =
      Element()
          .row()
          .height(30)
          .padding_x(12)
          .gap(8)
          .align_items(AlignKeyword::center)
          .child(
              Element()
                  .row()
                  .gap(5)
                  .align_items(AlignKeyword::center)
                  .child(Element().size(6, 6).radius(3).background(
                      pending ? oklch(0.78f, 0.15f, 75) : oklch(0.72f, 0.17f, 150)))
                  .child(tabular(ui::text_line(
                      i18n::i18n_translate(language, pending ? "editor.unsaved" : "settings.saved"),
                      11, weight, 16, palette.muted))))
          .child(ui::text_line(place, 11, weight, 16, palette.muted)
                     .single_line()
                     .truncate()
                     .shrink(1)
                     .min_width(0))
          .child(ui::flex_fill(Element()))
          .child(tabular(ui::text_line(word_text, 11, weight, 16, palette.muted)))
          .child(Element()
                     .key("mode")
                     .row()
                     .padding(2)
                     .radius(8)
                     .background(palette.fill)
                     .child(mode_button("mode-live", "editor.live", false))
                     .child(mode_button("mode-source", "editor.source", true)));

  Element card = ui::flex_fill(ui::card_surface(palette)
                                   .key("file-editor")
                                   .column()
                                   .min_width(280)
                                   .child(std::move(toolbar))
                                   .child(std::move(file_line))
                                   .child(std::move(editor))
                                   .child(std::move(status)));
  card = ui::height_fraction(std::move(card), 1);
  // While the sidebar slides, the editor is held at one width by equal minimum and maximum, so its
  // text does not wrap anew on each frame of the resize.
  if (state.sidebar_anim_end)
    card = std::move(card)
               .grow(0)
               .min_width(state.pinned_editor_width)
               .max_width(state.pinned_editor_width);
  return card;
}

// Under the caret when it stands in a link of the focused editor with no
// selection: the link's file name or host, and a button that opens it.
std::optional<Element> link_bubble(oskel::Cx& cx, const FileWindowState& state,
                                   const ui::Palette& palette, float weight) {
  // The root width is needed to place the bubble, so none is shown until a layout has supplied it.
  // A caret apart from its anchor means text is selected.
  if (!state.root_size || !state.editor.focused || state.editor.caret != state.editor.anchor)
    return std::nullopt;
  auto link = ui::md_link_at(state.editor.text, state.editor.caret);
  if (!link) return std::nullopt;
  // Read only for a caret in a link: a view that reads the caret is built
  // again whenever it moves.
  const auto caret = oskel::caret_within(cx, "memo");
  if (!caret) return std::nullopt;
  const panels::LinkLabel label = panels::link_bubble_label(link->target);
  const float left = panels::link_bubble_left((*caret)[0], state.root_size->first);
  // Six units below the caret: a caret at y 100 with a height of 21 puts the bubble at 127.
  const float top = (*caret)[1] + (*caret)[3] + 6;
  Element open = link_open_button(palette).on_press<FileWindowState>(
      [target = link->target](FileWindowState& s, HandlerContext&, oskel::Point) {
        // The link target was copied into the handler, so the press opens the link that was shown
        // even if the text has changed since.
        if (s.model) s.model->open_link(target);
      });
  // The empty press handler makes the bubble take presses on itself, so they don't reach the
  // editor underneath and move the caret.
  return link_bubble_frame(palette, left, top, link_kind_icon(label.file, palette), label.text,
                           weight, std::move(open))
      .on_press<FileWindowState>([](FileWindowState&, HandlerContext&, oskel::Point) {});
}

// Builds the whole window for one frame: look and sizes first, then the optional sidebar, the
// editor card and, on top, the link bubble.
Element file_window_view(oskel::Cx& cx, const FileWindowState& state, const HostSender& host,
                         oskel::WindowAppearance appearance) {
  const auto [palette, weight, language] = panel_look(host.model, appearance);
  // The toggle and the divider read these sizes; the view keeps them.
  if (const oskel::LayoutSize root = oskel::read_layout_size(cx, "root"); root.known)
    state.root_size = std::pair{root.width, root.height};
  if (const oskel::LayoutSize list = oskel::read_layout_size(cx, "file-list"); list.known)
    state.list_width = list.width;

  Element panes = ui::flex_fill(ui::width_fraction(Element().key("panes").row().min_height(0), 1));
  // While closing, the sidebar is no longer open but its animation still has an end time, so it
  // stays in the tree until the slide is over.
  if (state.sidebar_open || state.sidebar_anim_end) {
    const bool animating = state.sidebar_anim_end.has_value();
    Element list = file_window_list_view(state, palette, language, weight);
    // During the slide the list has the toggle's fixed width; at rest it has the width set with
    // the divider.
    list = animating ? std::move(list).width(state.toggle_width).min_width(state.toggle_width)
                     : std::move(list).width(state.sidebar_width);
    Element divider = ui::height_fraction(Element().key("divider").width(panels::kDividerWidth), 1)
                          .cursor(oskel::CursorKind::ColResize)
                          .on<FileWindowState>(
                              &oskel::ElementProps::on_drag,
                              [](FileWindowState& s, HandlerContext& cx, oskel::Point) {
                                // A handler call that carries no drag data is ignored.
                                if (!cx.requests || !cx.requests->drag) return;
                                const auto& drag = *cx.requests->drag;
                                // The first press starts a drag and the release ends it; any other
                                // phase counts as movement.
                                const panels::DragPhase phase =
                                    drag.phase == oskel::DragPhase::down ? panels::DragPhase::start
                                    : drag.phase == oskel::DragPhase::up ? panels::DragPhase::end
                                                                         : panels::DragPhase::move;
                                panels::file_window_divider_drag(s, phase, drag.delta_x);
                              });
    Element inner = ui::height_fraction(Element().key("list-inner").row(), 1)
                        .child(std::move(list))
                        .child(std::move(divider));
    // In the slide the inner row keeps its full width, list plus divider, while the reveal around
    // it changes size. The list is thus uncovered bit by bit instead of being squeezed.
    inner = animating ? std::move(inner).width(state.toggle_width + panels::kDividerWidth)
                      : ui::width_fraction(std::move(inner), 1);
    Element reveal = ui::height_fraction(Element().key("list-reveal"), 1).child(std::move(inner));
    // While the window widens or narrows the reveal follows it on a spring,
    // so the list slides in and out instead of jumping.
    reveal = animating
                 ? std::move(reveal).grow(1).shrink(1).min_width(0).radius(12).spring_transition(
                       panels::kSidebarSlideSeconds, 0)
                 : std::move(reveal).min_width(207);
    panes = std::move(panes).child(std::move(reveal));
  }
  // Added after the sidebar, so the editor stands to its right, or alone when the sidebar is
  // hidden.
  panes = std::move(panes).child(file_window_editor_pane(state, palette, language, weight));
  Element root = ui::backdrop_gradient(palette).key("root").fill().child(std::move(panes));
  // Set on the root, so the setting covers the window's contents as a whole.
  if (snappy_motion(state)) root = std::move(root).no_animation();
  // Added last, as a child of the root, so that it lies over the panes and its position counts
  // from the window's corner.
  if (auto bubble = link_bubble(cx, state, palette, weight))
    root = std::move(root).child(std::move(*bubble));
  return root;
}

// The file window's state comes from its factory alone.
[[noreturn]] void file_window_init() {
  state_comes_from_init();
}

}  // namespace

// Describes the file window without opening it. The state and view are made later, when the
// `make_frames` factory runs, and the hooks set there drive saving, polling and focus.
oskel::WindowSlot file_window_slot(HostSender host) {
  oskel::WindowSlot slot;
  slot.key = "file";
  slot.spec.title = "Kiv";
  slot.spec.default_size = {747, 600};
  slot.options.min_size = oskel::LogicalSize{320, 320};
  oskel::set_opened_on_demand(slot);
  slot.handle = std::make_shared<oskel::WindowHandle>();
  slot.spec.plain_init = &file_window_init;
  // The app handle is captured weakly, because the factory is stored in the same spec that holds
  // the handle and would otherwise keep it alive.
  slot.spec.make_frames =
      [host, app = std::weak_ptr(slot.spec.app)]() -> std::unique_ptr<oskel::WindowFrames> {
    // Each run of the factory makes a new state with a host of its own, so nothing carries over
    // from earlier frames.
    FileWindowState state =
        panels::file_window_initial_state(std::make_shared<FileWindowHostImpl>(host, app));
    auto frames = oskel::make_runtime_frames<FileWindowState>(
        "Inter", std::move(state),
        [host](oskel::Cx& cx, const FileWindowState& s, oskel::WindowAppearance appearance) {
          return file_window_view(cx, s, host, appearance);
        });
    // The hooks below are stored inside the frames object they point to, so the plain pointer
    // stays valid as long as they do. Returning the `unique_ptr` moves the pointer, not the
    // object; an owning pointer here would form a cycle.
    FileFrames* raw = frames.get();
    frames->core().keys.window_key_handler = oskel::KeyHandler(&file_window_keys);
    frames->core().frame.tick = [raw](oskel::WindowRuntimeCore& core,
                                      oskel::WindowRequests& requests, double) {
      FileWindowState& state = raw->state();
      panels::FileTick tick = panels::file_window_tick(state);
      // The tick asks again whenever it runs, so only its earliest timer
      // needs a deadline.
      if (!tick.wake_after.empty())
        request_wake(requests, *std::min_element(tick.wake_after.begin(), tick.wake_after.end()),
                     FileWake::tick);
      // A request for focus is served once: the flag is cleared before the search, so later ticks
      // don't pull the keyboard back.
      if (state.focus_requested) {
        state.focus_requested = false;
        // Looks for the memo by the last part of its path, since its full path depends on the
        // elements around it. The slash keeps a key that merely ends in "memo" from matching.
        for (const auto& node : core.tree.nodes)
          if (!node.taken && (node.path == "memo" || node.path.ends_with("/memo"))) {
            // Focus goes in as a queued input record, so it takes the same way as other input.
            oskel::push_input_record(core.pending_input, oskel::input::FocusKey{node.path});
            // Returns true whatever the tick reported, since the queued focus itself needs
            // handling.
            return true;
          }
      }
      return tick.changed;
    };
    // Leaving the window saves; coming back takes over outside changes.
    frames->core().hub.focus_hook = [raw](oskel::WindowRuntimeCore&, bool focused,
                                          oskel::WindowRequests&) {
      panels::file_window_focus_changed(raw->state(), focused);
    };
    return frames;
  };
  // Gives the window state its closing call while the frames still exist; frames of another type
  // are passed over.
  slot.spec.on_close = [](oskel::WindowFrames& frames, oskel::WindowRequests&) {
    if (auto* runtime = oskel::frames_as<FileFrames>(frames))
      panels::file_window_closed(runtime->state());
  };
  return slot;
}

// Opens a file in the file window from outside it. The state belongs to the window, so the path is
// moved into a message that runs there. The message also asks for the first poll; from then on the
// tick sets its own deadlines. Without an app handle nothing happens.
void open_file_window(const WindowLink& link, std::string path, std::uint8_t flags) {
  if (!link.app) return;
  oskel::post_to_window<FileFrames>(
      *link.app,
      [path = std::move(path), flags](FileWindowState& state, oskel::WindowRequests& requests) {
        panels::file_window_open_file_message(state, path, flags);
        request_wake(requests, panels::kFilePollInterval, FileWake::tick);
      });
  // The message is posted before the window is activated, so the file is already on its way when
  // the window comes up.
  link.app->activate();
}

// Asks a shown window to save, then runs `then` in that window's message. True means the request
// was posted, not that the save has finished or worked. On false `then` is not called, so the
// caller has to carry on by itself.
bool save_file_window(const WindowLink& link, std::function<void()> then) {
  if (!link.app || !link.app->is_shown()) return false;
  oskel::post_to_window<FileFrames>(*link.app, [then = std::move(then)](FileWindowState& state) {
    // Uses the direct save and not the background one, so `then` starts after the call has
    // returned.
    panels::file_window_save(state);
    // Calling an empty `std::function` throws, so a caller without a follow-up may pass an empty
    // one.
    if (then) then();
  });
  return true;
}

}  // namespace kiv::app
