#pragma once
// How files reach the composer besides a drop: a paste into its text box
// (image files, or image data saved to a private folder) and the attach
// button's menu (a photo from a file dialog, or the draw window). The files
// wait in `composer_images` for the next note. UI thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// What a paste into the composer brings.
struct ComposerPaste {
  std::string_view text;
  std::vector<std::filesystem::path> files;
  // The clipboard's image data, when it held an image rather than files.
  std::optional<std::string_view> image;
};

// Keeps the pasted image files (or the saved image data) as pending files;
// true when the paste is taken whole, false when the text box should still
// paste the text (there is some, or nothing usable was pasted). During a
// section rename it takes nothing.
bool take_composer_paste(AppState& state, const ComposerPaste& paste);

// The files a pasted text names: every line an absolute path or a local
// file:// URI (comment lines of a URI list skipped); none when any line is
// something else.
std::vector<std::filesystem::path> pasted_file_paths(std::string_view text);

// Writes pasted image data to a new file in this run's private paste folder
// (made on first use under XDG_RUNTIME_DIR, else the cache folder), named by
// the format the bytes show; nothing when the bytes are no known image or
// the write fails.
std::optional<std::filesystem::path> save_pasted_image(AppState& state, std::string_view bytes);

// The attach button: a menu of "Photo" and "Draw" at the button.
void open_attach_menu(AppState& state, oskel::WindowRequests& requests);
void on_attach_chosen(AppState& state, std::string_view choice, oskel::WindowRequests& requests);

}  // namespace kiv::app
