/*
 * Decides what becomes of files dropped on or attached to a part of the window. attach_files is
 * the way in: a recording goes to transcription, otherwise sort_files splits the paths into images
 * and links, and the target string picks the route. "add" and "list" make a new note, "composer"
 * keeps the files pending, "well" means the selected note, and other strings are taken as a note
 * id. add_files_drop_target ties an element to this by using one key both as hover mark and as
 * target.
 */
#include "kiv-app/attach_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "base/file_read.h"
#include "base/utf8.h"
#include "kiv-app/background_notes.h"
#include "kiv-app/capture_commands.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/toasts.h"
#include "kiv-core/ids.h"
#include "kiv-core/media.h"
#include "kiv-core/vault_updates.h"
#include "kiv-i18n/translate.h"
#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"
#include "oskel/constructors.h"
#include "oskel/edit_splice.h"
#include "oskel/handlers.h"

namespace kiv::app {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 11> kRecordingExtensions = {
    "aif", "aiff", "caf", "flac", "m4a", "m4v", "mov", "mp3", "mp4", "ogg", "wav"};
constexpr std::array<std::string_view, 4> kNoteExtensions = {"md", "txt", "mdown", "markdown"};

// The lower-cased text after the last dot of the name; a name whose only
// dot leads it has none.
std::string lower_extension(const fs::path& path) {
  std::string extension = path.filename().extension().string();
  // The tables hold extensions without the dot, so it is cut off here.
  if (!extension.empty()) extension.erase(0, 1);
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// A name without an extension never matches. N is deduced, so one function serves tables of
// different sizes.
template <std::size_t N>
bool has_extension(const fs::path& path, const std::array<std::string_view, N>& table) {
  const std::string extension = lower_extension(path);
  return !extension.empty() && std::ranges::find(table, extension) != table.end();
}

// The dropped files, sorted by what becomes of them.
struct SortedFiles {
  std::vector<fs::path> images;
  std::vector<fs::path> links;
  std::size_t folders = 0;
};

// Sorting also acts: a note file is opened at once through open_note_file and doesn't appear in
// the result, unless the target is "add", where it becomes a link. Files already in the
// attachments folder are skipped, and folders are only counted.
SortedFiles sort_files(AppState& state, std::string_view target,
                       const std::vector<fs::path>& paths) {
  const fs::path attachments = state.vault.root / "attachments";
  SortedFiles sorted;
  for (const fs::path& path : paths) {
    if (!path_outside_folder(path, attachments)) continue;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!error && fs::is_directory(status)) {
      ++sorted.folders;
      continue;
    }
    if (!error && fs::is_regular_file(status) && target != "add" &&
        has_extension(path, kNoteExtensions)) {
      open_note_file(state, path);
      continue;
    }
    // The image test goes by the path alone and comes before the existence check, so a missing
    // image is still listed here; read_images drops it later.
    if (core::is_image_file(path.string()))
      sorted.images.push_back(path);
    else if (!error && fs::exists(status))
      sorted.links.push_back(path);
  }
  return sorted;
}

// Unreadable files are left out silently, so the result can be shorter than the input or empty.
std::vector<core::AttachmentSource> read_images(const std::vector<fs::path>& paths) {
  std::vector<core::AttachmentSource> items;
  for (const fs::path& path : paths)
    if (auto item = read_image_item(path)) items.emplace_back(std::move(*item));
  return items;
}

// One path per line, without a break at the end. File names are raw bytes on Linux, so they are
// decoded before they become note text.
std::string link_text(const std::vector<fs::path>& links) {
  std::string text;
  for (const fs::path& link : links) {
    if (!text.empty()) text += '\n';
    text += decode_utf8_lossy(link.native());
  }
  return text;
}

// Nothing for no links, the file's name for one, and the count from two on.
std::optional<std::string> link_toast(const AppState& state, const std::vector<fs::path>& links) {
  if (links.empty()) return std::nullopt;
  if (links.size() == 1)
    return i18n::i18n_translate(state.language, "toast.linkedFile",
                                {{"name", decode_utf8_lossy(links.front().filename().native())}});
  return i18n::i18n_translate(state.language, "toast.linkedFiles",
                              {{"n", std::to_string(links.size())}});
}

bool ends_with_line_break(std::string_view text) {
  return !text.empty() && text.back() == '\n';
}

// Images stay as paths here and are not read yet. Links go on a line of their own at the end: "buy
// milk" and /a/b.pdf become "buy milk", a line break, then /a/b.pdf.
void attach_to_composer(AppState& state, const SortedFiles& files, const std::string& links) {
  for (const fs::path& image : files.images) state.composer_images.push_back(image.string());
  if (links.empty()) return;
  oskel::EditModel& composer = state.composer;
  const uint64_t end = composer.text.size();
  // The caret goes to the end first, so the text added there doesn't depend on where the user was
  // typing.
  oskel::edit_set_caret(composer, end, false);
  const std::string prefix =
      composer.text.empty() || ends_with_line_break(composer.text) ? "" : "\n";
  oskel::edit_replace_range(composer, end, end, prefix + links, false);
}

bool is_white_space_at(std::string_view text, std::size_t offset) {
  // A UTF-8 character has at most four bytes, so four are enough to read the one at offset. A
  // following character cut off by this does no harm, as only the first is looked at.
  const std::u32string next = unicode::to_code_points(text.substr(offset, 4));
  if (next.empty()) return false;
  const char32_t c = next.front();
  return (c >= U'\t' && c <= U'\r') || c == U' ' || unicode::is_white_space(c);
}

// Into the open editor as one edit, saved at once; false when the save
// failed (the failure is then reported).
bool link_into_editor(AppState& state, std::string_view target, const std::string& links,
                      oskel::WindowRequests& requests) {
  oskel::EditModel& editor = state.note_editor;
  // A drop on the "well" goes in at the caret and replaces the selection; with another target the
  // links go to the end of the text.
  if (target != "well") oskel::edit_set_caret(editor, editor.text.size(), false);
  const auto [start, end] = oskel::selection_byte_range(editor);
  std::string insert;
  // Keeps the link apart from its neighbours. With the caret between "see" and "now", /a.pdf in
  // the "well" gives "see /a.pdf now". The start > 0 test also guards the look at the byte before.
  if (start > 0 && editor.text[start - 1] != '\n') insert += target == "well" ? " " : "\n";
  insert += links;
  if (end < editor.text.size() && !is_white_space_at(editor.text, end)) insert += ' ';
  oskel::edit_replace_range(editor, start, end, insert, false);
  // Marks the text as unsaved so that the save has something to write. The same mark is the
  // result: if it is still set after the save, the save failed.
  state.dirty_since = std::chrono::steady_clock::now();
  save_edited_note(state);
  if (!state.dirty_since) return true;
  restore_after_failure(state, {}, requests);
  return false;
}

// For a note that is not open in the editor. True means the write was handed over, not that it has
// finished.
bool link_into_note(AppState& state, const std::string& id, const std::string& links,
                    oskel::WindowRequests& requests) {
  const core::NoteRecord* note = listed_note(state, id);
  if (!note) {
    restore_after_failure(state, {}, requests);
    return false;
  }
  // Works on a copy, so the listed record stays as it was until the write goes through.
  core::NoteRecord changed = *note;
  if (!changed.body.empty() && !ends_with_line_break(changed.body)) changed.body += '\n';
  changed.body += links;
  changed.note.updated = core::now_timestamp();
  write_notes_in_background(state, {std::move(changed)});
  return true;
}

void attach_to_note(AppState& state, std::string_view target, const SortedFiles& files,
                    const std::string& links, oskel::WindowRequests& requests) {
  // With "well" and nothing selected the id is empty.
  const std::string id = target == "well" ? state.selected_id.value_or("") : std::string(target);
  // Typing not yet saved must not be lost under a reload.
  save_edited_note(state);
  if (!files.images.empty()) {
    // The undo needs the record as it was before the images went in, so it is copied here, ahead
    // of the vault change and the reload.
    std::optional<Undo> undo;
    std::size_t had = 0;
    if (const core::NoteRecord* note = listed_note(state, id)) {
      undo = Undo{i18n::i18n_translate(state.language, "toast.images"), {*note}, {}, {}};
      had = note->note.images.size();
    }
    auto added = core::add_images_to_note(state.vault, id, read_images(files.images));
    if (!added) {
      // When the images fail, the links are not tried either.
      restore_after_failure(state, {}, requests);
      return;
    }
    // Must come before the links are handled: link_into_note copies the listed record, and a stale
    // one would be written back without the new images.
    reload_notes(state);
    // An undo is offered only when the number of images changed; if none could be read, there is
    // nothing to take back.
    if (undo && added->note.images.size() != had) set_undo(state, std::move(*undo), requests);
    show_toast_key(state, "toast.addedImages", requests);
  }
  if (links.empty()) return;
  // The open note is changed through its editor, since writing the record behind it would leave
  // the editor with old text.
  const bool linked = state.selected_id == id ? link_into_editor(state, target, links, requests)
                                              : link_into_note(state, id, links, requests);
  if (!linked) return;
  if (auto toast = link_toast(state, files.links)) show_toast(state, std::move(*toast), requests);
}

// Takes the links by value because they become the body of the new note.
void attach_as_new_note(AppState& state, const SortedFiles& files, std::string links,
                        oskel::WindowRequests& requests) {
  core::NewNote note;
  note.body = std::move(links);
  note.images = read_images(files.images);
  // Every image unreadable and nothing linked: no empty note.
  if (note.body.empty() && note.images.empty()) {
    show_toast_key(state, "toast.failed", requests);
    return;
  }
  add_note(state, std::move(note), requests);
}

}  // namespace

