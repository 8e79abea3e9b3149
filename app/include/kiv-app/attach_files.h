#pragma once
// Files handed to the main window, by a drop on one of its targets or from
// outside the program: a recording is transcribed, note files are opened,
// images are stored with a note (or wait in the composer), other files are
// linked into a note's text, folders are refused. UI thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/attachments.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"

namespace kiv::app {

// Where dropped files go: "list" and "add" make a new note ("add" opens no
// note file, it links it), "well" is the selected note, "composer" the
// composer, any other text the id of a note.
void attach_files(AppState& state, std::string_view target,
                  const std::vector<std::filesystem::path>& paths, oskel::WindowRequests& requests);

// The file's name (bad UTF-8 replaced) and its whole content; nothing when
// the path names no file or the file cannot be read.
std::optional<core::AttachmentBytes> read_image_item(const std::filesystem::path& path);

// Whether a dragged path lies outside `folder` (both made canonical); a path
// that cannot be resolved passes.
bool path_outside_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The drop targets' filter: a file already among the vault's attachments
// is not offered again.
bool accepts_dropped_path(const std::filesystem::path& attachments, std::string_view path);

// Makes the element a drop target for files outside the vault's attachments
// folder: the hover sets `drop_target` to `key`, a drop attaches the files
// with `key` as the target.
void add_files_drop_target(oskel::Element& element, const std::filesystem::path& vault_root,
                           std::string key);

}  // namespace kiv::app
