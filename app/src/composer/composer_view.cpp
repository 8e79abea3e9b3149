/*
 * Draws the composer: pending pictures on top, then the text box or the bulk bar, then a row with
 * the section field and buttons. The elements are built from the state, and the handlers change
 * the state instead of the elements. The section field's text names where a note goes, while
 * renaming_section turns the same composer into a rename box. The string "composer" links the drop
 * target, the border and the placeholder.
 */
#include "kiv-app/app_press.h"
#include "kiv-app/attach_files.h"
#include "kiv-app/bulk_bar.h"
#include "kiv-app/composer_input.h"
#include "kiv-app/host_messages.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_list_view.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-runtime/pixels_content.h"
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

// The text box is given this function instead of a reference, so that it finds its model in the
// state it is handed when an edit comes.
oskel::EditModel& composer_lens(AppState& state) {
  return state.composer;
}

// Shared by Enter and the add button. Without requests nothing is submitted and the text stays.
void on_composer_submit(AppState& state, HandlerContext& cx) {
  if (cx.requests) submit_composer(state, *cx.requests);
}

// The order sets what wins: a drag over the composer, then a rename, then a named section, then
// the general hint. A section of spaces alone counts as none.
std::string composer_placeholder(const AppState& state) {
  const i18n::UiLanguage language = state.language;
  if (state.drop_target == "composer") return i18n::i18n_translate(language, "drop.composer");
  if (state.renaming_section)
    return i18n::i18n_translate(language, "section.rename", {{"name", *state.renaming_section}});
  const std::string_view section = unicode::trim(state.section_field.text, unicode::is_white_space);
  if (!section.empty())
    return i18n::i18n_translate(language, "section.addTo", {{"name", std::string(section)}});
  return i18n::i18n_translate(language, "inbox.new");
}

// The text is read as a list of paths first, and a list of files in the paste then replaces that
// result as a whole. What take_composer_paste returns is passed on unchanged.
bool on_composer_paste(AppState& state, HandlerContext&, const oskel::PastedContent& content) {
  ComposerPaste paste{content.text, pasted_file_paths(content.text), std::nullopt};
  // A file manager's copy lists its files; the text form only when it did not.
  if (!content.files.empty()) {
    paste.files.clear();
    for (const std::string& file : content.files) paste.files.emplace_back(file);
  }
  // This is a view into the pasted content, not a copy, so it holds only while the content does.
  // take_composer_paste writes the bytes out before it returns.
  if (content.image && !content.image->empty())
    paste.image = std::string_view(reinterpret_cast<const char*>(content.image->data()),
                                   content.image->size());
  return take_composer_paste(state, paste);
}

// The voice button asks as the other windows ask: the voice-note action.
void on_voice_pressed(AppState& state, oskel::WindowRequests& requests) {
  on_host_message(state, HostMessage{HostMessageKind::app_action, kVoiceNoteAction, {}}, requests);
}

void on_attach_pressed(AppState& state, oskel::WindowRequests& requests) {
  open_attach_menu(state, requests);
}

// An index the list no longer has (it shrank in between) removes nothing.
void on_remove_attachment_pressed(AppState& state, std::size_t n) {
  if (n < state.composer_images.size())
    state.composer_images.erase(state.composer_images.begin() + static_cast<std::ptrdiff_t>(n));
}

constexpr float kPendingTile = 40;

