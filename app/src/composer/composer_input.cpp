/*
 * Takes in pictures for the next note from a paste, a file dialog or the attach menu. Image files
 * from a paste or the dialog end up as paths in composer_images. Pasted image bytes are first
 * written to a private folder for this run, so they too can be handled as a path. The menu's
 * choice comes back through on_attach_chosen, which opens the drawing window or the dialog.
 */
#include "kiv-app/composer_input.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "base/hex_digit.h"
#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "kiv-app/attach_files.h"
#include "kiv-app/draw_window.h"
#include "kiv-core/ids.h"
#include "kiv-core/media.h"
#include "kiv-i18n/translate.h"
#include "kiv-os/selection_images.h"

namespace kiv::app {

namespace fs = std::filesystem;

namespace {

// The local path of a file:// URI; nothing for another host's file or a
// NUL byte.
std::optional<fs::path> file_uri_path(std::string_view uri) {
  uri.remove_prefix(std::string_view("file://").size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string path;
  for (std::size_t i = slash; i < uri.size(); ++i) {
    // An escape needs two hex digits after the sign. Otherwise the "%" is kept as it stands, so a
    // name ending in "100%" survives.
    const int high = i + 2 < uri.size() ? hex_digit_value(uri[i + 1]) : -1;
    const int low = i + 2 < uri.size() ? hex_digit_value(uri[i + 2]) : -1;
    if (uri[i] != '%' || high < 0 || low < 0) {
      path += uri[i];
      continue;
    }
    if (high == 0 && low == 0) return std::nullopt;
    // Builds bytes, not characters: "%20" gives 2 * 16 + 0 = 32, a space, and "%C3%A9" gives the
    // two UTF-8 bytes of one letter. The loop's own step then moves past the third character of
    // the escape.
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return fs::path(std::move(path));
}

// The XDG variables count only when they hold an absolute path; a relative one would depend on the
// working directory. The fallback is .cache/kiv under the home folder.
fs::path paste_folder_parent() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    return runtime;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
    return fs::path(cache) / "kiv";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".cache" / "kiv";
}

// This run's paste folder, only the user's (0700), made when first needed
// and again when it went away.
std::optional<fs::path> paste_folder(AppState& state) {
  std::error_code error;
  // A folder that was deleted or can't be checked is not reused, and a new one is made below.
  if (state.paste_folder && fs::is_directory(*state.paste_folder, error)) return state.paste_folder;
  const fs::path parent = paste_folder_parent();
  fs::create_directories(parent, error);
  if (error) return std::nullopt;
  // mkdtemp writes the final name over the six X's, so it needs a buffer it can change, and the
  // name is valid only after it succeeds.
  std::string name = (parent / "kiv-paste-XXXXXX").string();
  if (!::mkdtemp(name.data())) return std::nullopt;
  state.paste_folder = fs::path(name);
  return state.paste_folder;
}

void add_pending(AppState& state, const fs::path& path) {
  state.composer_images.push_back(path.string());
}

void choose_photo(AppState& state, oskel::WindowRequests& requests) {
  oskel::FileDialogCall call;
  call.request.title = i18n::i18n_translate(state.language, "action.photo");
  call.request.filters.push_back(
      {"Images", {"png", "jpg", "jpeg", "gif", "webp", "heic", "bmp", "tif", "tiff"}});
  call.request.kind = oskel::FileDialogKind::open;
  // The dialog ends later, so the callback is given the state anew instead of holding a reference
  // to it. Cancelling adds nothing.
  call.callback = oskel::completion<AppState>(
      [](AppState& s, const oskel::FileDialogResult& result, oskel::WindowRequests&) {
        if (result.outcome != oskel::FileDialogOutcome::chosen) return;
        for (const std::string& path : result.paths) add_pending(s, path);
      });
  requests.file_dialogs.push_back(
      std::make_shared<std::optional<oskel::FileDialogCall>>(std::move(call)));
}

}  // namespace

// Returns true only when something was kept and the paste has no text. A paste with text gives
// false even if its images were added.
bool take_composer_paste(AppState& state, const ComposerPaste& paste) {
  // During a rename the composer holds the section's new name, so pictures have no place there.
  if (state.renaming_section) return false;
  const fs::path attachments = state.vault.root / "attachments";
  std::vector<fs::path> kept;
  for (const fs::path& file : paste.files)
    if (core::is_image_file(file.string()) && path_outside_folder(file, attachments))
      kept.push_back(file);
  // A copied picture can come both as a file and as raw image data; the data is used only when no
  // file was kept, so it isn't added twice.
  if (kept.empty() && paste.image)
    if (auto saved = save_pasted_image(state, *paste.image)) kept.push_back(std::move(*saved));
  if (kept.empty()) return false;
  for (const fs::path& file : kept) add_pending(state, file);
  return paste.text.empty();
}

// All or nothing: each line must be an absolute path or a file URI. "/a/b.png" followed by "hello"
// gives an empty list, so ordinary text isn't taken for files. Empty lines and those starting with
// "#" are passed over, as in a URI list.
std::vector<fs::path> pasted_file_paths(std::string_view text) {
  std::vector<fs::path> paths;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a line break, end is npos, and end + 1 would wrap to 0 and leave the loop running
    // forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '/' && line.find('\0') == std::string_view::npos) {
      paths.emplace_back(line);
    } else if (line.starts_with("file://")) {
      auto path = file_uri_path(line);
      if (!path) return {};
      paths.push_back(std::move(*path));
    } else {
      return {};
    }
  }
  return paths;
}

