#pragma once
// One note onto the clipboard: its text (with an HTML form carrying its
// images, and the picture itself for image notes), an "@" reference to its
// file, or its file's path.

#include <optional>
#include <string>
#include <string_view>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "oskel-platform/clipboard_records.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

struct NoteCopy {
  std::string text;
  std::optional<std::string> html;  // only when the note has readable images
  // The first image when it is a PNG within the clipboard's limits and the
  // note is mostly that image (a placeholder body, or one naming an image).
  std::optional<oskel::ClipboardImage> picture;
};

// What copying the note's text puts on the clipboard.
NoteCopy note_copy_contents(const std::filesystem::path& vault_root,
                            const core::NoteRecord& record);

// `record` in `format`: "at" ("@" and its file name), "path" (its file's
// full path) or, for any other value, its text; with the format's toast.
void copy_note(AppState& state, const core::NoteRecord& record, std::string_view format,
               oskel::WindowRequests& requests);

// The selected note in `format`: "at" ("@" and its file name), "path" (its
// file's full path) or, for any other value, its text; with the format's
// toast. Nothing without a selected note.
void copy_selected_note(AppState& state, std::string_view format, oskel::WindowRequests& requests);

// What dragging the card of note `id` out of the window carries: the
// selected notes when more than one is selected and `id` is among them,
// else that note alone: the notes' one text (several merged, as for a
// prompt), then the full path of each image and recording they link, once
// each, one a line. Notes no longer listed are left out.
std::string note_drag_payload(const AppState& state, std::string_view id);

}  // namespace kiv::app