// A tile for each pending file whose thumbnail is ready or failed (one still
// being made waits), then their count from two on.
Element attachment_strip(const AppState& state, const ui::Palette& palette) {
  Element strip = Element().key("composer-attachments").row().gap(6);
  // Without an image pool no thumbnails can be made, so the strip stays empty.
  if (!state.image_pool) return strip;
  const float weight = text_weight(state.settings);
  for (std::size_t n = 0; n < state.composer_images.size(); ++n) {
    const std::filesystem::path path(state.composer_images[n]);
    // Keys follow the position in the list, so after a removal the later tiles take over the keys
    // of those before them.
    Element tile = Element()
                       .key("pending-" + std::to_string(n))
                       .size(kPendingTile, kPendingTile)
                       .radius(9.6f)
                       .cursor(CursorKind::Pointer)
                       .label(i18n::i18n_translate(state.language, "image.remove"));
    // Both a thumbnail and a known size are needed before it is drawn. A failed one gets an icon
    // but keeps its press handler, so a broken picture can still be removed.
    const std::optional<ImageRef> thumb = note_thumbnail(state, path, kPendingTile);
    if (thumb && thumbnail_pixel_size(*thumb)) {
      tile = std::move(tile)
                 .image(oskel::pixels_content((*thumb)->pixels()))
                 .border(Color{0, 0, 0, 0.1f}, 1);
    } else if (thumbnail_failed(state, path)) {
      tile = std::move(tile)
                 .background(palette.fill)
                 .centred()
                 .child(oskel::icon_element("lucide-image-off", 14).color(palette.muted));
    } else {
      continue;
    }
    strip = std::move(strip).child(on_app_press(
        std::move(tile),
        [n](AppState& s, oskel::WindowRequests&) { on_remove_attachment_pressed(s, n); }));
  }
  // Counts the whole list and not the tiles: with three pending and one still being made, two
  // tiles and "3" are shown.
  if (state.composer_images.size() > 1)
    strip = std::move(strip).child(
        Element()
            .height(kPendingTile)
            .centred()
            .child(ui::text_line(std::to_string(state.composer_images.size()), 11, weight, 16.5f,
                                 palette.muted)));
  return strip;
}

oskel::EditModel& composer_section_lens(AppState& state) {
  return state.section_field;
}

// Enter only lets go of the keyboard: the field names where the next note
// goes, it makes none.
void on_section_field_submit(AppState&, HandlerContext& cx) {
  if (cx.requests) cx.requests->blur = true;
}

// The composer's text was the new name, so it is cleared with the rename; otherwise it would stay
// behind as the text of the next note. Outside a rename this returns early and keeps what was
// typed.
void on_cancel_rename_pressed(AppState& state, HandlerContext&, Point) {
  if (!state.renaming_section) return;
  state.renaming_section.reset();
  oskel::edit_model_clear(state.composer);
}

// Clearing the field is all it takes to leave a section, since the placeholder and section_button
// both go by its text.
void on_leave_section_pressed(AppState& state, HandlerContext&, Point) {
  oskel::edit_model_clear(state.section_field);
}

// "cancel-rename" during a rename, else "leave-section" while the field
// names a section.
std::optional<Element> section_button(const AppState& state, const ui::Palette& palette) {
  const std::string_view section = unicode::trim(state.section_field.text, unicode::is_white_space);
  // A rename comes first even when the field also names a section, so there is at most one of
  // these buttons.
  if (state.renaming_section)
    return square_icon_button("cancel-rename", "lucide-x", palette, 28, 14)
        .label(i18n::i18n_translate(state.language, "section.cancelRename"))
        .on_press<AppState>(on_cancel_rename_pressed);
  if (section.empty()) return std::nullopt;
  return square_icon_button("leave-section", "lucide-x", palette, 28, 14)
      .label(i18n::i18n_translate(state.language, "section.leave"))
      .on_press<AppState>(on_leave_section_pressed);
}

}  // namespace