void attach_files(AppState& state, std::string_view target, const std::vector<fs::path>& paths,
                  oskel::WindowRequests& requests) {
  state.drop_target.reset();
  // The first recording found takes the whole drop: with a.png and b.mp3, b.mp3 is transcribed and
  // a.png is ignored.
  for (const fs::path& path : paths)
    if (has_extension(path, kRecordingExtensions)) {
      transcribe_file(state, path, requests);
      return;
    }
  const SortedFiles files = sort_files(state, target, paths);
  // Nothing may be left because the files were opened as notes, skipped or were folders. Only
  // folders get a message, and only when no image or link came with them.
  if (files.images.empty() && files.links.empty()) {
    if (files.folders > 0) show_toast_key(state, "toast.noFolders", requests);
    return;
  }
  std::string links = link_text(files.links);
  if (target == "add" || target == "list") {
    attach_as_new_note(state, files, std::move(links), requests);
  } else if (target == "composer") {
    attach_to_composer(state, files, links);
    if (auto toast = link_toast(state, files.links)) show_toast(state, std::move(*toast), requests);
  } else {
    attach_to_note(state, target, files, links, requests);
  }
}

// Refuses paths that end without a file name, such as one with a closing slash. The name is kept
// beside the bytes, decoded for use as text.
std::optional<core::AttachmentBytes> read_image_item(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  auto bytes = read_regular_file(path);
  if (!bytes) return std::nullopt;
  return core::AttachmentBytes{decode_utf8_lossy(name.native()), std::move(*bytes)};
}