// The type is told from the bytes, as pasted data has no name. Nothing is written when it isn't
// recognised.
std::optional<fs::path> save_pasted_image(AppState& state, std::string_view bytes) {
  const std::optional<std::string> extension = os::image_extension_of_bytes(bytes);
  if (!extension) return std::nullopt;
  const std::optional<fs::path> folder = paste_folder(state);
  if (!folder) return std::nullopt;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path path = *folder / ("pasted-" + core::new_note_id() + *extension);
    // O_EXCL makes the open fail if the name is taken, so no existing file is overwritten; only
    // that case is tried again with a new id, up to eight times. The file is readable by its owner
    // alone.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file && errno == EEXIST) continue;
    if (!file) return std::nullopt;
    // A half-written file is removed so it can't be picked up as an image.
    if (!write_all(file.get(), bytes)) {
      std::error_code ignored;
      fs::remove(path, ignored);
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;
}

// The anchor is the key of the attach button in composer_view, and the two item ids are the ones
// on_attach_chosen tells apart. No choice means the menu was closed, and nothing happens.
void open_attach_menu(AppState& state, oskel::WindowRequests& requests) {
  auto item = [&](std::string id, std::string_view key) {
    return oskel::PopupMenuItem{oskel::PopupMenuItem::Item{
        std::move(id), i18n::i18n_translate(state.language, key), std::nullopt, true, false}};
  };
  oskel::PopupMenuRequest request;
  request.menu.items = {item("photo", "action.photo"), item("draw", "action.draw")};
  request.anchor = std::string("attach");
  request.callback = oskel::completion<AppState>(
      [](AppState& s, std::optional<std::string> choice, oskel::WindowRequests& r) {
        if (choice) on_attach_chosen(s, *choice, r);
      });
  requests.popup_menus.push_back(
      std::make_shared<std::optional<oskel::PopupMenuRequest>>(std::move(request)));
}

// Drawing needs the services, so without them that choice does nothing; so does an unknown id.
void on_attach_chosen(AppState& state, std::string_view choice, oskel::WindowRequests& requests) {
  if (choice == "draw" && state.services) open_draw_window(state.services->draw_window);
  if (choice == "photo") choose_photo(state, requests);
}

}  // namespace kiv::app