Element composer_view(const AppState& state, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  oskel::TextStyle style;
  style.font_size = 13;
  style.weight = weight;
  style.line_height = 19.5f;
  // The box edits state.composer through the lens, and the paste handler sees pasted content
  // before deciding whether it was taken as pictures.
  Element box = oskel::text_box_element(state.composer, style)
                    .key("composer")
                    .fill_width()
                    .wrap()
                    .color(palette.text)
                    .hint(composer_placeholder(state))
                    .edits<AppState>(composer_lens)
                    .on_submit<AppState>(on_composer_submit)
                    .on_paste<AppState>(on_composer_paste);
  ui::field_colors(box, palette);

  // Starts from the composer's style, so the weight chosen in the settings holds for both fields.
  oskel::TextStyle section_style = style;
  section_style.font_size = 12;
  section_style.line_height = 16;
  Element section = ui::flex_fill(oskel::text_box_element(state.section_field, section_style))
                        .key("composer-section")
                        .single_line()
                        .color(palette.text)
                        .hint(i18n::i18n_translate(state.language, "inbox.name"))
                        .edits<AppState>(composer_section_lens)
                        .on_submit<AppState>(on_section_field_submit);
  ui::field_colors(section, palette);
  // The frame is a separate element around the field because it carries the border, which turns to
  // the accent colour while the field has focus.
  Element section_frame =
      ui::flex_fill(Element().key("composer-section-field").row())
          .height(30)
          .padding_x(8)
          .radius(12)
          .align_items(AlignKeyword::center)
          .background(palette.dark ? with_alpha(palette.border, 0.3f) : oskel::kTransparent)
          .border(state.section_field.focused ? with_alpha(palette.accent, 0.3f) : palette.border,
                  1)
          .child(std::move(section));

  // Pressing it takes the same path as Enter, so both ways of adding a note behave alike.
  Element add = Element()
                    .key("add")
                    .size(28, 28)
                    .radius(9.6f)
                    .centred()
                    .background(palette.accent)
                    .second_fill(ui::accent_hover(palette, palette.surface))
                    .cursor(CursorKind::Pointer)
                    .child(ui::text_line("+", 16, 500, 16, palette.on_accent))
                    .on_press<AppState>(
                        [](AppState& s, HandlerContext& cx, Point) { on_composer_submit(s, cx); });

  Element voice =
      on_app_press(square_icon_button("voice", "lucide-mic", palette, 28, 14), on_voice_pressed);
  Element attach = on_app_press(square_icon_button("attach", "lucide-image-plus", palette, 28, 14),
                                on_attach_pressed);

  // section_button may give nothing, and push_child takes that optional as it is. The section
  // field fills the width the buttons leave.
  Element toolbar = Element()
                        .key("composer-tools")
                        .row()
                        .gap(4)
                        .align_items(AlignKeyword::center)
                        .child(std::move(section_frame))
                        .push_child(section_button(state, palette))
                        .child(std::move(voice))
                        .child(std::move(attach))
                        .child(std::move(add));

  // The border shows the accent colour while files are held over the card, going by the mark that
  // the drop target sets.
  Element card =
      Element()
          .key("composer-card")
          .column()
          .background(palette.surface)
          .radius(16.8f)
          .padding(6)
          .gap(6)
          .border(state.drop_target == "composer" ? palette.accent : Color{0, 0, 0, 0.08f}, 1);
  // The key must stay "composer": attach_files picks its route by it, and the border and the
  // placeholder compare against it.
  add_files_drop_target(card, state.vault.root, "composer");
  card = std::move(card).child(attachment_strip(state, palette));
  // Marked notes put the bulk bar where the text box was. The typed text is not lost, because it
  // lives in state.composer and not in the box; it is back once no note is marked.
  if (state.marked_ids.empty())
    card = std::move(card).child(Element().column().padding_y(4).min_height(44).child(
        oskel::scroll_box_lines(std::move(box), 1, 7)));
  else
    card = std::move(card).child(bulk_action_bar(state, palette));
  // Added after the branch, so the section field and the buttons stay in reach while notes are
  // marked.
  card = std::move(card).child(std::move(toolbar));

  // The first child is a one-pixel line that sets the composer off from what lies above it.
  return Element()
      .key("composer-area")
      .column()
      .child(Element().height(1).fill_width().background(Color{0, 0, 0, 0.06f}))
      .child(Element().column().padding_x(10).padding_top(6).child(std::move(card)));
}

}  // namespace kiv::app