// True also when either path can't be resolved. With /v/attachments as the folder,
// /v/attachments/a.png is inside, but /v/attachments-old/a.png is outside, because whole
// components are compared and not characters.
bool path_outside_folder(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path file = fs::canonical(path, error);
  if (error) return true;
  const fs::path base = fs::canonical(folder, error);
  if (error) return true;
  auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  return end != base.end();
}

// Takes the folder first and the path second, the reverse of path_outside_folder.
bool accepts_dropped_path(const fs::path& attachments, std::string_view path) {
  return path_outside_folder(fs::path(path), attachments);
}

// The key is copied into both handlers, as they run long after this call. It must be a target that
// attach_files knows, or a note id.
void add_files_drop_target(oskel::Element& element, const fs::path& vault_root, std::string key) {
  oskel::DropTarget target;
  target.accepts =
      oskel::DropFilter([attachments = vault_root / "attachments"](std::string_view path) {
        return accepts_dropped_path(attachments, path);
      });
  // Leaving clears the mark only if it is still this element's own, so a late leave can't wipe the
  // mark of the element entered next.
  target.on_drop_hover = oskel::DropHoverHandler(
      [key](const oskel::StateAccess& access, oskel::HandlerContext&, bool entering) {
        auto& state = oskel::resolve_state<AppState>(access);
        if (entering)
          state.drop_target = key;
        else if (state.drop_target == key)
          state.drop_target.reset();
      });
  target.on_drop_files =
      oskel::DropItemsHandler([key](const oskel::StateAccess& access, oskel::HandlerContext& cx,
                                    const std::vector<std::string>& items) {
        auto& state = oskel::resolve_state<AppState>(access);
        oskel::WindowRequests scratch;
        const std::vector<fs::path> paths(items.begin(), items.end());
        attach_files(state, key, paths, cx.requests ? *cx.requests : scratch);
      });
  // Props are made from the defaults when the element has none; existing props keep their other
  // values.
  if (!element.props)
    element.props =
        oskel::make_rc<oskel::ElementProps>(oskel::clone_element_props(oskel::default_props()));
  oskel::props_make_mut(element.props).drop_target =
      oskel::make_rc<oskel::DropTarget>(std::move(target));
}

}  // namespace kiv::app
