#include "kiv-app/note_copy.h"

#include <algorithm>

#include "base/file_read.h"
#include "base/utf8.h"
#include "kiv-app/toasts.h"
#include "kiv-core/attachments.h"
#include "kiv-core/clipboard_html.h"
#include "kiv-core/format.h"
#include "kiv-core/media.h"
#include "kiv-shell/notes_handoff.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-runtime/rich_copy.h"

namespace kiv::app {

namespace {

// The note's images that resolve inside the attachments folder, name an
// image type and can be read, in the note's order.
std::vector<core::ClipboardImage> readable_images(const std::filesystem::path& vault_root,
                                                  const core::Note& note) {
  std::vector<core::ClipboardImage> images;
  for (const std::string& name : note.images) {
    const auto path = core::resolve_attachment_path(vault_root, name);
    if (!path) continue;
    std::string type = core::media_mime_type(path->filename().string());
    if (!type.starts_with("image/")) continue;
    Result<std::string> bytes = read_regular_file(*path);
    if (!bytes) continue;
    images.push_back({std::move(*bytes), std::move(type)});
  }
  return images;
}

bool is_image_like(std::string_view body) {
  return core::is_placeholder_body(body) ||
         core::image_extension(unicode::trim(body, unicode::is_white_space)).has_value();
}

void put_text(oskel::WindowRequests& requests, std::string text,
              std::optional<std::string> html = std::nullopt,
              const std::optional<oskel::ClipboardImage>& picture = std::nullopt) {
  oskel::ClipboardContent content;
  content.text.assign(text);
  content.html = std::move(html);
  if (picture) {
    content = oskel::rich_copy_with_image(std::move(content), picture->png,
                                          {picture->width, picture->height});
  }
  requests.clipboard_write = std::move(content);
}

}  // namespace

NoteCopy note_copy_contents(const std::filesystem::path& vault_root,
                            const core::NoteRecord& record) {
  NoteCopy copy{record.body, std::nullopt, std::nullopt};
  const std::vector<core::ClipboardImage> images = readable_images(vault_root, record.note);
  if (images.empty()) return copy;
  copy.html = core::clipboard_html(record.body, images);
  if (is_image_like(record.body)) {
    const std::string& first = images.front().bytes;
    copy.picture =
        oskel::clipboard_image_from_png(std::vector<std::uint8_t>(first.begin(), first.end()));
  }
  return copy;
}

void copy_note(AppState& state, const core::NoteRecord& record, std::string_view format,
               oskel::WindowRequests& requests) {
  if (format == "at") {
    put_text(requests, "@" + record.file_name);
    show_toast_key(state, "toast.copiedAt", requests);
  } else if (format == "path") {
    put_text(requests, decode_utf8_lossy((state.vault.root / record.file_name).string()));
    show_toast_key(state, "toast.copiedPath", requests);
  } else {
    NoteCopy copy = note_copy_contents(state.vault.root, record);
    put_text(requests, std::move(copy.text), std::move(copy.html), copy.picture);
    show_toast_key(state, "toast.copied", requests);
  }
}

std::string note_drag_payload(const AppState& state, std::string_view id) {
  const std::vector<std::string>& marked = state.marked_ids;
  const bool whole_selection = marked.size() > 1 && std::ranges::find(marked, id) != marked.end();
  const auto dragged = [&](const std::string& note_id) {
    return whole_selection ? std::ranges::find(marked, note_id) != marked.end() : note_id == id;
  };
  std::vector<core::NoteRecord> notes;
  for (const core::NoteRef& record : state.notes)
    if (record && dragged(record->note.id)) notes.push_back(*record);
  const shell::NotesHandoff handoff = shell::notes_handoff(notes);
  std::string payload = handoff.text;
  // Only files inside the attachments folder leave with a note.
  for (const std::string& link : handoff.links) {
    const auto path = core::resolve_attachment_path(state.vault.root, link);
    if (!path) continue;
    if (!payload.empty()) payload += '\n';
    payload += decode_utf8_lossy(path->string());
  }
  return payload;
}

void copy_selected_note(AppState& state, std::string_view format, oskel::WindowRequests& requests) {
  if (!state.selected_id) return;
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == *state.selected_id)
      return copy_note(state, *note, format, requests);
}

}  // namespace kiv::app
